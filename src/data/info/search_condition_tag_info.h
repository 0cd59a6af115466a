#pragma once

#include <QString>

// Where a search text looks: everywhere, in names or in ingredients.
enum class RecipeSearchType { all, title, food };

// One search-text term of a plan condition with its two-character scope code.
struct SearchConditionTagInfo {
  RecipeSearchType type = RecipeSearchType::all;
  QString text;

  // The scope code ("01" all, "03" title, "02" food) followed by the text.
  [[nodiscard]] QString toString() const;
  // The scope of a stored term by its first two characters; anything else (also a term
  // shorter than two characters) is all.
  static RecipeSearchType getRecipeSearchType(const QString& term);
  static QString code(RecipeSearchType type);
  [[nodiscard]] QString getRecipeSearchTypeShowText() const;
};
