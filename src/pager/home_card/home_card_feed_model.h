#pragma once

#include <QtQml/qqmlregistration.h>
#include <QAbstractListModel>
#include <QList>
#include <QVariantMap>

#include <functional>

// The card page as one flat list: each card is a run of rows (its head, its item rows and
// its foot), so a card of thousands of recipes scrolls like a short one. Rows are mapped
// only when the view asks for them.
class HomeCardFeedModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a CardPagerLogic makes its model")
  Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
  // One run of rows of one kind; `item` counts from 0 inside the run.
  struct Run {
    QString kind;
    int cardType = -1;
    qsizetype count = 1;
    bool operator==(const Run&) const = default;
  };
  // The roles of one row beyond kind, cardType and item.
  using RowFn = std::function<QVariantMap(const Run& run, qsizetype item)>;

  explicit HomeCardFeedModel(QObject* parent = nullptr);

  void setRuns(QList<Run> runs, RowFn rowFn);

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
  [[nodiscard]] int count() const { return rowCount(); }
  // The run and the item inside it of a row; false out of range.
  bool locate(qsizetype row, qsizetype& run, qsizetype& item) const;
  // The kinds of all rows, for checks.
  [[nodiscard]] Q_INVOKABLE QStringList kinds() const;
  // The first row of a kind, -1 when there is none.
  [[nodiscard]] Q_INVOKABLE int firstRowOf(const QString& kind) const;
  [[nodiscard]] Q_INVOKABLE QVariantMap row(int index) const;
  // The views read one role of every row of these kinds again (a time shown relative to now).
  void rereadRole(const QStringList& kinds, const QByteArray& role);

Q_SIGNALS:
  void countChanged();

private:
  QList<Run> m_runs;
  QList<qsizetype> m_starts;  // first row of each run
  qsizetype m_total = 0;
  RowFn m_rowFn;
  mutable qsizetype m_cachedRow = -1;
  mutable QVariantMap m_cached;
};
