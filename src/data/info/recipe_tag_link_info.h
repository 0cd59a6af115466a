#pragma once

#include "data/info/sync_net_info.h"
#include "data/info/table_rows.h"

// Wire form of a recipe-tag link: always exactly five keys.
struct RecipeTagLinkReceive : ReceiveBaseInfo {
  QString tagId;
  QString recipeId;

  [[nodiscard]] OrderedJson toJson() const;
  static RecipeTagLinkReceive fromJson(const OrderedJson& obj);
};

// That a recipe carries a tag, synced as a small row of its own.
struct RecipeTagLinkInfo : SyncNetInfo {
  QString recipeId;
  QString tagId;

  static RecipeTagLinkInfo receive(const RecipeTagLinkReceive& wire);
  static RecipeTagLinkInfo tableData(const RecipeTagLinkTableData& row);
  static RecipeTagLinkInfo newData(const QString& recipeId, const QString& tagId);
  [[nodiscard]] RecipeTagLinkReceive toReceive() const;
  [[nodiscard]] RecipeTagLinkTableData toTabData() const;
  [[nodiscard]] QString toString() const;
};
