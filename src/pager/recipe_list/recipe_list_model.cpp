#include "pager/recipe_list/recipe_list_model.h"

namespace {

// The one role mapping of a display row.
QList<ValueListModel<ShowRecipeInfo>::Role> recipeRoles() {
  return {
      {"uid", [](const ShowRecipeInfo& r) { return QVariant(r.id); }},
      {"name", [](const ShowRecipeInfo& r) { return QVariant(r.name); }},
      {"cover", [](const ShowRecipeInfo& r) { return QVariant(r.cover.value_or(QString())); }},
      // A to-do time marks the recipe as starred.
      {"starred", [](const ShowRecipeInfo& r) { return QVariant(r.todoTime.has_value()); }},
      {"lastCheckTime", [](const ShowRecipeInfo& r) { return QVariant(r.lastCheckTime.toWireMs()); }},
  };
}

}  // namespace

RecipeListModel::RecipeListModel(QObject* parent) : ValueListModel(recipeRoles(), parent) {}

QString RecipeListModel::uidAt(int row) const { return row >= 0 && row < rows().size() ? rows().at(row).id : QString(); }
