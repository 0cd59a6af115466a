/*
 * Gives SQLite its REGEXP operator by running Qt regular expressions on the text of its arguments.
 * Registration hands the callback to one connection, and SQLite then calls it for each evaluation.
 * The compiled pattern is stored as auxiliary data of the first argument, so later calls with a
 * constant pattern skip the compilation. Errors in the callback are reported through the context,
 * while a failed registration throws.
 */
#include "data/db/regexp_function.h"

#include "data/db/db_error.h"

#include <QRegularExpression>

#include <sqlite3.h>

namespace {
void deleteRegex(void* p) { delete static_cast<QRegularExpression*>(p); }

// SQLite calls regexp(P, X) for "X REGEXP P".
void regexpFn(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (argc != 2) {
    sqlite3_result_error(ctx, "REGEXP takes two arguments", -1);
    return;
  }
  // Tested before the text check, so NULL paired with a number gives NULL and not an error.
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  if (sqlite3_value_type(argv[0]) != SQLITE_TEXT || sqlite3_value_type(argv[1]) != SQLITE_TEXT) {
    sqlite3_result_error(ctx, "REGEXP needs text arguments", -1);
    return;
  }
  // The compiled pattern is kept with the statement while the pattern argument is constant.
  auto* re = static_cast<QRegularExpression*>(sqlite3_get_auxdata(ctx, 0));
  if (!re) {
    // The text is fetched before its byte count, because sqlite3_value_text may convert the value
    // and the count must be that of the UTF-8 form.
    const auto* p = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    auto owned = std::make_unique<QRegularExpression>(QString::fromUtf8(p, sqlite3_value_bytes(argv[0])));
    if (!owned->isValid()) {
      const QByteArray msg = "invalid REGEXP pattern: " + owned->errorString().toUtf8();
      sqlite3_result_error(ctx, msg.constData(), -1);
      return;
    }
    owned->optimize();
    re = owned.release();
    // From here SQLite owns the pattern and frees it through deleteRegex.
    sqlite3_set_auxdata(ctx, 0, re, deleteRegex);
    // set_auxdata may have freed it already when it could not keep it.
    if (sqlite3_get_auxdata(ctx, 0) != re) {
      QRegularExpression again(
          QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])), sqlite3_value_bytes(argv[0])));
      const auto* x = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
      sqlite3_result_int(ctx, again.match(QString::fromUtf8(x, sqlite3_value_bytes(argv[1]))).hasMatch() ? 1 : 0);
      return;
    }
  }
  const auto* x = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
  sqlite3_result_int(ctx, re->match(QString::fromUtf8(x, sqlite3_value_bytes(argv[1]))).hasMatch() ? 1 : 0);
}
}  // namespace

void SqlFunctions::registerRegexp(sqlite3* db) {
  const int rc = sqlite3_create_function_v2(db, "regexp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, regexpFn,
                                            nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw DatabaseError(std::string("cannot register REGEXP: ") + sqlite3_errstr(rc));
}
