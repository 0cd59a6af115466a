#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class DetailsLogic;

// The detail page's rows as one list, for a view that makes only the rows it shows: the
// parts named in `parts`, in order. "food", "steps" and "records" stand for every row of the
// page's ingredient, step and record lists; any other name is one row of that kind (the
// cover, the title, a section's heading). Each row has its `part` (that name) and the roles of the list
// it comes from; a change of one of those lists is passed on as the same change of its rows
// here, so the view keeps the delegates and the scroll position of the other rows.
class DetailsPageRows : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(DetailsLogic* logic READ logic WRITE setLogic NOTIFY logicChanged)
  Q_PROPERTY(QStringList parts READ parts WRITE setParts NOTIFY partsChanged)
public:
  explicit DetailsPageRows(QObject* parent = nullptr);

  [[nodiscard]] DetailsLogic* logic() const { return m_logic; }
  void setLogic(DetailsLogic* logic);
  [[nodiscard]] QStringList parts() const { return m_partNames; }
  void setParts(const QStringList& parts);

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

  // The row where the part of that name starts, -1 when the page has no such part.
  Q_INVOKABLE int rowOf(const QString& part) const;

Q_SIGNALS:
  void logicChanged();
  void partsChanged();

private:
  struct Part {
    QString kind;
    QPointer<QAbstractItemModel> source;
    int count = 1;
  };
  void rebuild();
  void follow(QAbstractItemModel* source);
  [[nodiscard]] int partOf(const QAbstractItemModel* source) const;
  [[nodiscard]] int offsetOf(int part) const;
  [[nodiscard]] QAbstractItemModel* sourceNamed(const QString& kind) const;

  QPointer<DetailsLogic> m_logic;
  QStringList m_partNames;
  QList<Part> m_parts;
  QHash<int, QByteArray> m_roleNames;
  // Per list, this model's role numbers to its own.
  QHash<const QAbstractItemModel*, QHash<int, int>> m_sourceRoles;
  QList<QMetaObject::Connection> m_connections;
};
