#pragma once

#include "controller/recipe_controller.h"
#include "view/kit/i_pop_activity.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

// The home list-style pop-up's state: list or grid, the grid's column count and the sort
// order, read once when it opens (initState) and stored at every change, so the home list
// is redrawn while the pop-up stays open.
class SetRecipeListPopState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Inputs: the session's recipe holder (its settings hold the values), the home list's grid
  // width and the window's width (which picks the smallest card).
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(double contentWidth READ contentWidth WRITE setContentWidth NOTIFY inputsChanged)
  Q_PROPERTY(double windowWidth READ windowWidth WRITE setWindowWidth NOTIFY inputsChanged)
  // Outputs: RecipeListShowType (0 list, 1 grid), RecipeListSortType (0 name, 1 last viewed,
  // 2 created), the column count and its largest value.
  Q_PROPERTY(int showType READ showType NOTIFY stateChanged)
  Q_PROPERTY(int sortType READ sortType NOTIFY stateChanged)
  Q_PROPERTY(int columnCount READ columnCount NOTIFY stateChanged)
  Q_PROPERTY(int maxColumnCount READ maxColumnCount NOTIFY inputsChanged)
public:
  explicit SetRecipeListPopState(QObject* parent = nullptr);

  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  void setRecipes(RecipeController* recipes);
  [[nodiscard]] double contentWidth() const { return m_contentWidth; }
  void setContentWidth(double width);
  [[nodiscard]] double windowWidth() const { return m_windowWidth; }
  void setWindowWidth(double width);
  [[nodiscard]] int showType() const { return static_cast<int>(m_showType); }
  [[nodiscard]] int sortType() const { return static_cast<int>(m_sortType); }
  [[nodiscard]] int columnCount() const { return m_columnCount; }
  [[nodiscard]] int maxColumnCount() const;

  // Reads the stored values.
  Q_INVOKABLE void initState();
  // The chips and the slider; each stores its value at once and redraws the home list.
  Q_INVOKABLE void chooseShowType(int type);
  Q_INVOKABLE void chooseSortType(int type);
  Q_INVOKABLE void chooseColumnCount(double count);

Q_SIGNALS:
  void inputsChanged();
  void stateChanged();

private:
  QPointer<RecipeController> m_recipes;
  double m_contentWidth = 0;
  double m_windowWidth = 0;
  RecipeListShowType m_showType = RecipeListShowType::list;
  RecipeListSortType m_sortType = RecipeListSortType::lastTime;
  int m_columnCount = 1;
};

// The pop-up in the standard sheet: SetRecipeListPop.qml over a state made for this showing.
class SetRecipeListPop : public IPopActivity {
public:
  SetRecipeListPop(RecipeController* recipes, double contentWidth, double windowWidth)
      : m_recipes(recipes), m_contentWidth(contentWidth), m_windowWidth(windowWidth) {}
  [[nodiscard]] QUrl view() const override;
  [[nodiscard]] QVariantMap properties() const override;

private:
  QPointer<RecipeController> m_recipes;
  double m_contentWidth;
  double m_windowWidth;
};
