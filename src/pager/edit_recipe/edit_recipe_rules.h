#pragma once

#include "data/info/food_info.h"
#include "data/info/step_info.h"

#include <QList>
#include <QString>

#include <optional>

// The editor's rules that need no page: reordering by drag, comparing step lists and the
// source address that may be opened.
namespace edit_recipe_rules {

inline constexpr QStringView kFoodKeyPrefix = u"food_";
inline constexpr QStringView kStepKeyPrefix = u"step_";

// While `dragged` is held over `other`: may it take the other's place? Lines move among
// lines and steps among steps (in the lists given); nothing takes the first line's place.
// Keys of anything else are let through without moving anything.
bool dragMove(const QString& dragged, const QString& other, QList<FoodInfo>& foods, QList<StepInfo>& steps);

// Same texts and pictures in the same order (keys are not compared).
bool sameSteps(const QList<StepInfo>& a, const QList<StepInfo>& b);

// The http(s) address inside a source text that may be handed to the browser.
std::optional<QString> openableAddress(const QString& origin);

// The ingredient list as a saved recipe holds it: the blank lines the editor keeps at the
// end for typing are dropped, and a list with nothing typed in (the default heading alone)
// is stored as none. Headings the user named stay, with or without lines under them.
QList<FoodInfo> storedFoodList(const QList<FoodInfo>& foods);

// Index of the entry with that key, -1 when none.
qsizetype indexOfFood(const QList<FoodInfo>& foods, const QString& key);
qsizetype indexOfStep(const QList<StepInfo>& steps, const QString& key);

}  // namespace edit_recipe_rules
