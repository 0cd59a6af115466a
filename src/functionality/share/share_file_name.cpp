/*
 * Reduces a text to one file name component by replacing reserved characters, trimming the ends
 * and capping the length, with a fallback when nothing usable is left.
 */
#include "functionality/share/share_file_name.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace ShareFileName {

namespace {

bool isReserved(QChar c) {
  if (c.unicode() < 0x20 || c.unicode() == 0x7f) return true;
  // Format characters are invisible, and some reverse the text direction, which can make an
  // extension look like another.
  if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format) return true;
  switch (c.unicode()) {
  case '/':
  case '\\':
  case ':':
  case '*':
  case '?':
  case '"':
  case '<':
  case '>':
  case '|': return true;
  default: return false;
  }
}

// CON, PRN, AUX, NUL, COM1-9 and LPT1-9 (with any extension) name devices on Windows, where
// the archive may be unpacked.
bool isDeviceName(const QString& name) {
  // "nul.txt" matches, "null" does not: only a dot or the end may follow the device name.
  static const QRegularExpression device(u"^(con|prn|aux|nul|com[1-9]|lpt[1-9])(\\..*)?$"_s,
                                         QRegularExpression::CaseInsensitiveOption);
  return device.match(name).hasMatch();
}

QString trimDotsAndSpaces(QString text) {
  qsizetype start = 0;
  while (start < text.size() && (text[start] == u'.' || text[start].isSpace())) ++start;
  text.remove(0, start);
  while (!text.isEmpty() && (text.back() == u'.' || text.back().isSpace())) text.chop(1);
  return text;
}

}  // namespace

QString safeName(const QString& name, const QString& fallback) {
  QString out;
  out.reserve(name.size());
  for (const QChar c : name) out += isReserved(c) ? u'_' : c;
  // "../a" has become ".._a" by now and ends up as "_a".
  out = trimDotsAndSpaces(out);
  if (out.size() > kMaxLength) {
    out.truncate(kMaxLength);
    // Never cut a surrogate pair in half.
    if (out.back().isHighSurrogate()) out.chop(1);
    // The cut may have left a dot or space at the end.
    out = trimDotsAndSpaces(out);
  }
  // The fallback is returned unchecked, so it must itself be a valid file name.
  if (out.isEmpty() || isDeviceName(out)) return fallback;
  return out;
}

}  // namespace ShareFileName
