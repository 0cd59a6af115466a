#pragma once
// Readers and writers for the records' JSON forms. Writers keep key order (ordered_json)
// and leave out unset optional values. Readers treat an absent key and null alike as
// missing, keep the integer part of any number for an integer field (truncated toward
// zero), ignore keys they do not know, and raise JsonTypeError for a missing required key
// or a value of the wrong kind.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

using OrderedJson = nlohmann::ordered_json;

class JsonTypeError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Invalid JSON text.
class JsonFormatError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

namespace Json {

// Parses text into ordered JSON; JsonFormatError on invalid text.
OrderedJson parse(const QString& text);
OrderedJson parse(const QByteArray& utf8);
// Compact text, non-ASCII kept as UTF-8.
QString dump(const OrderedJson& value);

// Accessors on an object; `obj` must be a JSON object (JsonTypeError otherwise).
QString requireString(const OrderedJson& obj, const char* key);
std::optional<QString> optString(const OrderedJson& obj, const char* key);
qint64 requireInt(const OrderedJson& obj, const char* key);
std::optional<qint64> optInt(const OrderedJson& obj, const char* key);
double requireDouble(const OrderedJson& obj, const char* key);
std::optional<double> optDouble(const OrderedJson& obj, const char* key);
bool requireBool(const OrderedJson& obj, const char* key);
std::optional<bool> optBool(const OrderedJson& obj, const char* key);
// The array or object under key, or nullptr when missing; JsonTypeError on another kind.
const OrderedJson* optArray(const OrderedJson& obj, const char* key);
const OrderedJson* optObject(const OrderedJson& obj, const char* key);
std::optional<QStringList> optStringList(const OrderedJson& obj, const char* key);

// A JSON number's integer part; JsonTypeError for other kinds or numbers outside 64 bits.
qint64 toInt(const OrderedJson& value, const char* what = "value");

// Writers: put always writes; putOpt leaves the key out when the value is unset.
inline void put(OrderedJson& obj, const char* key, const QString& v) { obj[key] = v.toStdString(); }
inline void put(OrderedJson& obj, const char* key, qint64 v) { obj[key] = v; }
inline void put(OrderedJson& obj, const char* key, int v) { obj[key] = static_cast<qint64>(v); }
inline void put(OrderedJson& obj, const char* key, double v) { obj[key] = v; }
inline void put(OrderedJson& obj, const char* key, bool v) { obj[key] = v; }
template <typename T> void putOpt(OrderedJson& obj, const char* key, const std::optional<T>& v) {
  if (v) put(obj, key, *v);
}

inline QString str(const std::string& s) { return QString::fromStdString(s); }

// A list of records under key, each read with T::fromJson (which rejects non-objects);
// none when the key is missing or null.
template <typename T, typename List = QList<T>> std::optional<List> optList(const OrderedJson& obj, const char* key) {
  const OrderedJson* arr = optArray(obj, key);
  if (!arr) return std::nullopt;
  List out;
  out.reserve(qsizetype(arr->size()));
  for (const auto& element : *arr) out.push_back(T::fromJson(element));
  return out;
}

// Writes the list with each record's toJson; nothing when the list is unset.
template <typename List> void putOptList(OrderedJson& obj, const char* key, const std::optional<List>& list) {
  if (!list) return;
  OrderedJson arr = OrderedJson::array();
  for (const auto& item : *list) arr.push_back(item.toJson());
  obj[key] = std::move(arr);
}

}  // namespace Json
