/*
 * Works out the small texts shown with recipe rows and day plans: food names, tag lines, time
 * lines and plan lines. The functions in the recipe_rows namespace hold the rules and work on
 * plain values. The RecipeRows methods wrap them for script callers, checking for null
 * controllers, fetching the data and turning results into variants. RecipeRows also runs a timer
 * that raises a counter and signals it.
 */
#include "recipe_rows.h"

#include "base/util/date_util.h"
#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"

using namespace Qt::StringLiterals;

namespace recipe_rows {

QStringList foodBottomNames(const QStringList& filter, const std::optional<RecipeInfo>& recipe) {
  QStringList names;
  if (!recipe) return names;
  for (const QString& name : filter) {
    // Keeps the filter's order and drops repeats: egg, rice, egg against a recipe with only egg
    // gives one egg.
    if (!names.contains(name) && recipe->containFood(name)) names << name;
  }
  return names;
}

QString tagBottomText(const QStringList& tagNames) {
  QStringList shown;
  for (const QString& name : tagNames) {
    // Empty names are dropped before joining, so they leave no extra gap: a, empty, b gives a and
    // b with two blanks between.
    if (!name.isEmpty()) shown << name;
  }
  return shown.join(u"  "_s);
}

QString tagBottomText(const std::optional<QList<TagInfo>>& tags) {
  QStringList names;
  if (tags) {
    for (const TagInfo& tag : *tags) names << tag.tagName;
  }
  return tagBottomText(names);
}

QString timeLine(RecipeSunTitleShowType type, std::optional<qint64> todoTimeMs, qint64 lastCheckTimeMs) {
  switch (type) {
  case RecipeSunTitleShowType::todoTime:
    return todoTimeMs ? date_util::formatDateToDay(date_util::milDateTime(*todoTimeMs)) : QString();
  case RecipeSunTitleShowType::updateTime:
  case RecipeSunTitleShowType::tagAndUpdate: return date_util::formatDateToDay(date_util::milDateTime(lastCheckTimeMs));
  // The type can come from a plain int cast, so values without a case end here too.
  default: return {};
  }
}

QList<DayPlanLine> dayPlanLines(const QList<PlanInfo>& topLevel) {
  bool anyNamed = false;
  for (const PlanInfo& head : topLevel) {
    if (!head.recipeList) continue;
    for (const PlanInfo& entry : *head.recipeList) {
      if (entry.recipeName && !entry.recipeName->isEmpty()) anyNamed = true;
    }
  }
  QList<DayPlanLine> lines;
  // Without a single named recipe the day has no lines at all, not even its meal time headings.
  if (!anyNamed) return lines;
  const QList<PlanInfo> flat = DayPlanInfo{const_cast<QList<PlanInfo>*>(&topLevel)}.toMapPlanInfo();
  for (qsizetype i = 0; i < flat.size(); ++i) {
    const PlanInfo& entry = flat[i];
    if (entry.type == PlanInfo::kTypeHead) {
      lines.append({true, entry.mealTimeName.value_or(QString()), 0});
    } else if (entry.type == PlanInfo::kTypeRecipe) {
      // The last recipe before a heading gets the wider gap. For head, A, B, head, C the gaps are
      // A 4, B 12 and C 4, as nothing follows C.
      const bool beforeMealTime = i + 1 < flat.size() && flat[i + 1].type == PlanInfo::kTypeHead;
      lines.append({false, entry.recipeName.value_or(QString()), beforeMealTime ? 12.0 : 4.0});
    }
  }
  return lines;
}

}  // namespace recipe_rows

QString RecipeRows::tagBottomText(const QStringList& tagNames) { return recipe_rows::tagBottomText(tagNames); }

QStringList RecipeRows::foodBottomNames(RecipeController* recipes, const QStringList& filter,
                                        const QString& recipeId) {
  // An empty id or filter can give no names, so the recipe is not looked up.
  if (!recipes || recipeId.isEmpty() || filter.isEmpty()) return {};
  return recipe_rows::foodBottomNames(filter, recipes->getRecipe(recipeId, true));
}

RecipeRows::RecipeRows(QObject* parent) : QObject(parent) {
  m_timer.setInterval(kClockMs);
  connect(&m_timer, &QTimer::timeout, this, &RecipeRows::tick);
  // Runs from construction on, whether or not anything listens to clockChanged.
  m_timer.start();
}

void RecipeRows::tick() {
  ++m_clock;
  Q_EMIT clockChanged();
}

QString RecipeRows::timeLine(int showType, const QVariantMap& row) {
  const QVariant todo = row.value(u"todoTime"_s);
  const std::optional<qint64> todoMs =
      todo.isValid() && !todo.isNull() ? std::optional(todo.toLongLong()) : std::nullopt;
  return recipe_rows::timeLine(static_cast<RecipeSunTitleShowType>(showType), todoMs,
                               row.value(u"lastCheckTime"_s).toLongLong());
}

QVariantList RecipeRows::dayPlanLines(PlanController* plans, qint64 dayKey) {
  QVariantList out;
  if (!plans) return out;
  for (const auto& line : recipe_rows::dayPlanLines(plans->getPlanList(dayKey))) {
    // These key names are what script code reads, so renaming one breaks its readers without a
    // compile error.
    out << QVariantMap{{u"isMealTime"_s, line.isMealTime}, {u"text"_s, line.text}, {u"gapBelow"_s, line.gapBelow}};
  }
  return out;
}

// Compares exact milliseconds: another moment of the same day gives false, so pass a day key and
// not a time.
bool RecipeRows::isTodayKey(qint64 dayKey) { return dayKey == date_util::utcToday().toMSecsSinceEpoch(); }
