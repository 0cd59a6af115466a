/*
 * Encodes received records as table rows in a batch's byte buffer, and later replays that buffer
 * into a prepared SQLite statement. Each record is converted, tested for refusal and appended
 * either as column values or as a refusal text; the writer then walks the bytes from the start,
 * binding and stepping the one kind and logging the other. The two halves share nothing but the
 * byte layout, which carries no marks to recover by, so a change to what is put must be matched in
 * what is read.
 */
#include "sync/ready_rows.h"

#include "base/service/i_logger.h"
#include "data/db/experience_dao.h"
#include "data/db/inventory_dao.h"
#include "data/db/plan_dao.h"
#include "data/db/recipe_dao.h"
#include "data/db/recipe_tag_link_table_dao.h"
#include "data/db/tag_dao.h"
#include "sync/received_recipe_row.h"

#include <sqlite3.h>

#include <cstdint>
#include <cstring>

namespace {
// What follows a row's kind byte: its values, or a refusal's UTF-8 text.
enum Kind : char { kWritten = 'w', kRefused = 'r' };
// Each value: its kind byte, then 8 bytes (a whole number, a real) or a 4-byte length and
// the UTF-8 bytes (a text).
enum Value : char { kNull = 0, kInteger = 1, kReal = 2, kText = 3 };

// Copies the value in the machine's own byte order, without alignment; callers cast to a
// fixed-width type so that the reading side can name the same size.
template <typename T> void putRaw(std::string& out, T v) {
  char bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  out.append(bytes, sizeof(T));
}
// Moves p past the value, so the reads must follow the order and widths of the writes.
template <typename T> T getRaw(const char*& p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  p += sizeof(T);
  return v;
}

// The length counts UTF-8 bytes, not characters: "é" is stored as the length 2 and two bytes, six
// in all.
void putText(std::string& out, const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  putRaw(out, std::uint32_t(utf8.size()));
  out.append(utf8.constData(), std::size_t(utf8.size()));
}

// The row as its table's upsert takes it: every column, checked as an insert is.
template <typename Row> void putRow(std::string& out, const Row& row) {
  // Converting and checking come before the first append, so an exception from either leaves no
  // bytes of the row.
  const ColumnValues values = RowMap::toColumns(row, false);
  TableAccess<Row>::schema().validateIntegrity(values, true);
  // A row of the integer 7, the text "ab" and a null takes 20 bytes: 1 for the kind, 2 for the
  // column count, 9, 7 and 1.
  out.push_back(kWritten);
  putRaw(out, std::uint16_t(values.size()));
  // Column names are not stored: the first value goes to the statement's first parameter and so
  // on, so the upsert must name its columns in this same order.
  for (const auto& [def, v] : values) {
    if (const auto* i = std::get_if<qint64>(&v)) {
      out.push_back(kInteger);
      putRaw(out, std::int64_t(*i));
    } else if (const auto* d = std::get_if<double>(&v)) {
      out.push_back(kReal);
      putRaw(out, *d);
    } else if (const auto* t = std::get_if<QString>(&v)) {
      out.push_back(kText);
      putText(out, *t);
    } else {
      out.push_back(kNull);
    }
  }
}

// make gives the record, rowOf(record) its table row.
template <typename Make, typename RowOf> void addMade(ReadyRows::Batch& batch, Make make, RowOf rowOf) {
  // Where the row begins, so that a failure halfway through can cut the buffer back to whole rows.
  const std::size_t start = batch.bytes.size();
  ++batch.rows;
  try {
    // Not const, because making a recipe's row changes the record for a while.
    auto record = make();
    if (const auto why = ReadyRows::refusalOf(record)) {
      batch.bytes.push_back(kRefused);
      putText(batch.bytes, *why);
      return;
    }
    putRow(batch.bytes, rowOf(record));
  } catch (const std::exception& e) {
    // A row this device cannot read is left out like one over the bounds: failing the pass
    // instead would stop the account's sync for good on that one row.
    batch.bytes.resize(start);
    // addUnreadable counts the row itself, so the count taken above is undone first: 4 rows become
    // 5, then 4 again, then 5 with the refusal.
    --batch.rows;
    ReadyRows::addUnreadable(batch, QString::fromUtf8(e.what()));
  } catch (...) {
    batch.bytes.resize(start);
    --batch.rows;
    ReadyRows::addUnreadable(batch, QStringLiteral("an unknown failure"));
  }
}

template <typename Info, typename Wire> void addPlain(ReadyRows::Batch& batch, const Wire& wire) {
  addMade(
      batch, [&wire] { return Info::receive(wire); }, [](const Info& r) { return RecordRow<Info>::toRow(r); });
}

}  // namespace

void ReadyRows::add(Batch& batch, const PlanReceive& wire) { addPlain<PlanInfo>(batch, wire); }
void ReadyRows::add(Batch& batch, const InventoryReceive& wire) { addPlain<InventoryInfo>(batch, wire); }
void ReadyRows::add(Batch& batch, const ExperienceReceive& wire) { addPlain<ExperienceInfo>(batch, wire); }
void ReadyRows::add(Batch& batch, const TagReceive& wire) { addPlain<TagInfo>(batch, wire); }
void ReadyRows::add(Batch& batch, const RecipeTagLinkReceive& wire) { addPlain<RecipeTagLinkInfo>(batch, wire); }
// Recipes also need the wire record when the row is made, since its list texts may be stored as
// they came. Both lambdas hold it by reference, which is enough as addMade runs them before it
// returns.
void ReadyRows::add(Batch& batch, const RecipeReceive& wire) {
  addMade(
      batch, [&wire] { return RecipeInfo::receive(wire); },
      [&wire](RecipeInfo& r) { return receivedRecipeRow(r, wire); });
}

// A refusal counts as a row too, so batch.rows is the number of entries in the bytes, not of rows
// that will be written.
void ReadyRows::addUnreadable(Batch& batch, const QString& why) {
  ++batch.rows;
  batch.bytes.push_back(kRefused);
  putText(batch.bytes, QStringLiteral("cannot be read: ") + why);
}

void ReadyRows::logRefusal(const QString& detail) {
  ILogger::ifRegistered([&](ILogger& log) { log.error(QStringLiteral("sync_row_refused"), detail, std::nullopt); });
}

ReadyRows::Writer::Writer(sqlite3* db, const std::string& upsertSql) {
  if (sqlite3_prepare_v3(db, upsertSql.c_str(), int(upsertSql.size()), SQLITE_PREPARE_PERSISTENT, &m_statement,
                         nullptr) != SQLITE_OK) {
    // Message and code are taken before the finalize, as later calls on the connection may replace
    // them. The destructor does not run for a constructor that throws, hence the finalize here.
    const std::string message = sqlite3_errmsg(db);
    const int code = sqlite3_errcode(db);
    sqlite3_finalize(m_statement);
    throw DatabaseError(message.c_str(), code);
  }
}

ReadyRows::Writer::~Writer() { sqlite3_finalize(m_statement); }

// The first failure throws and leaves the rest of the batch unwritten; whether the rows already
// stepped stay is up to the transaction around the call.
std::size_t ReadyRows::Writer::write(const Batch& batch) {
  sqlite3_stmt* st = m_statement;
  // However it ends, no pointer into the batch stays bound.
  struct Unbind {
    sqlite3_stmt* st;
    ~Unbind() {
      // Resetting alone would keep the bindings, so they are cleared as well.
      sqlite3_reset(st);
      sqlite3_clear_bindings(st);
    }
  } unbind{st};
  // The error is read before the throw unwinds to the reset in Unbind.
  const auto failed = [st] {
    sqlite3* db = sqlite3_db_handle(st);
    throw DatabaseError(sqlite3_errmsg(db), sqlite3_errcode(db));
  };
  const char* p = batch.bytes.data();
  const char* const end = p + batch.bytes.size();
  std::size_t refused = 0;
  while (p < end) {
    const char kind = *p++;
    if (kind == kRefused) {
      const auto size = getRaw<std::uint32_t>(p);
      logRefusal(QString::fromUtf8(p, qsizetype(size)));
      p += size;
      ++refused;
      continue;
    }
    const int columns = getRaw<std::uint16_t>(p);
    // SQLite numbers parameters from 1. Nulls are bound explicitly too, because a reset keeps the
    // previous row's values and a skipped column would store them again.
    for (int i = 1; i <= columns; ++i) {
      int rc = SQLITE_OK;
      switch (*p++) {
      case kInteger: rc = sqlite3_bind_int64(st, i, getRaw<std::int64_t>(p)); break;
      case kReal: rc = sqlite3_bind_double(st, i, getRaw<double>(p)); break;
      case kText: {
        const auto size = getRaw<std::uint32_t>(p);
        rc = sqlite3_bind_text(st, i, p, int(size), SQLITE_STATIC);  // the batch outlives the step
        p += size;
        break;
      }
      default: rc = sqlite3_bind_null(st, i); break;
      }
      if (rc != SQLITE_OK) failed();
    }
    if (sqlite3_step(st) != SQLITE_DONE) failed();
    // SQLite refuses new bindings on a statement that has been stepped and not reset, so this must
    // come before the next row.
    sqlite3_reset(st);
  }
  // For a batch of 5 rows with 2 refusals this gives 2, and 3 rows were stepped.
  return refused;
}
