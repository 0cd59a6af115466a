#pragma once

#include "data/info/recipe_info.h"

// The table row of a recipe received from the server: what toRecipeTableData gives for the
// record receive(wire) made, except that a list text of the wire already in the form writing
// the list gives is stored as it came instead of being written again (a first sync receives
// thousands of recipes). The record is left as toRecipeTableData leaves it.
RecipeTableData receivedRecipeRow(RecipeInfo& received, const RecipeReceive& wire);
