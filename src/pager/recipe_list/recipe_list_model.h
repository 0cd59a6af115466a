#pragma once

#include "data/info/show_recipe_info.h"
#include "view/model/value_list_model.h"

#include <QtQml/qqmlregistration.h>

// The recipe display rows as a QML list: uid, name, cover, starred, lastCheckTime.
class RecipeListModel : public ValueListModel<ShowRecipeInfo> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a RecipeListLogic makes its model")
public:
  explicit RecipeListModel(QObject* parent = nullptr);
  // The uid of a row; empty out of range.
  [[nodiscard]] Q_INVOKABLE QString uidAt(int row) const;
};
