#pragma once

#include "base/json/json_util.h"
#include "base/util/sort_info.h"
#include "data/info/kept_json_list.h"

#include <QList>
#include <QString>

// One of the user's named meal times; the whole list is one JSON text in the other row.
class MealTimeInfo : public SortInfo {
public:
  QString planMealTimeName;
  bool isShow = true;
  // The session's next usn when the meal time was made; carried, not interpreted.
  qint64 usn = 0;

  [[nodiscard]] OrderedJson toJson() const;
  // All four keys are required; JsonTypeError otherwise.
  static MealTimeInfo fromJson(const OrderedJson& obj);
  // A new shown meal time after the current ones (SessionStateError without user).
  static MealTimeInfo newData(const QString& name, const QList<MealTimeInfo>& current);
  // Never fails: invalid JSON or a non-array gives an empty list (printed to the console);
  // entries that are not readable meal times are kept raw for the next save.
  static KeptJsonList<MealTimeInfo> mealTimeJsonToList(const std::optional<QString>& text);
};
