#pragma once

#include "data/info/sync_net_info.h"
#include "data/info/table_rows.h"

#include <optional>

// Wire form of the other row.
struct OtherReceive : ReceiveBaseInfo {
  qint64 status = 0;
  std::optional<QString> content;

  [[nodiscard]] OrderedJson toJson() const;
  static OtherReceive fromJson(const OrderedJson& obj);
};

// A synced row holding one whole JSON list, one row per status.
struct OtherInfo : SyncNetInfo {
  static constexpr qint64 kShoppingList = 0;
  static constexpr qint64 kMealTimes = 1;
  static constexpr qint64 kPantryGroups = 2;

  qint64 status = 0;
  std::optional<QString> content;

  // A new row of that status without content (SessionStateError without user).
  static OtherInfo create(qint64 status);
  static OtherInfo receive(const OtherReceive& wire);
  static OtherInfo tableData(const OtherTableData& row);
  [[nodiscard]] OtherReceive toReceive() const;
  // An unset content is stored as the empty text.
  [[nodiscard]] OtherTableData toTabData() const;
};
