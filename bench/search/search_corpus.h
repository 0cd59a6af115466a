#pragma once

#include "data/db/my_database.h"

#include <QtGlobal>

// Fills a user database with generated recipes for the search benchmark: Chinese and Latin
// names, 8 to 15 ingredient lines under headings, 5 to 10 steps, descriptions, tags with
// links and cooking notes. Deterministic for a seed; rows are written unstamped.
namespace SearchCorpus {

struct Counts {
  int recipes = 0, notes = 0, tags = 0, links = 0;
};

Counts fill(MyDatabase& db, int recipeCount, quint32 seed = 20240307);

}  // namespace SearchCorpus
