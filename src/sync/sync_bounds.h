#pragma once

#include <QtGlobal>

#include <limits>
#include <optional>
#include <string>

struct SyncReceiveDbInfo;
struct ExperienceReceive;
struct InventoryReceive;
struct OtherReceive;
struct PlanConditionReceive;
struct PlanReceive;
struct RecipeReceive;
struct RecipeTagLinkReceive;
struct TagReceive;

// The ranges a server's usn and times may take. Whatever lies outside cannot come from a
// real account and would overflow the counters (usn + 1, ms * 1000), so an answer holding
// one is refused as a whole.
namespace SyncBounds {
// A century of edits at a million a second, kept free below the top of 64 bits: every
// usn a sane server sends can still be raised that often without wrapping.
inline constexpr qint64 kCenturyOfEdits = 100LL * 366 * 86400 * 1'000'000;
inline constexpr qint64 kMaxUsn = std::numeric_limits<qint64>::max() - kCenturyOfEdits;
// Unix milliseconds up to the end of the year 9999, either side of the epoch.
inline constexpr qint64 kMaxTimeMs = 253'402'300'799'999LL;

constexpr bool saneUsn(qint64 usn) { return usn >= 0 && usn <= kMaxUsn; }
constexpr bool saneTimeMs(qint64 ms) { return ms >= -kMaxTimeMs && ms <= kMaxTimeMs; }

// The first field of the answer outside its range, named ("recipeList[3].usn"), or none.
std::optional<std::string> firstOutOfRange(const SyncReceiveDbInfo& answer);
// The first field of one received row outside its range ("usn"), or none.
const char* fieldOutOfRange(const RecipeReceive& row);
const char* fieldOutOfRange(const ExperienceReceive& row);
const char* fieldOutOfRange(const InventoryReceive& row);
const char* fieldOutOfRange(const PlanReceive& row);
const char* fieldOutOfRange(const TagReceive& row);
const char* fieldOutOfRange(const PlanConditionReceive& row);
const char* fieldOutOfRange(const RecipeTagLinkReceive& row);
const char* fieldOutOfRange(const OtherReceive& row);
// How firstOutOfRange names a row's field.
std::string rowField(const char* list, std::size_t index, const char* field);
}  // namespace SyncBounds
