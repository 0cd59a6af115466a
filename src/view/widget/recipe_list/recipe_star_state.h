#pragma once

#include "controller/recipe_controller.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

// Whether a cover shows the star badge: follows the recipe holder's star changes of this
// recipe, so a grid card changes without the grid being rebuilt. Without a holder (nobody
// signed in) the star known when the list was loaded serves.
class RecipeStarState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY starredChanged)
  Q_PROPERTY(QString recipeId READ recipeId WRITE setRecipeId NOTIFY starredChanged)
  Q_PROPERTY(bool isStarred READ isStarred WRITE setIsStarred NOTIFY starredChanged)
  Q_PROPERTY(bool starred READ starred NOTIFY starredChanged)
public:
  using QObject::QObject;
  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* recipes);
  [[nodiscard]] QString recipeId() const { return m_recipeId; }
  void setRecipeId(const QString& id);
  [[nodiscard]] bool isStarred() const { return m_isStarred; }
  void setIsStarred(bool value);
  [[nodiscard]] bool starred() const { return m_starred; }

Q_SIGNALS:
  void starredChanged();

private:
  void update();
  // Recomputes and tells when the star changed.
  void follow();

  QPointer<RecipeController> m_recipes;
  QString m_recipeId;
  bool m_isStarred = false;
  bool m_starred = false;
};
