#include "data/db/read_parts.h"

#include "data/db/db_error.h"
#include "data/db/my_database.h"

#include <QThread>

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include <algorithm>
#include <exception>
#include <limits>
#include <thread>

using namespace Qt::StringLiterals;

namespace ReadParts {

std::size_t partsFor(MyDatabase& db, qint64 rows, qint64 rowsPerPart) {
  if (rows <= 0 || rowsPerPart <= 0) return 1;
  const QString& path = db.path();
  if (path.isEmpty() || path == u":memory:"_s || path.startsWith(u"file:"_s)) return 1;
  if (sqlite3_get_autocommit(db.connection().getHandle()) == 0) return 1;
  const auto threads = static_cast<qint64>(std::clamp(QThread::idealThreadCount(), 1, 8));
  return static_cast<std::size_t>(std::clamp(rows / rowsPerPart, qint64(1), threads));
}

std::pair<qint64, qint64> rowidSpan(MyDatabase& db, const QString& table) {
  try {
    // Each bound in a query of its own: SQLite finds a lone min() or max() of the rowid at an
    // end of the table, but scans the whole table (or an index of it) for the two together.
    auto st =
        db.prepare(u"SELECT (SELECT min(rowid) FROM "_s + table + u"), (SELECT max(rowid) FROM "_s + table + u")"_s);
    if (st->executeStep() && !st->getColumn(0).isNull())
      return {st->getColumn(0).getInt64(), st->getColumn(1).getInt64()};
  } catch (const SQLite::Exception& e) {
    throw DatabaseError(e.what());
  }
  return {0, -1};
}

std::vector<std::pair<qint64, qint64>> rowidRanges(std::size_t count, qint64 first, qint64 last) {
  // Equal ranges in table order; the first and the last are open-ended, for rows added
  // since the span was read.
  std::vector<std::pair<qint64, qint64>> ranges;
  const auto n = static_cast<qint64>(count);
  const qint64 span = (last - first) / n + 1;
  for (qint64 i = 0; i < n; ++i)
    ranges.emplace_back(i == 0 ? std::numeric_limits<qint64>::min() : first + span * i,
                        i + 1 == n ? std::numeric_limits<qint64>::max() : first + span * (i + 1) - 1);
  return ranges;
}

void runAtOnce(std::size_t count, const std::function<void(std::size_t)>& job) {
  std::vector<std::exception_ptr> errors(count);
  {
    std::vector<std::jthread> threads;
    threads.reserve(count);
    for (std::size_t i = 1; i < count; ++i)
      threads.emplace_back([&, i] {
        try {
          job(i);
        } catch (...) {
          errors[i] = std::current_exception();
        }
      });
    if (count > 0) try {
        job(0);
      } catch (...) {
        errors[0] = std::current_exception();
      }
  }
  for (const auto& error : errors)
    if (error) std::rethrow_exception(error);
}

void runParts(MyDatabase& db, std::size_t count, const std::function<void(MyDatabase&, std::size_t)>& part) {
  runAtOnce(count, [&](std::size_t i) {
    if (i == 0) return part(db, 0);
    std::unique_ptr<MyDatabase> reader = db.takeReader();
    part(*reader, i);
    db.giveBackReader(std::move(reader));
  });
}

}  // namespace ReadParts
