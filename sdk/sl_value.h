#pragma once
// The value type carried by method channels between the program, the host and plug-ins.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace sl {

class Value;
using ValueList = std::vector<Value>;
using ValueMap = std::vector<std::pair<Value, Value>>;  // keeps the sender's order
using Bytes = std::vector<uint8_t>;

class Value {
public:
  enum class Type { Null, Bool, Int32, Int64, Float64, String, ByteList, List, Map };

  Value() = default;
  Value(std::nullptr_t) {}
  Value(bool v) : m_data(v) {}
  Value(int32_t v) : m_data(v) {}
  Value(int64_t v) : m_data(v) {}
  Value(double v) : m_data(v) {}
  Value(const char* v) : m_data(std::string(v)) {}
  Value(std::string v) : m_data(std::move(v)) {}
  Value(Bytes v) : m_data(std::move(v)) {}
  Value(ValueList v) : m_data(std::move(v)) {}
  Value(ValueMap v) : m_data(std::move(v)) {}

  [[nodiscard]] Type type() const { return static_cast<Type>(m_data.index()); }
  [[nodiscard]] bool isNull() const { return type() == Type::Null; }
  [[nodiscard]] bool isBool() const { return type() == Type::Bool; }
  [[nodiscard]] bool isInt() const { return type() == Type::Int32 || type() == Type::Int64; }
  [[nodiscard]] bool isDouble() const { return type() == Type::Float64; }
  [[nodiscard]] bool isString() const { return type() == Type::String; }
  [[nodiscard]] bool isBytes() const { return type() == Type::ByteList; }
  [[nodiscard]] bool isList() const { return type() == Type::List; }
  [[nodiscard]] bool isMap() const { return type() == Type::Map; }

  [[nodiscard]] bool toBool() const { return isBool() && std::get<bool>(m_data); }
  // Both integer widths read as 64 bits; anything else is 0.
  [[nodiscard]] int64_t toInt() const;
  [[nodiscard]] double toDouble() const;              // integers widen, other kinds are 0
  [[nodiscard]] const std::string& toString() const;  // empty for other kinds
  [[nodiscard]] const Bytes& bytes() const;
  [[nodiscard]] const ValueList& list() const;
  [[nodiscard]] const ValueMap& map() const;
  // The value under a string key of a map; nullptr when absent or not a map.
  [[nodiscard]] const Value* find(const std::string& key) const;

  bool operator==(const Value& other) const { return m_data == other.m_data; }

  using Storage = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, Bytes,
                               ValueList, ValueMap>;
  [[nodiscard]] const Storage& storage() const { return m_data; }

private:
  Storage m_data;
};

struct MethodCall {
  std::string method;
  Value arguments;
};

// One answer to a method call: success with a result, an error, or "not implemented".
struct MethodReply {
  enum class Kind { Success, Error, NotImplemented };
  Kind kind = Kind::NotImplemented;
  Value result;
  std::string errorCode;
  std::optional<std::string> errorMessage;
  Value errorDetails;

  static MethodReply success(Value result = {});
  static MethodReply error(std::string code, std::optional<std::string> message = std::nullopt,
                           Value details = {});
  static MethodReply notImplemented();
  [[nodiscard]] bool isSuccess() const { return kind == Kind::Success; }
};

}  // namespace sl
