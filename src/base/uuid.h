#pragma once

#include <QString>

// UUID texts in the standard 36-character lower-case hyphenated form.
namespace Uuid {
// Random (version 4) from the system CSPRNG.
QString v4();
// Time-ordered (version 7): 48-bit Unix milliseconds from the current clock, then CSPRNG
// bits; ids made in the same millisecond still sort in the order they were made.
QString v7();
}  // namespace Uuid
