#pragma once

#include "data/info/recipe_file_info_v1.h"

// The whole "data.json" of a recipe file.
struct ShareFileInfo {
  qint64 type = 0;
  std::optional<QList<RecipeFileInfoV1>> recipeListV1;

  [[nodiscard]] OrderedJson toJson() const;
  // Reads the document (JsonTypeError on a missing "type" or a wrong kind) and normalises
  // the picture references: "/" and "," become "\" in local references, and a local
  // reference that does not name one plain file in the picture folder is dropped.
  static ShareFileInfo fromJson(const OrderedJson& obj);
  bool operator==(const ShareFileInfo&) const = default;
};
