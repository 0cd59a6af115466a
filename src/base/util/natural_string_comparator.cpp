/*
 * Orders names by walking two texts in step, comparing single code units until both sides stand on
 * a digit, then whole digit runs. The comparison does not normalize, so both keys must have gone
 * through normalizeNaturalSortText() for case and full-width digits not to matter.
 */
#include "base/util/natural_string_comparator.h"

namespace {
bool isDigit(QChar c) { return c.unicode() >= u'0' && c.unicode() <= u'9'; }
int sign(int v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }
}  // namespace

QString normalizeNaturalSortText(const QString& text) {
  QString out = text.trimmed().toLower();
  for (QChar& c : out) {
    if (c.unicode() >= 0xFF10 && c.unicode() <= 0xFF19) c = QChar(static_cast<char16_t>(c.unicode() - 0xFEE0));
  }
  return out;
}

int compareNaturalSortKeys(QStringView a, QStringView b) {
  qsizetype i = 0, j = 0;
  const qsizetype na = a.size(), nb = b.size();
  while (i < na && j < nb) {
    const QChar x = a[i], y = b[j];
    if (!isDigit(x) || !isDigit(y)) {
      if (x != y) return x.unicode() < y.unicode() ? -1 : 1;
      ++i;
      ++j;
      continue;
    }
    qsizetype ia = i, jb = j;
    while (ia < na && isDigit(a[ia])) ++ia;
    while (jb < nb && isDigit(b[jb])) ++jb;
    qsizetype iz = i, jz = j;
    while (iz < ia && a[iz] == QLatin1Char('0')) ++iz;
    while (jz < jb && b[jz] == QLatin1Char('0')) ++jz;
    const qsizetype la = ia - iz, lb = jb - jz;
    // Without leading zeros the longer run is the larger number, so no conversion can overflow:
    // "10" beats "9" by length.
    if (la != lb) return la < lb ? -1 : 1;
    for (qsizetype k = 0; k < la; ++k) {
      if (a[iz + k] != b[jz + k]) return sign(a[iz + k].unicode() - b[jz + k].unicode());
    }
    const qsizetype ra = ia - i, rb = jb - j;
    // Equal values with different zeros decide at once: "a1c" comes before "a01b", whatever
    // follows.
    if (ra != rb) return ra < rb ? -1 : 1;
    i = ia;
    j = jb;
  }
  if (i < na) return 1;
  if (j < nb) return -1;
  return 0;
}
