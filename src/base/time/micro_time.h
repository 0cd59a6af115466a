#pragma once

#include "base/util/math_util.h"

#include <QDateTime>

#include <compare>
#include <stdexcept>

// A record's date-time: microseconds since the Unix epoch, shown in local time. Wire
// records carry milliseconds (floor), table rows whole seconds (fraction dropped).
class MicroTime {
public:
  constexpr MicroTime() = default;
  static constexpr MicroTime fromUs(qint64 us) { return MicroTime(us); }
  // std::out_of_range where the microseconds would not fit in 64 bits (never a wrapped time).
  static constexpr MicroTime fromMs(qint64 ms) { return MicroTime(scaled(ms, 1000)); }
  static constexpr MicroTime fromSeconds(qint64 s) { return MicroTime(scaled(s, 1000000)); }
  static MicroTime fromDateTime(const QDateTime& dt) { return fromMs(dt.toMSecsSinceEpoch()); }
  static MicroTime now();

  [[nodiscard]] constexpr qint64 us() const { return m_us; }
  // Wire form: floor, so -1 µs is -1 ms.
  [[nodiscard]] constexpr qint64 toWireMs() const { return floorDiv(m_us, 1000); }
  // Row form: the fraction of a second is dropped.
  [[nodiscard]] constexpr qint64 toRowSeconds() const { return m_us / 1000000; }
  [[nodiscard]] QDateTime toLocalDateTime() const;

  constexpr auto operator<=>(const MicroTime&) const = default;

  static constexpr qint64 floorDiv(qint64 a, qint64 b) { return math_util::floorDiv(a, b); }

private:
  constexpr explicit MicroTime(qint64 us) : m_us(us) {}
  static constexpr qint64 scaled(qint64 value, qint64 factor) {
    qint64 out = 0;
    if (__builtin_mul_overflow(value, factor, &out)) throw std::out_of_range("time outside the 64-bit range");
    return out;
  }
  qint64 m_us = 0;
};
