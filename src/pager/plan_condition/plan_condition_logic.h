#pragma once

#include "view/services/page_input.h"
#include "app/navigation/navigator.h"
#include "controller/plan_condition_controller.h"
#include "controller/plan_condition_to_plan_state.h"
#include "view/kit/dialog_kit.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QDate>
#include <QObject>
#include <QPointer>

// The rules of the conditions page that need no view.
namespace plan_condition {
// Tomorrow and the two days after it, by calendar date.
[[nodiscard]] QList<QDate> defaultDates(QDate today);
// A date chip's text: "MM-dd".
[[nodiscard]] QString chipText(QDate date);
// The problems of a ticked rule, one per line: no meal time, no terms, fewer matches than
// its count. Empty when it has none.
[[nodiscard]] QString checkConditionText(const PlanConditionInfo& rule, qsizetype matchCount);
// The day toggled in a sorted list: removed when there, else added at its place.
[[nodiscard]] QList<QDate> toggled(QList<QDate> dates, QDate day);
// The plan day keys (UTC midnight of each date), ascending.
[[nodiscard]] QList<qint64> dayKeys(const QList<QDate>& dates);
// The month grid of the multi-date calendar: Sunday-first weeks from the Sunday on or before
// the 1st to the Saturday on or after the last day (4 to 6 rows).
[[nodiscard]] QList<QDate> monthGrid(QDate month);
// Calendar pages: page 0 is January 2020.
[[nodiscard]] QDate monthOfPage(int page);
[[nodiscard]] int pageOfMonth(QDate month);
}  // namespace plan_condition

// One row of the conditions list.
struct ConditionRow {
  QString uid;
  QString name;
  bool isOpen = false;
  // Each chip {text, kind}.
  QVariantList chips;
  QString problems;
};

class ConditionRowModel : public ValueListModel<ConditionRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a PlanConditionLogic makes its model")
public:
  explicit ConditionRowModel(QObject* parent = nullptr);
};

// The plan conditions page: the days to generate, the rules with their ticks and problems,
// edit mode, and the start of a generation.
class PlanConditionLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Inputs.
  Q_PROPERTY(PlanConditionController* planConditions READ planConditions WRITE setPlanConditions NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
  Q_PROPERTY(DialogKit* dialogKit READ dialogKit WRITE setDialogKit NOTIFY inputsChanged)
  // Outputs.
  Q_PROPERTY(QVariantList selectedDates READ selectedDatesForQml NOTIFY datesChanged)
  Q_PROPERTY(QStringList dateChips READ dateChips NOTIFY datesChanged)
  Q_PROPERTY(bool isEdit READ isEdit NOTIFY isEditChanged)
  Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY rowsChanged)
  Q_PROPERTY(int pagerState READ pagerState NOTIFY rowsChanged)
  Q_PROPERTY(ConditionRowModel* rows READ rows CONSTANT)
public:
  explicit PlanConditionLogic(QObject* parent = nullptr);

  [[nodiscard]] PlanConditionController* planConditions() const { return m_conditions; }
  void setPlanConditions(PlanConditionController* conditions);
  SAVORLARK_PAGE_INPUT(Navigator, navigator, setNavigator)
  [[nodiscard]] DialogKit* dialogKit() const { return m_kit; }
  void setDialogKit(DialogKit* kit);
  // Tests fix today and the generator's seed.
  void setToday(QDate today);
  void setSeed(std::optional<quint32> seed) { m_seed = seed; }
  // Tests put another source under the generation (one that fails, say).
  using SourceFactory = std::function<std::unique_ptr<IPlanConditionSource>()>;
  void setSourceFactory(SourceFactory factory) { m_sourceFactory = std::move(factory); }
  // The last snack-bar text this page showed.
  [[nodiscard]] const QString& lastMessage() const { return m_lastMessage; }
  [[nodiscard]] bool isGenerating() const { return m_generating; }

  [[nodiscard]] const QList<QDate>& selectedDates() const { return m_dates; }
  [[nodiscard]] QVariantList selectedDatesForQml() const;
  [[nodiscard]] QStringList dateChips() const;
  [[nodiscard]] bool isEdit() const { return m_isEdit; }
  [[nodiscard]] bool canGenerate() const;
  [[nodiscard]] int pagerState() const;
  [[nodiscard]] ConditionRowModel* rows() { return &m_rows; }
  [[nodiscard]] QList<qint64> addTimesUtc() const { return plan_condition::dayKeys(m_dates); }
  // The state of the last generation, kept while the preview may use it.
  [[nodiscard]] PlanConditionToPlanState* lastState() const { return m_state; }

  // Back to the three default days; every rule's problems again.
  Q_INVOKABLE void onInit();
  void toggleDate(QDate day);
  [[nodiscard]] bool isDateSelected(QDate day) const;
  // The calendar's side, by Julian day number so no time zone comes between.
  Q_INVOKABLE void toggleDay(qint64 julianDay) { toggleDate(QDate::fromJulianDay(julianDay)); }
  Q_INVOKABLE bool isDaySelected(qint64 julianDay) const { return isDateSelected(QDate::fromJulianDay(julianDay)); }
  // One month page: {julian, day, inMonth, isToday} per cell.
  Q_INVOKABLE QVariantList monthCells(int page) const;
  // The month of a page in the words of the language shown ("Dezember 2026", "2026年12月").
  Q_INVOKABLE QString monthTitle(int page, const QString& locale) const;
  Q_INVOKABLE int todayPage() const { return plan_condition::pageOfMonth(m_today); }
  Q_INVOKABLE void changeIsOpen(const QString& uid, bool open);
  // "编辑"/"完成": switches edit mode and stores new order keys when the order needs them.
  Q_INVOKABLE void toggleEdit();
  Q_INVOKABLE void removeCondition(const QString& uid);
  // A drag over another row: the dragged rule takes that row's place (stored by toggleEdit).
  Q_INVOKABLE void moveCondition(const QString& draggedUid, const QString& overUid);
  Q_INVOKABLE QString uidAt(int row) const {
    return m_conditions ? m_conditions->planConditionInfoList().value(row).uid : QString();
  }
  Q_INVOKABLE void addConditionOnClick();
  Q_INVOKABLE void openCondition(const QString& uid);
  Q_INVOKABLE void showDateSheet();
  // "生成计划": refuses an empty choice, no ticked rule or open problems; else generates
  // behind a loading dialog and opens the preview.
  Q_INVOKABLE void nextToOnClick();
  QCoro::Task<void> generate();
  // Recomputes one rule's problems (every rule's for an empty uid).
  void updateErrorState(const QString& uid = {});
  // The rows' problems again in the language now chosen.
  Q_INVOKABLE void retranslate() { rebuildRows(); }

Q_SIGNALS:
  void inputsChanged();
  void datesChanged();
  void isEditChanged();
  void rowsChanged();

private:
  void rebuildRows();
  QString problemsOf(const PlanConditionInfo& rule) const;
  PlanConditionInfo* find(const QString& uid);
  void openEditor(const QString& uid);
  // The editor for a rule (a new one for an empty uid); its problems again once it closes.
  QCoro::Task<void> editAndRecheck(QString uid);
  void snack(const QString& text, double seconds = -1, bool error = true);

  QPointer<PlanConditionController> m_conditions;
  QPointer<Navigator> m_navigator;
  QPointer<DialogKit> m_kit;
  QList<QDate> m_dates;
  QDate m_today;
  bool m_isEdit = false;
  bool m_generating = false;
  std::optional<quint32> m_seed;
  SourceFactory m_sourceFactory;
  QString m_lastMessage;
  // Matching recipes by ticked rule uid, as last counted; not stored anywhere. The problems'
  // texts are made from it when the rows are built, so they follow a change of language.
  QHash<QString, qsizetype> m_matched;
  ConditionRowModel m_rows;
  QPointer<PlanConditionToPlanState> m_state;
};
