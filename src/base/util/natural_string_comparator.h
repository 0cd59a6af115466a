#pragma once

#include <QString>

// Natural order of names: digit runs compare by value, so "pin9" comes before "pin10".

// Trimmed, lower-cased, full-width digits U+FF10..U+FF19 turned into ASCII digits.
QString normalizeNaturalSortText(const QString& text);
// −1, 0 or 1 over UTF-16 code units; runs of ASCII digits compare by value, then the run
// with fewer leading zeros first ("1" before "01").
int compareNaturalSortKeys(QStringView a, QStringView b);
