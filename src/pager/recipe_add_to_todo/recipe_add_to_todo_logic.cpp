/*
 * Builds one flat list of day, meal-time and recipe rows from the future plans, tracks which foods
 * are ticked, and hands the picks to the shopping list. m_rows is the working copy: a change edits
 * it, then refreshRows passes it to m_model, and updateSelectCount follows when the selection may
 * have changed. Row methods take indexes into m_rows, so they have nothing to act on until
 * loadDate has succeeded. Foods stay in a shared, read-only StoredFoodList with the ticks kept
 * beside them in the row; foods() joins the two for layout and for adding.
 */
#include "recipe_add_to_todo_logic.h"

#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "base/task/unhandled_task_error.h"
#include "base/util/amount_scaler.h"
#include "base/util/date_util.h"
#include "combined_weight/proportion_info.h"
#include "view/kit/dialog_kit.h"
#include "view/popup/adjust_food_dialog.h"
#include "view/recipe_utils.h"

#include <cmath>
#include <vector>

using namespace Qt::StringLiterals;

namespace {
// Missing, NaN, infinite, zero and negative weights all count as not set, which makes servings
// fall back to the recipe.
bool isUsableWeight(const std::optional<double>& weight) {
  return weight && std::isfinite(*weight) && *weight > 0;
}

QString captionOf(qint64 dayKey) {
  return date_util::getPlanDateFormatUtc(QDateTime::fromMSecsSinceEpoch(dayKey, Qt::UTC), false);
}
}  // namespace

// This decides how a row is selected: by ticks on its lines when true, as a whole through isChosen
// when false.
bool RecipeAddToTodoRow::hasFoods() const { return rowRecipe && rowFoods && !FoodInfo::isNull(rowFoods->lines()); }

QList<FoodInfo> RecipeAddToTodoRow::foods() const {
  if (!rowFoods) return {};
  // Changing this copy leaves the stored list, which other rows may share, untouched. ticked is
  // empty until the first tick and may be shorter than the lines; lines beyond its end keep the
  // isSelect they were stored with.
  QList<FoodInfo> out = rowFoods->lines();
  for (qsizetype i = 0; i < ticked.size() && i < out.size(); ++i)
    if (ticked[i]) out[i].isSelect = true;
  return out;
}

// Headings are skipped, and a line beyond the end of ticked counts as not ticked. For a heading
// and two foods, ticks of {false, true} give false because the second food has no entry yet.
bool RecipeAddToTodoRow::allTicked() const {
  if (!rowFoods) return false;
  const QList<FoodInfo>& lines = rowFoods->lines();
  for (qsizetype i = 0; i < lines.size(); ++i)
    if (!lines[i].isGroup && !(i < ticked.size() && ticked[i])) return false;
  return true;
}

// The base class is built before m_lines, so the "lines" role captures this and reads m_lines only
// when it is called. Without a layout function it gives an empty list.
RecipeAddToTodoModel::RecipeAddToTodoModel(LayOut lines, QObject* parent)
    : ValueListModel<RecipeAddToTodoRow>(
          {
              {"itemType", [](const RecipeAddToTodoRow& r) { return int(r.itemType); }},
              {"caption", [](const RecipeAddToTodoRow& r) { return captionOf(r.dayKey); }},
              {"mealTimeName", [](const RecipeAddToTodoRow& r) { return r.rowMealTimeName.value_or(QString()); }},
              {"isToday", [](const RecipeAddToTodoRow& r) { return r.isToday; }},
              {"recipeName", [](const RecipeAddToTodoRow& r) { return r.rowRecipeName.value_or(QString()); }},
              {"servingsLabel",
               [](const RecipeAddToTodoRow& r) { return RecipeAddToTodoLogic::servings(r.rowPlan.weight, r.rowRecipe).label; }},
              {"allSelected",
               [](const RecipeAddToTodoRow& r) {
                 return r.hasFoods() ? r.allTicked() : r.isChosen;
               }},
              {"hasFoods", [](const RecipeAddToTodoRow& r) { return r.hasFoods(); }},
              {"lines", [this](const RecipeAddToTodoRow& r) { return m_lines ? m_lines(r) : QVariantList(); }},
          },
          parent),
      m_lines(std::move(lines)) {}

RecipeAddToTodoLogic::RecipeAddToTodoLogic(QObject* parent)
    : QObject(parent), m_model([this](const RecipeAddToTodoRow& row) { return lines(row); }) {
  // Both sizes enter the width measurement in lines, and so decide which foods share a row.
  m_nameFont.setPixelSize(15);
  m_amountFont.setPixelSize(13);
}

void RecipeAddToTodoLogic::setWidth(double width) {
  const double capped = std::min(600.0, std::max(0.0, width));
  // qFuzzyCompare compares relative to the size of its arguments and is unreliable when one of
  // them is 0, so 1 is added to both sides.
  if (qFuzzyCompare(capped + 1, m_width + 1)) return;
  m_width = capped;
  Q_EMIT inputsChanged();
  // In any other state there are no rows to lay out, and loadDate calls refreshRows itself once it
  // has them.
  if (m_state == PagerState::ok) refreshRows();
}

void RecipeAddToTodoLogic::setState(PagerState state) {
  if (state == m_state) return;
  m_state = state;
  Q_EMIT pagerStateChanged();
}

// A usable plan weight wins over the recipe's own servings: weight 2 gives factor 2, whatever the
// recipe says. A weight of 0 is not usable, so the recipe's servings text decides; without that
// text the label is "×1" and the factor 1.
PlanServings RecipeAddToTodoLogic::servings(const std::optional<double>& weight, const std::optional<RecipeInfo>& recipe) {
  if (isUsableWeight(weight)) {
    PlanInfo shown;
    shown.weight = weight;
    return {shown.weightShow(), true, *weight};
  }
  if (!recipe || !recipe->people || recipe->people->isEmpty()) return {u"×1"_s, true, 1};
  return {*recipe->people, RecipeInfo::isPeopleMulS(recipe->people), RecipeInfo::peopleDoubleS(recipe->people)};
}

namespace {
// One row of the two-column layout: a heading (left), two lines side by side (left and
// right, -1 for none) or one line across (left); indexes into the lines.
struct PairedRow {
  enum Kind { group = 0, pair = 1, full = 2 };
  Kind kind;
  int left;
  int right;
};

// Walks the shown lines once. A heading takes its own row, and two neighbours share one if
// fitsTogether agrees; otherwise only the first is placed and the second is tried again with its
// successor. For a heading 0 and foods 1, 2 and 3, where 1 and 2 do not fit but 2 and 3 do, the
// result is group 0, full 1, pair 2 and 3.
std::vector<PairedRow> pairRows(const QList<FoodInfo>& lines, const QList<int>& shown,
                                const RecipeAddToTodoLogic::Measure& fitsTogether) {
  std::vector<PairedRow> out;
  for (qsizetype k = 0; k < shown.size();) {
    const int i = shown[k];
    const FoodInfo& line = lines[i];
    if (line.isGroup) {
      out.push_back({PairedRow::group, i, -1});
      ++k;
      continue;
    }
    // A heading never becomes the right half, so the last food before one is measured with a null
    // partner and, if it fits, forms a pair row with right = -1.
    const bool hasNext = k + 1 < shown.size() && !lines[shown[k + 1]].isGroup;
    const FoodInfo* next = hasNext ? &lines[shown[k + 1]] : nullptr;
    if (fitsTogether(line, next)) {
      out.push_back({PairedRow::pair, i, hasNext ? shown[k + 1] : -1});
      k += hasNext ? 2 : 1;
    } else {
      out.push_back({PairedRow::full, i, -1});
      ++k;
    }
  }
  return out;
}
}  // namespace

// The same pairing as in lines, but given as bare indexes: a missing right half appears here as
// -1, there as an invalid QVariant.
QVariantList RecipeAddToTodoLogic::pairLines(const QList<FoodInfo>& lines, const QList<int>& shown,
                                             const Measure& fitsTogether) {
  QVariantList out;
  for (const PairedRow& r : pairRows(lines, shown, fitsTogether)) {
    switch (r.kind) {
    case PairedRow::group: out << QVariantMap{{u"group"_s, r.left}}; break;
    case PairedRow::pair: out << QVariantMap{{u"left"_s, r.left}, {u"right"_s, r.right}}; break;
    case PairedRow::full: out << QVariantMap{{u"full"_s, r.left}}; break;
    }
  }
  return out;
}

QVariantList RecipeAddToTodoLogic::lines(const RecipeAddToTodoRow& row) const {
  QVariantList out;
  if (row.itemType != RecipeAddToTodoItemType::recipe || !row.hasFoods()) return out;
  const QList<FoodInfo> foods = row.foods();
  const PlanServings s = servings(row.rowPlan.weight, row.rowRecipe);
  // This scaled copy feeds both the measuring and the cells, so the pairing is decided on the very
  // text that is shown.
  QList<FoodInfo> scaled = foods;
  // A factor of 0 leaves the amounts as written.
  if (s.factor != 0)
    for (FoodInfo& f : scaled)
      if (!f.isGroup && f.proportion) f.proportion = AmountScaler::proportionReplaceAllMapped(*f.proportion, s.multiply, s.factor);
  // Holds indexes into the full food list, not positions among the visible lines, so the "line"
  // value of a cell can be passed to checkBoxClick even when empty foods before it were left out.
  QList<int> shown;
  for (int i = 0; i < scaled.size(); ++i)
    if (!scaled[i].isFoodNull()) shown << i;
  const double width = m_width;
  const QFont nameFont = m_nameFont;
  const QFont amountFont = m_amountFont;
  const recipe_utils::MeasureWidth measure = [this](const QString& text, const QFont& style) {
    return m_widths(text, style);
  };
  // The rows' cells are made once here, not first as the pairing's maps and then again.
  const std::vector<PairedRow> layout = pairRows(scaled, shown, [&](const FoodInfo& a, const FoodInfo* b) {
    // Two foods are paired exactly when this test does not ask for a single line. A missing
    // partner is measured as empty strings.
    return !recipe_utils::isSingleLineFood(a.name.value_or(QString()), a.proportion.value_or(QString()),
                                           b ? b->name.value_or(QString()) : QString(),
                                           b ? b->proportion.value_or(QString()) : QString(), false, width, nameFont,
                                           amountFont, true, measure);
  });
  const auto cell = [&](int i) -> QVariant {
    if (i < 0) return {};
    const FoodInfo& f = scaled[i];
    return QVariantMap{{u"line"_s, i},
                       {u"name"_s, f.name.value_or(QString())},
                       {u"amount"_s, f.proportion.value_or(QString())},
                       {u"selected"_s, f.isSelect}};
  };
  out.reserve(qsizetype(layout.size()));
  for (const PairedRow& r : layout) {
    if (r.kind == PairedRow::pair)
      out << QVariantMap{{u"kind"_s, 1}, {u"left"_s, cell(r.left)}, {u"right"_s, cell(r.right)}};
    else
      out << QVariantMap{{u"kind"_s, int(r.kind)}, {u"left"_s, cell(r.left)}};
  }
  return out;
}

void RecipeAddToTodoLogic::loadDate() {
  setState(PagerState::loading);
  m_rows.clear();
  m_model.setRows({});
  // Without both holders the list stays empty and the state stays at loading.
  if (!m_plans || !m_recipes) return;
  try {
    const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
    const QList<QList<PlanInfo>> days = m_plans->allFuturePlanList();
    // Every planned recipe read in one statement, not one query a row.
    QStringList planned;
    // A row per entry, meal and day at most: the list is made once at its size.
    qsizetype most = 0;
    for (const QList<PlanInfo>& day : days)
      for (const PlanInfo& head : day)
        if (head.type == PlanInfo::kTypeHead && head.recipeList) {
          // The 2 covers the day and meal-time rows this meal may add: a meal with 3 entries
          // counts 5.
          most += head.recipeList->size() + 2;
          for (const PlanInfo& entry : *head.recipeList)
            if (entry.recipeId && !entry.recipeId->isEmpty()) planned << *entry.recipeId;
        }
    // A recipe planned several times is asked for once. Its rows then share one food list, while
    // each row keeps its own ticks.
    planned.removeDuplicates();
    const QHash<QString, ShoppingFields> recipes = m_recipes->getShoppingFieldsByUid(planned);
    QList<RecipeAddToTodoRow> rows;
    rows.reserve(most);
    for (const QList<PlanInfo>& day : days) {
      // The day and meal-time rows are added only with their first entry, so a day whose meals are
      // all empty leaves no row behind.
      bool dayShown = false;
      for (const PlanInfo& head : day) {
        if (head.type != PlanInfo::kTypeHead || !head.recipeList || head.recipeList->isEmpty()) continue;
        bool headShown = false;
        for (const PlanInfo& entry : *head.recipeList) {
          if (!dayShown) {
            rows << RecipeAddToTodoRow{RecipeAddToTodoItemType::day, head.planTimeUtc, {}, {}, {}, head, false,
                                       head.planTimeUtc == today};
            dayShown = true;
          }
          if (!headShown) {
            rows << RecipeAddToTodoRow{RecipeAddToTodoItemType::mealTime, head.planTimeUtc, head.mealTimeName, {}, {},
                                       head, false, head.planTimeUtc == today};
            headShown = true;
          }
          std::optional<RecipeInfo> recipe;
          std::shared_ptr<const StoredFoodList> foods;
          if (entry.recipeId && !entry.recipeId->isEmpty()) {
            const auto found = recipes.constFind(*entry.recipeId);
            // An entry whose recipe is not found keeps its name but has neither recipe nor foods,
            // so it can still be chosen as a whole and added as one line.
            if (found != recipes.cend()) {
              // Only uid and people are filled in, which is what servings needs; addToTodo sets
              // foodList later for the picked rows.
              recipe.emplace();
              recipe->uid = *entry.recipeId;
              recipe->people = found->people;
              foods = found->foods;
            }
          }
          // Ticks start empty and isChosen false, so loading again drops an earlier selection.
          rows << RecipeAddToTodoRow{RecipeAddToTodoItemType::recipe, entry.planTimeUtc, {}, entry.recipeName,
                                     recipe, entry, false, entry.planTimeUtc == today, foods, {}};
        }
      }
    }
    m_rows = std::move(rows);
  } catch (const std::exception& e) {
    if (m_telemetry) m_telemetry->error(u"plan to shopping load"_s, e);
    m_rows.clear();
    setState(PagerState::error);
    return;
  }
  // Rows and count are brought up to date before the state becomes ok, so whoever reacts to the
  // state finds them ready.
  refreshRows();
  updateSelectCount();
  setState(PagerState::ok);
}

void RecipeAddToTodoLogic::refreshRows() {
  // Every row is announced: the cards shown lay out their lines again.
  m_model.updateRows(m_rows, [](const RecipeAddToTodoRow& a, const RecipeAddToTodoRow& b) {
    // The uid alone would not do: a day row and the meal-time row below it can both carry the same
    // head, and only itemType tells them apart.
    return a.itemType == b.itemType && a.rowPlan.uid == b.rowPlan.uid;
  });
}

// A partly ticked recipe gives false, so onLongClick then ticks the remaining foods instead of
// clearing them.
bool RecipeAddToTodoLogic::isRecipeAllSelect(int index) const {
  if (index < 0 || index >= m_rows.size()) return false;
  const RecipeAddToTodoRow& row = m_rows[index];
  return row.hasFoods() ? row.allTicked() : row.isChosen;
}

void RecipeAddToTodoLogic::onLongClick(int index) {
  if (index < 0 || index >= m_rows.size() || m_rows[index].itemType != RecipeAddToTodoItemType::recipe) return;
  RecipeAddToTodoRow& row = m_rows[index];
  if (!row.hasFoods()) {
    row.isChosen = !row.isChosen;
  } else {
    const bool to = !isRecipeAllSelect(index);
    const QList<FoodInfo>& lines = row.rowFoods->lines();
    row.ticked.resize(lines.size());
    // Headings stay unticked, because updateSelectCount counts every set tick as a food. With 2 of
    // 5 foods ticked this sets all 5; with all 5 ticked it clears them.
    for (qsizetype i = 0; i < lines.size(); ++i) row.ticked[i] = to && !lines[i].isGroup;
  }
  refreshRows();
  updateSelectCount();
}

void RecipeAddToTodoLogic::checkBoxClick(int index, int line, bool value) {
  if (index < 0 || index >= m_rows.size() || !m_rows[index].hasFoods()) return;
  RecipeAddToTodoRow& row = m_rows[index];
  const QList<FoodInfo>& lines = row.rowFoods->lines();
  // line is an index into the stored list, the number that lines puts into each cell.
  if (line < 0 || line >= lines.size() || lines[line].isGroup) return;
  // Grows the still empty ticks on the first click; the entries added are false.
  row.ticked.resize(lines.size());
  row.ticked[line] = value;
  refreshRows();
  updateSelectCount();
}

// Counts foods, not recipes: a recipe with 3 ticked foods and a chosen row without foods make 4.
// The signal goes out only when the total differs.
void RecipeAddToTodoLogic::updateSelectCount() {
  int count = 0;
  for (const RecipeAddToTodoRow& row : std::as_const(m_rows)) {
    if (row.itemType != RecipeAddToTodoItemType::recipe) continue;
    // A row is chosen whole only without lines, and only its lines that are not headings are
    // ticked: no row's lines are decoded to count.
    count += row.ticked.isEmpty() ? (row.isChosen ? 1 : 0) : int(row.ticked.count(true));
  }
  if (count == m_chosenCount) return;
  m_chosenCount = count;
  Q_EMIT chosenCountChanged();
}

// The index is checked here because runChangeWeight reads m_rows[index] without checking it.
void RecipeAddToTodoLogic::changeWeight(int index) {
  if (index < 0 || index >= m_rows.size() || m_rows[index].itemType != RecipeAddToTodoItemType::recipe) return;
  runDetached(runChangeWeight(index));
}

QCoro::Task<void> RecipeAddToTodoLogic::runChangeWeight(int index) {
  // This object may be destroyed while the dialog is open, so self is tested after the await
  // before any member is touched.
  QPointer<RecipeAddToTodoLogic> self(this);
  const QString uid = m_rows[index].rowPlan.uid;
  auto asked = m_askWeight ? m_askWeight() : showAdJustPlanWeight(m_dialogs);
  const std::optional<double> weight = co_await std::move(asked);
  if (!self || !weight || !m_plans) co_return;
  // The rows may have been read again meanwhile: the entry is found by its uid.
  for (RecipeAddToTodoRow& row : m_rows) {
    if (row.itemType != RecipeAddToTodoItemType::recipe || row.rowPlan.uid != uid) continue;
    // The holder's own entry is changed, so the plan screens show the new portions too.
    PlanInfo* held = nullptr;
    for (PlanInfo& head : m_plans->getPlanList(row.dayKey)) {
      if (!head.recipeList) continue;
      for (PlanInfo& entry : *head.recipeList)
        if (entry.uid == uid) held = &entry;
    }
    // The entry may have left that day's plan while the dialog was open; then nothing is changed.
    if (!held) co_return;
    try {
      m_plans->changeWeight(*held, *weight);
    } catch (const std::exception& e) {
      if (m_telemetry) m_telemetry->error(u"plan weight"_s, e);
      if (m_dialogs) m_dialogs->showSnackBar(qtTrId("保存失败,请稍后再试"), {{u"snackBarColor"_s, 0}});
      co_return;
    }
    // Read back from the held entry, so the row shows the weight the holder kept. A failed change
    // has returned by now and leaves the row as it was.
    row.rowPlan.weight = held->weight;
    m_plans->updateAppPlanList();
    break;
  }
  // The weight scales the amounts, which can change their width and so the pairing. Ticks are not
  // affected.
  refreshRows();
}

// Gives true only when the shopping holder took the picks without throwing. No holder, nothing
// picked and a failure all give false, and the selection is left as it was in every case.
bool RecipeAddToTodoLogic::addToTodo() {
  if (!m_shopping) return false;
  QList<RecipeAddToTodoItem> picks;
  for (const RecipeAddToTodoRow& row : std::as_const(m_rows)) {
    if (row.itemType != RecipeAddToTodoItemType::recipe) continue;
    // Ticks are only made on rows with lines, a whole row chosen only without.
    const bool withLines = row.ticked.contains(true);
    if (!withLines && !row.isChosen) continue;
    // A recipe without lines goes on the list as one line named after the plan entry.
    std::optional<RecipeInfo> recipe;
    if (withLines) {
      // A row with ticks has a recipe, since ticks are made only where hasFoods holds, so the
      // optional can be dereferenced below.
      recipe = row.rowRecipe;
      // The whole list goes along, headings and unticked foods included, with isSelect marking the
      // picks. Amounts are passed unscaled; the plan's weight travels in rowPlan.
      recipe->foodList = row.foods();
    }
    picks << RecipeAddToTodoItem{recipe, row.rowRecipeName, row.rowPlan};
  }
  if (picks.isEmpty()) return false;
  try {
    m_shopping->addSelectRecipeListToList(picks);
  } catch (const std::exception& e) {
    if (m_telemetry) m_telemetry->error(u"plan to shopping add"_s, e);
    if (m_dialogs) m_dialogs->showSnackBar(qtTrId("保存失败,请稍后再试"), {{u"snackBarColor"_s, 0}});
    return false;
  }
  return true;
}

void RecipeAddToTodoLogic::checkTodo() {
  if (m_navigator) AppPage::openBuyTodoPager(*m_navigator);
}
