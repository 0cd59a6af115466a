#pragma once
// The standard method-call codec: one tag byte per value, little-endian numbers and
// unsigned LEB128 sizes. Malformed input raises DecodeError and never reads past the end.
// Tags: 0 null; 1 false; 2 true; 3 int32 (4 bytes); 4 int64 (8 bytes); 5 float64 (IEEE-754);
// 6 string (size, UTF-8 bytes); 7 byte list (size, bytes); 8 list (count, values); 9 map
// (count, key value pairs). A method call is a string value (the method's name) and one value
// (the arguments). A reply is empty for "not implemented", byte 0 and the result for success,
// byte 1, a string (code), a string or null (message) and a value (details) for an error.
// Exact, because the plug-ins are tested against it.

#include "sl_value.h"

#include <stdexcept>

namespace sl {

class DecodeError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Nesting deeper than this is refused so hostile input cannot exhaust the stack.
inline constexpr int kMaxDepth = 128;

Bytes encodeValue(const Value& value);
Value decodeValue(const uint8_t* data, size_t size);  // the whole buffer must be one value
inline Value decodeValue(const Bytes& b) { return decodeValue(b.data(), b.size()); }

Bytes encodeMethodCall(const MethodCall& call);
MethodCall decodeMethodCall(const uint8_t* data, size_t size);
inline MethodCall decodeMethodCall(const Bytes& b) { return decodeMethodCall(b.data(), b.size()); }

// An empty envelope means "not implemented".
Bytes encodeReply(const MethodReply& reply);
MethodReply decodeReply(const uint8_t* data, size_t size);
inline MethodReply decodeReply(const Bytes& b) { return decodeReply(b.data(), b.size()); }

}  // namespace sl
