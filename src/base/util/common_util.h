#pragma once

#include <QString>

#include <optional>

// Small text functions shared across the program: digests, the pinyin key of names,
// shared-text addresses and display helpers.
namespace common_util {
// MD5 of the UTF-8 bytes as 32 lower-case hex digits; none for an empty text.
std::optional<QString> generateMd5V1(const QString& text);
// The pinyin sort key of a name: emoji removed, Traditional turned into Simplified,
// syllables without tone marks joined with no separator; other characters pass unchanged;
// a Chinese character without a reading is replaced by the whole input text.
QString getPinying(const QString& text);
// Cuts a shared text down to its web address: from the first "http" on, before the first
// full-width comma, before the first space.
QString extractUrl(const QString& text);
// True for none or an empty text.
bool sIsNull(const std::optional<QString>& text);
// Removes leading and trailing " " and "\n" only; other white space stays.
QString trimES(const QString& text);
// U+200B between every two user-perceived characters (grapheme clusters).
QString joinZeroWidthSpace(const QString& text);
// The text with emoji (pictographs, their modifiers, joiners, flags, keycaps) removed.
QString removeEmoji(const QString& text);
}  // namespace common_util

// The names are used unqualified throughout the program.
using common_util::extractUrl;
using common_util::generateMd5V1;
using common_util::getPinying;
using common_util::joinZeroWidthSpace;
using common_util::sIsNull;
using common_util::trimES;
