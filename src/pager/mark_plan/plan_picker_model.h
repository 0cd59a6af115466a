#pragma once

#include "controller/plan_controller.h"
#include "controller/recipe_controller.h"
#include "view/model/value_list_model.h"
#include "view/widget/recipe_list/recipe_card_list.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QString>

// What the plan tab's picker offers, in the drawer's order.
namespace PlanSearch {
Q_NAMESPACE
QML_NAMED_ELEMENT(SearchListType)
enum class SearchListType { All, All_RANDOM, SEARCH, TODO, TAG, INVENTORY, USE_INVENTORY, SELECT_INVENTORY };
Q_ENUM_NS(SearchListType)
}  // namespace PlanSearch
using SearchListType = PlanSearch::SearchListType;

// One card of the picker: a held recipe row, the name a tap plans under (a search hit's own),
// and the hit's kind label.
struct PlanPickerRow {
  ShowRecipeRow row;
  QString name;
  QString kindLabel;
  static PlanPickerRow ofRecipe(const ShowRecipeRow& row);
  // A search hit: planned under its own name, labelled with its kind.
  static PlanPickerRow ofHit(const SearchRecipeInfo& hit);
};

class InventoryController;

namespace plan_picker {
// The pantry's item names for the plan tab: each name once, in section order, used-up items
// left out.
[[nodiscard]] QStringList pantryNames(InventoryController& pantry);
// The picker's empty state for a list type: its text, the button's label (empty: none) and
// whether it shows the empty recipe box rather than the not-found picture.
struct EmptyState {
  QString text;
  QString button;
  bool recipeBox = false;
};
[[nodiscard]] EmptyState emptyState(SearchListType type);
// The label of a search hit's kind: "输入内容", "历史计划", "库存"; none for a recipe.
[[nodiscard]] QString hitKindLabel(SearchAllMarkPlanType type);
// The title line above a list; value is the search text, tag or chip name where one belongs.
[[nodiscard]] QString title(SearchListType type, const QString& value = {});
}  // namespace plan_picker

// The picker's cards (uid, name, cover, starred, subText), as the recipe grid reads them.
class PlanPickerModel : public ValueListModel<PlanPickerRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a MarkPlanPageLogic makes its model")
public:
  explicit PlanPickerModel(QObject* parent = nullptr);
};

// One row of the picker's tag view: a tag's heading, or a row of its cards. The whole view is
// one flat list, so it builds lazily and a tag jump is a position.
struct PlanTagRow {
  bool heading = false;
  QString title;
  // The tag's place among the tags.
  int tagIndex = 0;
  // The cards of a grid row.
  RecipeCardList cards;
};

namespace plan_picker {
// The tag view's rows: every tag with recipes in the holder's map order, its heading and then its
// recipes by `columns` per row. tagRow gets, per tag uid, the row of its heading.
[[nodiscard]] QList<PlanTagRow> tagRows(const QList<RecipeController::TagEntry>& tags, int columns,
                                        QHash<QString, int>* tagRow = nullptr);
}  // namespace plan_picker

class PlanTagRowsModel : public ValueListModel<PlanTagRow> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a MarkPlanPageLogic makes its model")
public:
  explicit PlanTagRowsModel(QObject* parent = nullptr);
};

// One tag chip of the search drawer.
struct PlanDrawTag {
  QString uid;
  QString name;
};

// The drawer's tag chips, built in steps: growing the list keeps the chips already made.
class PlanDrawTagModel : public ValueListModel<PlanDrawTag> {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("a MarkPlanPageLogic makes its model")
public:
  explicit PlanDrawTagModel(QObject* parent = nullptr);
};
