/*
 * Pure helpers over the ingredient and step lists of the recipe editor. dragMove finds both keys
 * with the index functions and reorders the caller's list in place, while storedFoodList works on
 * a copy and leaves the editor's list as it was. None of them keeps state between calls.
 */
#include "pager/edit_recipe/edit_recipe_rules.h"

#include "base/util/web_util.h"

namespace edit_recipe_rules {

// Either of a line's two keys finds it, so the amount input leads to the same line as the row.
qsizetype indexOfFood(const QList<FoodInfo>& foods, const QString& key) {
  for (qsizetype i = 0; i < foods.size(); ++i)
    if (foods.at(i).key() == key || foods.at(i).proportionKey() == key) return i;
  return -1;
}

QList<FoodInfo> storedFoodList(const QList<FoodInfo>& foods) {
  if (FoodInfo::isNull(foods)) return {};
  // Trimming stops at the first filled line or heading from the end: heading, egg, blank, blank
  // becomes heading, egg, and a blank line between filled ones stays.
  QList<FoodInfo> kept = foods;
  while (!kept.isEmpty() && !kept.last().isGroup && kept.last().isFoodNull()) kept.removeLast();
  const QString defaultHeading = FoodInfo::defFoodList().first().name.value_or(QString());
  if (kept.size() == 1 && kept.first().isGroup && kept.first().name.value_or(QString()) == defaultHeading) return {};
  return kept;
}

qsizetype indexOfStep(const QList<StepInfo>& steps, const QString& key) {
  for (qsizetype i = 0; i < steps.size(); ++i)
    if (steps.at(i).key() == key) return i;
  return -1;
}

bool dragMove(const QString& dragged, const QString& other, QList<FoodInfo>& foods, QList<StepInfo>& steps) {
  const bool draggedFood = dragged.startsWith(kFoodKeyPrefix);
  const bool draggedStep = dragged.startsWith(kStepKeyPrefix);
  const bool otherFood = other.startsWith(kFoodKeyPrefix);
  const bool otherStep = other.startsWith(kStepKeyPrefix);
  if ((!draggedFood && !draggedStep) || (!otherFood && !otherStep)) return true;
  // Both keys are known to be a food or a step by now, so comparing the food flags is enough to
  // refuse a mixed pair.
  if (draggedFood != otherFood) return false;
  if (draggedStep) {
    const qsizetype from = indexOfStep(steps, dragged);
    const qsizetype to = indexOfStep(steps, other);
    if (from < 0 || to < 0) return false;
    // The steps in between shift by one: moving index 3 onto 1 turns a b c d into a d b c. Unlike
    // an ingredient line, the first step may move.
    steps.move(from, to);
    return true;
  }
  const qsizetype from = indexOfFood(foods, dragged);
  const qsizetype to = indexOfFood(foods, other);
  // The first line is the list's heading: nothing takes its place, and it is never dragged.
  if (from <= 0 || to <= 0) return false;
  foods.move(from, to);
  return true;
}

bool sameSteps(const QList<StepInfo>& a, const QList<StepInfo>& b) {
  if (a.size() != b.size()) return false;
  for (qsizetype i = 0; i < a.size(); ++i) {
    // An absent text equals an empty one, so filling in a blank does not count as a change.
    if (a.at(i).description.value_or(QString()) != b.at(i).description.value_or(QString())) return false;
    if (a.at(i).imageUri.value_or(QString()) != b.at(i).imageUri.value_or(QString())) return false;
  }
  return true;
}

std::optional<QString> openableAddress(const QString& origin) {
  const auto url = web_util::parseExternalHttpUrl(origin);
  if (!url) return std::nullopt;
  return url->toString();
}

}  // namespace edit_recipe_rules
