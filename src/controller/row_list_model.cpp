/*
 * Serves list rows on demand: data() and get() both go through row(), which calls the stored row
 * function and keeps the last result. setSource() replaces count and function together inside a
 * model reset.
 */
#include "controller/row_list_model.h"

RowListModel::RowListModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), m_roles(std::move(roles)) {}

int RowListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RowListModel::data(const QModelIndex& index, int role) const {
  // Roles start at Qt::UserRole + 1, as in roleNames(): Qt::UserRole + 3 gives r = 2, the third
  // name.
  const int r = role - Qt::UserRole - 1;
  if (!index.isValid() || r < 0 || r >= m_roles.size()) return {};
  return row(index.row()).value(QString::fromLatin1(m_roles[r]));
}

QHash<int, QByteArray> RowListModel::roleNames() const {
  QHash<int, QByteArray> names;
  for (int i = 0; i < m_roles.size(); ++i) names.insert(Qt::UserRole + 1 + i, m_roles[i]);
  return names;
}

void RowListModel::setSource(qsizetype count, RowFn rowFn) {
  const bool countChanges = count != m_count;
  beginResetModel();
  m_count = count;
  m_rowFn = std::move(rowFn);
  // Otherwise row() could answer the same index with a row of the old source.
  m_cachedIndex = -1;
  m_cachedRow.clear();
  endResetModel();
  if (countChanges) Q_EMIT countChanged();
}

QVariantMap RowListModel::row(int index) const {
  if (index < 0 || index >= m_count || !m_rowFn) return {};
  if (index != m_cachedIndex) {
    m_cachedRow = m_rowFn(index);
    m_cachedIndex = index;
  }
  return m_cachedRow;
}

QVariant RowListModel::get(int index, const QString& role) const { return row(index).value(role); }
