#pragma once

#include "base/json/json_util.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <exception>
#include <optional>

// Small readers shared by the importer's rule documents. Absent and JSON null are alike.
namespace RuleJson {

inline const OrderedJson* member(const OrderedJson& object, const char* key) {
  if (!object.is_object()) return nullptr;
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return nullptr;
  return &*it;
}
inline QString text(const OrderedJson& v) { return QString::fromStdString(v.get<std::string>()); }
inline bool isNonBlankText(const OrderedJson* v) { return v && v->is_string() && !text(*v).trimmed().isEmpty(); }
// A JSON number written without a point or exponent.
inline bool isInteger(const OrderedJson* v) { return v && (v->is_number_integer() || v->is_number_unsigned()); }
// An integer JSON value, huge unsigned ones clamped.
inline qint64 intValue(const OrderedJson& v) {
  return v.is_number_unsigned() ? static_cast<qint64>(std::min<quint64>(v.get<quint64>(), 1ULL << 62))
                                : v.get<qint64>();
}
// The entries of a list whose every entry is a non-blank text; none for anything else.
inline std::optional<QStringList> nonBlankTexts(const OrderedJson& v) {
  if (!v.is_array()) return std::nullopt;
  QStringList out;
  for (const auto& e : v) {
    if (!isNonBlankText(&e)) return std::nullopt;
    out.append(text(e));
  }
  return out;
}
// The message of an error caught with catch (...).
inline QString errorText(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch (...) {
    return QStringLiteral("unknown error");
  }
}

}  // namespace RuleJson
