/*
 * Turns JSON text into ordered values and reads typed fields out of them, with the parser's
 * exceptions translated into JsonFormatError. The field readers go through member, which makes an
 * absent key and null the same; the require forms add an error for that case through required,
 * while the opt forms return nothing. A present value of the wrong kind throws in both families,
 * so an optional field never hides bad data.
 */
#include "base/json/json_util.h"

#include <cmath>

namespace Json {

namespace {

const char* kindName(const OrderedJson& v) { return v.type_name(); }

// Never returns, which is why toInt can end with this call and no return value.
[[noreturn]] void wrongKind(const char* key, const char* expected, const OrderedJson& v) {
  throw JsonTypeError(std::string("\"") + key + "\": expected " + expected + ", got " + kindName(v));
}

// The pointer refers into obj, so it is valid only while obj lives and is not changed.
const OrderedJson* member(const OrderedJson& obj, const char* key) {
  if (!obj.is_object()) throw JsonTypeError(std::string("expected an object to read \"") + key + "\"");
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

const OrderedJson& required(const OrderedJson& obj, const char* key) {
  const OrderedJson* v = member(obj, key);
  if (!v) throw JsonTypeError(std::string("\"") + key + "\" is missing");
  return *v;
}

}  // namespace

OrderedJson parse(const QString& text) { return parse(text.toUtf8()); }

OrderedJson parse(const QByteArray& utf8) {
  try {
    // The range ends at size(), so no terminating NUL is relied on. Empty input and extra text
    // after the value are parse errors too.
    return OrderedJson::parse(utf8.constData(), utf8.constData() + utf8.size());
  } catch (const nlohmann::json::parse_error& e) {
    throw JsonFormatError(e.what());
  } catch (const nlohmann::json::out_of_range& e) {
    // A number past the double range ("1e400") is valid grammar the parser cannot hold.
    throw JsonFormatError(e.what());
  }
}

QString dump(const OrderedJson& value) {
  // -1 gives one line without indentation, and false leaves non-ASCII unescaped. With replace,
  // invalid UTF-8 in a string becomes U+FFFD where the default handler would throw.
  return QString::fromStdString(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

qint64 toInt(const OrderedJson& v, const char* what) {
  // is_number_integer is also true for unsigned values, and the parser stores non-negative
  // literals as unsigned: -12 is handled here, 12 in the next branch.
  if (v.is_number_integer() && !v.is_number_unsigned()) return v.get<qint64>();
  if (v.is_number_unsigned()) {
    const auto u = v.get<uint64_t>();
    // 9223372036854775807 still fits; 9223372036854775808 would turn negative in the cast, so it
    // throws.
    if (u > static_cast<uint64_t>(std::numeric_limits<qint64>::max())) {
      throw JsonTypeError(std::string("\"") + what + "\": number out of range");
    }
    return static_cast<qint64>(u);
  }
  if (v.is_number_float()) {
    // 3.9 becomes 3 and -3.9 becomes -3. The range check has to come before the cast, because
    // converting a double that does not fit is undefined behaviour. -2^63 itself fits, hence the
    // strict comparison at the lower end.
    const double d = std::trunc(v.get<double>());
    // 2^63 is exactly representable; anything at or past it does not fit.
    if (!std::isfinite(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0) {
      throw JsonTypeError(std::string("\"") + what + "\": number out of range");
    }
    return static_cast<qint64>(d);
  }
  wrongKind(what, "a number", v);
}

QString requireString(const OrderedJson& obj, const char* key) {
  const auto& v = required(obj, key);
  if (!v.is_string()) wrongKind(key, "a string", v);
  return str(v.get_ref<const std::string&>());
}

// {"a": null} and {} give nothing for "a", while {"a": 5} throws.
std::optional<QString> optString(const OrderedJson& obj, const char* key) {
  const auto* v = member(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_string()) wrongKind(key, "a string", *v);
  return str(v->get_ref<const std::string&>());
}

qint64 requireInt(const OrderedJson& obj, const char* key) { return toInt(required(obj, key), key); }

std::optional<qint64> optInt(const OrderedJson& obj, const char* key) {
  const auto* v = member(obj, key);
  if (!v) return std::nullopt;
  return toInt(*v, key);
}

double requireDouble(const OrderedJson& obj, const char* key) {
  const auto& v = required(obj, key);
  if (!v.is_number()) wrongKind(key, "a number", v);
  // Integers are accepted and converted; beyond 2^53 the result may be rounded.
  return v.get<double>();
}

std::optional<double> optDouble(const OrderedJson& obj, const char* key) {
  const auto* v = member(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_number()) wrongKind(key, "a number", *v);
  return v->get<double>();
}

bool requireBool(const OrderedJson& obj, const char* key) {
  const auto& v = required(obj, key);
  if (!v.is_boolean()) wrongKind(key, "a boolean", v);
  return v.get<bool>();
}

std::optional<bool> optBool(const OrderedJson& obj, const char* key) {
  const auto* v = member(obj, key);
  if (!v) return std::nullopt;
  if (!v->is_boolean()) wrongKind(key, "a boolean", *v);
  return v->get<bool>();
}

const OrderedJson* optArray(const OrderedJson& obj, const char* key) {
  const auto* v = member(obj, key);
  if (v && !v->is_array()) wrongKind(key, "an array", *v);
  return v;
}

const OrderedJson* optObject(const OrderedJson& obj, const char* key) {
  const auto* v = member(obj, key);
  if (v && !v->is_object()) wrongKind(key, "an object", *v);
  return v;
}

// An empty array gives an empty list, distinct from the unset result for a missing key. One item
// that is not a string, null included, rejects the whole list, and the error names the list's key.
std::optional<QStringList> optStringList(const OrderedJson& obj, const char* key) {
  const auto* arr = optArray(obj, key);
  if (!arr) return std::nullopt;
  QStringList out;
  out.reserve(static_cast<qsizetype>(arr->size()));
  for (const auto& item : *arr) {
    if (!item.is_string()) wrongKind(key, "a list of strings", item);
    out << str(item.get_ref<const std::string&>());
  }
  return out;
}

}  // namespace Json
