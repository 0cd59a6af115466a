#pragma once

#include "app/navigation/navigator.h"
#include "base/service/telemetry.h"
#include "controller/inventory_controller.h"
#include "controller/meal_time_controller.h"
#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "pager/mark_plan/choose_plan_calendar_logic.h"
#include "pager/mark_plan/named_debounce.h"
#include "pager/mark_plan/plan_picker_model.h"
#include "pager/plan_popup/plan_add_date_pop_logic.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QSizeF>

#include <functional>
#include <optional>

// The plan tab of a session: what the picker shows, the meal-time menu of a tapped recipe and
// the plan it adds to the calendar's selected day, and the theme card's flag. The session
// makes it once and keeps it until sign-out, so the tab's choices survive tab switches.
class MarkPlanPageLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("the session makes it")
  // Inputs.
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged)
  Q_PROPERTY(PlanController* plans READ plans WRITE setPlans NOTIFY inputsChanged)
  Q_PROPERTY(MealTimeController* mealTimes READ mealTimes WRITE setMealTimes NOTIFY inputsChanged)
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY inputsChanged)
  Q_PROPERTY(Navigator* navigator READ navigator WRITE setNavigator NOTIFY inputsChanged)
  Q_PROPERTY(ChoosePlanCalendarLogic* calendar READ calendar WRITE setCalendar NOTIFY inputsChanged)
  // Where a failed add is noted.
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry NOTIFY inputsChanged)
  // Outputs.
  Q_PROPERTY(bool showTheme READ showTheme WRITE setShowTheme NOTIFY showThemeChanged)
  Q_PROPERTY(PlanPickerModel* picker READ picker CONSTANT)
  Q_PROPERTY(PlanSearch::SearchListType listType READ listType NOTIFY resultChanged)
  // The picker's load state: 0 loading, 1 ok, 2 error.
  Q_PROPERTY(int loadState READ loadState NOTIFY resultChanged)
  Q_PROPERTY(QString title READ title NOTIFY resultChanged)
  Q_PROPERTY(QString emptyText READ emptyText NOTIFY resultChanged)
  Q_PROPERTY(QString emptyButton READ emptyButton NOTIFY resultChanged)
  Q_PROPERTY(bool emptyRecipeBox READ emptyRecipeBox NOTIFY resultChanged)
  // The starred chip shows only while something is starred.
  Q_PROPERTY(bool hasStarred READ hasStarred NOTIFY resultChanged)
  // The pantry chip shows only while the pantry holds an item.
  Q_PROPERTY(bool hasPantry READ hasPantry NOTIFY resultChanged)
  // The tag view's rows, and the count of the drawer's tags in the same order.
  Q_PROPERTY(PlanTagRowsModel* tagRows READ tagRows CONSTANT)
  Q_PROPERTY(int tagCount READ tagCount NOTIFY tagsChanged)
  // The drawer's first tag chips; showDrawTags makes more of them.
  Q_PROPERTY(PlanDrawTagModel* drawTags READ drawTags CONSTANT)
  Q_PROPERTY(QString chosenTag READ chosenTag NOTIFY resultChanged)
  // The pantry filter's chip the picker shows (0: none), and the text the already-planned header
  // looks for (empty for the all chip) with its chip's name.
  Q_PROPERTY(int chosenInventoryChip READ chosenInventoryChip NOTIFY resultChanged)
  Q_PROPERTY(QString chosenInventoryQuery READ chosenInventoryQuery NOTIFY resultChanged)
  Q_PROPERTY(QString chosenInventoryName READ chosenInventoryName NOTIFY resultChanged)
  // True from a scroll of the picker until 200 ms after the last one.
  Q_PROPERTY(bool contentScrolling READ contentScrolling NOTIFY contentScrollingChanged)
  Q_PROPERTY(QString menuHead READ menuHead NOTIFY menuChanged)
  Q_PROPERTY(bool menuHeadOpens READ menuHeadOpens NOTIFY menuChanged)
public:
  explicit MarkPlanPageLogic(QObject* parent = nullptr);

  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* recipes);
  [[nodiscard]] PlanController* plans() const { return m_plans; }
  void setPlans(PlanController* plans);
  [[nodiscard]] MealTimeController* mealTimes() const { return m_mealTimes; }
  void setMealTimes(MealTimeController* mealTimes);
  [[nodiscard]] Navigator* navigator() const { return m_navigator; }
  void setNavigator(Navigator* navigator);
  [[nodiscard]] InventoryController* pantry() const { return m_pantry; }
  void setPantry(InventoryController* pantry);
  [[nodiscard]] ChoosePlanCalendarLogic* calendar() const { return m_calendar; }
  void setCalendar(ChoosePlanCalendarLogic* calendar);
  // Starts a sync without waiting for it (the session hands in the user's).
  void setSyncStarter(std::function<void()> startSync) { m_startSync = std::move(startSync); }
  // The picker's card width for its width and the window's.
  void setItemWidthRule(std::function<double(double, double)> rule) { m_itemWidthRule = std::move(rule); }
  // Opens the add-to-plan pop-up (the session hands in the program's).
  using AddPlanOpener = std::function<void(PlanAddRequest)>;
  void setAddPlanOpener(AddPlanOpener open) { m_openAddPlan = std::move(open); }
  // Stores the picker's card width (the size pop-up's choice).
  void setItemWidthStore(std::function<void(double)> store) { m_storeItemWidth = std::move(store); }
  // Shuffles the random list (tests fix the order).
  void setShuffle(std::function<void(QList<ShowRecipeRow>&)> shuffle) { m_shuffle = std::move(shuffle); }

  [[nodiscard]] bool showTheme() const { return m_showTheme; }
  void setShowTheme(bool show);
  [[nodiscard]] PlanPickerModel* picker() { return &m_picker; }
  [[nodiscard]] SearchListType listType() const { return m_listType; }
  [[nodiscard]] int loadState() const;
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString emptyText() const { return plan_picker::emptyState(m_listType).text; }
  [[nodiscard]] QString emptyButton() const { return plan_picker::emptyState(m_listType).button; }
  [[nodiscard]] bool emptyRecipeBox() const { return plan_picker::emptyState(m_listType).recipeBox; }
  [[nodiscard]] bool hasStarred() const;
  [[nodiscard]] bool hasPantry() const { return m_pantry && !m_pantry->listDataNull(); }
  [[nodiscard]] PlanTagRowsModel* tagRows() { return &m_tagRows; }
  [[nodiscard]] int tagCount() const;
  [[nodiscard]] PlanDrawTagModel* drawTags() { return &m_drawTags; }
  // The drawer shows at least `count` tag chips (it asks for more as it scrolls).
  Q_INVOKABLE void showDrawTags(int count);
  // A drawer being built starts from the first chips again, so that building the tab anew
  // (the drawer's content still empty while it is made) does not add to what the last one asked for.
  Q_INVOKABLE void resetDrawTags();
  [[nodiscard]] QString chosenTag() const { return m_chosenTag; }
  [[nodiscard]] int chosenInventoryChip() const {
    return m_listType == SearchListType::SELECT_INVENTORY ? m_inventoryChip : 0;
  }
  [[nodiscard]] QString chosenInventoryQuery() const {
    return m_listType == SearchListType::SELECT_INVENTORY ? m_inventoryQuery : QString();
  }
  [[nodiscard]] QString chosenInventoryName() const { return chosenInventoryChip() ? m_titleValue : QString(); }
  [[nodiscard]] bool contentScrolling() const { return m_contentScrolling; }
  [[nodiscard]] NamedDebounce& debounce() { return m_debounce; }
  [[nodiscard]] QString menuHead() const { return m_menuName; }
  [[nodiscard]] bool menuHeadOpens() const;

  // Shows the theme-colour card (the settings page's way to it) / hides it.
  Q_INVOKABLE void showChangeTheme() { setShowTheme(true); }
  Q_INVOKABLE void closeChangeTheme() { setShowTheme(false); }

  // All recipes in the saved order; all recipes shuffled. While the recipes load the picker
  // waits and the list is taken once they are there.
  Q_INVOKABLE void initSearchInfo();
  // The list's title again, in the language now in force.
  Q_INVOKABLE void retranslate() { Q_EMIT resultChanged(); }
  Q_INVOKABLE void onRandomSearchInfo();
  // The starred recipes; tapped again, all recipes.
  Q_INVOKABLE void onTodoClick();
  // The pantry's names (a tap plans the name); chosen again, all recipes.
  Q_INVOKABLE void onInventoryAll();
  // A tag of the drawer: every tag's recipes under their headings, at this tag's; chosen again,
  // all recipes.
  Q_INVOKABLE void tagClick(const QString& tagUid);
  // The tag view lays its cards out by this many per row.
  Q_INVOKABLE void setTagColumns(int columns);
  // A card of the tag view by its recipe: the meal-time menu's rows / its recipe page.
  Q_INVOKABLE QStringList onTagCardTap(const QString& recipeId);
  Q_INVOKABLE void onTagCardLongTap(const QString& recipeId);
  // The pantry filter: its items are loading / the recipes a chip found. Each card names the
  // chip's foods (`foods`) that its recipe uses. `query` is empty for the all chip.
  void showInventoryLoading();
  void showInventoryRecipes(int chipId, const QString& chipName, const QString& query,
                            const QList<RecipeInfo>& recipes, const QStringList& foods);
  // A scroll of the picker: content scrolling until 200 ms after the last one.
  Q_INVOKABLE void onContentScroll();
  // The tag view scrolled: `row` is its row just above the window's 180 px line (-1: none).
  // The tag of the last heading passed becomes the chosen one, so the drawer marks it.
  Q_INVOKABLE void onTagRowAtLine(int row);
  // The hits of a search for text.
  void showSearch(const QString& text, const QList<SearchRecipeInfo>& hits);

  // A tap on card `index` of the picker: the meal-time menu's rows (none: no menu). The
  // head and the tapped recipe stay for the menu's choice.
  Q_INVOKABLE QStringList onRecipeTap(int index);
  // A tap on a name without recipe (a pantry item): the same menu with the name as a plain head.
  Q_INVOKABLE QStringList onNameTap(const QString& name);
  [[nodiscard]] Q_INVOKABLE double itemWidth(double pickerWidth, double windowWidth) const;
  // The size pop-up: the slider's count now and its maximum; a chosen count is stored as the
  // card width for the picker's width and the picker lays out again.
  [[nodiscard]] Q_INVOKABLE int sizeColumns(double pickerWidth, double windowWidth) const;
  [[nodiscard]] Q_INVOKABLE static int sizeMaxColumns(double pickerWidth, double windowWidth);
  Q_INVOKABLE void setSizeColumns(int columns, double pickerWidth);
  // The settings page's way to the size pop-up (after switching to the plan tab).
  Q_INVOKABLE void editRecipeSize() { Q_EMIT sizePopRequested(); }
  // Where the menu of those rows opens for a tap at `tap` in a window of that size.
  [[nodiscard]] Q_INVOKABLE static QPointF menuLocation(QPointF tap, int rows, QSizeF window);
  // A meal-time row: the tapped recipe goes to that meal time of the selected day, then a
  // sync starts. A failed store starts none.
  Q_INVOKABLE void chooseMealTime(const QString& mealTimeName);
  // "添加到...": the add-to-plan pop-up chooses day and meal time itself.
  Q_INVOKABLE void addToOtherDay();
  // The menu's head: the tapped recipe's page.
  Q_INVOKABLE void openMenuRecipe();
  // A long press on card `index`: its recipe page; nothing for a card without recipe.
  Q_INVOKABLE void onRecipeLongTap(int index);
  // The empty state's button: a new recipe, or all recipes again.
  Q_INVOKABLE void emptyAction();

Q_SIGNALS:
  void inputsChanged();
  void showThemeChanged();
  void resultChanged();
  void menuChanged();
  // The picker goes back to its first card.
  void jumpToTop();
  void tagsChanged();
  void sizePopRequested();
  void contentScrollingChanged();
  // The card width changed: the picker lays out again.
  void itemWidthChanged();
  // The tag view brings that row (a tag's heading) to its top.
  void scrollToTagRow(int row);

private:
  // Puts a list in the picker.
  void showList(SearchListType type, const QList<ShowRecipeRow>& rows);
  // Takes the list again once the recipes are there, or after they changed.
  void followRecipes();
  [[nodiscard]] bool recipesLoading() const;
  QStringList prepareMenu(const std::optional<QString>& recipeId, const QString& name);
  [[nodiscard]] double tappedWeight() const;

  void rebuildTagRows();
  void ensureTagRows();
  void refreshDrawTags();

  QPointer<RecipeController> m_recipes;
  QPointer<PlanController> m_plans;
  QPointer<MealTimeController> m_mealTimes;
  QPointer<InventoryController> m_pantry;
  QPointer<Navigator> m_navigator;
  QPointer<ChoosePlanCalendarLogic> m_calendar;
  QPointer<Telemetry> m_telemetry;
  std::function<void()> m_startSync;
  std::function<void(QList<ShowRecipeRow>&)> m_shuffle;
  std::function<double(double, double)> m_itemWidthRule;
  AddPlanOpener m_openAddPlan;
  std::function<void(double)> m_storeItemWidth;
  bool m_showTheme = false;
  PlanPickerModel m_picker;
  SearchListType m_listType = SearchListType::All;
  // The searched text or chosen tag the title names.
  QString m_titleValue;
  QString m_chosenTag;
  int m_inventoryChip = 0;
  NamedDebounce m_debounce;
  bool m_contentScrolling = false;
  QString m_inventoryQuery;
  int m_tagColumns = 3;
  PlanTagRowsModel m_tagRows;
  QHash<QString, int> m_tagRowOf;
  bool m_tagRowsStale = true;
  QHash<int, QString> m_tagUidAt;
  PlanDrawTagModel m_drawTags;
  static constexpr int kFirstDrawTags = 40;
  int m_drawTagCount = kFirstDrawTags;
  // The list waits for the recipes to load.
  bool m_waiting = true;
  std::optional<QString> m_menuRecipeId;
  QString m_menuName;
};
