#pragma once

#include "base/util/sort_info.h"
#include "data/info/sync_net_info.h"
#include "data/info/table_rows.h"

#include <QList>

#include <functional>
#include <optional>

// How the terms of a rule combine; stored as the position (any value other than 0 is AND).
enum class CombineType { OR, AND };

// One term of a plan condition: a tag (i 0), a search text (i 1) or another rule (i 2).
struct ConditionTag {
  qint64 i = 0;
  QString s;
  // The chip's name, resolved when the expression is read; never stored.
  std::optional<QString> showName;

  [[nodiscard]] OrderedJson toJson() const;
  // "i" a number and "s" a string, both required; JsonTypeError otherwise.
  static ConditionTag fromJson(const OrderedJson& obj);
};

// The names that terms show: a tag's name and another rule's name by uid, or none when
// that record does not exist. Storage answers these.
struct ConditionNameLookup {
  std::function<std::optional<QString>(const QString& tagUid)> tagName;
  std::function<std::optional<QString>(const QString& conditionUid)> conditionName;
};

// Wire form of a plan condition; the expression as its JSON text.
struct PlanConditionReceive : ReceiveBaseInfo {
  std::optional<QString> name;
  qint64 open = 0;
  qint64 repeat = 0;
  qint64 autoName = 0;
  std::optional<QString> mealTimeName;
  qint64 count = 0;
  qint64 combineType = 0;
  std::optional<QString> expression;
  std::optional<QString> index;

  [[nodiscard]] OrderedJson toJson() const;
  static PlanConditionReceive fromJson(const OrderedJson& obj);
};

// A rule that fills a meal time with recipes automatically.
class PlanConditionInfo : public SyncNetInfo, public SortInfo {
public:
  qint64 isOpen = 0;
  qint64 isRepeat = 1;
  qint64 isAutoName = 1;
  qint64 combineType = 0;
  std::optional<QString> name;
  std::optional<QString> mealTimeName;
  qint64 count = 1;
  QList<ConditionTag> expression;

  // Reading the expression resolves the terms' names through names; malformed terms are
  // left out.
  static PlanConditionInfo receive(const PlanConditionReceive& wire, const ConditionNameLookup& names);
  static PlanConditionInfo newTableData(const PlanConditionTableData& row, const ConditionNameLookup& names);
  // A switched-off rule with one recipe and no terms (SessionStateError without user).
  static PlanConditionInfo newData(const QString& index);
  [[nodiscard]] PlanConditionReceive toReceive() const;
  [[nodiscard]] PlanConditionTableData toTabData() const;

  [[nodiscard]] CombineType combine() const { return combineType == 0 ? CombineType::OR : CombineType::AND; }
  [[nodiscard]] QString selectShowName() const { return name.value_or(QString()); }
  // The meal-time name, " | " and the count; the count alone without a meal time.
  [[nodiscard]] QString autoNameText() const;

  static QList<ConditionTag> jsonToPlanConditionInfoList(const std::optional<QString>& text,
                                                         const ConditionNameLookup& names);
  static QString expressionToJson(const QList<ConditionTag>& expression);
};
