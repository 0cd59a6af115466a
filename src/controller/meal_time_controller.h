#pragma once

#include "controller/holder_context.h"
#include "controller/holder_load.h"
#include "controller/pager_state.h"
#include "controller/row_list_model.h"
#include "controller/stored_whole_list.h"
#include "data/info/meal_time_info.h"

#include <QObject>

class PlanController;

// The meal times of a session in their order, stored whole in the "other" row of status 1.
class MealTimeController : public QObject {
  Q_OBJECT
  Q_PROPERTY(HolderState::PagerState pagerState READ pagerState NOTIFY pagerStateChanged)
  Q_PROPERTY(RowListModel* mealTimeModel READ mealTimeModel CONSTANT)
public:
  explicit MealTimeController(HolderContext context, QObject* parent = nullptr);
  void setPlanController(PlanController* plans) { m_plans = plans; }

  static QVariantMap toRow(const MealTimeInfo& mealTime);

  [[nodiscard]] PagerState pagerState() const { return m_pagerState; }
  [[nodiscard]] QList<MealTimeInfo>& mealTimeList() {
    m_load.edited();
    return m_mealTimeList;
  }
  RowListModel* mealTimeModel() { return &m_model; }
  // Rebuilds the views after a caller changed the list in place.
  Q_INVOKABLE void refreshList();

  // The stored list, read on the reader pool and swapped in here (HolderLoad).
  Q_INVOKABLE void load() { m_load.load(); }
  QCoro::Task<void> reload() { return m_load.reload(); }
  [[nodiscard]] HolderLoadBase& loader() { return m_load; }
  // The held list, after a load has run: a holder never loaded reads here first, so a plan
  // head repaired meanwhile takes the real meal-time key.
  const QList<MealTimeInfo>& getList();
  Q_INVOKABLE void addMealTime(const QString& name);
  // Removes the meal time at that position; planned entries of its name stay.
  Q_INVOKABLE void delMealTime(int position);
  Q_INVOKABLE void renameMealTime(const QString& oldName, const QString& newName, bool renamePlans);
  Q_INVOKABLE void updateTimeSort();
  // The default meal times "早", "中", "晚", in the user's language, when the list is empty (a
  // moved version-1 account has none); a list with entries stays as it is.
  void addDefMealTime();
  // The default meal times for an account that never stored a meal-time list, called once a
  // sync pass has brought down whatever the server held: a new account starts with them, while
  // an existing account signing in on a new device keeps its own (its row came down first).
  // A stored list, even an emptied one, is left alone. Storage errors are thrown.
  void addDefaultsForNewAccount();

Q_SIGNALS:
  void pagerStateChanged();

private:
  void setPagerState(PagerState state);
  void swapIn(const std::optional<QString>& stored);

  HolderContext m_ctx;
  PlanController* m_plans = nullptr;
  PagerState m_pagerState = PagerState::loading;
  QList<MealTimeInfo> m_mealTimeList;
  StoredWholeList<MealTimeInfo> m_stored;
  RowListModel m_model;
  HolderLoad<std::optional<QString>> m_load;
};
