#pragma once

#include <QString>

#include <stdexcept>

// What a fetched page may hold before the importer refuses it. Every walk over a page's
// element tree or over JSON read from a page relies on these bounds.

// The deepest nesting of a page's element tree and of any JSON value read from a page (JSON-LD,
// script data). Browsers stop nesting elements at the same depth; real pages stay far below.
inline constexpr int kRecipePageMaxDepth = 512;
// The most nodes (elements, texts, comments) a page's tree may have. A whole book on one page
// has about 64,000; this bounds the parser's memory to some 60 MB.
inline constexpr qsizetype kRecipePageMaxNodes = 200'000;

// A page beyond one of the bounds above; it imports nothing.
class RecipePageTooComplex : public std::runtime_error {
public:
  explicit RecipePageTooComplex(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// Parsing, assessing or extracting one page ran past its time budget.
class RecipeExtractionTimeout : public std::runtime_error {
public:
  RecipeExtractionTimeout() : std::runtime_error("Recipe extraction time budget exceeded") {}
};

// RecipePageTooComplex when the JSON text nests arrays and objects deeper than
// kRecipePageMaxDepth. Reads only the text, so nothing deep is ever built or copied.
void recipeCheckJsonDepth(QStringView text);
