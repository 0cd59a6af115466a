/*
 * Reads one row's bytes in a single forward pass into a JSON tree, stopping with false at the
 * first byte that does not fit. The row loop alternates keys and values, and every helper moves
 * the one shared cursor m_p towards m_end. Nothing rewinds it after a mismatch, so a reader serves
 * one row once, and a caller that gets false must start again from the row's first byte.
 */
#include "sync/flat_row_reader.h"

#include <cstdint>
#include <cstring>
#include <string>

namespace SyncAnswerReader::detail {
namespace {
class FlatRowReader {
public:
  FlatRowReader(const char* begin, const char* end)
      : m_p(reinterpret_cast<const unsigned char*>(begin)), m_end(reinterpret_cast<const unsigned char*>(end)) {}

  // On false, `out` may already hold the members read before the mismatch, so it has a meaning
  // only when this gives true.
  bool read(OrderedJson& out) {
    out = OrderedJson::object();
    skipSpace();
    if (!eat('{')) return false;
    skipSpace();
    if (!eat('}')) {
      for (;;) {
        std::string key;
        if (!string(key)) return false;
        skipSpace();
        if (!eat(':')) return false;
        skipSpace();
        OrderedJson v;
        if (!value(v)) return false;
        out[std::move(key)] = std::move(v);
        skipSpace();
        // After a comma the loop goes back to reading a key, so {"a":1,} fails on the brace where
        // a quote is due.
        if (eat(',')) {
          skipSpace();
          continue;
        }
        if (!eat('}')) return false;
        break;
      }
    }
    skipSpace();
    // Any byte left after the closing brace, other than white space, refuses the row.
    return m_p == m_end;
  }

private:
  void skipSpace() {
    while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r')) ++m_p;
  }
  // Moves only on a match, so a caller can try one byte and then another at the same place.
  bool eat(unsigned char c) {
    if (m_p == m_end || *m_p != c) return false;
    ++m_p;
    return true;
  }
  // The length is compared first, so that memcmp stays within the row. What follows the word is
  // not looked at here: "truex" passes, then fails in read(), which wants a comma or a brace next.
  bool literal(const char* word, std::size_t size) {
    if (std::size_t(m_end - m_p) < size || std::memcmp(m_p, word, size) != 0) return false;
    m_p += size;
    return true;
  }
  // The length of the well-formed UTF-8 sequence starting here (the general parser's own
  // ranges), 0 for any other bytes.
  [[nodiscard]] std::size_t sequence() const {
    // The bounds test comes before the byte is read, so a sequence cut off by the row's end counts
    // as malformed.
    const auto in = [this](std::size_t i, unsigned lo, unsigned hi) {
      return std::size_t(m_end - m_p) > i && m_p[i] >= lo && m_p[i] <= hi;
    };
    const unsigned c = m_p[0];
    if (c >= 0xC2 && c <= 0xDF) return in(1, 0x80, 0xBF) ? 2 : 0;
    // The second byte's narrower ranges keep out overlong forms (after E0 and F0), surrogates
    // (after ED) and code points over U+10FFFF (after F4).
    if (c == 0xE0) return in(1, 0xA0, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if ((c >= 0xE1 && c <= 0xEC) || c == 0xEE || c == 0xEF) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xED) return in(1, 0x80, 0x9F) && in(2, 0x80, 0xBF) ? 3 : 0;
    if (c == 0xF0) return in(1, 0x90, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c >= 0xF1 && c <= 0xF3) return in(1, 0x80, 0xBF) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    if (c == 0xF4) return in(1, 0x80, 0x8F) && in(2, 0x80, 0xBF) && in(3, 0x80, 0xBF) ? 4 : 0;
    return 0;
  }
  bool string(std::string& out) {
    if (!eat('"')) return false;
    for (;;) {
      // Plain ASCII is appended a whole run at a time; the run ends at a quote, a backslash, a
      // control byte or the first byte of a longer sequence.
      const unsigned char* run = m_p;
      while (m_p < m_end && *m_p != '"' && *m_p != '\\' && *m_p >= 0x20 && *m_p < 0x80) ++m_p;
      out.append(reinterpret_cast<const char*>(run), std::size_t(m_p - run));
      if (m_p == m_end || *m_p < 0x20) return false;
      if (*m_p == '"') {
        ++m_p;
        return true;
      }
      if (*m_p >= 0x80) {
        const std::size_t n = sequence();
        if (n == 0) return false;
        out.append(reinterpret_cast<const char*>(m_p), n);
        m_p += n;
        continue;
      }
      // Both bytes of the escape must be there before the second is looked at.
      if (m_end - m_p < 2) return false;
      char unescaped = 0;
      switch (m_p[1]) {
      case '"': unescaped = '"'; break;
      case '\\': unescaped = '\\'; break;
      case '/': unescaped = '/'; break;
      case 'b': unescaped = '\b'; break;
      case 'f': unescaped = '\f'; break;
      case 'n': unescaped = '\n'; break;
      case 'r': unescaped = '\r'; break;
      case 't': unescaped = '\t'; break;
      default: return false;  // by code point, or not an escape: the general parser
      }
      out.push_back(unescaped);
      m_p += 2;
    }
  }
  bool value(OrderedJson& v) {
    if (m_p == m_end) return false;
    if (*m_p == '"') {
      std::string text;
      if (!string(text)) return false;
      v = std::move(text);
      return true;
    }
    if (literal("true", 4)) {
      v = true;
      return true;
    }
    if (literal("false", 5)) {
      v = false;
      return true;
    }
    if (literal("null", 4)) {
      v = nullptr;
      return true;
    }
    // A whole number of at most 18 digits, without a leading zero (nor "-0"): it fits 64 bits
    // either way, and the general parser keeps a number without a sign as unsigned.
    const bool negative = eat('-');
    const unsigned char* digits = m_p;
    // With very many digits n wraps round, which is defined for an unsigned type, and the count
    // below then refuses the number.
    std::uint64_t n = 0;
    while (m_p < m_end && *m_p >= '0' && *m_p <= '9') n = n * 10 + (*m_p++ - '0');
    const std::size_t count = std::size_t(m_p - digits);
    // "0" passes with a count of 1; "007" and "-0" fail on the leading zero, and a lone "-" on a
    // count of 0. The largest value let through, 18 nines, is below 2^63, so negating it cannot
    // overflow.
    if (count == 0 || count > 18 || (*digits == '0' && (count > 1 || negative))) return false;
    if (m_p < m_end && (*m_p == '.' || *m_p == 'e' || *m_p == 'E')) return false;
    if (negative)
      v = -static_cast<std::int64_t>(n);
    else
      v = n;
    return true;
  }

  // Unsigned, so that bytes from 0x80 up compare as 128 to 255 even where char is signed.
  const unsigned char* m_p;
  const unsigned char* m_end;
};
}  // namespace

bool readFlatRow(const char* begin, const char* end, OrderedJson& out) { return FlatRowReader(begin, end).read(out); }
}  // namespace SyncAnswerReader::detail
