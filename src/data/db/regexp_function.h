#pragma once

struct sqlite3;

namespace SqlFunctions {
// Registers REGEXP: `X REGEXP P` is true when X contains a match of P (case-sensitive),
// NULL when either is NULL; a non-text argument or a bad pattern fails the statement.
void registerRegexp(sqlite3* db);
}  // namespace SqlFunctions
