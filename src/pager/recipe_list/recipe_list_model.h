#pragma once

#include "controller/recipe_controller.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QSortFilterProxyModel>

// The recipe holder's display rows as a QML list: uid, name, cover, starred, lastCheckTime.
// The rows are the holder's own (shared), so a list of ten thousand recipes is not copied.
class RecipeListModel : public ValueListModel<ShowRecipeRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a RecipeListLogic makes its model")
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
  QML_UNCREATABLE("a RecipeListLogic makes its filter")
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
