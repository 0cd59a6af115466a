#pragma once

#include <QString>

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

class MyDatabase;

// A long read split into parts run at once, each on a connection of its own to the database
// file (readers are pooled by MyDatabase). A table read is cut into rowid ranges in table
// order, so joining the parts in order gives the rows of one read.
namespace ReadParts {
// A part holds at least this many rows.
inline constexpr qint64 kRowsPerPart = 1250;

// How many parts a read of about this many rows may be split into (at most eight): one for a
// database without a file or inside a transaction (other connections would not see its
// writes), for a small read, or for rowsPerPart <= 0.
std::size_t partsFor(MyDatabase& db, qint64 rows, qint64 rowsPerPart = kRowsPerPart);
// The table's smallest and largest rowid ({0, -1} for no rows); the name comes quoted.
std::pair<qint64, qint64> rowidSpan(MyDatabase& db, const QString& table);
// The span cut into count ranges that cover every rowid, in table order.
std::vector<std::pair<qint64, qint64>> rowidRanges(std::size_t count, qint64 first, qint64 last);
// Runs job(i) for each i below count at once, job 0 on this thread; the first failure goes
// on once all have ended.
void runAtOnce(std::size_t count, const std::function<void(std::size_t)>& job);
// Runs part(db, i) for each i below count at once: part 0 on this thread over db, the others
// on threads of their own, each over its own reader of db's file.
void runParts(MyDatabase& db, std::size_t count, const std::function<void(MyDatabase&, std::size_t)>& part);
}  // namespace ReadParts
