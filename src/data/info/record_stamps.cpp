/*
 * Forwards each request for a new record to the static maker of that record's own type and takes
 * bare ids from Uuid::v7, so what a fresh record holds is decided in those makers and not here.
 */
#include "data/info/record_stamps.h"

#include "base/uuid.h"

RecipeInfo RecordStamps::newRecipe() const { return RecipeInfo::newRecipe(); }

PlanConditionInfo RecordStamps::newCondition(const QString& index) const { return PlanConditionInfo::newData(index); }

ExperienceInfo RecordStamps::newExperience(const std::optional<QString>& recipeId,
                                           const std::optional<QString>& content,
                                           const std::optional<QStringList>& imageUris) const {
  return ExperienceInfo::newData(recipeId, content, imageUris);
}

InventoryInfo RecordStamps::newInventory(const QString& index, const std::optional<QString>& group) const {
  return InventoryInfo::create(index, group);
}

QString RecordStamps::newId() const { return Uuid::v7(); }
