/*
 * Makes UUID texts from sixteen random bytes by overwriting the version and variant bits and
 * printing hex. v7 also replaces the first eight bytes with the time, version and counter, whose
 * last values stay in statics between calls.
 */
#include "base/uuid.h"

#include "base/time/clock.h"

#include "base/crypto/crypto_library.h"

#include <array>
#include <cstdint>
#include <stdexcept>

namespace {

std::array<uint8_t, 16> randomBytes() {
  std::array<uint8_t, 16> b{};
  const CryptoLibrary& crypto = CryptoLibrary::required();
  if (crypto.RAND_bytes(b.data(), static_cast<int>(b.size())) != 1) {
    throw std::runtime_error("the system random generator failed");
  }
  return b;
}

QString format(const std::array<uint8_t, 16>& b) {
  static constexpr char hex[] = "0123456789abcdef";
  QString s;
  s.reserve(36);
  for (size_t i = 0; i < b.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) s += u'-';
    s += QLatin1Char(hex[b[i] >> 4]);
    s += QLatin1Char(hex[b[i] & 0xf]);
  }
  return s;
}

}  // namespace

QString Uuid::v4() {
  auto b = randomBytes();
  // Fixes the version nibble to 4 and the top two variant bits to 10: 0xff becomes 0x4f in byte 6
  // and 0xbf in byte 8.
  b[6] = (b[6] & 0x0f) | 0x40;
  b[8] = (b[8] & 0x3f) | 0x80;
  return format(b);
}

QString Uuid::v7() {
  // A 12-bit counter in rand_a keeps ids of one millisecond in order; it starts at a
  // random value below 2048 each new millisecond so there is room to count up.
  static uint64_t lastMs = 0;
  static uint16_t counter = 0;
  auto b = randomBytes();
  uint64_t ms = static_cast<uint64_t>(std::max<qint64>(0, Clock::current().nowMs()));
  // Also taken when the clock steps back: the last time is kept and the counter orders the ids.
  if (ms <= lastMs) {
    ms = lastMs;
    if (++counter > 0x0fff) {
      // After 4095 the counter is full, so the id borrows the next millisecond.
      ++ms;
      counter = static_cast<uint16_t>(((b[6] << 8) | b[7]) & 0x07ff);
    }
  } else {
    counter = static_cast<uint16_t>(((b[6] << 8) | b[7]) & 0x07ff);
  }
  lastMs = ms;
  // Most significant byte first, so that the texts sort by time.
  for (int i = 0; i < 6; ++i) b[i] = static_cast<uint8_t>(ms >> (8 * (5 - i)));
  b[6] = static_cast<uint8_t>(0x70 | ((counter >> 8) & 0x0f));
  b[7] = static_cast<uint8_t>(counter & 0xff);
  b[8] = (b[8] & 0x3f) | 0x80;
  return format(b);
}
