#pragma once

#include "base/time/micro_time.h"

#include <QString>

#include <optional>

class RecipeController;

// Stars the recipe now, or takes its star away, through the holder: the star time it has
// afterwards. The time is the holder side's clock, so a page stamps nothing itself.
std::optional<MicroTime> starRecipe(RecipeController& recipes, const QString& recipeId, bool starred);
