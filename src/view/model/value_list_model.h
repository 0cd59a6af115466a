#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

#include "view/model/row_span.h"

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

  // Replaces the rows keeping the delegates of the rows that stay: rows the same by `sameKey`
  // at the start and the end keep their place (a star taken off leaves the view where it
  // was); the run between them is removed and inserted. Every row that stays is announced as
  // changed.
  template <typename SameKey> void updateRows(QList<Row> rows, SameKey sameKey) {
    updateRows(std::move(rows), sameKey, [](const Row&, const Row&) { return false; });
  }

  // The same, but of the rows that stay only those `sameValue` tells apart from their new
  // value are announced, in runs: a view re-reads the roles of the rows that changed alone,
  // and a list of delegates with many bindings is not evaluated again for one change.
  template <typename SameKey, typename SameValue>
  void updateRows(QList<Row> rows, SameKey sameKey, SameValue sameValue) {
    const RowSpan span = changedRowSpan(m_rows.size(), rows.size(), [&](qsizetype a, qsizetype b) {
      return sameKey(m_rows.at(a), rows.at(b));
    });
    const bool countChanges = rows.size() != m_rows.size();
    // Which of the rows that stay changed, by their place in the new list.
    QList<bool> changed(rows.size(), false);
    for (qsizetype i = 0; i < rows.size(); ++i) {
      if (i >= span.first && i < span.first + span.inserted) continue;
      const qsizetype old = i < span.first ? i : i - span.inserted + span.removed;
      changed[i] = !sameValue(m_rows.at(old), rows.at(i));
    }
    if (span.removed > 0) {
      beginRemoveRows({}, int(span.first), int(span.first + span.removed - 1));
      m_rows.remove(span.first, span.removed);
      endRemoveRows();
    }
    if (span.inserted > 0) {
      beginInsertRows({}, int(span.first), int(span.first + span.inserted - 1));
      m_rows = m_rows.mid(0, span.first) + rows.mid(span.first, span.inserted) + m_rows.mid(span.first);
      endInsertRows();
    }
    m_rows = std::move(rows);
    for (qsizetype i = 0; i < changed.size();) {
      if (!changed.at(i)) {
        ++i;
        continue;
      }
      qsizetype end = i;
      while (end + 1 < changed.size() && changed.at(end + 1)) ++end;
      Q_EMIT dataChanged(index(int(i)), index(int(end)));
      i = end + 1;
    }
    if (countChanges) Q_EMIT countChanged();
  }

  [[nodiscard]] const QList<Row>& rows() const { return m_rows; }

private:
  QList<Role> m_roles;
  QList<Row> m_rows;
};
