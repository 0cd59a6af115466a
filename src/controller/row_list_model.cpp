#include "controller/row_list_model.h"

RowListModel::RowListModel(QList<QByteArray> roles, QObject* parent)
    : QAbstractListModel(parent), m_roles(std::move(roles)) {}

int RowListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant RowListModel::data(const QModelIndex& index, int role) const {
  const int r = role - Qt::UserRole - 1;
  if (!index.isValid() || index.row() >= m_rows.size() || r < 0 || r >= m_roles.size()) return {};
  return m_rows[index.row()].value(QString::fromLatin1(m_roles[r]));
}

QHash<int, QByteArray> RowListModel::roleNames() const {
  QHash<int, QByteArray> names;
  for (int i = 0; i < m_roles.size(); ++i) names.insert(Qt::UserRole + 1 + i, m_roles[i]);
  return names;
}

void RowListModel::setRows(QList<QVariantMap> rows) {
  const bool countChanges = rows.size() != m_rows.size();
  beginResetModel();
  m_rows = std::move(rows);
  endResetModel();
  if (countChanges) Q_EMIT countChanged();
}

QVariant RowListModel::get(int row, const QString& role) const {
  if (row < 0 || row >= m_rows.size()) return {};
  return m_rows[row].value(role);
}
