/*
 * Decides which cards the plan page's recipe picker shows and turns taps on them into planned
 * entries. m_listType names the current list: the buttons set it and call followRecipes(), which
 * refills m_picker from the controllers and runs again when they announce a change, while search
 * hits and pantry matches are handed in ready made. The tag view has its own rows, built late by
 * ensureTagRows(). A tap goes through prepareMenu(), which stores the recipe id and name that
 * chooseMealTime(), addToOtherDay() and openMenuRecipe() read, so it has to come first.
 */
#include "pager/mark_plan/mark_plan_page_logic.h"

#include "app/navigation/app_page.h"
#include "base/task/unhandled_task_error.h"
#include "data/settings/kv_data.h"
#include "pager/mark_plan/mark_plan_layout.h"
#include "pager/mark_plan/plan_tab_routes.h"

#include <QRandomGenerator>

#include <algorithm>

using namespace Qt::StringLiterals;

MarkPlanPageLogic::MarkPlanPageLogic(QObject* parent) : QObject(parent) {
  // followRecipes() calls this each time it fills the random list, so the order is drawn afresh on
  // every refill.
  m_shuffle = [](QList<ShowRecipeRow>& rows) { std::shuffle(rows.begin(), rows.end(), *QRandomGenerator::global()); };
}

void MarkPlanPageLogic::setRecipes(RecipeController* recipes) {
  if (recipes == m_recipes) return;
  if (m_recipes) disconnect(m_recipes, nullptr, this, nullptr);
  m_recipes = recipes;
  if (recipes) {
    connect(recipes, &RecipeController::pagerStateChanged, this, &MarkPlanPageLogic::followRecipes);
    connect(recipes, &RecipeController::listsChanged, this, [this](const QStringList& ids) {
      if (ids.contains(RecipeController::TAG_RECIPE_LIST) || ids.contains(RecipeController::TAG_TODO_LIST))
        followRecipes();
    });
    // A deleted recipe leaves the shown list at once (a search's typed-text hit stays).
    connect(recipes, &RecipeController::recipeRemoved, this, [this](const QString& id) {
      // Edits a copy of the shown rows instead of calling followRecipes(), which does not refill
      // search hits or pantry matches. Cards without a recipe row are kept, and when nothing
      // matched nothing is announced.
      QList<PlanPickerRow> rows = m_picker.rows();
      const auto gone = std::remove_if(rows.begin(), rows.end(), [&](const PlanPickerRow& r) {
        return r.row && !id.isEmpty() && r.row->id == id;
      });
      if (gone == rows.end()) return;
      rows.erase(gone, rows.end());
      m_picker.setRows(std::move(rows));
      Q_EMIT resultChanged();
    });
    connect(recipes, &QObject::destroyed, this, [this] { showList(m_listType, {}); });
  }
  Q_EMIT inputsChanged();
  followRecipes();
}

// Nothing is connected here: this class only sends plans to the holder and shows none of its
// lists.
void MarkPlanPageLogic::setPlans(PlanController* plans) {
  if (plans == m_plans) return;
  m_plans = plans;
  Q_EMIT inputsChanged();
}

void MarkPlanPageLogic::setMealTimes(MealTimeController* mealTimes) {
  if (mealTimes == m_mealTimes) return;
  m_mealTimes = mealTimes;
  Q_EMIT inputsChanged();
}

void MarkPlanPageLogic::setPantry(InventoryController* pantry) {
  if (pantry == m_pantry) return;
  if (m_pantry) disconnect(m_pantry, nullptr, this, nullptr);
  m_pantry = pantry;
  if (pantry) connect(pantry, &InventoryController::listsChanged, this, &MarkPlanPageLogic::followRecipes);
  Q_EMIT inputsChanged();
  followRecipes();
}

void MarkPlanPageLogic::setNavigator(Navigator* navigator) {
  if (navigator == m_navigator) return;
  m_navigator = navigator;
  Q_EMIT inputsChanged();
}

void MarkPlanPageLogic::setCalendar(ChoosePlanCalendarLogic* calendar) {
  if (calendar == m_calendar) return;
  m_calendar = calendar;
  Q_EMIT inputsChanged();
}

void MarkPlanPageLogic::setShowTheme(bool show) {
  if (m_showTheme == show) return;
  m_showTheme = show;
  Q_EMIT showThemeChanged();
}

int MarkPlanPageLogic::loadState() const {
  // The pantry-use list is shown only while the filter's items load; a chip's list follows.
  if (m_waiting || m_listType == SearchListType::USE_INVENTORY) return int(PagerState::loading);
  return m_recipes && m_recipes->pagerState() == PagerState::error ? int(PagerState::error) : int(PagerState::ok);
}

QString MarkPlanPageLogic::title() const { return plan_picker::title(m_listType, m_titleValue); }

bool MarkPlanPageLogic::hasStarred() const {
  if (!m_recipes) return false;
  const auto& rows = m_recipes->showRecipeList();
  return std::any_of(rows.begin(), rows.end(), [](const ShowRecipeRow& row) { return row->todoTime.has_value(); });
}

bool MarkPlanPageLogic::recipesLoading() const { return !m_recipes || m_recipes->pagerState() == PagerState::loading; }

// Type and cards are both in place before resultChanged goes out, so a listener reading the title
// or load state sees values that belong together.
void MarkPlanPageLogic::showList(SearchListType type, const QList<ShowRecipeRow>& rows) {
  m_listType = type;
  QList<PlanPickerRow> cards;
  cards.reserve(rows.size());
  for (const ShowRecipeRow& row : rows) cards << PlanPickerRow::ofRecipe(row);
  m_picker.setRows(std::move(cards));
  Q_EMIT resultChanged();
}

void MarkPlanPageLogic::followRecipes() {
  // Set before the tag rows are rebuilt, because ensureTagRows() reads it. While loading, the old
  // cards stay in the model and loadState() reports the wait.
  m_waiting = recipesLoading();
  rebuildTagRows();
  if (m_waiting) {
    Q_EMIT resultChanged();
    return;
  }
  // m_recipes is not null from here on, since recipesLoading() counts a missing controller as
  // loading.
  switch (m_listType) {
  case SearchListType::All: showList(SearchListType::All, m_recipes->sortedShowRecipeInfoList()); break;
  case SearchListType::All_RANDOM: {
    // The shuffle works on this copy, so the controller's own order is untouched.
    QList<ShowRecipeRow> rows = m_recipes->showRecipeList();
    m_shuffle(rows);
    showList(SearchListType::All_RANDOM, rows);
    break;
  }
  case SearchListType::TODO: showList(SearchListType::TODO, m_recipes->todoShowRecipeList()); break;
  case SearchListType::INVENTORY: {
    // These cards carry a name but no recipe row, so a tap plans the bare name without a recipe
    // id.
    QList<PlanPickerRow> cards;
    if (m_pantry)
      for (const QString& name : plan_picker::pantryNames(*m_pantry)) cards << PlanPickerRow{nullptr, name, {}};
    m_picker.setRows(std::move(cards));
    Q_EMIT resultChanged();
    break;
  }
  // Search hits, pantry matches and the tag view keep what they show; only the load state and
  // title may need reading again.
  default: Q_EMIT resultChanged(); break;
  }
}

void MarkPlanPageLogic::rebuildTagRows() {
  // The tag view's rows hold every recipe: they are built when the view shows, not before.
  m_tagRowsStale = true;
  if (m_listType == SearchListType::TAG) ensureTagRows();
  refreshDrawTags();
  Q_EMIT tagsChanged();
}

void MarkPlanPageLogic::resetDrawTags() {
  if (m_drawTagCount == kFirstDrawTags) return;
  m_drawTagCount = kFirstDrawTags;
  refreshDrawTags();
}

// Only ever raises the number of tags shown; resetDrawTags() is what brings it back to the first
// batch.
void MarkPlanPageLogic::showDrawTags(int count) {
  if (count <= m_drawTagCount) return;
  m_drawTagCount = count;
  refreshDrawTags();
}

void MarkPlanPageLogic::refreshDrawTags() {
  QList<PlanDrawTag> tags;
  if (m_recipes)
    for (const auto& entry : m_recipes->tagRecipeMap()) {
      // The tags are taken in the map's order, so raising the count adds tags at the end and keeps
      // the ones already shown in place.
      if (tags.size() >= m_drawTagCount) break;
      tags << PlanDrawTag{entry.tag.uid, entry.tag.tagName};
    }
  m_drawTags.updateRows(std::move(tags), [](const PlanDrawTag& a, const PlanDrawTag& b) {
    return a.uid == b.uid && a.name == b.name;
  });
}

// Fills two opposite lookups along with the rows: m_tagRowOf gives a tag's heading row from its
// uid, and m_tagUidAt gives the uid from the tag's index. While recipes load the rows are empty;
// followRecipes() marks them stale again when the load ends.
void MarkPlanPageLogic::ensureTagRows() {
  if (!m_tagRowsStale) return;
  m_tagRowsStale = false;
  QHash<QString, int> rowOf;
  m_tagRows.setRows(m_recipes && !m_waiting ? plan_picker::tagRows(m_recipes->tagRecipeMap(), m_tagColumns, &rowOf)
                                            : QList<PlanTagRow>());
  m_tagRowOf = std::move(rowOf);
  // Scrolling asks for the tag of a row on every frame: by its place, not by a search.
  m_tagUidAt.clear();
  for (auto it = m_tagRowOf.constBegin(); it != m_tagRowOf.constEnd(); ++it)
    m_tagUidAt.insert(m_tagRows.rows().at(*it).tagIndex, it.key());
}

int MarkPlanPageLogic::tagCount() const { return m_recipes ? int(m_recipes->tagRecipeMap().size()) : 0; }

void MarkPlanPageLogic::setTagColumns(int columns) {
  // A view not yet laid out may ask for 0 columns; at least one is kept. The column count decides
  // how recipes are split into rows, so a change rebuilds them.
  columns = std::max(columns, 1);
  if (columns == m_tagColumns) return;
  m_tagColumns = columns;
  rebuildTagRows();
}

void MarkPlanPageLogic::tagClick(const QString& tagUid) {
  // A click on the tag already chosen, be it by click or by scrolling, leaves the tag view for the
  // full list.
  if (m_listType == SearchListType::TAG && m_chosenTag == tagUid) {
    initSearchInfo();
    return;
  }
  m_listType = SearchListType::TAG;
  m_chosenTag = tagUid;
  // The rows may be stale from a change that came while another list was showing; they have to be
  // current before m_tagRowOf is read below.
  ensureTagRows();
  m_titleValue.clear();
  if (m_recipes)
    for (const auto& entry : m_recipes->tagRecipeMap())
      if (entry.tag.uid == tagUid) m_titleValue = entry.tag.tagName;
  Q_EMIT resultChanged();
  // A tag without recipes has no heading: the view stays where it is.
  if (const auto row = m_tagRowOf.constFind(tagUid); row != m_tagRowOf.constEnd()) Q_EMIT scrollToTagRow(*row);
}

// The flag rises with the first scroll event and falls in the debounced callback, so
// contentScrollingChanged is not sent for every event of one movement.
void MarkPlanPageLogic::onContentScroll() {
  if (!m_contentScrolling) {
    m_contentScrolling = true;
    Q_EMIT contentScrollingChanged();
  }
  m_debounce.call(u"contentScrolling"_s, 200, [this] {
    m_contentScrolling = false;
    Q_EMIT contentScrollingChanged();
  });
}

// Makes the chosen tag follow the user's scrolling. It asks for no scroll itself, which would pull
// the view away from under the user. A row under the same tag returns early, so the result is
// announced only when the tag changes.
void MarkPlanPageLogic::onTagRowAtLine(int row) {
  if (m_listType != SearchListType::TAG || row < 0 || row >= m_tagRows.rows().size()) return;
  const QString uid = m_tagUidAt.value(m_tagRows.rows().at(row).tagIndex);
  if (uid.isEmpty() || uid == m_chosenTag) return;
  m_chosenTag = uid;
  m_titleValue = m_tagRows.rows().at(m_tagRowOf.value(uid)).title;
  Q_EMIT resultChanged();
}

QStringList MarkPlanPageLogic::onTagCardTap(const QString& recipeId) {
  if (!m_recipes) return {};
  // Tag cards are not in m_picker, so the recipe is looked up by id. An unknown id gives an empty
  // menu and leaves the stored menu target as it was.
  const ShowRecipeRow row = m_recipes->getShowRecipeInfoFormMemory(recipeId);
  if (!row) return {};
  return prepareMenu(recipeId, recipeNameShow(*row));
}

void MarkPlanPageLogic::onTagCardLongTap(const QString& recipeId) { plan_tab_routes::openRecipe(m_navigator, recipeId); }

void MarkPlanPageLogic::showSearch(const QString& text, const QList<SearchRecipeInfo>& hits) {
  m_listType = SearchListType::SEARCH;
  m_titleValue = text;
  // Hits do not depend on the recipe list having loaded, so they are shown at once even if it is
  // still loading.
  m_waiting = false;
  QList<PlanPickerRow> cards;
  cards.reserve(hits.size());
  for (const SearchRecipeInfo& hit : hits) cards << PlanPickerRow::ofHit(hit);
  m_picker.setRows(std::move(cards));
  Q_EMIT jumpToTop();
  Q_EMIT resultChanged();
}

// The list type alone makes loadState() report loading; showInventoryRecipes() ends that by
// setting another type.
void MarkPlanPageLogic::showInventoryLoading() {
  m_listType = SearchListType::USE_INVENTORY;
  m_picker.setRows({});
  Q_EMIT resultChanged();
}

void MarkPlanPageLogic::showInventoryRecipes(int chipId, const QString& chipName, const QString& query,
                                             const QList<RecipeInfo>& recipes, const QStringList& foods) {
  m_listType = SearchListType::SELECT_INVENTORY;
  m_inventoryChip = chipId;
  m_inventoryQuery = query;
  m_titleValue = chipName;
  QList<PlanPickerRow> cards;
  cards.reserve(recipes.size());
  for (const RecipeInfo& recipe : recipes) {
    // The controller's own row is preferred, so the card shares it with the other lists; a row is
    // built from the recipe only when none is held.
    ShowRecipeRow row = m_recipes ? m_recipes->getShowRecipeInfoFormMemory(recipe.uid) : nullptr;
    if (!row) row = std::make_shared<ShowRecipeInfo>(recipe.toShowRecipeInfo());
    PlanPickerRow card = PlanPickerRow::ofRecipe(row);
    QStringList used;
    // Foods egg, egg and leek, for a recipe containing both, give the label "egg leek": repeats
    // and empty names are skipped and the order of foods is kept.
    for (const QString& food : foods)
      if (!food.isEmpty() && !used.contains(food) && recipe.containFood(food)) used << food;
    card.kindLabel = used.join(u" "_s);
    cards << card;
  }
  m_picker.setRows(std::move(cards));
  Q_EMIT jumpToTop();
  Q_EMIT resultChanged();
}

void MarkPlanPageLogic::initSearchInfo() {
  m_listType = SearchListType::All;
  Q_EMIT jumpToTop();
  followRecipes();
}

void MarkPlanPageLogic::onRandomSearchInfo() {
  Q_EMIT jumpToTop();
  if (m_listType == SearchListType::All_RANDOM) {
    initSearchInfo();
    return;
  }
  // Set before followRecipes(), which picks the list by it. If recipes are still loading the
  // choice is kept, and the list is filled when they arrive.
  m_listType = SearchListType::All_RANDOM;
  followRecipes();
}

void MarkPlanPageLogic::onInventoryAll() {
  Q_EMIT jumpToTop();
  // As with the random and starred lists, a second click on the same button goes back to the full
  // list.
  if (m_listType == SearchListType::INVENTORY) {
    initSearchInfo();
    return;
  }
  m_listType = SearchListType::INVENTORY;
  followRecipes();
}

void MarkPlanPageLogic::onTodoClick() {
  Q_EMIT jumpToTop();
  if (m_listType == SearchListType::TODO) {
    initSearchInfo();
    return;
  }
  m_listType = SearchListType::TODO;
  followRecipes();
}

// Stores the target of the menu actions that follow. Without a meal time controller the menu has
// no rows, but the target is stored all the same.
QStringList MarkPlanPageLogic::prepareMenu(const std::optional<QString>& recipeId, const QString& name) {
  m_menuRecipeId = recipeId;
  m_menuName = name;
  Q_EMIT menuChanged();
  return m_mealTimes ? mark_plan_layout::mealTimeMenuEntries(m_mealTimes->mealTimeList()) : QStringList();
}

QStringList MarkPlanPageLogic::onRecipeTap(int index) {
  // The index comes from the view and may be out of range once the list has shrunk; no menu is
  // prepared then.
  if (index < 0 || index >= m_picker.rows().size()) return {};
  const PlanPickerRow& card = m_picker.rows().at(index);
  const QString id = card.row ? card.row->id : QString();
  // An empty id becomes no id at all, so the entry is planned by name and no weight is looked up
  // for it.
  return prepareMenu(id.isEmpty() ? std::nullopt : std::optional<QString>(id), card.name);
}

QStringList MarkPlanPageLogic::onNameTap(const QString& name) { return prepareMenu(std::nullopt, name); }

QPointF MarkPlanPageLogic::menuLocation(QPointF tap, int rows, QSizeF window) {
  return mark_plan_layout::menuLocation(tap, rows, window);
}

double MarkPlanPageLogic::itemWidth(double pickerWidth, double windowWidth) const {
  if (m_itemWidthRule) return m_itemWidthRule(pickerWidth, windowWidth);
  // Without a rule, a saved width of 0 means none is saved, so the medium size decides.
  return mark_plan_layout::pickerItemWidth(0, GridItemSize::medium, pickerWidth, windowWidth);
}

int MarkPlanPageLogic::sizeColumns(double pickerWidth, double windowWidth) const {
  return mark_plan_layout::pickerColumns(pickerWidth, itemWidth(pickerWidth, windowWidth), windowWidth);
}

int MarkPlanPageLogic::sizeMaxColumns(double pickerWidth, double windowWidth) {
  return mark_plan_layout::pickerMaxColumns(pickerWidth, windowWidth);
}

void MarkPlanPageLogic::setSizeColumns(int columns, double pickerWidth) {
  // Stored before the change is announced, so that listeners who ask again can get the new width.
  // A picker 600 wide with 3 columns stores 200.
  if (m_storeItemWidth) m_storeItemWidth(mark_plan_layout::storedItemWidth(pickerWidth, columns));
  Q_EMIT itemWidthChanged();
  if (m_plans) m_plans->updatePlanPagerList();
}

bool MarkPlanPageLogic::menuHeadOpens() const { return mark_plan_layout::headOpensRecipe(m_menuRecipeId); }

// A bare name counts as 1.0 here; chooseMealTime() passes no weight at all in that case.
double MarkPlanPageLogic::tappedWeight() const {
  return m_recipes && m_menuRecipeId ? m_recipes->planPeopleDouble(*m_menuRecipeId) : 1.0;
}

void MarkPlanPageLogic::chooseMealTime(const QString& mealTimeName) {
  // The calendar supplies the day, so nothing can be planned without it.
  if (!m_plans || !m_calendar) return;
  const std::optional<double> weight = m_menuRecipeId ? std::optional<double>(tappedWeight()) : std::nullopt;
  try {
    m_plans->addPlanRecipe(m_calendar->selectedDay(), mealTimeName, m_menuName, m_menuRecipeId, weight, u"plan"_s);
  } catch (const std::exception& e) {
    // The holder has recorded the failure; nothing was planned, so nothing is synced.
    if (m_telemetry) m_telemetry->error(u"mark plan add error"_s, e);
    return;
  }
  // Reached only when the entry was added.
  if (m_startSync) m_startSync();
}

void MarkPlanPageLogic::addToOtherDay() {
  if (!m_openAddPlan) return;
  PlanAddRequest request;
  request.mode = PlanModifyActivity::add;
  request.name = m_menuName;
  request.recipeId = m_menuRecipeId;
  request.weight = tappedWeight();
  // The pop-up chooses day and meal time itself; the selected day is not handed over.
  m_openAddPlan(std::move(request));
}

void MarkPlanPageLogic::openMenuRecipe() {
  // menuHeadOpens() is true only for a set, non-empty id, which is what makes the dereference
  // valid.
  if (menuHeadOpens()) plan_tab_routes::openRecipe(m_navigator, *m_menuRecipeId);
}

void MarkPlanPageLogic::onRecipeLongTap(int index) {
  if (index < 0 || index >= m_picker.rows().size()) return;
  const PlanPickerRow& card = m_picker.rows().at(index);
  // A card without a recipe row, such as a pantry name, has no page to open.
  if (card.row) plan_tab_routes::openRecipe(m_navigator, card.row->id);
}

// With no cards in the full or random list, the action creates a recipe and opens it for editing;
// in other lists it returns to the full list.
void MarkPlanPageLogic::emptyAction() {
  if (m_listType == SearchListType::All || m_listType == SearchListType::All_RANDOM) {
    if (!m_recipes || !m_navigator) return;
    const QString actionId = m_recipes->addRecipe(u"plan"_s);
    // The navigator and id are passed as parameters so they live in the coroutine's frame. A QCoro
    // task starts running at once, so the navigator is used right after the check above.
    runDetached([](QPointer<Navigator> navigator, QString action) -> QCoro::Task<void> {
      auto open = AppPage::openEditRecipe(*navigator, 0, {}, action, action.isEmpty() ? QString() : u"manual"_s);
      co_await std::move(open);
    }(m_navigator, actionId));
    return;
  }
  initSearchInfo();
}
