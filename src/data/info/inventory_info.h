#pragma once

#include "base/util/sort_info.h"
#include "data/info/kept_json_list.h"
#include "data/info/recipe_info.h"
#include "data/info/sync_net_info.h"
#include "data/info/table_rows.h"

#include <QList>

#include <functional>
#include <optional>

class ProportionInfo;

// The state of a pantry item, derived from its amount and dates.
enum class InventoryType { useUp, expired, expiring, normal };
QString inventoryTypeText(InventoryType type);

// Wire form of a pantry item.
struct InventoryReceive : ReceiveBaseInfo {
  std::optional<QString> name;
  std::optional<double> weight;
  std::optional<QString> unit;
  std::optional<qint64> startDate;
  std::optional<qint64> expDay;
  std::optional<qint64> remindDay;
  std::optional<qint64> isManualRemind;
  std::optional<QString> group;
  QString index;
  std::optional<QString> remark;
  std::optional<double> ratio;

  [[nodiscard]] OrderedJson toJson() const;
  static InventoryReceive fromJson(const OrderedJson& obj);
};

// One item of the pantry: amount, shelf life, group and remark.
class InventoryInfo : public SyncNetInfo, public SortInfo {
public:
  static constexpr qint64 kDayUs = 86400000000LL;

  std::optional<QString> name;
  std::optional<double> weight;
  std::optional<QString> unit;
  // 00:00 UTC of the local calendar date the shelf life counts from.
  std::optional<MicroTime> startDate;
  std::optional<qint64> expDay;
  std::optional<qint64> remindDay;
  // Only true survives storage; false reads back as unset.
  std::optional<bool> isManualRemind;
  std::optional<QString> group;
  std::optional<QString> remark;
  std::optional<double> ratio;
  bool isSelect = false;

  // A new item (SessionStateError without a signed-in user).
  static InventoryInfo create(const QString& index, const std::optional<QString>& group = std::nullopt);
  static InventoryInfo receive(const InventoryReceive& wire);
  static InventoryInfo tableData(const InventoryTableData& row);
  [[nodiscard]] InventoryReceive toReceive() const;
  [[nodiscard]] InventoryTableData toTabData() const;
  [[nodiscard]] InventoryInfo copy() const { return *this; }
  // Takes every field of other except uid, usn and updateTime.
  void apply(const InventoryInfo& other);
  // Adds a parsed amount; false (item unchanged) when the units cannot be combined.
  bool merge(const ProportionInfo& amount);

  [[nodiscard]] std::optional<MicroTime> expirationDate() const;
  [[nodiscard]] bool isExpired() const;
  [[nodiscard]] bool isToExpire() const;
  [[nodiscard]] bool isUseUp() const { return weight && *weight == 0; }
  [[nodiscard]] InventoryType stateType() const;
  [[nodiscard]] std::optional<QString> showWeight() const;
  [[nodiscard]] QString nameAndWeightDiv() const;
  [[nodiscard]] QString showExpirationDate() const;
  [[nodiscard]] QString getShowIconExpirationDate() const;

  // Today's day key in µs.
  static MicroTime todayKey();
};

// One pantry group; the whole list is one JSON text in the other row.
struct InventoryGroupInfo {
  std::optional<QString> name;
  std::optional<bool> isOpen;

  [[nodiscard]] OrderedJson toJson() const;
  static InventoryGroupInfo fromJson(const OrderedJson& obj);
  // Never fails: errors are logged ("jsonToList error"); unreadable entries are kept raw.
  static KeptJsonList<InventoryGroupInfo> jsonToList(const std::optional<QString>& text);
  static QList<InventoryGroupInfo> defList();
};

// A recipe planned while the pantry-based recipe search was active.
struct CacheInventoryUseInfo {
  std::optional<QString> name;
  std::optional<QString> recipeId;
  // The recipe once loaded; memory only.
  std::optional<RecipeInfo> recipe;

  // The recipe of a uid, with its cooking notes, or none.
  using RecipeLoader = std::function<std::optional<RecipeInfo>(const QString& uid)>;

  [[nodiscard]] OrderedJson toJson() const;
  static CacheInventoryUseInfo fromJson(const OrderedJson& obj);
  // "" gives an empty list; invalid JSON (JsonFormatError) or a non-object element
  // (JsonTypeError) fails.
  static QList<CacheInventoryUseInfo> jsonToCacheInventoryUseList(const QString& text);
  static QString listToJson(const QList<CacheInventoryUseInfo>& list);
  void loadRecipe(const RecipeLoader& load);
  [[nodiscard]] bool containFood(const QString& text) const;
  [[nodiscard]] QString toString() const;
};
