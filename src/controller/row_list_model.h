#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantMap>

// A read-only list model over rows already mapped to named values; each holder maps its
// value structs through one row function and hands the rows over whole after a change.
class RowListModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
  // The role names, in role order; every row carries these keys.
  explicit RowListModel(QList<QByteArray> roles, QObject* parent = nullptr);

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

  void setRows(QList<QVariantMap> rows);
  [[nodiscard]] int count() const { return static_cast<int>(m_rows.size()); }
  [[nodiscard]] const QList<QVariantMap>& rows() const { return m_rows; }
  // The value of a role of one row; an invalid value out of range.
  [[nodiscard]] Q_INVOKABLE QVariant get(int row, const QString& role) const;

Q_SIGNALS:
  void countChanged();

private:
  QList<QByteArray> m_roles;
  QList<QVariantMap> m_rows;
};

// Maps a list of values through the row function of their holder.
template <typename List, typename Fn> QList<QVariantMap> mapRows(const List& list, Fn&& toRow) {
  QList<QVariantMap> rows;
  rows.reserve(static_cast<qsizetype>(std::size(list)));
  for (const auto& item : list) rows << toRow(item);
  return rows;
}
