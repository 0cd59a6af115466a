#pragma once

#include "base/json/json_util.h"
#include "data/info/food_file_info_v1.h"

#include <QList>
#include <QString>

#include <cstddef>
#include <optional>

// The two kinds of entries in the recipe editor's drag list, told apart by key prefix.
enum class SortInfoType { food, step };
QString sortInfoTypeText(SortInfoType type);

// One entry of a recipe's ingredient list: a group heading or an ingredient line.
class FoodInfo {
public:
  bool isGroup = false;
  std::optional<QString> name;
  std::optional<QString> proportion;
  bool isSelect = false;

  FoodInfo() = default;
  FoodInfo(bool group, std::optional<QString> lineName, std::optional<QString> amount)
      : isGroup(group), name(std::move(lineName)), proportion(std::move(amount)) {}

  // Stable list keys ("food_" + UUID v7), made on first use.
  [[nodiscard]] const QString& key() const;
  [[nodiscard]] const QString& proportionKey() const;

  [[nodiscard]] OrderedJson toJson() const;
  // "isSelect" is not read: a line read from JSON is unselected.
  static FoodInfo fromJson(const OrderedJson& obj);

  // An ingredient text to its list; a list of two or more entries that does not start with
  // a heading gets the translated "食材" heading in front. Errors as JsonListText.
  static QList<FoodInfo> jsonToFoodList(const std::optional<QString>& text);
  // The same from UTF-8 bytes, such as a stored column read in place.
  static QList<FoodInfo> jsonToFoodList(const char* utf8, std::size_t size);
  static QString foodListToJson(const QList<FoodInfo>& list);
  // The list of a new recipe: the heading "食材" and one empty line.
  static QList<FoodInfo> defFoodList();
  static QList<FoodInfo> v1FileToFoodList(const std::optional<QList<FoodFileInfoV1>>& list);
  static QList<FoodInfo> v1DataToFoodList() { return {}; }

  // Name and amount both absent or empty.
  [[nodiscard]] bool isFoodNull() const;
  // Nothing typed in: absent, empty, the untouched default list, or no entry with a name
  // or an amount.
  static bool isNull(const std::optional<QList<FoodInfo>>& list);
  // The headings and the lines with a scalable amount (see the algorithm in the source).
  static QList<FoodInfo> getListByHaveCount(const QList<FoodInfo>& list);
  static bool isListCountNull(const QList<FoodInfo>& list);

  [[nodiscard]] QString toString() const;

private:
  static bool isUntouchedDefault(const QList<FoodInfo>& list);
  mutable std::optional<QString> m_key;
  mutable std::optional<QString> m_proportionKey;
};
