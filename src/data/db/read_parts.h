#pragma once

#include "data/db/my_database.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

// A read of a large table split by rowid into parts that run at once on the reader pool, each
// over a connection of its own to the database file (ReadSnapshot). The one place where reads
// are split.
namespace ReadParts {
using Range = std::pair<qint64, qint64>;

// A part holds at least this many rows: fewer would cost more in threads than they save.
inline constexpr qint64 kRowsPerPart = 1250;

// Whether other connections read what this one reads: not for a database without a file,
// nor inside an open transaction (its writes are its own until it commits).
bool canSplit(MyDatabase& db);
// The most parts a read splits into: one per core, at most eight.
std::size_t maxParts();
// How many parts about `rows` rows make: at most maxParts().
std::size_t partsFor(qint64 rows, qint64 rowsPerPart = kRowsPerPart);
// The same for a read of db: one part where it cannot be split.
std::size_t partsFor(MyDatabase& db, qint64 rows, qint64 rowsPerPart = kRowsPerPart);
// The table's smallest and largest rowid ({0, -1} for no rows).
Range rowidSpan(MyDatabase& db, const QString& table);
// [first, last] cut into count ranges that cover every rowid, in table order; the first and
// the last are open-ended, for rows added since the span was read.
std::vector<Range> rowidRanges(std::size_t count, qint64 first, qint64 last);
// The table's rowids in as many ranges as partsFor(db, ...) gives for its span: one range
// over every rowid where the read is small or cannot be split.
std::vector<Range> tableRanges(MyDatabase& db, const QString& table, qint64 rowsPerPart = kRowsPerPart);
// Runs job(i) for each i below count at once on the reader pool, this thread taking jobs too;
// the first failure goes on once all have ended.
void runAtOnce(std::size_t count, const std::function<void(std::size_t)>& job);
// The share [from, to) of n items that part i of count takes: equal shares in order.
std::pair<std::size_t, std::size_t> shareOf(std::size_t n, std::size_t i, std::size_t count);
// Runs job(from, to) over the count shares of n items at once.
void runShares(std::size_t count, std::size_t n, const std::function<void(std::size_t, std::size_t)>& job);
// Runs part(reader, i) for each i below count at once: part 0 on this thread over db, the
// others each over a reader of db's file of their own.
void runParts(MyDatabase& db, std::size_t count, const std::function<void(MyDatabase&, std::size_t)>& part);
}  // namespace ReadParts
