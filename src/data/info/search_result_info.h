#pragma once

#include "data/info/recipe_info.h"
#include "data/info/tag_info.h"

#include <QList>
#include <QString>

#include <optional>

// Which recipes the plan tab's recipe drawer shows.
enum class SearchListType { All, All_RANDOM, SEARCH, TODO, TAG, INVENTORY, USE_INVENTORY, SELECT_INVENTORY };

// Whether a list is being filled.
enum class PagerState { loading, ok };

// The state of the plan tab's recipe drawer and its header text.
struct SearchResultInfo {
  QList<RecipeInfo> recipeList;
  // A second result list that a text search clears.
  QList<RecipeInfo> otherList;
  SearchListType listType = SearchListType::All;
  std::optional<TagInfo> tag;
  // The shown name of the chosen pantry item (the translated "全部" when it stands for all).
  std::optional<QString> inventoryShowName;
  std::optional<QString> searchText;
  PagerState pagerState = PagerState::loading;

  [[nodiscard]] QString showTitle() const;
};
