#pragma once

#include "base/service/telemetry.h"
#include "controller/meal_time_controller.h"
#include "controller/plan_controller.h"

#include "view/kit/dialog_kit.h"

#include <QtQml/qqmlregistration.h>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

// What the add-to-plan pop-up does on confirmation.
namespace PlanModify {
Q_NAMESPACE
QML_NAMED_ELEMENT(PlanModifyActivity)
enum class PlanModifyActivity { move, copy, add, moveMultiple };
Q_ENUM_NS(PlanModifyActivity)
}  // namespace PlanModify
using PlanModifyActivity = PlanModify::PlanModifyActivity;

// What the pop-up is opened for.
struct PlanAddRequest {
  PlanModifyActivity mode = PlanModifyActivity::add;
  // The entry's name (a recipe's display name or free text); for several entries a caption.
  QString name;
  std::optional<QString> recipeId;
  std::optional<double> weight;
  // The entry copied or moved.
  std::optional<PlanInfo> plan;
  // "备注" is offered for an entry without recipe.
  bool noteOption = false;
  // Where the add came from, for analytics ("unknown" when not told).
  QString analyticsSource = QStringLiteral("unknown");
};

// The remembered choices of the pop-up (per user): the last meal time, and the last chosen day
// with the time it was chosen.
struct PlanAddMemory {
  std::function<std::optional<QString>()> lastMealTime;
  std::function<void(const QString&)> setLastMealTime;
  std::function<std::optional<QDateTime>()> lastSaveDate;
  std::function<std::optional<QDateTime>()> lastUserDate;
  std::function<void(const QDateTime& chosenDay, const QDateTime& now)> setDates;
  // The time now (the program's clock; tests fix it). Unset: the system time.
  std::function<QDateTime()> now;
};

namespace plan_add_date_pop {
// The day proposed at opening: the day chosen last when that choice was made today, else
// tomorrow.
[[nodiscard]] qint64 openingDay(const std::optional<QDateTime>& lastUser, const std::optional<QDateTime>& lastSave,
                                const QDateTime& now, qint64 todayKey);
// The action button of a mode.
[[nodiscard]] QString actionLabel(PlanModifyActivity mode);
}  // namespace plan_add_date_pop

// The add-to-plan pop-up's state: the chosen day and meal time, and the confirmation that
// adds, copies or moves. Made by its opener with the holders and the remembered choices.
class PlanAddDatePopLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("its opener makes it")
  Q_PROPERTY(QString name READ name CONSTANT)
  Q_PROPERTY(QString actionLabel READ actionLabel CONSTANT)
  Q_PROPERTY(QStringList mealTimes READ mealTimes CONSTANT)
  Q_PROPERTY(bool noteOffered READ noteOffered CONSTANT)
  Q_PROPERTY(QString chosenMealTime READ chosenMealTime NOTIFY choiceChanged)
  Q_PROPERTY(bool noteChosen READ noteChosen NOTIFY choiceChanged)
  Q_PROPERTY(qint64 chosenDay READ chosenDay NOTIFY choiceChanged)
  Q_PROPERTY(QString chosenIso READ chosenIso NOTIFY choiceChanged)
  Q_PROPERTY(QString dayCaption READ dayCaption NOTIFY choiceChanged)
public:
  PlanAddDatePopLogic(PlanController* plans, MealTimeController* mealTimes, PlanAddRequest request,
                      PlanAddMemory memory, Telemetry* telemetry = nullptr, QObject* parent = nullptr);

  [[nodiscard]] QString name() const { return m_request.name; }
  [[nodiscard]] QString actionLabel() const { return plan_add_date_pop::actionLabel(m_request.mode); }
  [[nodiscard]] QStringList mealTimes() const { return m_mealTimes; }
  [[nodiscard]] bool noteOffered() const;
  [[nodiscard]] QString chosenMealTime() const { return m_chosenMealTime.value_or(QString()); }
  [[nodiscard]] bool noteChosen() const { return m_noteChosen; }
  [[nodiscard]] qint64 chosenDay() const { return m_day; }
  [[nodiscard]] QString chosenIso() const;
  [[nodiscard]] QString dayCaption() const;
  [[nodiscard]] const PlanAddRequest& request() const { return m_request; }
  [[nodiscard]] QDateTime now() const;

  // A meal-time chip: chosen and remembered at once.
  Q_INVOKABLE void chooseMealTime(const QString& name);
  // The "备注" chip.
  Q_INVOKABLE void chooseNote();
  // A day of the strip (ISO date).
  Q_INVOKABLE void chooseIso(const QString& iso);
  // The strip's mark: a meal time of that day holds a named recipe.
  [[nodiscard]] Q_INVOKABLE bool hasMark(const QString& iso) const;
  // The action button. Gives the snack bar's text when the pop-up is to close ("" for a
  // close without one), and nothing when it stays open (no meal time, or the store failed).
  Q_INVOKABLE QVariant confirm();

Q_SIGNALS:
  void choiceChanged();
  // Several entries: the caller moves them (day key, meal time, note flag).
  void planAddDateChanged(qint64 day, const QString& mealTimeName, bool note);

private:
  QPointer<PlanController> m_plans;
  QPointer<Telemetry> m_telemetry;
  PlanAddRequest m_request;
  PlanAddMemory m_memory;
  QStringList m_mealTimes;
  std::optional<QString> m_chosenMealTime;
  bool m_noteChosen = false;
  qint64 m_day = 0;
};

// Opens the add-to-plan pop-up (the dialog frame over 720 wide, else the sheet) and completes
// when it closes.
namespace plan_add_date_picker {
struct Ports {
  // The window's dialog kit that shows the pop-up.
  QPointer<DialogKit> kit;
  QPointer<PlanController> plans;
  QPointer<MealTimeController> mealTimes;
  // Where a failed store is noted.
  QPointer<Telemetry> telemetry;
  PlanAddMemory memory;
  std::function<void()> startSync;
  std::function<void(const QString&)> snack;
  // Shows the pop-up over the logic and completes with its result; the kit's unless a test
  // sets one.
  std::function<QCoro::Task<QVariant>(PlanAddDatePopLogic*)> show;
};
QCoro::Task<void> showModifyPlan(Ports services, PlanAddRequest request,
                                 std::function<void(qint64, QString, bool)> planAddDateChanged = {});
// The pop-up of a module QML file over a logic (its "logic" property): the dialog frame over
// 720 wide, else the sheet; completes with its result.
QCoro::Task<QVariant> showWithKit(QPointer<DialogKit> kit, QString modulePath, QObject* logic);
// After a confirmation: its snack bar, and a sync unless several entries were handed back.
void afterConfirm(const Ports& services, const QVariant& result, bool sync);
}  // namespace plan_add_date_picker
