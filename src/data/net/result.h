#pragma once

#include "base/json/json_util.h"

#include <QString>

#include <functional>
#include <optional>

// The server's answer envelope {code, msg, data}. Code 0 is success; 9999, 11 and 12 are
// made by the client itself (session ended or empty answer, transport failure, anything
// else).
template <typename T> struct Result {
  static constexpr qint64 kSessionOrEmpty = 9999;
  static constexpr qint64 kTransport = 11;
  static constexpr qint64 kOther = 12;

  qint64 code = 0;
  std::optional<QString> msg;
  std::optional<T> data;

  [[nodiscard]] bool isOk() const { return code == 0; }

  // A missing or non-integer "code", a "msg" that is neither text nor null, or a failure of
  // the reader: JsonTypeError (or the reader's own error). A null "data" skips the reader.
  static Result fromJson(const OrderedJson& obj, const std::function<T(const OrderedJson&)>& reader) {
    if (!obj.is_object()) throw JsonTypeError("the answer is not a JSON object");
    const auto code = obj.find("code");
    if (code == obj.end() || !code->is_number_integer()) throw JsonTypeError("\"code\" is not an integer");
    Result r;
    r.code = code->template get<qint64>();
    r.msg = Json::optString(obj, "msg");
    const auto data = obj.find("data");
    if (data != obj.end() && !data->is_null()) r.data = reader(*data);
    return r;
  }

  template <typename U> Result<U> withoutData() const { return Result<U>{code, msg, std::nullopt}; }
};
