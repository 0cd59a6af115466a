#pragma once

namespace recipe_list {
// Sets field to value; whether it changed (a setter then tells of the change).
template <typename T> bool assignChanged(T& field, const T& value) {
  if (field == value) return false;
  field = value;
  return true;
}
}  // namespace recipe_list
