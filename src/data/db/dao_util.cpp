/*
 * Builds the OR filter of a text search, with one LIKE term and one bound value per pair of word
 * and column.
 */
#include "data/db/dao_util.h"

using namespace Qt::StringLiterals;

std::optional<SqlFilter> DaoUtil::createLikeListExpression(const QStringList& words,
                                                           const std::vector<const char*>& columns) {
  if (words.isEmpty() || columns.empty()) return std::nullopt;
  SqlFilter filter;
  for (const auto& word : words) {
    for (const char* column : columns) {
      const QString term = u"("_s + Sql::quoted(column) + u" LIKE ? ESCAPE '\\')"_s;
      filter.where = filter.where.isEmpty() ? term : u"("_s + filter.where + u" OR "_s + term + u")"_s;
      // Binds follow the order of the placeholders: words a, b over two columns bind a, a, b, b.
      filter.binds.emplace_back(Sql::likeContains(word));
    }
  }
  return filter;
}
