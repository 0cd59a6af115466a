#pragma once

#include "recipe_web_importer/recipe_import_result.h"
#include "recipe_web_importer/recipe_import_rule.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

// Imports a page saved on disk as if the HTTP fetch of its address had returned it with status
// 200: the real decoding, extraction and assessment, no network. For tools and benchmarks.
RecipeImportResult importRecipeSavedPage(const QString& address, const QByteArray& body,
                                         const RecipeImportRuleSet& rules,
                                         const std::optional<QString>& contentType = std::nullopt,
                                         std::chrono::milliseconds extractionBudget = std::chrono::milliseconds(5000));
