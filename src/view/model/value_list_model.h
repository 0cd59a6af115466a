#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>
#include <utility>

// The non-template half of ValueListModel, where the signals live (moc does not read
// templates).
class ValueListModelBase : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
  using QAbstractListModel::QAbstractListModel;
  [[nodiscard]] int count() const { return rowCount(); }

Q_SIGNALS:
  void countChanged();
};

// A list model over value structs. The one role mapping is the table of (role name, value of
// a row) that the subclass hands in: role numbers, roleNames() and data() all come from it,
// so a role cannot be named without a value or the other way round.
template <typename Row> class ValueListModel : public ValueListModelBase {
public:
  struct Role {
    QByteArray name;
    std::function<QVariant(const Row&)> value;
  };

  explicit ValueListModel(QList<Role> roles, QObject* parent = nullptr)
      : ValueListModelBase(parent), m_roles(std::move(roles)) {}

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
  }

  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override {
    const int column = role - Qt::UserRole;
    if (!index.isValid() || index.parent().isValid() || index.row() >= m_rows.size() || column < 0 ||
        column >= m_roles.size()) {
      return {};
    }
    return m_roles.at(column).value(m_rows.at(index.row()));
  }

  [[nodiscard]] QHash<int, QByteArray> roleNames() const override {
    QHash<int, QByteArray> names;
    for (int i = 0; i < m_roles.size(); ++i) names.insert(Qt::UserRole + i, m_roles.at(i).name);
    return names;
  }

  // Replaces all rows; views rebuild from scratch.
  void setRows(QList<Row> rows) {
    const bool countChanges = rows.size() != m_rows.size();
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
    if (countChanges) Q_EMIT countChanged();
  }

  [[nodiscard]] const QList<Row>& rows() const { return m_rows; }

private:
  QList<Role> m_roles;
  QList<Row> m_rows;
};
