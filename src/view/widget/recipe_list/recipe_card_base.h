#pragma once

#include <QQuickItem>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What a recipe card shows, held in C++ (the card's QML is built on it): a text property
// declared in QML keeps its value as a script string, so a grid handing its cards from row to
// row made script strings at every hand-over, and the script heap collected them in the middle
// of a scroll.
class RecipeCardBase : public QQuickItem {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
  Q_PROPERTY(QString imageUri READ imageUri WRITE setImageUri NOTIFY imageUriChanged)
  Q_PROPERTY(QString subText READ subText WRITE setSubText NOTIFY subTextChanged)
  Q_PROPERTY(QString recipeId READ recipeId WRITE setRecipeId NOTIFY recipeIdChanged)
  Q_PROPERTY(bool hasCover READ hasCover NOTIFY imageUriChanged)
  Q_PROPERTY(bool hasSubText READ hasSubText NOTIFY subTextChanged)
  // What the tile's name label shows: the name on a tile, one blank otherwise (see the card).
  // Until it is set it follows the name and the cover; a grid's card sets it from its row in
  // one step, so the label never passes through the other form while the name and the cover
  // change one after the other.
  Q_PROPERTY(QString tileText READ tileText WRITE setTileText NOTIFY tileTextChanged)
public:
  explicit RecipeCardBase(QQuickItem* parent = nullptr) : QQuickItem(parent) {}

  [[nodiscard]] QString name() const { return m_name; }
  void setName(const QString& name);
  [[nodiscard]] QString imageUri() const { return m_imageUri; }
  void setImageUri(const QString& uri);
  [[nodiscard]] QString subText() const { return m_subText; }
  void setSubText(const QString& text);
  [[nodiscard]] QString recipeId() const { return m_recipeId; }
  void setRecipeId(const QString& id);
  [[nodiscard]] bool hasCover() const { return !m_imageUri.isEmpty(); }
  [[nodiscard]] bool hasSubText() const { return !m_subText.isEmpty(); }
  [[nodiscard]] QString tileText() const;
  void setTileText(const QString& text);

Q_SIGNALS:
  void nameChanged();
  void imageUriChanged();
  void subTextChanged();
  void recipeIdChanged();
  void tileTextChanged();

private:
  QString m_name;
  QString m_imageUri;
  QString m_subText;
  QString m_recipeId;
  QString m_tileText;
  bool m_tileTextSet = false;
};
