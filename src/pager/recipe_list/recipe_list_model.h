#pragma once

#include "controller/recipe_controller.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QSortFilterProxyModel>

// The recipe holder's display rows as a QML list: uid, name, cover, starred, lastCheckTime,
// info (the holder's row map that the grid cards read) and holderRow (the row itself, that
// RecipeItem reads).
// The rows are the holder's own (shared), so a list of ten thousand recipes is not copied.
class RecipeListModel : public ValueListModel<ShowRecipeRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a RecipeListPageLogic makes its model")
public:
  explicit RecipeListModel(QObject* parent = nullptr);
  // The uid of a row; empty out of range.
  [[nodiscard]] Q_INVOKABLE QString uidAt(int row) const;
};

// The rows whose name or pinyin holds the filter text (any case; blank shows all). A new
// text re-runs the filter: rows leave and come back, the views keep the rest.
class RecipeListFilter : public QSortFilterProxyModel {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a RecipeListPageLogic makes its filter")
public:
  explicit RecipeListFilter(RecipeListModel& rows, QObject* parent = nullptr);

  void setText(const QString& text);
  // The uid of a shown row; empty out of range.
  [[nodiscard]] Q_INVOKABLE QString uidAt(int row) const;

protected:
  [[nodiscard]] bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
  RecipeListModel& m_rows;
  QString m_needle;
};

// One entry of the home list's tag view: a section header, or a recipe of that section (the
// list layout), or a whole section with its recipes (the grid layout, whose cards are made
// only as they come into view).
struct RecipeSectionRow {
  int section = 0;
  QString tagUid;
  QString tagName;
  // A tag without recipes keeps its section, with an empty header.
  bool hasRecipes = false;
  ShowRecipeRow recipe;                 // list layout, recipe entries only
  QList<ShowRecipeRow> recipes;         // grid layout
};

// The tag view as one flat list: headers and rows (list layout) or one entry per section
// (grid layout). Roles: kind ("header" or "recipe"), section, tagUid, tagName, hasRecipes,
// uid, info and holderRow (recipe entries), cards (grid sections: the recipes as a RecipeCardList).
class RecipeSectionModel : public ValueListModel<RecipeSectionRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a RecipeListPageLogic makes its section models")
public:
  explicit RecipeSectionModel(QObject* parent = nullptr);
};

// One chip of the home tag bar: the tag and whether a 24 gap sets its group off.
struct TagBarChip {
  TagInfo tag;
  bool gapBefore = false;
  // The entry before it is a child tag.
  bool afterChild = false;
};

// The home tag bar's chips in tree order. Roles: uid, name, countText, isSon, gapBefore, afterChild.
class TagBarModel : public ValueListModel<TagBarChip> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a RecipeListPageLogic makes its tag bar")
public:
  explicit TagBarModel(QObject* parent = nullptr);
  // The chips of a flat tag list: a top tag after another entry gets the gap when its own
  // child follows or a child tag comes before it.
  static QList<TagBarChip> chips(const QList<TagInfo>& flat);
  // The chip of that tag; -1 when the bar has none.
  [[nodiscard]] int indexOf(const QString& uid) const;
};
