#pragma once

#include "base/json/json_util.h"

#include <QString>

#include <optional>

// One item of the plan data handed to home-screen tiles.
struct IosWidgetInfo {
  QString type;  // "1" day heading, "2" meal, "3" note
  std::optional<QString> text;
  QString day;  // Unix seconds of the day's local midnight, as decimal text
  std::optional<QString> mealTime;

  [[nodiscard]] OrderedJson toJson() const;
};

// One open shopping-list line handed to home-screen tiles.
struct TodoIosWidgetInfo {
  std::optional<QString> name;
  std::optional<QString> proportion;

  [[nodiscard]] OrderedJson toJson() const;
};
