#pragma once

#include "base/json/json_util.h"

#include <QString>

#include <optional>

// One ingredient line or group heading of a recipe file.
struct FoodFileInfoV1 {
  bool isGroup = false;
  std::optional<QString> name;
  std::optional<QString> proportion;

  [[nodiscard]] OrderedJson toJson() const;
  // "isGroup" is required; JsonTypeError otherwise.
  static FoodFileInfoV1 fromJson(const OrderedJson& obj);
  bool operator==(const FoodFileInfoV1&) const = default;
};
