#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QList>
#include <QVariantMap>

#include <functional>
#include <iterator>

// A read-only list model over a holder's value structs: the holder hands over the list and
// its one row function, and rows are mapped only when a view asks for them, so a list of
// ten thousand recipes costs nothing until it is shown.
class RowListModel : public QAbstractListModel {
  Q_OBJECT
  Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
  using RowFn = std::function<QVariantMap(qsizetype row)>;

  // The role names, in role order; every mapped row carries these keys.
  explicit RowListModel(QList<QByteArray> roles, QObject* parent = nullptr);

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

  // Takes a copy of the list (cheap: the holders' lists share their data) and the row function.
  template <typename List, typename Fn> void setList(List list, Fn toRow) {
    const auto n = static_cast<qsizetype>(std::size(list));
    setSource(n, [list = std::move(list), toRow](qsizetype i) { return toRow(*(std::begin(list) + i)); });
  }
  void setSource(qsizetype count, RowFn rowFn);

  [[nodiscard]] int count() const { return static_cast<int>(m_count); }
  // One mapped row; empty out of range.
  [[nodiscard]] Q_INVOKABLE QVariantMap row(int index) const;
  [[nodiscard]] Q_INVOKABLE QVariant get(int index, const QString& role) const;

Q_SIGNALS:
  void countChanged();

private:
  QList<QByteArray> m_roles;
  qsizetype m_count = 0;
  RowFn m_rowFn;
  // The last mapped row: a view reads every role of one row in turn.
  mutable qsizetype m_cachedIndex = -1;
  mutable QVariantMap m_cachedRow;
};
