#pragma once

#include <QString>

// One cleaning for every text an import reads (titles, ingredient lines, steps, descriptions):
// white space collapsed and trimmed line by line, empty lines dropped. With markup, the text is
// read as HTML first, as structured data often carries it: entities decoded (twice when the
// page encoded them twice), tags stripped, paragraph and line breaks kept as line breaks.
enum class RecipeTextForm {
  line,   // one line: line breaks become spaces
  lines,  // line breaks kept, one per paragraph or break
};
QString recipeCleanText(const QString& text, RecipeTextForm form, bool markup);
