#pragma once

#include "data/info/experience_info.h"
#include "data/info/recipe_info.h"
#include "recipe_db_v1_to_v2/v1_records.h"

#include <QList>
#include <QSet>
#include <QString>

#include <optional>

// A version-1 recipe as the current records: the recipe with its ingredient and step
// lists, and its cooking notes (their recipe id is the new recipe's uid).
struct V1MigratedRecipe {
  RecipeInfo recipe;
  QList<ExperienceInfo> notes;
};

namespace V1RecipeExtension {
// Picture names version 1 gave are bare names or server addresses; a bare name becomes
// "local_" plus the copied file's name only when that file was copied, so nothing points
// at a file that is not there. copiedPictures holds the copied file names.
std::optional<QString> pictureReference(const std::optional<QString>& name, const QSet<QString>& copiedPictures);
V1MigratedRecipe toV2Data(const v1::DbRecipe& recipe, const QSet<QString>& copiedPictures);
}  // namespace V1RecipeExtension
