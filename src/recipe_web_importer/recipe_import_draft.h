#pragma once

#include "base/json/json_util.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// One ingredient line of an extracted recipe.
struct RecipeImportIngredient {
  std::optional<QString> name;
  std::optional<QString> amount;
  bool isGroup = false;
  [[nodiscard]] OrderedJson toJson() const;
};

// One step of an extracted recipe.
struct RecipeImportStep {
  std::optional<QString> text;
  std::optional<QString> imageUrl;
  [[nodiscard]] OrderedJson toJson() const;
};

// The recipe that the web importer read from one page.
struct RecipeImportDraft {
  std::optional<QString> title;
  std::optional<QString> coverImageUrl;
  QString sourceUrl;
  std::optional<QString> description;
  QList<RecipeImportIngredient> ingredients;
  QList<RecipeImportStep> steps;
  QStringList images;
  QString ruleId;
  qint64 ruleVersion = 0;
  QString finalUrl;
  double confidence = 0;
  QStringList warnings;
  // Lines or steps read from a plain list under a heading, not from structured data: a weaker
  // reading that never replaces a structured one. Not part of the JSON form.
  bool ingredientsFromHeadings = false;
  bool stepsFromHeadings = false;

  [[nodiscard]] bool isEmpty() const;
  [[nodiscard]] OrderedJson toJson() const;
};

// Absent, or empty once trimmed of white space.
bool recipeIsBlank(const std::optional<QString>& text);
