#pragma once

#include "base/util/math_util.h"

#include <QDateTime>

#include <compare>

// A record's date-time: microseconds since the Unix epoch, shown in local time. Wire
// records carry milliseconds (floor), table rows whole seconds (fraction dropped).
class MicroTime {
public:
  constexpr MicroTime() = default;
  static constexpr MicroTime fromUs(qint64 us) { return MicroTime(us); }
  static constexpr MicroTime fromMs(qint64 ms) { return MicroTime(ms * 1000); }
  static constexpr MicroTime fromSeconds(qint64 s) { return MicroTime(s * 1000000); }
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
  qint64 m_us = 0;
};
