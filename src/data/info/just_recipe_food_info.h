#pragma once

#include <QString>

#include <optional>

// Outcomes of the adjust-amounts sheet.
enum class AdjustFoodActivity { clear, def, val };

// What the adjust-amounts sheet hands back to the ingredient list that opened it.
struct JustRecipeFoodInfo {
  AdjustFoodActivity activity = AdjustFoodActivity::clear;
  // "×" or "÷" followed by the number; absent with clear.
  std::optional<QString> peopleText;
};
