#pragma once

#include "recipe_web_importer/recipe_import_draft.h"

#include <QString>

// What a site rule's reading of a page and the generic reading of the same page give together.
struct RecipeReadingChoice {
  enum class Kind {
    site,     // the site rule's draft is at least as rich in every field
    generic,  // the site rule's draft is poorer: the generic reading replaces it
    merged,   // each reading is richer somewhere: the richer field of each
  };
  Kind kind = Kind::site;
  RecipeImportDraft draft;
  // The trace event: which reading was taken and why.
  QString event;
};

// Compares field by field: title (a site title that only wraps the generic one with a site name,
// or that is a short part of it, a tag, counts as absent), description present, distinct
// pictures, and the lines and steps by content (recipeIngredientsMoreComplete,
// recipeStepsMoreComplete). A site rule never makes a page poorer than the generic reading alone.
RecipeReadingChoice recipeChooseRicherReading(const RecipeImportDraft& site, const RecipeImportDraft& generic);

// Whether one reading of a recipe's lines (or steps) is more complete than another, judged by
// content: the words and numbers they hold. One that holds what the other holds and more wins
// (lines with their amounts over the bare names, the whole list over a part of it); with the
// same content, for lines the one that keeps more amounts, group headings and the page's spaces
// and cuts no line in pieces, for steps the one that parts more steps (the page marked them)
// and has more pictures. Where the two hold different things, a weak reading (a plain list under
// a heading) never wins over a structured one, else the one with more lines (and amounts) or
// steps. Ties keep the current one.
bool recipeIngredientsMoreComplete(const QList<RecipeImportIngredient>& challenger, bool challengerWeak,
                                   const QList<RecipeImportIngredient>& current, bool currentWeak);
bool recipeStepsMoreComplete(const QList<RecipeImportStep>& challenger, bool challengerWeak,
                             const QList<RecipeImportStep>& current, bool currentWeak);
