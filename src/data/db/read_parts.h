#pragma once

#include "data/db/my_database.h"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

class ReadSnapshot;

// A read of a large table split by rowid into parts that run at once on the reader pool, each
// over a connection of its own to the database file (ReadSnapshot). The one place where reads
// are split.
namespace ReadParts {
using Range = std::pair<qint64, qint64>;

// A part holds at least this many rows: fewer would cost more in threads than they save.
inline constexpr qint64 kRowsPerPart = 1250;

// A split read cuts its table into up to this many rowid ranges per connection, taken in
// turn: a connection whose thread starts late or meets slow pages then takes fewer ranges
// instead of holding up the whole read (one range each made such reads a third longer).
inline constexpr std::size_t kRangesPerLane = 4;

// Whether other connections read what this one reads: not for a database without a file,
// nor inside an open transaction (its writes are its own until it commits).
bool canSplit(MyDatabase& db);
// The most parts a read splits into: one per core, at most eight.
std::size_t maxParts();
// How many parts about `rows` rows make: at most maxParts().
std::size_t partsFor(qint64 rows, qint64 rowsPerPart = kRowsPerPart);
// The same for a read of db: one part where it cannot be split.
std::size_t partsFor(MyDatabase& db, qint64 rows, qint64 rowsPerPart = kRowsPerPart);
// The same for a read over a snapshot: one part where it has a single connection.
std::size_t partsFor(ReadSnapshot& on, qint64 rows, qint64 rowsPerPart = kRowsPerPart);
// How many rowid ranges a split read of about `rows` rows is cut into: at most
// kRangesPerLane per part, each of at least rowsPerPart rows.
std::size_t rangesFor(qint64 rows, qint64 rowsPerPart = kRowsPerPart);
// The table's smallest and largest rowid ({0, -1} for no rows).
Range rowidSpan(MyDatabase& db, const QString& table);
// [first, last] cut into count ranges that cover every rowid, in table order; the first and
// the last are open-ended, for rows added since the span was read.
std::vector<Range> rowidRanges(std::size_t count, qint64 first, qint64 last);
// The table's rowids in as many ranges as rangesFor gives for its span: one range over every
// rowid where the read is small or cannot be split.
std::vector<Range> tableRanges(MyDatabase& db, const QString& table, qint64 rowsPerPart = kRowsPerPart);
// The same for a read over a snapshot (its first connection gives the span).
std::vector<Range> tableRanges(ReadSnapshot& on, const QString& table, qint64 rowsPerPart = kRowsPerPart);
// Runs job(i) for each i below count at once on the reader pool, this thread taking jobs too;
// the first failure goes on once all have ended.
// lanes: at most that many threads take the jobs in turn (0: one per job).
void runAtOnce(std::size_t count, const std::function<void(std::size_t)>& job, std::size_t lanes = 0);
// How many shares n items are cut into for count parts at once: up to kRangesPerLane per part.
std::size_t sharesFor(std::size_t count, std::size_t n);
// The share [from, to) of n items that part i of count takes: equal shares in order.
std::pair<std::size_t, std::size_t> shareOf(std::size_t n, std::size_t i, std::size_t count);
// Runs job(from, to) over shares of n items, count at once: up to kRangesPerLane shares per
// part, taken in turn, so that a part that starts late does not hold up the rest.
void runShares(std::size_t count, std::size_t n, const std::function<void(std::size_t, std::size_t)>& job);
// Runs part(on, i) for each i below count at once on the reader pool, each over db or one of
// count - 1 readers of db's file that see what db sees (ReadSnapshot::withMain).
void runParts(MyDatabase& db, std::size_t count, const std::function<void(MyDatabase&, std::size_t)>& part);
// The same over the snapshot's connections (one part runs here over its first).
void runParts(ReadSnapshot& on, std::size_t count, const std::function<void(MyDatabase&, std::size_t)>& part);
// A stable sort in parts at once: each part sorted, then neighbouring parts merged in rounds.
// Both steps keep equal elements in place order, so the result is the one stable sort's.
template <typename T, typename Less>
void stableSortInParts(std::vector<T>& places, std::size_t parts, const Less& less) {
  if (parts <= 1) {
    std::stable_sort(places.begin(), places.end(), less);
    return;
  }
  const auto at = [&](std::size_t bound) {
    return places.begin() + static_cast<std::ptrdiff_t>(ReadParts::shareOf(places.size(), bound, parts).first);
  };
  ReadParts::runAtOnce(parts, [&](std::size_t part) { std::stable_sort(at(part), at(part + 1), less); });
  for (std::size_t width = 1; width < parts; width *= 2) {
    const std::size_t merges = (parts + 2 * width - 1) / (2 * width);
    ReadParts::runAtOnce(merges, [&](std::size_t merge) {
      const std::size_t low = 2 * width * merge;
      const std::size_t mid = std::min(low + width, parts);
      const std::size_t high = std::min(low + 2 * width, parts);
      if (mid < high) std::inplace_merge(at(low), at(mid), at(high), less);
    });
  }
}
}  // namespace ReadParts
