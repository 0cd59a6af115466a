/*
 * Writes and reads meal times as JSON and makes new ones. Each object carries four keys, and one
 * that cannot be read is kept raw by the list reader.
 */
#include "data/info/meal_time_info.h"

#include "sync/usn_source.h"

#include <QDebug>

OrderedJson MealTimeInfo::toJson() const {
  OrderedJson obj = OrderedJson::object();
  Json::put(obj, "planMealTimeName", planMealTimeName);
  Json::put(obj, "isShow", isShow);
  // Written even when unset, as fromJson requires the key.
  Json::put(obj, "index", index.value_or(QString()));
  Json::put(obj, "usn", usn);
  return obj;
}

MealTimeInfo MealTimeInfo::fromJson(const OrderedJson& obj) {
  MealTimeInfo m;
  m.planMealTimeName = Json::requireString(obj, "planMealTimeName");
  m.isShow = Json::requireBool(obj, "isShow");
  m.index = Json::requireString(obj, "index");
  m.usn = Json::requireInt(obj, "usn");
  return m;
}

MealTimeInfo MealTimeInfo::newData(const QString& name, const QList<MealTimeInfo>& current) {
  MealTimeInfo m;
  m.usn = SyncUsn::next();
  m.planMealTimeName = name;
  m.isShow = true;
  // Derived from the current list, so pass the complete list to place the new entry after them
  // all.
  m.index = SortInfo::getLastSortIndex(current);
  return m;
}

KeptJsonList<MealTimeInfo> MealTimeInfo::mealTimeJsonToList(const std::optional<QString>& text) {
  return KeptJsonList<MealTimeInfo>::fromText(text, &MealTimeInfo::fromJson, [](const QString& error) {
    qWarning().noquote() << "mealTimeJsonToList:" << error;
  });
}
