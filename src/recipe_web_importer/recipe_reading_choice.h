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

// Compares field by field (title and description present, distinct pictures, line and step
// counts; a site title that only wraps the generic one in more words counts as absent). Lines
// or steps the generic reading took from a plain list under a heading never replace structured
// ones of the site rule. A site rule never makes a page poorer than the generic reading alone.
RecipeReadingChoice recipeChooseRicherReading(const RecipeImportDraft& site, const RecipeImportDraft& generic);
