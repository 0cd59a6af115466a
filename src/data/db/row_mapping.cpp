/*
 * Converts SQL values to the text, integer or real that a field needs, crossing between kinds
 * where it can and otherwise throwing a DatabaseError that names the column.
 */
#include "data/db/row_mapping.h"

using namespace Qt::StringLiterals;

void RowMap::detail::nullInNotNull(const ColumnDef& def) {
  throw DatabaseError(u"NULL read from NOT NULL column "_s + QString::fromLatin1(def.name));
}

void RowMap::detail::wrongKind(const ColumnDef& def) {
  throw DatabaseError(u"unexpected value kind in column "_s + QString::fromLatin1(def.name));
}

QString RowMap::detail::textOf(const SqlValue& v, const ColumnDef& def) {
  if (const auto* s = std::get_if<QString>(&v)) return *s;
  if (const auto* i = std::get_if<qint64>(&v)) return QString::number(*i);
  // Seventeen significant digits let any double survive the trip through text, so 0.1 becomes
  // 0.10000000000000001.
  if (const auto* d = std::get_if<double>(&v)) return QString::number(*d, 'g', 17);
  wrongKind(def);
}

qint64 RowMap::detail::intOf(const SqlValue& v, const ColumnDef& def) {
  if (const auto* i = std::get_if<qint64>(&v)) return *i;
  // The cast drops the fraction towards zero: 2.9 gives 2 and -2.9 gives -2.
  if (const auto* d = std::get_if<double>(&v)) return static_cast<qint64>(*d);
  wrongKind(def);
}

double RowMap::detail::realOf(const SqlValue& v, const ColumnDef& def) {
  if (const auto* d = std::get_if<double>(&v)) return *d;
  if (const auto* i = std::get_if<qint64>(&v)) return static_cast<double>(*i);
  wrongKind(def);
}
