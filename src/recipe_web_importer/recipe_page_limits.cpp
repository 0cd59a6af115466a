/*
 * Scans JSON text once, counting open brackets outside strings, and throws at the first one beyond
 * the limit. Only depth is judged, so mismatched brackets pass.
 */
#include "recipe_web_importer/recipe_page_limits.h"

using namespace Qt::StringLiterals;

void recipeCheckJsonDepth(QStringView text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (const QChar c : text) {
    if (inString) {
      // The character after a backslash is skipped, so an escaped quote does not end the string.
      if (escaped)
        escaped = false;
      else if (c == u'\\')
        escaped = true;
      else if (c == u'"')
        inString = false;
      continue;
    }
    if (c == u'"') {
      inString = true;
    } else if (c == u'[' || c == u'{') {
      if (++depth > kRecipePageMaxDepth)
        throw RecipePageTooComplex(u"Page JSON nests deeper than %1 levels"_s.arg(kRecipePageMaxDepth));
    } else if (c == u']' || c == u'}') {
      if (depth > 0) --depth;
    }
  }
}
