#pragma once

#include "data/info/recipe_info.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// The recipe editor's shared state: the one recipe record every section writes into, the two
// section modes, what the page was opened as and the capture bookkeeping.
struct EditRecipeState {
  enum class PagerType { create = 0, edit = 1 };

  RecipeInfo recipeInfo;
  bool foodTextMode = false;
  bool stepTextMode = false;
  PagerType pagerType = PagerType::create;
  // Create mode: the new recipe's first insertion failed, so nothing may be written.
  bool insertionFailed = false;
  bool captureFinished = false;
  std::optional<QString> analyticsActionId;
  std::optional<QString> captureMethod;

  // The route's parameters ("PagerTyp", "analytics_action_id", "analytics_method",
  // "recipeInfo"); none for a page type no caller passes.
  static std::optional<EditRecipeState> fromRoute(const QVariantMap& arguments);
  // A capture method the analytics know, else none.
  static std::optional<QString> knownCaptureMethod(const QString& name);
  // Lists the editor's sections need: an absent ingredient or step list becomes empty.
  void fillAbsentLists();
};
