#pragma once

#include "data/info/show_recipe_info.h"
#include "pager/recipe_list/recipe_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// The recipe list page's state: all display rows from the ShowRecipeSource service, narrowed
// by the filter text, reloaded when "TAG_RECIPE_LIST" is announced.
class RecipeListLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Input.
  Q_PROPERTY(QString filterText READ filterText WRITE setFilterText NOTIFY filterTextChanged)
  // Outputs.
  Q_PROPERTY(RecipeListModel* model READ model CONSTANT)
  Q_PROPERTY(int totalCount READ totalCount NOTIFY listChanged)
  Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY listChanged)
  Q_PROPERTY(bool isFilteredEmpty READ isFilteredEmpty NOTIFY listChanged)
public:
  static constexpr QStringView kRefreshId = u"TAG_RECIPE_LIST";

  explicit RecipeListLogic(QObject* parent = nullptr);

  [[nodiscard]] const QString& filterText() const { return m_filterText; }
  void setFilterText(const QString& text);
  [[nodiscard]] RecipeListModel* model() { return &m_model; }
  [[nodiscard]] int totalCount() const { return static_cast<int>(m_all.size()); }
  // No recipe at all (the empty-notebook hint) versus none that matches the filter.
  [[nodiscard]] bool isEmpty() const { return m_all.isEmpty(); }
  [[nodiscard]] bool isFilteredEmpty() const { return !m_all.isEmpty() && m_model.rowCount() == 0; }

  // Reads the rows again from the source.
  Q_INVOKABLE void reload();
  // Reloads when the id announces a change of the recipe lists.
  Q_INVOKABLE void refreshedWith(const QString& id);

Q_SIGNALS:
  void filterTextChanged();
  void listChanged();

private:
  void applyFilter();

  QString m_filterText;
  QList<ShowRecipeInfo> m_all;
  RecipeListModel m_model;
};
