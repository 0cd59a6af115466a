#pragma once

#include "view/widget/recipe_list/recipe_grid_row.h"

#include <QAbstractListModel>
#include <QList>
#include <QMetaType>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

// The cards of a grid's section or row, handed to QML as one value: a list of row maps became
// a script array of script objects and strings at every hand-over of a section, and the script
// heap collected them every forty frames or so of a scroll (a frame of 4 to 6 ms).
struct RecipeCardList {
  QList<RecipeGridRow::Values> cards;
  bool operator==(const RecipeCardList&) const = default;
};
Q_DECLARE_METATYPE(RecipeCardList)

// A RecipeCardList as a list model for a grid: uid, name, cover, starred and subText. A new list
// of as many cards changes only the rows whose values differ, so a section handed to another
// tag with as many cards keeps its cells and cards, and a change of one recipe touches its card
// alone; another count starts the list over.
class RecipeCardListModel : public QAbstractListModel {
  Q_OBJECT
  QML_ELEMENT
  // A RecipeCardList; anything else: no cards.
  Q_PROPERTY(QVariant cards READ cards WRITE setCards NOTIFY cardsChanged)
  Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
  enum Role { Uid = Qt::UserRole + 1, Name, Cover, Starred, SubText };

  using QAbstractListModel::QAbstractListModel;

  [[nodiscard]] QVariant cards() const { return QVariant::fromValue(m_list); }
  void setCards(const QVariant& cards);
  [[nodiscard]] int count() const { return int(m_list.cards.size()); }

  [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
  [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
  [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

Q_SIGNALS:
  void cardsChanged();
  void countChanged();

private:
  RecipeCardList m_list;
};
