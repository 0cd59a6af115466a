/*
 * Turns recipes, search hits, pantry stock and tags into the rows and texts that a recipe picker
 * shows. Recipes and hits both become a `PlanPickerRow`, so one model serves either list, and a
 * hit's label reaches the view as `subText`. Tagged recipes are flattened by `tagRows` into
 * headings and grid rows for `PlanTagRowsModel`. The models add just their role tables here; each
 * role reads one value from a row.
 */
#include "pager/mark_plan/plan_picker_model.h"

#include "controller/inventory_controller.h"

#include <algorithm>

using namespace Qt::StringLiterals;

// Dereferences `row` for its name, so it must not be null, although the roles below accept a row
// without a recipe.
PlanPickerRow PlanPickerRow::ofRecipe(const ShowRecipeRow& row) { return {row, recipeNameShow(*row), {}}; }

PlanPickerRow PlanPickerRow::ofHit(const SearchRecipeInfo& hit) {
  return {std::make_shared<ShowRecipeInfo>(hit.row), hit.searchName, plan_picker::hitKindLabel(hit.type)};
}

namespace plan_picker {

QStringList pantryNames(InventoryController& pantry) {
  QStringList names;
  for (const InventoryShowInfo& section : pantry.showList())
    for (const InventoryItem& item : section.dataList) {
      const QString name = item->name.value_or(QString()).trimmed();
      // Names are compared after trimming, so " egg" and "egg" give one entry at the first one's
      // place. A used-up item is skipped before it is added, so a later item of the same name that
      // is still in stock is listed.
      if (name.isEmpty() || item->isUseUp() || names.contains(name)) continue;
      names << name;
    }
  return names;
}

QString hitKindLabel(SearchAllMarkPlanType type) {
  switch (type) {
  case SearchAllMarkPlanType::newMarkPlan: return qtTrId("输入内容");
  case SearchAllMarkPlanType::plan: return qtTrId("历史计划");
  case SearchAllMarkPlanType::inventory: return qtTrId("库存");
  case SearchAllMarkPlanType::recipe: return {};
  }
  return {};
}

EmptyState emptyState(SearchListType type) {
  switch (type) {
  case SearchListType::All:
  case SearchListType::All_RANDOM:
    return {qtTrId("你还没有菜谱哦，先创建一个菜谱吧～"), qtTrId("新建菜谱"), true};
  case SearchListType::TODO:
    return {qtTrId("没有加入到星标的菜谱，可以在菜谱详情页中把菜谱加入星标，这样安排三餐的时候就可以快速看到了哦"), {},
            false};
  case SearchListType::INVENTORY: return {qtTrId("库存为空"), {}, false};
  case SearchListType::SEARCH:
  case SearchListType::TAG:
  case SearchListType::USE_INVENTORY:
  case SearchListType::SELECT_INVENTORY: return {qtTrId("没有匹配菜谱"), qtTrId("查看全部菜谱"), false};
  }
  return {};
}

// `value` matters to the search, tag and chosen-stock titles alone: a search for "egg" gives
// "搜索:egg".
QString title(SearchListType type, const QString& value) {
  switch (type) {
  case SearchListType::All: return qtTrId("所有菜谱");
  case SearchListType::All_RANDOM: return qtTrId("随机菜谱");
  case SearchListType::SEARCH: return qtTrId("搜索") + u":"_s + value;
  case SearchListType::TODO: return qtTrId("星标");
  case SearchListType::TAG: return qtTrId("分类") + u":"_s + value;
  case SearchListType::INVENTORY: return qtTrId("库存");
  case SearchListType::USE_INVENTORY: return qtTrId("用库存做菜");
  case SearchListType::SELECT_INVENTORY: return qtTrId("库存") + u":"_s + value;
  }
  return {};
}

}  // namespace plan_picker

namespace {
QList<ValueListModel<PlanPickerRow>::Role> pickerRoles() {
  return {
      {"uid", [](const PlanPickerRow& r) { return QVariant(r.row ? r.row->id : QString()); }},
      {"name", [](const PlanPickerRow& r) { return QVariant(r.name); }},
      {"cover", [](const PlanPickerRow& r) { return QVariant(r.row ? r.row->cover.value_or(QString()) : QString()); }},
      {"starred", [](const PlanPickerRow& r) { return QVariant(r.row && r.row->todoTime.has_value()); }},
      {"subText", [](const PlanPickerRow& r) { return QVariant(r.kindLabel); }},
  };
}
}  // namespace

PlanPickerModel::PlanPickerModel(QObject* parent) : ValueListModel(pickerRoles(), parent) {}

namespace plan_picker {

// Five recipes under one tag with two columns give four rows: the heading, then grids of two, two
// and one. `tagRow` may be null; otherwise it gains each shown tag's heading row by uid, and
// entries already in it are not cleared.
QList<PlanTagRow> tagRows(const QList<RecipeController::TagEntry>& tags, int columns, QHash<QString, int>* tagRow) {
  QList<PlanTagRow> rows;
  // The inner loop steps by `columns`, so zero would never end.
  columns = std::max(columns, 1);
  for (int i = 0; i < tags.size(); ++i) {
    const RecipeController::TagEntry& tag = tags.at(i);
    // A tag without recipes gets no heading and no entry in `tagRow`, yet still uses up its index,
    // so `tagIndex` keeps pointing into `tags`.
    if (tag.rows.isEmpty()) continue;
    // Must come before the heading is appended: the size at this point is the row the heading is
    // about to take.
    if (tagRow) tagRow->insert(tag.tag.uid, int(rows.size()));
    rows << PlanTagRow{true, tag.tag.tagName, i, {}};
    for (qsizetype start = 0; start < tag.rows.size(); start += columns) {
      PlanTagRow grid{false, {}, i, {}};
      for (qsizetype k = start; k < std::min(start + columns, tag.rows.size()); ++k) {
        const ShowRecipeRow& r = tag.rows.at(k);
        grid.cards.cards << RecipeGridRow::make(r->id, recipeNameShow(*r), r->cover.value_or(QString()),
                                                r->todoTime.has_value());
      }
      rows << grid;
    }
  }
  return rows;
}

}  // namespace plan_picker

namespace {
QList<ValueListModel<PlanTagRow>::Role> tagRowRoles() {
  return {
      {"heading", [](const PlanTagRow& r) { return QVariant(r.heading); }},
      {"title", [](const PlanTagRow& r) { return QVariant(r.title); }},
      {"tagIndex", [](const PlanTagRow& r) { return QVariant(r.tagIndex); }},
      {"cards", [](const PlanTagRow& r) { return QVariant::fromValue(r.cards); }},
  };
}
}  // namespace

PlanTagRowsModel::PlanTagRowsModel(QObject* parent) : ValueListModel(tagRowRoles(), parent) {}

PlanDrawTagModel::PlanDrawTagModel(QObject* parent)
    : ValueListModel({{"uid", [](const PlanDrawTag& t) { return QVariant(t.uid); }},
                      {"tagName", [](const PlanDrawTag& t) { return QVariant(t.name); }}},
                     parent) {}
