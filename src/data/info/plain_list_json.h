#pragma once

#include "data/info/food_info.h"
#include "data/info/step_info.h"

#include <QList>

#include <cstddef>
#include <optional>

// Reads ingredient and step JSON straight into lists, without building a JSON document, for
// the plain shape the program writes (an array of flat objects whose known keys hold strings,
// booleans or null). Anything else gives none, and the caller takes the document reader,
// which then gives the same list or the same error. FoodInfo and StepInfo decode through it.
namespace PlainListJson {

// None also for a list that would get FoodInfo's inserted default heading.
std::optional<QList<FoodInfo>> foodList(const char* utf8, std::size_t size);
std::optional<QList<StepInfo>> stepList(const char* utf8, std::size_t size);

}  // namespace PlainListJson
