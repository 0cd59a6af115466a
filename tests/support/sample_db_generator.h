#pragma once

#include "data/db/my_database.h"
#include "data/info/recipe_info.h"
#include "sync/usn_source.h"

#include <QRandomGenerator>

// Fills a user database through the data access objects with generated, varied content:
// recipes with lines, steps, notes, tags and links, plans, plan rules, pantry items, the
// three list rows, and deletions that leave tombstones. Deterministic for a seed.
namespace SampleDb {

struct Options {
  int recipeCount = 50;
  quint32 seed = 1;
  // Delete roughly one recipe in ten (with its notes and links), a few pantry items and
  // plan entries, so the tombstone table is not empty.
  bool withDeletions = true;
};

struct Stats {
  int recipes = 0, notes = 0, tags = 0, links = 0, plans = 0, conditions = 0, pantryItems = 0, deletedRecipes = 0;
};

// One generated recipe (not stored): name, description, 3 to 12 ingredient lines under one
// or two headings, 2 to 8 steps, some covers and step pictures marked "local_".
RecipeInfo makeRecipe(QRandomGenerator& rng, int number);

// Needs a registered IUsnSource (stamped writes). Gives what was written.
Stats fill(MyDatabase& db, const Options& options);

}  // namespace SampleDb
