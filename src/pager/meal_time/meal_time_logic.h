#pragma once

#include "view/services/page_input.h"
#include "controller/meal_time_controller.h"
#include "view/kit/dialog_kit.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QStringList>

// The meal-time settings: the session's meal times in order, added, renamed (with their
// plans or not), deleted after a question and reordered, each saved through the holder.
class MealTimeLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(MealTimeController* mealTimes READ mealTimes WRITE setMealTimes NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(DialogKit* dialogs READ dialogs WRITE setDialogs NOTIFY inputsChanged)
  Q_PROPERTY(QStringList names READ names NOTIFY namesChanged)
  // The last meal time cannot go.
  Q_PROPERTY(bool canDelete READ canDelete NOTIFY namesChanged)
public:
  static constexpr int kMaxNewName = 30;
  static constexpr int kMaxChangedName = 50;

  explicit MealTimeLogic(QObject* parent = nullptr);

  [[nodiscard]] MealTimeController* mealTimes() const { return m_mealTimes; }
  void setMealTimes(MealTimeController* mealTimes);
  SAVORLARK_PAGE_INPUT(DialogKit, dialogs, setDialogs)
  [[nodiscard]] QStringList names() const;
  [[nodiscard]] bool canDelete() const { return names().size() > 1; }

  // The refusal of a name ("" when it is fine): empty, too long, or the name of a meal time
  // already in the list (compared exactly, so a case-only difference passes).
  [[nodiscard]] static QString checkNewName(const QString& name, const QStringList& existing);
  [[nodiscard]] static QString checkChangedName(const QString& name, const QStringList& existing);
  Q_INVOKABLE QString checkAdd(const QString& name) const { return checkNewName(name, names()); }
  Q_INVOKABLE QString checkRename(const QString& name) const { return checkChangedName(name, names()); }

  // Under a loading dialog; "创建成功" once stored, the save error otherwise.
  Q_INVOKABLE void add(const QString& name);
  Q_INVOKABLE void rename(const QString& oldName, const QString& newName, bool withPlans);
  // Asks "是否要删除「name」" first.
  Q_INVOKABLE void askDelete(int position);
  Q_INVOKABLE void remove(int position);
  Q_INVOKABLE void move(int from, int to);

Q_SIGNALS:
  void inputsChanged();
  void namesChanged();

private:
  void saveFailed(const std::exception& e);

  QPointer<MealTimeController> m_mealTimes;
  QPointer<DialogKit> m_dialogs;
};
