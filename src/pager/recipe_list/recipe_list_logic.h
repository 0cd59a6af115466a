#pragma once

#include "controller/recipe_controller.h"
#include "pager/recipe_list/recipe_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>
#include <QString>

// The recipe list page's state: the recipe holder's rows in the list order, narrowed by the
// filter text. It follows the holder's own announcements, so the page has no refresh wiring.
class RecipeListLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Inputs.
  Q_PROPERTY(RecipeController* recipes READ recipes WRITE setRecipes NOTIFY recipesChanged REQUIRED)
  Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
  // Outputs.
  Q_PROPERTY(RecipeListFilter* model READ model CONSTANT)
  Q_PROPERTY(int totalCount READ totalCount NOTIFY listChanged)
  Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY listChanged)
  Q_PROPERTY(bool isFilteredEmpty READ isFilteredEmpty NOTIFY listChanged)
public:
  explicit RecipeListLogic(QObject* parent = nullptr);

  [[nodiscard]] RecipeController* recipes() const { return m_recipes; }
  // The session's recipe holder; null shows no rows (nobody signed in).
  void setRecipes(RecipeController* recipes);
  [[nodiscard]] const QString& filterText() const { return m_filterText; }
  void setFilterText(const QString& text);
  [[nodiscard]] RecipeListFilter* model() { return &m_filter; }
  // Every row, shown or not.
  [[nodiscard]] RecipeListModel& allRows() { return m_rows; }
  [[nodiscard]] int totalCount() const { return m_rows.count(); }
  // No recipe at all (the empty-notebook hint) versus none that matches the filter.
  [[nodiscard]] bool isEmpty() const { return m_rows.count() == 0; }
  [[nodiscard]] bool isFilteredEmpty() const { return m_rows.count() > 0 && m_filter.rowCount() == 0; }

Q_SIGNALS:
  void recipesChanged();
  void filterTextChanged();
  void listChanged();

private:
  // Takes the holder's rows again.
  void reload();

  QPointer<RecipeController> m_recipes;
  QString m_filterText;
  RecipeListModel m_rows;
  RecipeListFilter m_filter{m_rows};
};
