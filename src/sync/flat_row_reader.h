#pragma once

#include "base/json/json_util.h"

namespace SyncAnswerReader::detail {
// Reads a row in the shape the server gives it, a flat object of texts, whole numbers, true,
// false and null, straight into its tree: several times quicker than the general parser,
// which reads a character at a time. Anything else (nesting, fractions, exponents, escapes by
// code point, a number of 19 digits or more, a byte the general parser refuses, a row cut
// short) gives false, and the general parser then reads the row, so that every row is read,
// or refused, exactly as that parser does. Keys given twice keep their last value in the
// first one's place, as there.
bool readFlatRow(const char* begin, const char* end, OrderedJson& out);
}  // namespace SyncAnswerReader::detail
