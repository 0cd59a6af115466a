#pragma once

#include "data/db/sql_value.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// A filter expression with its bound values.
struct SqlFilter {
  QString where;
  std::vector<SqlValue> binds;
};

// Helpers of the searches: text filters and ordering by match degree.
namespace DaoUtil {
// (((c1 LIKE ?) OR (c2 LIKE ?)) OR …) over every word and column, each word bound as
// "%word%" with %, _ and \ escaped; none when there are no words or no columns. The columns
// must be names from the table constants.
std::optional<SqlFilter> createLikeListExpression(const QStringList& words, const std::vector<const char*>& columns);

// Higher degree first; equal degrees compare equal.
template <typename T> int sortMatchingDegree(const T& a, const T& b) {
  return b.searchMatchingDegree < a.searchMatchingDegree ? -1
                                                         : (b.searchMatchingDegree > a.searchMatchingDegree ? 1 : 0);
}
// Higher degree first; at equal degree by hit kind in member order.
template <typename T> int sortMatchingDegreeSearchAllMarkPlanInfo(const T& a, const T& b) {
  if (const int byDegree = sortMatchingDegree(a, b)) return byDegree;
  const auto ka = static_cast<int>(a.type);
  const auto kb = static_cast<int>(b.type);
  return ka < kb ? -1 : (ka > kb ? 1 : 0);
}
}  // namespace DaoUtil
