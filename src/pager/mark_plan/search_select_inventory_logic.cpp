/*
 * Builds the pantry filter's chips from item uids, counts the recipes found for them, and marks
 * the items that remembered plans already use. reload starts a fresh filter: it clears the old
 * one, stores the new type and uids, loads the chips and opens the all chip. initLoad rebuilds the
 * stored filter without opening anything. While a pick is the filter, addPlanUse, removePlanUse
 * and renamePlanUse change the remembered plans, store them and have updateIsUse recompute the
 * marks.
 */
#include "pager/mark_plan/search_select_inventory_logic.h"

#include "base/json/json_util.h"

#include <QtQml/qqmlengine.h>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
// The counter is raised before it is returned, so the first chip gets 1 and the field's default of
// 0 never names a built chip.
int nextChipId() {
  static int id = 0;
  return ++id;
}
}  // namespace

SearchShowInventoryInfo SearchShowInventoryInfo::info(const InventoryInfo& item, int count) {
  SearchShowInventoryInfo chip;
  static_cast<InventoryInfo&>(chip) = item;
  chip.recipeCount = count;
  chip.query = item.name.value_or(QString());
  chip.chipId = nextChipId();
  return chip;
}

SearchShowInventoryInfo SearchShowInventoryInfo::allTag(int count, const QString& query) {
  SearchShowInventoryInfo chip;
  chip.uid.clear();
  chip.usn = 0;
  chip.index = u"0"_s;
  chip.isAll = true;
  chip.recipeCount = count;
  chip.query = query;
  chip.chipId = nextChipId();
  return chip;
}

QString SearchShowInventoryInfo::showName() const { return isAll ? qtTrId("全部") : name.value_or(QString()); }

QString SearchShowInventoryInfo::nameAndWidget() const {
  if (isAll) return qtTrId("全部");
  return name.value_or(QString()) + showWeight().value_or(QString());
}

namespace search_select_inventory {

QList<CacheInventoryUseInfo> decodePlanUses(const QString& text) {
  QList<CacheInventoryUseInfo> out;
  if (text.isEmpty()) return out;
  OrderedJson value;
  try {
    value = Json::parse(text);
  } catch (const std::exception&) {
    return out;
  }
  if (!value.is_array()) return out;
  const auto textOrMissing = [](const OrderedJson& obj, const char* key) {
    const auto it = obj.find(key);
    return it == obj.end() || it->is_null() || it->is_string();
  };
  for (const OrderedJson& element : value) {
    // Types are checked before fromJson sees the element. From [{"n":"soup"},{"n":3},5] only the
    // first is kept: 3 is not text, 5 is not an object, and the missing "r" is allowed.
    if (!element.is_object() || !textOrMissing(element, "n") || !textOrMissing(element, "r")) continue;
    out << CacheInventoryUseInfo::fromJson(element);
  }
  return out;
}

}  // namespace search_select_inventory

namespace {
QList<ValueListModel<SearchShowInventoryInfo>::Role> chipRoles() {
  using C = SearchShowInventoryInfo;
  return {
      {"uid", [](const C& c) { return QVariant(c.uid); }},
      {"name", [](const C& c) { return QVariant(c.showName()); }},
      {"label", [](const C& c) { return QVariant(c.nameAndWidget()); }},
      {"count", [](const C& c) { return QVariant(c.recipeCount); }},
      {"isAll", [](const C& c) { return QVariant(c.isAll); }},
      {"inUse", [](const C& c) { return QVariant(c.inUse); }},
      {"chipId", [](const C& c) { return QVariant(c.chipId); }},
  };
}
}  // namespace

InventoryChipModel::InventoryChipModel(QObject* parent) : ValueListModel(chipRoles(), parent) {}

SearchSelectInventoryLogic::Store SearchSelectInventoryLogic::memoryStore() {
  struct Kept {
    SearchSelectInventoryType type = SearchSelectInventoryType::none;
    QStringList uids;
    QList<CacheInventoryUseInfo> uses;
  };
  // The functions below share one Kept through this pointer, so it lives as long as any of them
  // does, and copies of the store see the same values.
  auto kept = std::make_shared<Kept>();
  return {
      [kept] { return kept->type; },
      [kept](SearchSelectInventoryType t) { kept->type = t; },
      [kept] { return kept->uids; },
      [kept](const QStringList& u) { kept->uids = u; },
      [kept] { return kept->uses; },
      [kept](const QList<CacheInventoryUseInfo>& l) { kept->uses = l; },
  };
}

SearchSelectInventoryLogic::SearchSelectInventoryLogic(QObject* parent)
    : QObject(parent), m_store(memoryStore()) {
  QQmlEngine::setObjectOwnership(&m_chips, QQmlEngine::CppOwnership);
}

void SearchSelectInventoryLogic::setPantry(InventoryController* pantry) {
  if (pantry == m_pantry) return;
  m_pantry = pantry;
  Q_EMIT inputsChanged();
}

void SearchSelectInventoryLogic::setRecipes(RecipeController* recipes) {
  if (recipes == m_recipes) return;
  m_recipes = recipes;
  Q_EMIT inputsChanged();
}

SearchSelectInventoryType SearchSelectInventoryLogic::filterType() {
  // The stored type is read once and then cached. A store set after the first call no longer
  // affects the result, so setStore belongs before any use of the filter.
  if (!m_type) m_type = m_store.type ? m_store.type() : SearchSelectInventoryType::none;
  return *m_type;
}

void SearchSelectInventoryLogic::setFilterType(SearchSelectInventoryType type) {
  m_type = type;
  if (m_store.setType) m_store.setType(type);
}

// The pointer leads into the model's rows and is good only until the next setRows.
const SearchShowInventoryInfo* SearchSelectInventoryLogic::chip(int chipId) const {
  for (const SearchShowInventoryInfo& c : m_chips.rows())
    if (c.chipId == chipId) return &c;
  return nullptr;
}

void SearchSelectInventoryLogic::clear() {
  // m_loadState stays as it is. If nothing was loaded yet, hasItems() still reads the stored uids,
  // which are emptied here too, so it turns false either way.
  setFilterType(SearchSelectInventoryType::none);
  m_uids.clear();
  m_uses.clear();
  m_chips.setRows({});
  if (m_store.setUids) m_store.setUids({});
  if (m_store.setPlanUses) m_store.setPlanUses({});
  Q_EMIT listChanged();
}

void SearchSelectInventoryLogic::reload(const QStringList& uids, SearchSelectInventoryType type) {
  // clear() also empties m_uids, so uids must not be a reference to that list, such as the one
  // uidList() returns. The new type and uids are stored afterwards because clear() resets both in
  // the store.
  clear();
  setFilterType(type);
  if (m_store.setUids) m_store.setUids(uids);
  load(uids, true);
  updateIsUse();
}

void SearchSelectInventoryLogic::initLoad() {
  // load moves the state on from noInit, so a second call does nothing. With no stored uids the
  // state stays noInit, and a later call looks again.
  if (filterType() == SearchSelectInventoryType::none || m_loadState != LoadState::noInit) return;
  const QStringList stored = m_store.uids ? m_store.uids() : QStringList();
  if (stored.isEmpty()) return;
  load(stored, false);
  m_uses = m_store.planUses ? m_store.planUses() : QList<CacheInventoryUseInfo>();
  updateIsUse();
}

void SearchSelectInventoryLogic::load(const QStringList& uids, bool open) {
  m_uids = uids;
  m_loadState = LoadState::loading;
  m_chips.setRows({});
  Q_EMIT listChanged();

  // Each given uid in order, its items from the pantry's sections; uids of deleted items give
  // nothing.
  QList<InventoryItem> items;
  if (m_pantry)
    for (const QString& uid : uids)
      for (const InventoryShowInfo& section : m_pantry->showList())
        for (const InventoryItem& item : section.dataList)
          if (item->uid == uid) items << item;

  const QString allText = InventoryController::searchText(items);
  const auto countOf = [this](const QString& text) {
    return m_recipes ? int(m_recipes->searchRecipe(text).size()) : 0;
  };
  const int allCount = countOf(allText);
  QList<SearchShowInventoryInfo> chips{SearchShowInventoryInfo::allTag(allCount, allText)};
  for (const InventoryItem& item : items) {
    // With nothing found for all of them together, no single item can find anything.
    if (allCount == 0) {
      chips << SearchShowInventoryInfo::info(*item, 0);
      continue;
    }
    if (item->name.value_or(QString()).isEmpty()) continue;
    chips << SearchShowInventoryInfo::info(*item, countOf(*item->name));
  }
  m_chips.setRows(std::move(chips));
  m_loadState = LoadState::loadOk;
  Q_EMIT listChanged();
  // The all chip is the first row, so first() is valid even when no item was found. The rows are
  // set before this signal because the receiver looks the chip up by its id.
  if (open) Q_EMIT openChip(m_chips.rows().first().chipId);
}

void SearchSelectInventoryLogic::updateIsUse() {
  for (CacheInventoryUseInfo& use : m_uses)
    use.loadRecipe([this](const QString& uid) {
      return m_recipes ? m_recipes->getRecipe(uid, true) : std::optional<RecipeInfo>();
    });
  QList<SearchShowInventoryInfo> chips = m_chips.rows();
  bool everyItemUsed = true;
  for (SearchShowInventoryInfo& c : chips) {
    if (c.isAll) continue;
    const QString name = c.name.value_or(QString());
    if (!name.isEmpty())
      c.inUse = std::any_of(m_uses.begin(), m_uses.end(),
                            [&](const CacheInventoryUseInfo& use) { return use.containFood(name); });
    // One unmarked item is enough to leave the all chip unmarked: with tomato used and egg not,
    // everyItemUsed ends false. An item without a name is not matched and keeps its default of
    // false.
    everyItemUsed = everyItemUsed && c.inUse;
  }
  // The all chip is marked only when there are item chips and every one of them is.
  if (chips.size() >= 2 && chips.first().isAll) chips.first().inUse = everyItemUsed;
  m_chips.setRows(std::move(chips));
  Q_EMIT listChanged();
}

void SearchSelectInventoryLogic::setChipCount(int chipId, int count) {
  QList<SearchShowInventoryInfo> chips = m_chips.rows();
  for (SearchShowInventoryInfo& c : chips)
    if (c.chipId == chipId) {
      if (c.recipeCount == count) return;
      c.recipeCount = count;
    }
  m_chips.setRows(std::move(chips));
  Q_EMIT listChanged();
}

QList<CacheInventoryUseInfo> SearchSelectInventoryLogic::getCacheList(const QString& text) {
  QList<CacheInventoryUseInfo> out;
  for (const CacheInventoryUseInfo& use : m_uses)
    if (use.containFood(text)) out << use;
  return out;
}

QStringList SearchSelectInventoryLogic::usedPlanNames(const QString& text) {
  QStringList out;
  for (const CacheInventoryUseInfo& use : getCacheList(text)) {
    if (use.name && !use.name->isEmpty()) out << *use.name;
    else out << (use.recipe ? use.recipe->recipeName.value_or(QString()) : QString());
  }
  return out;
}

bool SearchSelectInventoryLogic::recordsUses() {
  // m_uids is empty until a filter has loaded, so plans made before initLoad do not overwrite the
  // stored uses.
  return !m_uids.isEmpty() && filterType() == SearchSelectInventoryType::select;
}

void SearchSelectInventoryLogic::storeUsesAndMark() {
  if (m_store.setPlanUses) m_store.setPlanUses(m_uses);
  updateIsUse();
}

void SearchSelectInventoryLogic::addPlanUse(const QString& recipeId, const QString& name) {
  if (!recordsUses()) return;
  while (m_uses.size() > search_select_inventory::kKeptUses) m_uses.removeFirst();
  CacheInventoryUseInfo use;
  if (!name.isEmpty()) use.name = name;
  if (!recipeId.isEmpty()) use.recipeId = recipeId;
  m_uses << use;
  storeUsesAndMark();
}

void SearchSelectInventoryLogic::removePlanUse(const QString& recipeId, const QString& name) {
  if (!recordsUses()) return;
  m_uses.removeIf([&](const CacheInventoryUseInfo& use) {
    const QString id = use.recipeId.value_or(QString());
    // A use that has a recipe id is matched by that id alone, and its name is not looked at. A use
    // stored with id "r1" and name "Soup" goes for recipeId "r1" but stays when only the name
    // "Soup" is given.
    if (!id.isEmpty()) return !recipeId.isEmpty() && id == recipeId;
    const QString useName = use.name.value_or(QString());
    return !useName.isEmpty() && useName == name;
  });
  storeUsesAndMark();
}

void SearchSelectInventoryLogic::renamePlanUse(const QString& oldName, const QString& newName) {
  if (!recordsUses()) return;
  for (CacheInventoryUseInfo& use : m_uses)
    if (use.name && *use.name == oldName) {
      use.name = newName;
      break;
    }
  storeUsesAndMark();
}
