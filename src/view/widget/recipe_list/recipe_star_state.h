#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// Whether a cover shows the star badge: follows "TAG_TODO_LIST:<uid>" from the refresh hub and
// asks the recipe state holder, so a grid card changes without the grid being rebuilt.
class RecipeStarState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(QString recipeId READ recipeId WRITE setRecipeId NOTIFY starredChanged)
  Q_PROPERTY(bool isStarred READ isStarred WRITE setIsStarred NOTIFY starredChanged)
  Q_PROPERTY(bool starred READ starred NOTIFY starredChanged)
public:
  using QObject::QObject;
  [[nodiscard]] QString recipeId() const { return m_recipeId; }
  void setRecipeId(const QString& id);
  [[nodiscard]] bool isStarred() const { return m_isStarred; }
  void setIsStarred(bool value);
  [[nodiscard]] bool starred() const { return m_starred; }

  // A rebuild id from the refresh hub; only this recipe's star id updates it.
  Q_INVOKABLE void refreshedWith(const QString& id);

Q_SIGNALS:
  void starredChanged();

private:
  void update();

  QString m_recipeId;
  bool m_isStarred = false;
  bool m_starred = false;
};
