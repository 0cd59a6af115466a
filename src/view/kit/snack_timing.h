#pragma once

#include <QString>

// How long a snack bar shows at the least: long enough to read its text.
namespace snack_timing {
inline constexpr int kMinimumMs = 4000;
inline constexpr int kMsPerCharacter = 60;
[[nodiscard]] inline int readingMs(const QString& text) { return kMinimumMs + kMsPerCharacter * int(text.size()); }
}  // namespace snack_timing
