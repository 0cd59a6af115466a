#pragma once

#include "base/json/json_util.h"

#include <QString>

#include <optional>

// One step of a recipe file: its text and picture reference.
struct StepFileInfoV1 {
  std::optional<QString> text;
  std::optional<QString> image;

  [[nodiscard]] OrderedJson toJson() const;
  static StepFileInfoV1 fromJson(const OrderedJson& obj);
  bool operator==(const StepFileInfoV1&) const = default;
};
