#pragma once

#include "base/json/json_util.h"
#include "recipe_web_importer/recipe_import_result.h"

#include <QString>

// One result line of import_page: the draft as "title", "ingredients", "steps", "pictures",
// "confidence" and "rule", or "error" for a failed import, after the "url" and "page" given.
OrderedJson importPageOutput(const OrderedJson& url, const OrderedJson& page, const RecipeImportResult& result);
OrderedJson importPageError(const OrderedJson& url, const OrderedJson& page, const QString& error);
