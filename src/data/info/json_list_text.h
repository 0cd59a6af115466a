#pragma once

#include "base/json/json_util.h"

#include <QList>
#include <QString>

#include <optional>

// Lists kept as one JSON array text (ingredient lines, steps, condition terms).
namespace JsonListText {

// Absent or empty text: empty list. Invalid JSON: JsonFormatError. A value that is not an
// array: empty list. Each element must be an object (JsonTypeError otherwise) and is read
// with read, in order.
template <typename T, typename Read> QList<T> decodeObjects(const std::optional<QString>& text, Read read) {
  QList<T> out;
  if (!text || text->isEmpty()) return out;
  const OrderedJson value = Json::parse(*text);
  if (!value.is_array()) return out;
  for (const auto& element : value) {
    if (!element.is_object())
      throw JsonTypeError(std::string("list element: expected an object, got ") + element.type_name());
    out << read(element);
  }
  return out;
}

// The JSON array text of the entries' JSON objects, in order.
template <typename T> QString encode(const QList<T>& list) {
  OrderedJson arr = OrderedJson::array();
  for (const auto& item : list) arr.push_back(item.toJson());
  return Json::dump(arr);
}

}  // namespace JsonListText
