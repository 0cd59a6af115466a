/*
 * Converts values, method calls and replies to a compact tagged byte format and back. Each value
 * is one tag byte followed by its payload, and lists and maps recurse into their items. Writer
 * appends to a growing buffer, while Reader walks borrowed bytes and throws DecodeError on
 * malformed input. Each decode function must read its parts in the order the matching encode
 * function writes them, and it rejects leftover bytes.
 */
#include "sl_codec.h"

#include <bit>
#include <cstring>

namespace sl {

namespace {

// These numbers are the format itself: Writer emits them and Reader switches on them, so
// renumbering breaks exchange with any peer that uses the old ones.
enum Tag : uint8_t {
  kNull = 0,
  kFalse = 1,
  kTrue = 2,
  kInt32 = 3,
  kInt64 = 4,
  kFloat64 = 5,
  kString = 6,
  kBytes = 7,
  kList = 8,
  kMap = 9,
};

class Writer {
public:
  Bytes out;

  void byte(uint8_t b) { out.push_back(b); }
  // Seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes 0xAC
  // 0x02. The do-while makes 0 take one byte.
  void size(uint64_t n) {
    do {
      uint8_t b = n & 0x7f;
      n >>= 7;
      if (n != 0) b |= 0x80;
      out.push_back(b);
    } while (n != 0);
  }
  // Numbers travel in little-endian order, so a big-endian machine writes its bytes reversed.
  template <typename T> void fixed(T v) {
    uint8_t raw[sizeof(T)];
    std::memcpy(raw, &v, sizeof(T));
    if constexpr (std::endian::native == std::endian::big) {
      for (size_t i = sizeof(T); i-- > 0;) out.push_back(raw[i]);
    } else {
      out.insert(out.end(), raw, raw + sizeof(T));
    }
  }
  void raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    out.insert(out.end(), b, b + n);
  }

  void value(const Value& v) {
    switch (v.type()) {
    case Value::Type::Null: byte(kNull); break;
    case Value::Type::Bool: byte(v.toBool() ? kTrue : kFalse); break;
    // The two integer widths have separate tags, so a value comes back with the width it was
    // stored with.
    case Value::Type::Int32:
      byte(kInt32);
      fixed<int32_t>(std::get<int32_t>(v.storage()));
      break;
    case Value::Type::Int64:
      byte(kInt64);
      fixed<int64_t>(std::get<int64_t>(v.storage()));
      break;
    case Value::Type::Float64:
      byte(kFloat64);
      fixed<double>(v.toDouble());
      break;
    case Value::Type::String:
      byte(kString);
      size(v.toString().size());
      raw(v.toString().data(), v.toString().size());
      break;
    case Value::Type::ByteList:
      byte(kBytes);
      size(v.bytes().size());
      raw(v.bytes().data(), v.bytes().size());
      break;
    case Value::Type::List:
      byte(kList);
      size(v.list().size());
      for (const auto& item : v.list()) value(item);
      break;
    case Value::Type::Map:
      byte(kMap);
      // The size counts entries, not items; each entry is its key followed by its value.
      size(v.map().size());
      for (const auto& [k, item] : v.map()) {
        value(k);
        value(item);
      }
      break;
    }
  }
};

// Does not own the bytes, which must outlive it; decoded strings and byte lists are copies. Each
// read is checked against remaining() first, so m_pos never passes m_size and the subtraction
// there cannot wrap.
class Reader {
public:
  Reader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}

  [[nodiscard]] bool atEnd() const { return m_pos == m_size; }
  [[nodiscard]] size_t remaining() const { return m_size - m_pos; }

  uint8_t byte() {
    need(1);
    return m_data[m_pos++];
  }
  uint64_t size() {
    uint64_t result = 0;
    // At most ten bytes. The tenth is shifted by 63 and has room for a single bit, so a larger
    // part is refused, as is a tenth byte that announces another. 0xAC 0x02 gives 44 + 2 × 128 =
    // 300.
    for (int shift = 0; shift < 64; shift += 7) {
      const uint8_t b = byte();
      const uint64_t part = b & 0x7f;
      if (shift == 63 && part > 1) throw DecodeError("size overflows 64 bits");
      result |= part << shift;
      if ((b & 0x80) == 0) return result;
    }
    throw DecodeError("size overflows 64 bits");
  }
  template <typename T> T fixed() {
    need(sizeof(T));
    uint8_t raw[sizeof(T)];
    if constexpr (std::endian::native == std::endian::big) {
      for (size_t i = 0; i < sizeof(T); ++i) raw[i] = m_data[m_pos + sizeof(T) - 1 - i];
    } else {
      // Copied rather than read through a cast pointer, because the position need not be aligned
      // for T.
      std::memcpy(raw, m_data + m_pos, sizeof(T));
    }
    m_pos += sizeof(T);
    T v;
    std::memcpy(&v, raw, sizeof(T));
    return v;
  }
  // A count of items each at least one byte long cannot exceed what is left.
  size_t count() {
    const uint64_t n = size();
    // Checked before the callers allocate or advance, so a false length cannot trigger a huge
    // reservation.
    if (n > remaining()) throw DecodeError("count runs past the end");
    return static_cast<size_t>(n);
  }

  Value value(int depth) {
    // The outermost value has depth 0 and each list or map adds one; the limit keeps nested input
    // from exhausting the stack.
    if (depth > kMaxDepth) throw DecodeError("values nested too deeply");
    const uint8_t tag = byte();
    switch (tag) {
    case kNull: return Value();
    case kFalse: return Value(false);
    case kTrue: return Value(true);
    case kInt32: return Value(fixed<int32_t>());
    case kInt64: return Value(fixed<int64_t>());
    case kFloat64: return Value(fixed<double>());
    case kString: {
      const size_t n = count();
      std::string s(reinterpret_cast<const char*>(m_data + m_pos), n);
      m_pos += n;
      return Value(std::move(s));
    }
    case kBytes: {
      const size_t n = count();
      Bytes b(m_data + m_pos, m_data + m_pos + n);
      m_pos += n;
      return Value(std::move(b));
    }
    case kList: {
      const size_t n = count();
      ValueList list;
      list.reserve(n);
      for (size_t i = 0; i < n; ++i) list.push_back(value(depth + 1));
      return Value(std::move(list));
    }
    case kMap: {
      const size_t n = count();
      ValueMap map;
      // Only a starting capacity: an entry takes at least two bytes, but count() allows for one.
      // Ten entries reserve six places and the rest are added as they are read.
      map.reserve(n / 2 + 1);
      for (size_t i = 0; i < n; ++i) {
        // Separate statements fix the order, key before value; as two arguments of one call they
        // could be read in either order.
        Value k = value(depth + 1);
        Value v = value(depth + 1);
        map.emplace_back(std::move(k), std::move(v));
      }
      return Value(std::move(map));
    }
    default: throw DecodeError("unknown value tag " + std::to_string(tag));
    }
  }

private:
  void need(size_t n) const {
    // Compares with what is left instead of adding n to the position, a sum that could overflow.
    if (n > remaining()) throw DecodeError("message truncated");
  }

  const uint8_t* m_data;
  size_t m_size;
  size_t m_pos = 0;
};

void expectEnd(const Reader& r) {
  if (!r.atEnd()) throw DecodeError("trailing bytes after the message");
}

}  // namespace

Bytes encodeValue(const Value& value) {
  Writer w;
  w.value(value);
  // A member is not moved on return by itself; without the move the whole buffer would be copied.
  return std::move(w.out);
}

Value decodeValue(const uint8_t* data, size_t size) {
  Reader r(data, size);
  Value v = r.value(0);
  expectEnd(r);
  return v;
}

Bytes encodeMethodCall(const MethodCall& call) {
  Writer w;
  w.value(Value(call.method));
  w.value(call.arguments);
  return std::move(w.out);
}

MethodCall decodeMethodCall(const uint8_t* data, size_t size) {
  Reader r(data, size);
  Value method = r.value(0);
  if (!method.isString()) throw DecodeError("method name is not a string");
  // Braced initialisers run left to right, and the name has already been read above, so the
  // arguments are the second value.
  MethodCall call{method.toString(), r.value(0)};
  expectEnd(r);
  return call;
}

Bytes encodeReply(const MethodReply& reply) {
  Writer w;
  switch (reply.kind) {
  // An empty message stands for "not implemented". The other kinds write at least their kind byte,
  // so they cannot be confused with it.
  case MethodReply::Kind::NotImplemented: break;
  case MethodReply::Kind::Success:
    w.byte(0);
    w.value(reply.result);
    break;
  case MethodReply::Kind::Error:
    w.byte(1);
    w.value(Value(reply.errorCode));
    // A missing message is written as null, so an error always carries three values and the
    // details stay in third place.
    w.value(reply.errorMessage ? Value(*reply.errorMessage) : Value());
    w.value(reply.errorDetails);
    break;
  }
  return std::move(w.out);
}

MethodReply decodeReply(const uint8_t* data, size_t size) {
  if (size == 0) return MethodReply::notImplemented();
  Reader r(data, size);
  const uint8_t kind = r.byte();
  MethodReply reply;
  if (kind == 0) {
    reply = MethodReply::success(r.value(0));
  } else if (kind == 1) {
    Value code = r.value(0);
    Value message = r.value(0);
    if (!code.isString()) throw DecodeError("error code is not a string");
    if (!message.isString() && !message.isNull())
      throw DecodeError("error message is not a string");
    // The details are the only value read inside this call; code and message were read above, so
    // the order in which arguments are evaluated does not matter.
    reply = MethodReply::error(code.toString(),
                               message.isNull() ? std::nullopt : std::optional(message.toString()),
                               r.value(0));
  } else {
    throw DecodeError("unknown reply kind");
  }
  expectEnd(r);
  return reply;
}

}  // namespace sl
