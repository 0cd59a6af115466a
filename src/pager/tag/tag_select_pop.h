#pragma once

#include "controller/recipe_controller.h"
#include "controller/tag_controller.h"
#include "view/kit/dialog_kit.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

class TagSelectPagerLogic;

// Opens the tag picker sheet over the session's tag holder: the home form (one tag for the
// home list) or the recipe form (a recipe's tags, written after the sheet closes).
class TagSelectPop : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(TagController* tags READ tags WRITE setTags NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged REQUIRED)
  // The window's dialog kit, which shows the sheet.
  Q_PROPERTY(DialogKit* dialogs MEMBER m_dialogs NOTIFY inputsChanged REQUIRED)
public:
  explicit TagSelectPop(QObject* parent = nullptr);

  [[nodiscard]] TagController* tags() const { return m_tags; }
  void setTags(TagController* tags);
  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* recipes);

  // The sheet in its home form; `shownUid`: the tag the home list shows, empty for none.
  Q_INVOKABLE void showForHome(const QString& shownUid);
  // The sheet in its recipe form for a recipe of the recipe holder; `recipeEdited` follows
  // once the sheet has closed.
  Q_INVOKABLE void selectRecipeTagOf(const QString& recipeId);

  // Runs the picker for a recipe: its current tags from its links, then the sheet; completes
  // once the sheet has closed with the recipe's final tags (the links follow 300 ms later).
  static QCoro::Task<QList<TagInfo>> selectRecipeTag(DialogKit& dialogs, TagController& tags,
                                                     RecipeController* recipes, ShowRecipeRow recipe);
  // Shows the sheet over a picker state and waits until it has closed, then runs its close.
  static QCoro::Task<void> showSelectTagPop(DialogKit& dialogs, TagSelectPagerLogic* logic);

Q_SIGNALS:
  void inputsChanged();
  void homeTagChosen(const QString& uid);
  void recipeEdited(const QString& recipeId);

private:
  QCoro::Task<void> showForHomeTask(QString shownUid);
  QCoro::Task<void> selectRecipeTagTask(QString recipeId);

  QPointer<TagController> m_tags;
  QPointer<RecipeController> m_recipes;
  QPointer<DialogKit> m_dialogs;
};
