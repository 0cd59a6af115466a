#pragma once

#include <QString>

// Recipe names become file names of exports; a name from outside data must never become a
// path, so it is reduced to one safe file name component.
namespace ShareFileName {
inline constexpr int kMaxLength = 80;
// Separators, characters that Windows reserves and control characters become "_"; leading
// dots and spaces and trailing dots and spaces go; the length is capped; an empty result,
// or a name Windows reserves for devices, gives the fallback.
QString safeName(const QString& name, const QString& fallback);
}  // namespace ShareFileName
