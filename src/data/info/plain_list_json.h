#pragma once

#include "data/info/food_info.h"
#include "data/info/step_info.h"

#include <QList>

#include <cstddef>
#include <optional>

// Reads the ingredient and step JSON of search hits straight into lists, without building a
// JSON document, for the plain shape the program writes (an array of flat objects whose known
// keys hold strings, booleans or null). Anything else gives none, and the caller takes the
// records' own readers, which then give the same list or the same error.
namespace HitListJson {

// None also for a list that would get the inserted default heading.
std::optional<QList<FoodInfo>> foodList(const char* utf8, std::size_t size);
std::optional<QList<StepInfo>> stepList(const char* utf8, std::size_t size);

}  // namespace HitListJson
