#pragma once

#include "controller/holder_context.h"
#include "controller/holder_load.h"
#include "controller/pager_state.h"
#include "controller/row_list_model.h"
#include "data/db/plan_dao.h"
#include "data/info/plan_info.h"
#include "data/info/show_recipe_info.h"

#include <QObject>

#include <map>
#include <vector>

class MealTimeController;
class RecipeController;
class InventoryController;
class PlanDao;

// One day as the day views read it: the day's top-level list held by the plan holder.
struct DayPlanInfo {
  QList<PlanInfo>* planList = nullptr;
  [[nodiscard]] bool isNull() const { return !planList || planList->isEmpty(); }
  [[nodiscard]] const PlanInfo* getMealTimePlan(const std::optional<QString>& name) const;
  [[nodiscard]] std::optional<QString> getFirstMealName() const;
  // Each top-level entry with recipes followed by its recipe entries.
  [[nodiscard]] QList<PlanInfo> toMapPlanInfo() const;
};

// The kind of an add-to-plan hit, in tie order.
enum class SearchAllMarkPlanType { newMarkPlan, plan, inventory, recipe };

// One hit of the add-to-plan search.
struct SearchRecipeInfo {
  ShowRecipeInfo row;
  QString searchName;
  SearchAllMarkPlanType type = SearchAllMarkPlanType::newMarkPlan;
  qint64 searchMatchingDegree = 0;

  // A hit that stands for a name only (no recipe id).
  static SearchRecipeInfo named(const QString& name, qint64 degree, SearchAllMarkPlanType kind);
  static SearchRecipeInfo recipe(const ShowRecipeInfo& row, qint64 degree);
  static SearchRecipeInfo recipePlanRename(const QString& name, const ShowRecipeInfo& row, qint64 degree);
  bool operator==(const SearchRecipeInfo& other) const { return searchName == other.searchName; }
};

// The meal-plan state holder of a session: every plan entry grouped by day, the day views,
// and every plan edit through storage.
class PlanController : public QObject {
  Q_OBJECT
  Q_PROPERTY(HolderState::PagerState pagerState READ pagerState NOTIFY pagerStateChanged)
  Q_PROPERTY(RowListModel* dayModel READ dayModel CONSTANT)
public:
  static inline const QString tag_plan_card = QStringLiteral("tag_plan_card");
  static inline const QString tag_plan_pager = QStringLiteral("tag_plan_pager");
  static inline const QString tag_sort_plan = QStringLiteral("tag_sort_plan");
  static inline const QString tag_mark_plan_recipe_list = QStringLiteral("tag_mark_plan_recipe_list");
  static inline const QString TagChoosePlanCalendarList = QStringLiteral("TagChoosePlanCalendarList");
  static QStringList updateIds();
  static constexpr qint64 kDayMs = 86400000;
  // A key a day's order was checked with; `recipes` is an entry's recipe count (-1: no list,
  // 0 for a recipe entry itself).
  struct CheckedKey {
    std::optional<QString> key;
    qsizetype recipes = 0;
  };

  explicit PlanController(HolderContext context, QObject* parent = nullptr);
  // The meal-time holder: its list is read for real before the plans are.
  void setMealTimeController(MealTimeController* mealTimes);
  void setRecipeController(RecipeController* recipes) { m_recipes = recipes; }
  void setInventoryController(InventoryController* inventory) { m_inventory = inventory; }

  // The row function of the day model: a day and its entries.
  static QVariantMap toRow(const QList<PlanInfo>& day);

  [[nodiscard]] PagerState pagerState() const { return m_pagerState; }
  [[nodiscard]] std::map<qint64, QList<PlanInfo>>& planMap() {
    m_load.edited();
    return m_planMap;
  }
  RowListModel* dayModel() { return &m_dayModel; }

  // --- loading and views ---
  // Every entry by day, read on the reader pool and swapped in here (HolderLoad); the heads
  // the read found duplicated or missing are repaired then, on the writing connection.
  Q_INVOKABLE void load() { m_load.load(); }
  QCoro::Task<void> reload() { return m_load.reload(); }
  [[nodiscard]] HolderLoadBase& loader() { return m_load; }
  // The day's top-level list, sorted by decimal order key (its heads' recipes too); an
  // empty list is stored for a day without one. A day is compared again only when its keys
  // differ from those it was last checked with, however they were written.
  QList<PlanInfo>& getPlanList(qint64 day);
  DayPlanInfo getDayPlanList(qint64 day) { return {&getPlanList(day)}; }
  QList<QList<PlanInfo>> allFuturePlanList();
  QList<QList<PlanInfo>> allShowPlanList();
  QList<QList<PlanInfo>> cardShowList();
  QList<QList<PlanInfo>> afterPlan(qint64 day);
  std::optional<PlanInfo> getPlan(const QString& uid);

  // --- edits ---
  void addPlanRecipe(qint64 day, const QString& mealTimeName, const QString& recipeName,
                     const std::optional<QString>& recipeId = std::nullopt, std::optional<double> weight = std::nullopt,
                     const std::optional<QString>& analyticsSource = std::nullopt, bool isRef = true);
  void addNote(qint64 day, const QString& note, const QStringList& images, bool isRef = true);
  void addVoice(qint64 day, const QString& voicePath);
  void updatePlan(PlanInfo& entry, bool isRef = true);
  void updatePlans(QList<PlanInfo>* entries);
  void changeWeight(PlanInfo& entry, double weight);
  void renamePlanRecipe(PlanInfo& entry, const QString& newName);
  void delPlan(const PlanInfo& entry, bool isRef = true);
  void delPlans(const QList<PlanInfo>& entries);
  // A move writes the new rows and the old rows' tombstones in one transaction: when a store
  // fails every entry stays where it was, in storage and in memory, and the error goes on.
  void moveToPlan(const PlanInfo& entry, qint64 day, const std::optional<QString>& mealTimeName = std::nullopt,
                  bool isRef = true);
  void moveToPlans(const QList<PlanInfo>& entries, qint64 day, const std::optional<QString>& mealTimeName);
  void delayToPlans(const QList<PlanInfo>& entries, qint64 days);
  void updatePlanImages(const PlanInfo& entry);
  void refreshImagesFromDatabase(const PlanInfo& stored);

  Q_INVOKABLE void updateAppPlanList();
  Q_INVOKABLE void updatePlanPagerList();

  // --- add-to-plan search ---
  QList<PlanInfo> searchPlanName(const QStringList& words);
  QList<SearchRecipeInfo> searchPlanRecipeByText(const QString& text);

Q_SIGNALS:
  void pagerStateChanged();
  // The views of those refresh ids (TagChoosePlanCalendarList, tag_mark_plan_recipe_list, …)
  // are to be drawn again; pages over the holder follow this rather than the refresh hub.
  void listsChanged(const QStringList& ids);
  // For the pantry-use cache of the plan screens.
  void planUseAdded(const QString& recipeId, const QString& recipeName);
  void planUseRemoved(const QString& recipeId, const QString& recipeName);
  void planUseRenamed(const QString& oldName, const QString& newName);

private:
  void setPagerState(PagerState state);
  void swapIn(PlanDao::AllPlan read);
  void notifyLists();
  // Every edit writes through here, so it counts for a running load.
  PlanDao& dao();
  // Runs the moves as one: a failure rolls storage back and puts the day map back as it was.
  template <typename Fn> void moveAtomically(Fn&& moves);
  void moveOne(const PlanInfo& entry, qint64 day, const std::optional<QString>& mealTimeName);
  [[nodiscard]] static qint64 todayKey();
  QList<QList<PlanInfo>> contentDaysFrom(qint64 from);

  HolderContext m_ctx;
  MealTimeController* m_mealTimes = nullptr;
  RecipeController* m_recipes = nullptr;
  InventoryController* m_inventory = nullptr;
  PagerState m_pagerState = PagerState::loading;
  std::map<qint64, QList<PlanInfo>> m_planMap;
  // By day, the keys each day's order was last checked with (see getPlanList).
  std::map<qint64, std::vector<CheckedKey>> m_checkedKeys;
  RowListModel m_dayModel;
  HolderLoad<PlanDao::AllPlan> m_load;
};
