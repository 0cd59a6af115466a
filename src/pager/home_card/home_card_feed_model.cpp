#include "pager/home_card/home_card_feed_model.h"

#include "view/model/row_span.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// The roles every row has; the row function adds the rest under these names.
const QList<QByteArray> kRoles{"kind",    "cardType", "item",   "title",   "uid",     "name",  "cover",   "subtitle",
                               "starred", "detail",   "isDone", "caption", "entries", "strip", "isFirst", "count"};
constexpr int kKindRole = 0;
constexpr int kCardTypeRole = 1;
constexpr int kItemRole = 2;
// The same names as the rows' keys, made once rather than at every read of a role.
const QStringList kRoleKeys = [] {
  QStringList keys;
  for (const QByteArray& role : kRoles) keys << QString::fromLatin1(role);
  return keys;
}();
}  // namespace

HomeCardFeedModel::HomeCardFeedModel(QObject* parent) : QAbstractListModel(parent) {}

void HomeCardFeedModel::setRuns(QList<Run> runs, RowFn rowFn) {
  m_cachedRow = -1;
  m_cached.clear();
  if (runs == m_runs) {
    // The same rows: the views keep their delegates and only re-read the values.
    m_rowFn = std::move(rowFn);
    if (m_total > 0) Q_EMIT dataChanged(index(0), index(static_cast<int>(m_total) - 1));
    return;
  }
  QList<qsizetype> starts;
  qsizetype total = 0;
  for (const auto& run : std::as_const(runs)) {
    starts.append(total);
    total += run.count;
  }
  // Rows of the same kind of the same card count as the same row: a row taken out of a card
  // (a star removed) leaves the list where it is, and the rest re-read their values.
  const auto runOf = [](const QList<qsizetype>& at, qsizetype row) {
    return (std::upper_bound(at.cbegin(), at.cend(), row) - at.cbegin()) - 1;
  };
  const RowSpan span = changedRowSpan(m_total, total, [&](qsizetype a, qsizetype b) {
    const Run& was = m_runs[runOf(m_starts, a)];
    const Run& is = runs[runOf(starts, b)];
    return was.kind == is.kind && was.cardType == is.cardType;
  });
  const qsizetype before = m_total;
  const auto install = [&] {
    m_runs = std::move(runs);
    m_rowFn = std::move(rowFn);
    m_starts = std::move(starts);
    m_total = total;
    m_cachedRow = -1;
    m_cached.clear();
  };
  const bool reset = span.removed > 0 && span.inserted > 0;
  if (span.removed == 0 && span.inserted == 0) {
    install();
  } else if (span.inserted == 0) {
    beginRemoveRows({}, int(span.first), int(span.first + span.removed - 1));
    install();
    endRemoveRows();
  } else if (span.removed == 0) {
    beginInsertRows({}, int(span.first), int(span.first + span.inserted - 1));
    install();
    endInsertRows();
  } else {
    beginResetModel();
    install();
    endResetModel();
  }
  if (!reset && m_total > 0) Q_EMIT dataChanged(index(0), index(static_cast<int>(m_total) - 1));
  if (before != m_total) Q_EMIT countChanged();
}

void HomeCardFeedModel::rereadRole(const QStringList& kinds, const QByteArray& role) {
  const int roleId = Qt::UserRole + 1 + static_cast<int>(kRoles.indexOf(role));
  m_cachedRow = -1;
  m_cached.clear();
  for (qsizetype i = 0; i < m_runs.size(); ++i) {
    if (!kinds.contains(m_runs[i].kind) || m_runs[i].count == 0) continue;
    Q_EMIT dataChanged(index(int(m_starts[i])), index(int(m_starts[i] + m_runs[i].count - 1)), {roleId});
  }
}

int HomeCardFeedModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_total);
}

bool HomeCardFeedModel::locate(qsizetype row, qsizetype& run, qsizetype& item) const {
  if (row < 0 || row >= m_total) return false;
  const auto it = std::upper_bound(m_starts.cbegin(), m_starts.cend(), row);
  run = (it - m_starts.cbegin()) - 1;
  item = row - m_starts[run];
  return true;
}

QVariantMap HomeCardFeedModel::row(int index) const {
  if (index == m_cachedRow) return m_cached;
  qsizetype run = 0, item = 0;
  if (!locate(index, run, item)) return {};
  const Run& r = m_runs[run];
  QVariantMap map = m_rowFn ? m_rowFn(r, item) : QVariantMap();
  map.insert(u"kind"_s, r.kind);
  map.insert(u"cardType"_s, r.cardType);
  map.insert(u"item"_s, static_cast<int>(item));
  m_cachedRow = index;
  m_cached = map;
  return map;
}

QVariant HomeCardFeedModel::data(const QModelIndex& index, int role) const {
  const int r = role - Qt::UserRole - 1;
  if (!index.isValid() || r < 0 || r >= kRoles.size()) return {};
  // The view asks each row's kind before it makes or reuses the row's delegate, often of
  // rows it does not make: that needs the row's place only, not its values.
  if (r <= kItemRole && index.row() != m_cachedRow) {
    qsizetype run = 0, item = 0;
    if (!locate(index.row(), run, item)) return {};
    if (r == kKindRole) return m_runs[run].kind;
    if (r == kCardTypeRole) return m_runs[run].cardType;
    return static_cast<int>(item);
  }
  // Out of range, row() leaves the cache as it was.
  if (index.row() != m_cachedRow && row(index.row()).isEmpty()) return {};
  const auto it = m_cached.constFind(kRoleKeys[r]);
  if (it != m_cached.cend()) return *it;
  // Every role is defined on every row so delegates never meet an undefined value.
  const QByteArray& name = kRoles[r];
  if (name == "starred" || name == "isDone" || name == "isFirst") return false;
  if (name == "entries" || name == "strip") return QVariantList();
  if (name == "count") return 0;
  return QString();
}

QHash<int, QByteArray> HomeCardFeedModel::roleNames() const {
  QHash<int, QByteArray> names;
  for (int i = 0; i < kRoles.size(); ++i) names.insert(Qt::UserRole + 1 + i, kRoles[i]);
  return names;
}

QStringList HomeCardFeedModel::kinds() const {
  QStringList out;
  for (const auto& run : m_runs)
    for (qsizetype i = 0; i < run.count; ++i) out << run.kind;
  return out;
}

int HomeCardFeedModel::firstRowOf(const QString& kind) const {
  for (qsizetype i = 0; i < m_runs.size(); ++i)
    if (m_runs[i].kind == kind && m_runs[i].count > 0) return static_cast<int>(m_starts[i]);
  return -1;
}
