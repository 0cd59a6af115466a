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
  // Each input tells of its own change, and `starred` only of its own: a card handed to
  // another recipe of the same star (most of them) wakes none of the badge's bindings.
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY recipesChanged)
  Q_PROPERTY(QString recipeId READ recipeId WRITE setRecipeId NOTIFY recipeIdChanged)
  Q_PROPERTY(bool isStarred READ isStarred WRITE setIsStarred NOTIFY isStarredChanged)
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
  void recipesChanged();
  void recipeIdChanged();
  void isStarredChanged();
  void starredChanged();

private:
  // Recomputes and tells when the star changed.
  void follow();

  QPointer<RecipeController> m_recipes;
  QString m_recipeId;
  bool m_isStarred = false;
  bool m_starred = false;
};
