/*
 * Decides whether and how finely a large read is split, then runs the pieces at once. tableRanges
 * takes the rowid span of a table, asks partsFor if splitting pays and cuts the span with
 * rowidRanges; runParts then hands each piece a connection. sharesFor, shareOf and runShares do
 * the same for items already in memory, without connections.
 */
#include "data/db/read_parts.h"

#include "base/task/worker_pools.h"
#include "data/db/db_reader.h"

#include <QThread>

#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <limits>

using namespace Qt::StringLiterals;

bool ReadParts::canSplit(MyDatabase& db) {
  const QString& path = db.path();
  // A "file:" URI is refused whatever it names, even a file on disk.
  if (path.isEmpty() || path == u":memory:"_s || path.startsWith(u"file:"_s)) return false;
  return sqlite3_get_autocommit(db.connection().getHandle()) != 0;
}

std::size_t ReadParts::maxParts() { return static_cast<std::size_t>(std::clamp(QThread::idealThreadCount(), 1, 8)); }

std::size_t ReadParts::partsFor(qint64 rows, qint64 rowsPerPart) {
  if (rows <= 0 || rowsPerPart <= 0) return 1;
  // The division rounds down, so a part does not fall below rowsPerPart: at 1250 per part, 2499
  // rows make 1 part and 5000 make 4, if maxParts allows.
  return static_cast<std::size_t>(std::clamp(rows / rowsPerPart, qint64(1), static_cast<qint64>(maxParts())));
}

std::size_t ReadParts::partsFor(MyDatabase& db, qint64 rows, qint64 rowsPerPart) {
  return canSplit(db) ? partsFor(rows, rowsPerPart) : 1;
}

std::size_t ReadParts::partsFor(ReadSnapshot& on, qint64 rows, qint64 rowsPerPart) {
  return on.width() > 1 ? partsFor(rows, rowsPerPart) : 1;
}

std::size_t ReadParts::rangesFor(qint64 rows, qint64 rowsPerPart) {
  if (rows <= 0 || rowsPerPart <= 0) return 1;
  return static_cast<std::size_t>(
      std::clamp(rows / rowsPerPart, qint64(1), static_cast<qint64>(maxParts() * kRangesPerLane)));
}

ReadParts::Range ReadParts::rowidSpan(MyDatabase& db, const QString& table) {
  try {
    // Each bound on its own: SQLite reads a lone min() or max() of the rowid off the end of
    // the table, but the two together scan every row.
    auto st =
        db.prepare(u"SELECT (SELECT min(rowid) FROM "_s + table + u"), (SELECT max(rowid) FROM "_s + table + u")"_s);
    // Over an empty table min() still returns a row, holding NULL, so a successful step alone does
    // not prove there are rows.
    if (st->executeStep() && !st->getColumn(0).isNull())
      return {st->getColumn(0).getInt64(), st->getColumn(1).getInt64()};
  } catch (const SQLite::Exception& e) {
    throw DatabaseError(e.what(), e.getErrorCode());
  }
  return {0, -1};
}

std::vector<ReadParts::Range> ReadParts::rowidRanges(std::size_t count, qint64 first, qint64 last) {
  std::vector<Range> ranges;
  const auto n = static_cast<qint64>(std::max<std::size_t>(count, 1));
  // Rounded up past the even share so that n ranges reach last: 1 to 10 in 3 gives a span of 4,
  // and the ranges end at 4, start at 5 and 9. With one range both ends are open and the span goes
  // unused, which suits the {0, -1} of an empty table.
  const qint64 span = (last - first) / n + 1;
  for (qint64 i = 0; i < n; ++i)
    ranges.emplace_back(i == 0 ? std::numeric_limits<qint64>::min() : first + span * i,
                        i + 1 == n ? std::numeric_limits<qint64>::max() : first + span * (i + 1) - 1);
  return ranges;
}

std::vector<ReadParts::Range> ReadParts::tableRanges(MyDatabase& db, const QString& table, qint64 rowsPerPart) {
  const auto [first, last] = rowidSpan(db, table);
  // The span counts gaps left by deleted rows too, so it is only an upper estimate of the rows.
  // partsFor decides whether to split, rangesFor how finely.
  if (last < first || partsFor(db, last - first + 1, rowsPerPart) <= 1) return rowidRanges(1, first, last);
  return rowidRanges(rangesFor(last - first + 1, rowsPerPart), first, last);
}

std::vector<ReadParts::Range> ReadParts::tableRanges(ReadSnapshot& on, const QString& table, qint64 rowsPerPart) {
  const auto [first, last] = rowidSpan(on.first(), table);
  if (last < first || partsFor(on, last - first + 1, rowsPerPart) <= 1) return rowidRanges(1, first, last);
  return rowidRanges(rangesFor(last - first + 1, rowsPerPart), first, last);
}

void ReadParts::runAtOnce(std::size_t count, const std::function<void(std::size_t)>& job, std::size_t lanes) {
  WorkerPools::runAtOnce(WorkerPools::reader(), count, job, lanes);
}

std::size_t ReadParts::sharesFor(std::size_t count, std::size_t n) {
  // For 4 parts, 1000 items make 16 shares and 10 items make 10, so no share is empty. A count of
  // 1 stays one share even for no items, and runShares then calls the job once with (0, 0).
  return count <= 1 ? count : std::min(n, count * kRangesPerLane);
}

// Multiplying before dividing makes each share end where the next starts: 10 items in 3 give 0–3,
// 3–6 and 6–10. count must not be 0.
std::pair<std::size_t, std::size_t> ReadParts::shareOf(std::size_t n, std::size_t i, std::size_t count) {
  return {n * i / count, n * (i + 1) / count};
}

void ReadParts::runShares(std::size_t count, std::size_t n, const std::function<void(std::size_t, std::size_t)>& job) {
  const std::size_t shares = sharesFor(count, n);
  runAtOnce(
      shares,
      [&](std::size_t share) {
        const auto [from, to] = shareOf(n, share, shares);
        job(from, to);
      },
      count);
}

void ReadParts::runParts(MyDatabase& db, std::size_t count, const std::function<void(MyDatabase&, std::size_t)>& part) {
  if (count == 0) return;
  if (count == 1) return part(db, 0);
  // The temporary snapshot, with its extra connections, lives to the end of this statement, so it
  // outlasts the parts() call.
  ReadSnapshot::withMain(db, count).parts(count, part);
}

void ReadParts::runParts(ReadSnapshot& on, std::size_t count,
                         const std::function<void(MyDatabase&, std::size_t)>& part) {
  if (count == 0) return;
  // A single part still reads through the snapshot's own connection, so it sees the same state as
  // the caller's other reads over it.
  if (count == 1) return part(on.first(), 0);
  on.parts(count, part);
}
