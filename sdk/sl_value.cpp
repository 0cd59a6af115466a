/*
 * Reads and builds the values that method channels carry. Each getter checks the kind before it
 * touches the variant, so a mismatch yields zero or an empty constant instead of
 * std::bad_variant_access.
 */
#include "sl_value.h"

namespace sl {

namespace {
// The getters return references, so their fallbacks need static storage.
const std::string kEmptyString;
const Bytes kEmptyBytes;
const ValueList kEmptyList;
const ValueMap kEmptyMap;
}  // namespace

int64_t Value::toInt() const {
  if (type() == Type::Int32) return std::get<int32_t>(m_data);
  if (type() == Type::Int64) return std::get<int64_t>(m_data);
  return 0;
}

double Value::toDouble() const {
  if (type() == Type::Float64) return std::get<double>(m_data);
  // Integers beyond 2^53 in magnitude may be rounded here.
  if (isInt()) return static_cast<double>(toInt());
  return 0.0;
}

const std::string& Value::toString() const {
  return isString() ? std::get<std::string>(m_data) : kEmptyString;
}

const Bytes& Value::bytes() const { return isBytes() ? std::get<Bytes>(m_data) : kEmptyBytes; }
const ValueList& Value::list() const { return isList() ? std::get<ValueList>(m_data) : kEmptyList; }
const ValueMap& Value::map() const { return isMap() ? std::get<ValueMap>(m_data) : kEmptyMap; }

// Scans in the sender's order, so the first of duplicate keys wins. The pointer refers into this
// value and dies with it.
const Value* Value::find(const std::string& key) const {
  for (const auto& [k, v] : map()) {
    if (k.isString() && k.toString() == key) return &v;
  }
  return nullptr;
}

MethodReply MethodReply::success(Value result) {
  MethodReply r;
  r.kind = Kind::Success;
  r.result = std::move(result);
  return r;
}

MethodReply MethodReply::error(std::string code, std::optional<std::string> message,
                               Value details) {
  MethodReply r;
  r.kind = Kind::Error;
  r.errorCode = std::move(code);
  r.errorMessage = std::move(message);
  r.errorDetails = std::move(details);
  return r;
}

// A default MethodReply already has kind NotImplemented.
MethodReply MethodReply::notImplemented() { return {}; }

}  // namespace sl
