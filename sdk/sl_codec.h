#pragma once
// The standard method-call codec: one tag byte per value, little-endian numbers and
// unsigned LEB128 sizes. Malformed input raises DecodeError and never reads past the end.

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
