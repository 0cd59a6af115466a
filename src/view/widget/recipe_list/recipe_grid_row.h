#pragma once

#include <QJSValue>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <vector>

// What a recipe card shows of its row, read in C++ once per row: a scrolling grid hands its
// cards from row to row, and reading the row's roles in script made a script string of every
// text at every hand-over, which the script heap then had to collect in the middle of a scroll.
// The row is in either form: the grid's own (uid, name, cover, starred, subText) or the state
// holders' (recipeId, recipeNameShow, coverUri, isStarred); the first form's role wins where a
// row has both. It is a view's row object (a model's roles as its properties, followed while it
// lives, or the element of a list model in its modelData), a map or a script object.
// A row object that goes away leaves the values it had: a card given back to its pool keeps
// its look, hidden, and changes once when it shows another row. Or it is one card of a
// RecipeCardList (cards and cardIndex), which is read as it is, without script values.
class RecipeGridRow : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QVariant row READ row WRITE setRow NOTIFY rowChanged)
  Q_PROPERTY(QString uid READ uid NOTIFY uidChanged)
  Q_PROPERTY(bool hasUid READ hasUid NOTIFY uidChanged)
  Q_PROPERTY(QString name READ name NOTIFY nameChanged)
  Q_PROPERTY(QString cover READ cover NOTIFY coverChanged)
  Q_PROPERTY(bool starred READ starred NOTIFY starredChanged)
  Q_PROPERTY(QString subText READ subText NOTIFY subTextChanged)
  // The name on a tile (a card without cover); one blank on a cover or without a name, so the
  // tile's label, even hidden, never holds an empty text (see RecipeGridCard).
  Q_PROPERTY(QString tileText READ tileText NOTIFY tileTextChanged)
  // A RecipeCardList and the place of this card in it: set, they stand for the row (a place
  // past the end: no recipe).
  Q_PROPERTY(QVariant cards READ cards WRITE setCards NOTIFY cardsChanged)
  Q_PROPERTY(int cardIndex READ cardIndex WRITE setCardIndex NOTIFY cardIndexChanged)
public:
  using QObject::QObject;

  [[nodiscard]] QVariant row() const;
  void setRow(const QVariant& row);
  [[nodiscard]] QString uid() const { return m_values.uid; }
  [[nodiscard]] bool hasUid() const { return !m_values.uid.isEmpty(); }
  [[nodiscard]] QString name() const { return m_values.name; }
  [[nodiscard]] QString cover() const { return m_values.cover; }
  [[nodiscard]] bool starred() const { return m_values.starred; }
  [[nodiscard]] QString subText() const { return m_values.subText; }
  [[nodiscard]] QString tileText() const { return m_values.tileText; }
  [[nodiscard]] QVariant cards() const { return m_cards; }
  void setCards(const QVariant& cards);
  [[nodiscard]] int cardIndex() const { return m_cardIndex; }
  void setCardIndex(int index);

  struct Values {
    QString uid;
    QString name;
    QString cover;
    bool starred = false;
    QString subText;
    QString tileText = QStringLiteral(" ");
    bool operator==(const Values&) const = default;
  };
  // A row's values from what it holds (the tile's text follows from them).
  static Values make(const QString& uid, const QString& name, const QString& cover, bool starred,
                     const QString& subText = {});
  // The values of a row in any of the forms above (null or another value: none).
  static Values read(const QVariant& row);

Q_SIGNALS:
  void rowChanged();
  void uidChanged();
  void nameChanged();
  void coverChanged();
  void starredChanged();
  void subTextChanged();
  void tileTextChanged();
  void cardsChanged();
  void cardIndexChanged();

private Q_SLOTS:
  void reread();

private:
  void follow(QObject* object);
  void unfollow();
  void show(const Values& values);
  void showCard();
  // Whether a role's value (by its place in the roles read) is what the card shows.
  [[nodiscard]] bool sameAsShown(int role, const QVariant& value) const;

  // A row object is held weakly (it goes with its view's cell); other rows by value.
  QPointer<QObject> m_object;
  QVariant m_value;
  std::vector<QMetaObject::Connection> m_following;
  // Which role each followed signal tells of (-1: several, or the list element): a view
  // changing a row tells of each role with a signal of its own, and reading the whole row at
  // each of them read it five times over.
  struct Heard {
    int signal;
    int role;
    int property;
  };
  std::vector<Heard> m_heard;
  Values m_values;
  QVariant m_cards;
  int m_cardIndex = 0;
};
