/*
 * Keeps the pantry in memory as sections of shared items, and writes item and group edits to the
 * database. m_showList is the base: section 0 takes the items without a known group, and section k
 * + 1 belongs to group k of m_groupList. The use-up, expired and expiring views point at the same
 * item objects, so after a change extraInventoryListLoad() rebuilds them and updateList() then
 * publishes the lists to the models and listeners. A load comes in through swapIn(), which
 * replaces the held lists as a whole. Searches over the held lists use a cache of joined names
 * that list edits drop.
 */
#include "controller/inventory_controller.h"

#include "base/service/refresh_hub.h"
#include "base/util/text_util.h"
#include "combined_weight/proportion_info.h"
#include "controller/buy_todo_controller.h"
#include "controller/holder_settings.h"
#include "controller/i_analytics_recorder.h"
#include "data/db/dao_factory.h"
#include "data/info/info_tr.h"

#include <QHash>

#include <algorithm>

using namespace Qt::StringLiterals;

// These numbers go out in the model rows as "state" and "type". Spelled out here, they stay the
// same when the enum is reordered.
int inventoryTypeIndex(InventoryType type) {
  switch (type) {
  case InventoryType::normal: return 0;
  case InventoryType::useUp: return 1;
  case InventoryType::expired: return 2;
  case InventoryType::expiring: return 3;
  }
  return 0;
}

// ---------------------------------------------------------------- InventoryShowInfo

bool InventoryShowInfo::shows(const InventoryInfo& item) const {
  // A used-up item stays in its section's dataList but is shown only by the use-up view.
  // Selection, counts and filters therefore ask shows() instead of trusting the length of
  // dataList.
  return type == InventoryType::useUp || !item.isUseUp();
}

// Hidden items count as selected, so they cannot block the answer: with two selected items and one
// unselected used-up item, a normal section gives true. A section that shows nothing gives true as
// well.
bool InventoryShowInfo::isAllSelect() const {
  return std::all_of(dataList.begin(), dataList.end(),
                     [&](const InventoryItem& i) { return !shows(*i) || i->isSelect; });
}

// The opposite rule to isAllSelect(): a hidden item that is still marked selected does not count,
// and a section that shows nothing gives false.
bool InventoryShowInfo::isExitSelect() const {
  return std::any_of(dataList.begin(), dataList.end(),
                     [&](const InventoryItem& i) { return shows(*i) && i->isSelect; });
}

qsizetype InventoryShowInfo::dataListNoUseUpCount() const {
  return std::count_if(dataList.begin(), dataList.end(), [&](const InventoryItem& i) { return shows(*i); });
}

// ---------------------------------------------------------------- InventoryController

InventoryController::InventoryController(HolderContext context, QObject* parent)
    : QObject(parent),
      m_ctx(context),
      m_sectionModel({"groupName", "type", "isSearch", "items"}),
      m_fixedModel({"groupName", "type", "isSearch", "items"}),
      m_groupModel({"name", "isOpen"}),
      m_load(this, [this]() -> MyDatabase& { return m_ctx.daos.db(); }, u"inventory controller load error"_s,
             {.started = [this] { setPagerState(PagerState::loading); },
              .read =
                  [] {
                    // The read captures nothing, so it cannot touch the held lists; it works on
                    // the snapshot and hands its result to swapIn.
                    return HolderLoad<Loaded>::Read([](ReadSnapshot& on) {
                      Loaded out{on.first().inventoryDao().queryAllBean(),
                                 on.first().otherDao().contentOf(OtherInfo::kPantryGroups)};
                      // In order once: each section then takes its items in that order.
                      std::stable_sort(out.items.begin(), out.items.end(), SortInfo::Less{});
                      return out;
                    });
                  },
              .swapIn = [this](const Loaded& loaded) { swapIn(loaded); },
              .failed =
                  [this] {
                    // The lists held before the failed load stay in place and are published again
                    // along with the error state.
                    setPagerState(PagerState::error);
                    updateList();
                  }}) {}

// A missing weight goes out as an invalid QVariant, which keeps it apart from the weight 0 that
// useUp() stores. Missing texts are flattened to empty strings.
QVariantMap InventoryController::toRow(const InventoryInfo& item) {
  return {{u"uid"_s, item.uid},
          {u"name"_s, item.name.value_or(QString())},
          {u"weight"_s, item.weight ? QVariant(*item.weight) : QVariant()},
          {u"unit"_s, item.unit.value_or(QString())},
          {u"group"_s, item.group.value_or(QString())},
          {u"index"_s, item.index.value_or(QString())},
          {u"state"_s, inventoryTypeIndex(item.stateType())},
          {u"isSelect"_s, item.isSelect}};
}

// Used-up items are included even in normal sections; the reader of the row has to tell them by
// their "state".
QVariantMap InventoryController::toRow(const InventoryShowInfo& section) {
  QVariantList items;
  for (const auto& i : section.dataList) items << toRow(*i);
  return {{u"groupName"_s, section.groupName().value_or(QString())},
          {u"type"_s, inventoryTypeIndex(section.type)},
          {u"isSearch"_s, section.isSearch},
          {u"items"_s, items}};
}

// Fetching the DAO here also reports an edit to m_load and drops the name cache. A write that took
// the DAO from m_ctx directly would skip both.
InventoryDao& InventoryController::inventoryDao() {
  listsEdited();
  return m_ctx.daos.inventoryDao();
}

// Walking m_showList is enough, since the three views hold the same objects. An empty uid finds
// nothing, even if an item without a uid is held.
InventoryItem InventoryController::findByUid(const QString& uid) const {
  if (uid.isEmpty()) return nullptr;
  for (const auto& s : m_showList)
    for (const auto& i : s.dataList)
      if (i->uid == uid) return i;
  return nullptr;
}

bool InventoryController::isContinuity() const { return m_ctx.settings.isContinuity(); }
void InventoryController::setIsContinuity(bool on) { m_ctx.settings.setIsContinuity(on); }

// A failed query is logged and looks like a food without units. Exceptions that do not derive from
// std::runtime_error still reach the caller.
QList<std::pair<QString, qint64>> InventoryController::recipeFoodUnits(const QString& name) {
  try {
    return m_ctx.daos.recipeDao().queryFoodUnit(name);
  } catch (const std::runtime_error& e) {
    HolderContext::logError(u"inventory unit query error"_s, e);
    return {};
  }
}

void InventoryController::setPagerState(PagerState state) {
  if (m_pagerState == state) return;
  m_pagerState = state;
  Q_EMIT pagerStateChanged();
}

void InventoryController::listsEdited() {
  m_load.edited();
  m_itemNames.reset();
}

// Built at the first search after a reset. The entries follow m_showList, then use-up, expired and
// expiring, so those views sit at m_showList.size() + 0, + 1 and + 2; filterHeldView() relies on
// this order.
const std::vector<InventorySectionNames>& InventoryController::itemNames() const {
  if (m_itemNames) return *m_itemNames;
  std::vector<InventorySectionNames>& out = m_itemNames.emplace();
  out.reserve(std::size_t(m_showList.size()) + 3);
  // Joins a section's names into one text with the start of each. The names "ab", "" and "cde"
  // give the text "abcde" and the starts 0, 2, 2, 5.
  const auto namesOf = [](const InventoryShowInfo& s) {
    InventorySectionNames names;
    names.starts.reserve(s.dataList.size() + 1);
    // An item without a name has an empty one, which no word is in.
    for (const auto& i : s.dataList) {
      names.starts << names.text.size();
      if (i->name) names.text += *i->name;
    }
    // The closing entry is the text's length, so name k runs from starts[k] to starts[k + 1] for
    // the last name too.
    names.starts << names.text.size();
    return names;
  };
  for (const auto& s : m_showList) out.push_back(namesOf(s));
  for (const auto* view : {&m_useUp, &m_expired, &m_expiring}) out.push_back(namesOf(*view));
  return out;
}

void InventoryController::swapIn(const Loaded& loaded) {
  listsEdited();
  // Groups are read before items, because placing an item needs the sections to exist.
  m_storedGroups.read(loaded.groups, &InventoryGroupInfo::fromJson, u"pantry groups"_s);
  m_showList.clear();
  m_groupList.clear();
  for (const auto& g : m_storedGroups.values()) m_groupList << std::make_shared<InventoryGroupInfo>(g);
  m_showList << InventoryShowInfo{};
  // Each section shares its group object with m_groupList, so a new name or open state set through
  // one shows in the other.
  for (const auto& g : m_groupList) m_showList << InventoryShowInfo{{}, g, InventoryType::normal, false};
  // Group name → first section, so placing an item does not walk the sections.
  QHash<QString, qsizetype> sectionOf;
  // Walked backwards because insert() replaces an earlier entry: if two groups share a name, the
  // lower section is written last and wins, as it does in sectionIndexFor(). Section 0 is left out
  // since it has no group.
  for (qsizetype i = m_showList.size() - 1; i >= 1; --i)
    if (auto n = m_showList[i].groupName()) sectionOf.insert(*n, i);
  // The items come in order, so each section's are in order too.
  for (const auto& item : loaded.items) {
    // An item whose group is unknown lands in section 0 but keeps its group name, which lets
    // addInventoryGroupList() pick it up later.
    qsizetype at = 0;
    if (item.group) at = sectionOf.value(*item.group, 0);
    m_showList[at].dataList << std::make_shared<InventoryInfo>(item);
  }
  extraInventoryListLoad();
  // Damaged group text sets the error state, yet the items are still placed and published.
  setPagerState(m_storedGroups.isDamaged() ? PagerState::error : PagerState::ok);
  updateList();
}

// Must run after a change to the sections or to something an item's state depends on; otherwise
// the views keep showing the old distribution. It publishes nothing, so updateList() has to
// follow.
void InventoryController::extraInventoryListLoad() {
  // The cache also covers the three views, so it is out of date as soon as they are refilled.
  m_itemNames.reset();
  m_useUp.dataList.clear();
  m_expired.dataList.clear();
  m_expiring.dataList.clear();
  for (const auto& s : m_showList)
    for (const auto& item : s.dataList) {
      // The views receive the shared pointer, not a copy, so an edit or selection made in a view
      // is also made in the item's section. An item lands in one view at most.
      switch (item->stateType()) {
      case InventoryType::useUp: m_useUp.dataList << item; break;
      case InventoryType::expired: m_expired.dataList << item; break;
      case InventoryType::expiring: m_expiring.dataList << item; break;
      case InventoryType::normal: break;
      }
    }
  // Taken once for both sorts, so that an item without an expiration date compares as the same
  // moment throughout; a clock read per comparison could give the sort an inconsistent order.
  const MicroTime now = MicroTime::now();
  const auto byExpiry = [&](const InventoryItem& a, const InventoryItem& b) {
    return a->expirationDate().value_or(now) < b->expirationDate().value_or(now);
  };
  std::stable_sort(m_expired.dataList.begin(), m_expired.dataList.end(), byExpiry);
  std::stable_sort(m_expiring.dataList.begin(), m_expiring.dataList.end(), byExpiry);
}

// Publishes the held state: models first, then the hub and the signal, so that listeners find the
// models up to date. It does not rebuild the three views.
void InventoryController::updateList() {
  listsEdited();
  const auto sectionRow = [](const InventoryShowInfo& s) { return toRow(s); };
  m_sectionModel.setList(m_showList, sectionRow);
  // The three rows are present even when empty, in this fixed order.
  m_fixedModel.setList(QList<InventoryShowInfo>{m_useUp, m_expired, m_expiring}, sectionRow);
  m_groupModel.setList(m_groupList, [](const InventoryGroup& g) {
    return QVariantMap{{u"name"_s, g->name.value_or(QString())}, {u"isOpen"_s, g->isOpen.value_or(false)}};
  });
  m_ctx.hub.refresh(TAG_InventoryList);
  Q_EMIT listsChanged();
}

// ---------------------------------------------------------------- queries

bool InventoryController::listDataNull() const {
  // True when no section has items, however many groups exist. listIsNull() is stricter: an empty
  // pantry that has one group is null here but not there.
  return std::all_of(m_showList.begin(), m_showList.end(), [](const auto& s) { return s.dataList.isEmpty(); });
}

bool InventoryController::listIsNull() const {
  return m_showList.isEmpty() || (m_showList.size() == 1 && m_showList.first().dataList.isEmpty());
}

// Used-up items are left out, and so are items that have no uid.
QStringList InventoryController::allSearchUidList() const {
  QStringList out;
  for (const auto& s : m_showList)
    for (const auto& i : s.dataList)
      if (!i->isUseUp() && !i->uid.isEmpty()) out << i->uid;
  return out;
}

QString InventoryController::searchText(const QList<InventoryItem>& items) {
  QString out;
  for (const auto& i : items)
    if (!i->isUseUp() && i->name) out += *i->name + u' ';
  return out.trimmed();
}

// Equality ignores outer spaces on both sides, but the contains test takes text as given: "Milk "
// finds the item "Milk" and "Milk powder", not "Milkshake". Used-up items are found too, which
// transfer() needs to restock them.
QList<InventoryItem> InventoryController::findInventoryName(const QString& text, bool contains) const {
  QList<InventoryItem> out;
  const QString trimmed = text.trimmed();
  for (const auto& s : m_showList)
    for (const auto& i : s.dataList) {
      if (!i->name || i->name->isEmpty()) continue;
      if (i->name->trimmed() == trimmed || (contains && i->name->contains(text))) out << i;
    }
  return out;
}

// An exact comparison without trimming, unlike findInventoryName(). No name matches an item that
// has no name.
bool InventoryController::hasItemNamed(const std::optional<QString>& name) const {
  for (const auto& s : m_showList)
    for (const auto& i : s.dataList)
      if (i->name == name) return true;
  return false;
}

// Units come most used first, and the stable sort keeps equal counts in the order they were met:
// "pcs", "g", "g", "ml" gives g 2, pcs 1, ml 1.
QList<std::pair<QString, qint64>> InventoryController::queryAllUnit() const {
  QList<std::pair<QString, qint64>> out;
  for (const auto& s : m_showList)
    for (const auto& i : s.dataList) {
      if (!i->unit || i->unit->isEmpty()) continue;
      auto found = std::find_if(out.begin(), out.end(), [&](const auto& t) { return t.first == *i->unit; });
      if (found == out.end())
        out << std::pair<QString, qint64>{*i->unit, 1};
      else
        ++found->second;
    }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return out;
}

// Suggests the reminder most often used with the same expDay. Items with reminders 3, 5, 3 suggest
// 3; with 3 and 5 there is no suggestion, as no value occurs twice.
std::optional<qint64> InventoryController::findAutoUpdateRemindDay(qint64 expDay) const {
  QList<std::pair<qint64, qint64>> counts;
  for (const auto& s : m_showList)
    for (const auto& i : s.dataList) {
      if (i->expDay != expDay || !i->remindDay) continue;
      auto found = std::find_if(counts.begin(), counts.end(), [&](const auto& t) { return t.first == *i->remindDay; });
      if (found == counts.end())
        counts << std::pair<qint64, qint64>{*i->remindDay, 1};
      else
        ++found->second;
    }
  // At a tie the value met first wins.
  const std::pair<qint64, qint64>* best = nullptr;
  for (const auto& c : counts)
    if (!best || c.second > best->second) best = &c;
  // The checks apply to the winner alone: if 0 occurs three times and 2 twice, the result is
  // nothing, not 2.
  if (!best || best->second < 2 || best->first <= 0) return std::nullopt;
  return best->first;
}

// Gives -1 only when there are no sections. An unknown group falls back to section 0, so a caller
// that must tell unknown groups apart needs groupNameShowInfo(), which gives -1 for them.
qsizetype InventoryController::sectionIndexFor(const std::optional<QString>& group) const {
  if (m_showList.isEmpty()) return -1;
  for (qsizetype i = 0; i < m_showList.size(); ++i)
    if (m_showList[i].groupName() == group) return i;
  return 0;
}

// Items are compared by pointer, so another object with the same uid is not found. An item that no
// section holds gives section 0.
qsizetype InventoryController::sectionHolding(const InventoryItem& item) const {
  for (qsizetype i = 0; i < m_showList.size(); ++i)
    if (m_showList[i].dataList.contains(item)) return i;
  return m_showList.isEmpty() ? -1 : 0;
}

// The key that puts a new item ahead of those already in its section, or the starting key when no
// sections exist yet.
QString InventoryController::getNewInventoryIndex(const std::optional<QString>& group) const {
  const qsizetype at = sectionIndexFor(group);
  if (at < 0) return QString::number(SortInfo::kFirstKey);
  return SortInfo::getFirstSortIndex(m_showList[at].dataList);
}

bool InventoryController::groupIsExist(const std::optional<QString>& name) const {
  if (!name || name->isEmpty()) return false;
  return std::any_of(m_groupList.begin(), m_groupList.end(), [&](const InventoryGroup& g) { return g->name == name; });
}

qsizetype InventoryController::groupNameShowInfo(const std::optional<QString>& name) const {
  for (qsizetype i = 0; i < m_showList.size(); ++i)
    if (m_showList[i].groupName() == name) return i;
  return -1;
}

// ---------------------------------------------------------------- selection and search

void InventoryController::serAllSelect(bool select) {
  // Selection is held state: it is published but not written to the database.
  for (auto* view : {&m_useUp, &m_expired, &m_expiring})
    for (auto& i : view->dataList) i->isSelect = select;
  for (auto& s : m_showList)
    for (auto& i : s.dataList) i->isSelect = select;
  updateList();
}

// The three views keep their open state in the settings, groups keep it in the group object. The
// no-group section has neither and counts as open; a group without a stored flag counts as closed.
bool InventoryController::isOpen(const InventoryShowInfo& section) const {
  switch (section.type) {
  case InventoryType::useUp: return m_ctx.settings.isUseUpOpen();
  case InventoryType::expired: return m_ctx.settings.isExpiredOpen();
  case InventoryType::expiring: return m_ctx.settings.isExpiringOpen();
  case InventoryType::normal: break;
  }
  return !section.groupInfo || section.groupInfo->isOpen.value_or(false);
}

// For a group this changes the held object only, so the caller has to publish and save afterwards.
// On the no-group section it does nothing.
void InventoryController::setOpen(InventoryShowInfo& section, bool open) {
  switch (section.type) {
  case InventoryType::useUp: m_ctx.settings.setIsUseUpOpen(open); return;
  case InventoryType::expired: m_ctx.settings.setIsExpiredOpen(open); return;
  case InventoryType::expiring: m_ctx.settings.setIsExpiringOpen(open); return;
  case InventoryType::normal: break;
  }
  if (section.groupInfo) section.groupInfo->isOpen = open;
}

void InventoryController::setAllIsOpen(bool open) {
  for (auto& s : m_showList) setOpen(s, open);
  for (auto* view : {&m_useUp, &m_expired, &m_expiring}) setOpen(*view, open);
  updateList();
  // One save after the loop covers the open flags of all groups.
  saveGroupToDatabase();
}

void InventoryController::toggleOpen(InventoryType type, const std::optional<QString>& group) {
  if (type != InventoryType::normal) {
    // A throwaway section is enough here, because for these types isOpen() and setOpen() look at
    // nothing but the type.
    InventoryShowInfo view{{}, nullptr, type, false};
    setOpen(view, !isOpen(view));
    updateList();
    return;
  }
  for (const auto& g : m_groupList)
    if (g->name == group) {
      updateGroupState(g);
      return;
    }
}

void InventoryController::allSelectOnClick(InventoryShowInfo& section) {
  // Decided before the loop, since changing the items changes what isAllSelect() answers. A partly
  // selected section becomes fully selected, and a second click clears it.
  const bool select = !section.isAllSelect();
  for (auto& i : section.dataList)
    if (section.shows(*i)) i->isSelect = select;
  updateList();
}

namespace {

// One matching word is enough, and the comparison is case-sensitive.
bool holdsAnyWord(const QString& name, const QStringList& words) {
  return std::any_of(words.begin(), words.end(), [&](const QString& w) { return name.contains(w); });
}

// The filtered copy of a section from the items kept; nothing when none is.
std::optional<InventoryShowInfo> filteredCopy(const InventoryShowInfo& section, QList<InventoryItem> kept) {
  if (kept.isEmpty()) return std::nullopt;
  // The copy gets its own group object marked open, so results appear unfolded without changing
  // the real group's state. The items are still the shared ones, so selecting a result selects the
  // held item.
  InventoryShowInfo out{std::move(kept), nullptr, section.type, true};
  if (section.groupInfo)
    out.groupInfo = std::make_shared<InventoryGroupInfo>(InventoryGroupInfo{section.groupInfo->name, true});
  return out;
}

// The shown items of a section whose name holds one of the words; nothing when none does.
std::optional<InventoryShowInfo> filterByWords(const QStringList& words, const InventoryShowInfo& section) {
  QList<InventoryItem> kept;
  for (const auto& i : section.dataList)
    if (i->name && holdsAnyWord(*i->name, words) && section.shows(*i)) kept << i;
  return filteredCopy(section, std::move(kept));
}

// Calls found(k) for each name k, in order, that holds the word: a hit that runs from one
// name into the next is no hit.
template <typename Found>
void findInNames(const QString& word, const InventorySectionNames& names, Found&& found) {
  // An empty word would also hit at the very end of the text, where starts has no entry k + 1.
  if (word.isEmpty()) return;  // the words of a search are never empty
  const QList<qsizetype>& starts = names.starts;
  qsizetype from = 0;
  while ((from = names.text.indexOf(word, from)) >= 0) {
    // The name the hit begins in: the last that begins at or before it.
    const qsizetype k = std::upper_bound(starts.begin(), starts.end(), from) - starts.begin() - 1;
    // With the names "ab", "" and "cde", the word "bc" hits at 1 in name 0, but 1 + 2 is past its
    // end at 2, so it is dropped. The word "c" hits at 2, and upper_bound steps over the empty
    // name to name 2.
    if (from + word.size() <= starts[k + 1]) {
      found(k);
      // Going on at the next name reports a name once, however often it holds the word.
      from = starts[k + 1];
    } else {
      // Moves by one, not past the hit, as a real hit may overlap it: in "ba", "aa" the word "aa"
      // first hits at 1 across the border, then at 2 inside the second name.
      ++from;
    }
  }
}

// The same as filterByWords, from the section's names: only the items that match are read.
std::optional<InventoryShowInfo> filterByNames(const QStringList& words, const InventoryShowInfo& section,
                                               const InventorySectionNames& names) {
  QList<InventoryItem> kept;
  // k indexes dataList as it stood when the names were joined, so names must come from this same
  // section with no list change in between.
  const auto keep = [&](qsizetype k) {
    if (section.shows(*section.dataList[k])) kept << section.dataList[k];
  };
  // A single word reports its names in order and once each, so they can be kept directly.
  if (words.size() == 1) {
    findInNames(words.first(), names, keep);
  } else {
    // Several words are collected as flags first: an item that matches two words is kept once, and
    // the result follows the section's order instead of the words'.
    std::vector<bool> holds(std::size_t(section.dataList.size()), false);
    for (const QString& w : words) findInNames(w, names, [&](qsizetype k) { holds[std::size_t(k)] = true; });
    for (qsizetype k = 0; k < section.dataList.size(); ++k)
      if (holds[std::size_t(k)]) keep(k);
  }
  return filteredCopy(section, std::move(kept));
}

}  // namespace

std::optional<InventoryShowInfo> InventoryController::filterShowInfo(const QString& text,
                                                                     const InventoryShowInfo& section) {
  // Without a text the section comes back as it is, hidden items included and not marked as a
  // search result.
  if (text.isEmpty()) return section;
  return filterByWords(TextUtil::getSearchTextList(text), section);
}

QList<InventoryShowInfo> InventoryController::filterShowList(const QString& text,
                                                             const QList<InventoryShowInfo>& sections) {
  if (text.isEmpty()) return sections;
  const QStringList words = TextUtil::getSearchTextList(text);
  QList<InventoryShowInfo> out;
  for (const auto& s : sections)
    if (auto f = filterByWords(words, s)) out << std::move(*f);
  return out;
}

// Gives what filterShowList() gives for the held sections, but searches the cached names. Entry k
// of the names belongs to section k.
QList<InventoryShowInfo> InventoryController::filterHeldShowList(const QString& text) const {
  if (text.isEmpty()) return m_showList;
  const QStringList words = TextUtil::getSearchTextList(text);
  const std::vector<InventorySectionNames>& names = itemNames();
  QList<InventoryShowInfo> out;
  for (qsizetype k = 0; k < m_showList.size(); ++k)
    if (auto f = filterByNames(words, m_showList[k], names[std::size_t(k)])) out << std::move(*f);
  return out;
}

std::optional<InventoryShowInfo> InventoryController::filterHeldView(const QString& text, InventoryType type) const {
  std::size_t at = 0;
  switch (type) {
  case InventoryType::useUp: at = 0; break;
  case InventoryType::expired: at = 1; break;
  case InventoryType::expiring: at = 2; break;
  // There can be several normal sections, so this type names no single view.
  case InventoryType::normal: return std::nullopt;
  }
  const InventoryShowInfo& view = at == 0 ? m_useUp : at == 1 ? m_expired : m_expiring;
  if (text.isEmpty()) return view;
  // With four sections held, the expiring view is entry 4 + 2 = 6 of the names.
  return filterByNames(TextUtil::getSearchTextList(text), view, itemNames()[std::size_t(m_showList.size()) + at]);
}

// ---------------------------------------------------------------- item edits

void InventoryController::storeResortedIfNeeded(InventoryShowInfo& section) {
  // Renumbering may change the key of each item in the section, so the whole section is written
  // back.
  if (!SortInfo::isNeedResortList(section.dataList)) return;
  SortInfo::resortList(section.dataList);
  for (const auto& i : section.dataList) inventoryDao().updateBean(*i);
}

// The true stands for zeroIsCancel: a step that adds nothing is recorded as a cancel. Without a
// source nothing is recorded, but the step still runs.
void InventoryController::runInventoryAdd(const std::optional<QString>& source, const std::function<qint64()>& step) {
  runCountedAdd(m_ctx.analytics, source, &ProductAnalyticsEventDraft::inventoryItemAddStarted,
                &ProductAnalyticsEventDraft::inventoryItemAddFinished, true, step);
}

void InventoryController::insertNew(const InventoryItem& item, bool isSync) {
  // Stored first: a refused write leaves the held list as what is stored.
  inventoryDao().addBean(*item);
  if (m_showList.isEmpty()) m_showList << InventoryShowInfo{};
  InventoryShowInfo& section = m_showList[sectionIndexFor(item->group)];
  // The item goes to the top whatever its key says, while a later load sorts by key. The caller
  // should give it a key such as getNewInventoryIndex() returns, or it will move at the next load.
  section.dataList.prepend(item);
  extraInventoryListLoad();
  updateList();
  storeResortedIfNeeded(section);
  if (isSync) HolderContext::startSync();
}

void InventoryController::addInventory(const InventoryItem& item, bool isSync,
                                       const std::optional<QString>& analyticsSource) {
  m_load.beforeEdit();
  runInventoryAdd(analyticsSource, [&] {
    insertNew(item, isSync);
    return qint64(1);
  });
}

// Stores the item and moves it when its group now belongs to another section; the caller sets the
// new group on the item beforehand. A null item is ignored.
void InventoryController::updateInventory(const InventoryItem& item, bool isSync) {
  if (!item) return;
  if (m_showList.isEmpty()) m_showList << InventoryShowInfo{};
  const qsizetype from = sectionHolding(item);
  // An item whose group names no existing group belongs to the no-group section: where it
  // already stands there it stays, keeping its key.
  const qsizetype to = sectionIndexFor(item->group);
  // Stored from a copy before the held item and lists change, so a refused write changes
  // nothing held (not even the stamp).
  InventoryInfo stored = *item;
  // A key orders items within one section, so a move needs a new one that puts the item at the top
  // of its new section.
  if (to != from) stored.index = SortInfo::getFirstSortIndex(m_showList[to].dataList);
  inventoryDao().updateBean(stored);
  *item = std::move(stored);
  if (to != from) {
    m_showList[from].dataList.removeAll(item);
    m_showList[to].dataList.prepend(item);
  }
  storeResortedIfNeeded(m_showList[from]);
  extraInventoryListLoad();
  updateList();
  if (isSync) HolderContext::startSync();
}

void InventoryController::del(const InventoryItem& item, bool isSync) {
  // Deleted in the database first: if that throws, the item is still held in its section.
  inventoryDao().delBean(item->uid);
  for (auto& s : m_showList) s.dataList.removeAll(item);
  if (isSync) HolderContext::startSync();
  extraInventoryListLoad();
  updateList();
}

void InventoryController::delList(const QList<InventoryItem>& items) {
  // Passing false holds back the sync for each item; a single one starts after the loop.
  for (const auto& i : items) del(i, false);
  extraInventoryListLoad();
  updateList();
  HolderContext::startSync();
}

void InventoryController::useUp(const InventoryItem& item) {
  // Worked out on a copy, so the held item keeps its weight if the write throws. The item stays in
  // its section and moves into the use-up view with the rebuild.
  InventoryInfo stored = *item;
  stored.weight = 0;
  inventoryDao().updateBean(stored);
  *item = std::move(stored);
  extraInventoryListLoad();
  updateList();
}

void InventoryController::useUpList(const QList<InventoryItem>& items) {
  for (const auto& i : items) {
    useUp(i);
    i->isSelect = false;
  }
  extraInventoryListLoad();
  updateList();
  HolderContext::startSync();
}

void InventoryController::changeGroup(const InventoryItem& item, const std::optional<QString>& group) {
  const std::optional<QString> before = item->group;
  // updateInventory() reads the target section from the item itself, so the new group has to be
  // set before the call and put back if it fails.
  item->group = group;
  try {
    updateInventory(item, false);
  } catch (...) {
    item->group = before;  // updateInventory changed nothing else held
    throw;
  }
}

void InventoryController::changeListGroup(const QList<InventoryItem>& items, const std::optional<QString>& group) {
  for (const auto& i : items) {
    i->isSelect = false;
    changeGroup(i, group);
  }
  extraInventoryListLoad();
  updateList();
}

void InventoryController::moveToTop(const InventoryItem& item) {
  if (m_showList.isEmpty()) m_showList << InventoryShowInfo{};
  InventoryShowInfo& section = m_showList[sectionIndexFor(item->group)];
  // Taken out first so that its own key does not count when the new first key is worked out.
  // During delGroup() the item is not in this section yet, and the removal does nothing.
  section.dataList.removeAll(item);
  item->index = SortInfo::getFirstSortIndex(section.dataList);
  section.dataList.prepend(item);
  inventoryDao().updateBean(*item);
  storeResortedIfNeeded(section);
  extraInventoryListLoad();
  updateList();
}

void InventoryController::moveInventoryInfo(InventoryShowInfo& section, int from, int to) {
  if (from < 0 || from >= section.dataList.size()) return;
  const InventoryItem item = section.dataList.takeAt(from);
  // to counts positions in the list without the moved item. With five items, from 1 and to 9, four
  // remain and to becomes 4, the end.
  to = std::clamp(to, 0, static_cast<int>(section.dataList.size()));
  // Crowded keys are spread before the new key is chosen, so that there is room between the two
  // neighbours.
  storeResortedIfNeeded(section);
  item->index = SortInfo::getInsertSortIndexList(section.dataList, to);
  section.dataList.insert(to, item);
  // The item is already back in its section, so updateInventory() sees no change of section and
  // stores the key just set.
  updateInventory(item, false);
}

void InventoryController::resetStartDate(const InventoryItem& item) {
  const MicroTime today = InventoryInfo::todayKey();
  // If the start date is already today's key, nothing is written or published.
  if (item->startDate && item->startDate->toWireMs() == today.toWireMs()) return;
  InventoryInfo changed = *item;
  changed.startDate = today;
  inventoryDao().updateBean(changed);
  *item = std::move(changed);
  extraInventoryListLoad();
  updateList();
}

// The ratio is not part of toRow(), so neither the views nor the models are refreshed.
void InventoryController::updateRatio(const InventoryItem& item, double ratio) {
  if (item->ratio == ratio) return;
  InventoryInfo changed = *item;
  changed.ratio = ratio;
  inventoryDao().updateBean(changed);
  *item = std::move(changed);
}

void InventoryController::addTodoFoodToInventory(const QList<TodoFoodGroupInfo>& rows) {
  m_load.beforeEdit();
  if (rows.isEmpty()) return;
  // The count from transfer() goes to the analytics pair; rows that change nothing end up as a
  // cancel.
  runInventoryAdd(u"shopping"_s, [&] { return transfer(rows); });
}

qint64 InventoryController::transfer(const QList<TodoFoodGroupInfo>& rows) {
  // The batch is worked out on copies, written in one transaction and only then put into the
  // held lists: a failure leaves the pantry as it was, so moving the groups again cannot add
  // any of them twice.
  QHash<const InventoryInfo*, InventoryItem> copies;  // held item → its changed copy
  QList<InventoryItem> changed;                        // held items, in the order first changed
  QList<InventoryItem> added;                          // the new items, newest first
  // No group is given, so new items go to section 0; -1 means no section exists yet.
  const qsizetype target = sectionIndexFor(std::nullopt);
  // A held item has one copy for the whole batch, so two rows for the same food add up on it.
  // Asking for the copy already lists the item as changed, and it will be written.
  const auto copyOf = [&](const InventoryItem& held) -> InventoryItem {
    auto it = copies.find(held.get());
    if (it == copies.end()) {
      it = copies.insert(held.get(), std::make_shared<InventoryInfo>(*held));
      changed << held;
    }
    return *it;
  };
  const auto addNew = [&](const QString& nameText, std::optional<double> weight, const std::optional<QString>& unit) {
    // Each new item gets a key ahead of the one added before it, and the first gets a key ahead of
    // the section's items. This matches the newest-first order of added.
    const QString key = !added.isEmpty() ? SortInfo::getFirstSortIndex(added)
                        : target < 0     ? QString::number(SortInfo::kFirstKey)
                                         : SortInfo::getFirstSortIndex(m_showList[target].dataList);
    auto item = std::make_shared<InventoryInfo>(InventoryInfo::create(key));
    item->name = nameText;
    item->weight = weight;
    item->unit = unit;
    item->isSelect = false;
    added.prepend(item);
  };
  qint64 count = 0;
  for (const auto& row : rows) {
    const QList<ProportionInfo> amounts = row.noClearProportionList();
    if (!row.name || row.name->isEmpty()) continue;
    const QString nameText = *row.name;
    QList<InventoryItem> same;
    for (const auto& held : findInventoryName(nameText, false)) same << copyOf(held);
    // Items created by earlier rows take part too, so a food listed in two rows can be merged
    // instead of added twice.
    for (const auto& fresh : std::as_const(added))
      if (fresh->name && fresh->name->trimmed() == nameText.trimmed()) same << fresh;
    // A row without amounts adds an item without a weight if the food is unknown. If it is known,
    // only used-up items are restocked; a food still in stock stays as it is and is not counted.
    if (amounts.isEmpty()) {
      if (same.isEmpty()) {
        addNew(nameText, std::nullopt, std::nullopt);
        ++count;
        continue;
      }
      for (const auto& item : same) {
        if (!item->isUseUp()) continue;
        if (item->startDate) item->startDate = InventoryInfo::todayKey();
        // Clearing the weight turns "none left" into "amount not given"; a start date, where there
        // is one, begins again today.
        item->weight.reset();
        ++count;
      }
      continue;
    }
    for (const auto& amount : amounts) {
      // The first item whose merge() accepts the amount takes it and the search stops, so an
      // amount is not added to two items.
      auto taker = std::find_if(same.begin(), same.end(), [&](const InventoryItem& i) { return i->merge(amount); });
      if (taker == same.end()) {
        // An amount without a number keeps its wording in the name: "Salt" with the proportion "a
        // pinch" becomes "Salt(a pinch)".
        if (amount.count)
          addNew(nameText, amount.count, amount.unit);
        else
          addNew(amount.proportion.isEmpty() ? nameText : nameText + u"("_s + amount.proportion + u")"_s,
                 std::nullopt, std::nullopt);
      }
      ++count;
    }
  }
  if (changed.isEmpty() && added.isEmpty()) return count;

  // The section the new items go to, as it will stand; renumbered when its keys crowd.
  if (!added.isEmpty() && target >= 0) {
    QList<InventoryItem> targetList = added + m_showList[target].dataList;
    if (SortInfo::isNeedResortList(targetList)) {
      // The held part is swapped for copies before renumbering, so the held keys stay untouched
      // until the write succeeds. copyOf() also lists these items as changed, which gets their new
      // keys stored.
      for (qsizetype i = added.size(); i < targetList.size(); ++i) targetList[i] = copyOf(targetList[i]);
      SortInfo::resortList(targetList);
    }
  }

  m_ctx.daos.db().transaction([&] {
    for (const auto& held : std::as_const(changed)) inventoryDao().updateBean(*copies.value(held.get()));
    // added is newest first, so walking it backwards writes the items in the order the rows gave
    // them.
    for (auto it = added.crbegin(); it != added.crend(); ++it) inventoryDao().addBean(**it);
  });

  // The values are copied into the held objects instead of replacing the pointers, so whoever
  // shares an item sees the change.
  for (const auto& held : std::as_const(changed)) *held = *copies.value(held.get());
  if (!added.isEmpty()) {
    if (m_showList.isEmpty()) m_showList << InventoryShowInfo{};
    QList<InventoryItem>& list = m_showList[target < 0 ? 0 : target].dataList;
    list = added + list;
  }
  extraInventoryListLoad();
  updateList();
  return count;
}

// ---------------------------------------------------------------- groups

void InventoryController::addInventoryGroup(const QString& name) { addInventoryGroupList({name}); }

// Appends sections and groups in the same order, which keeps group k at section k + 1. Names are
// not checked for duplicates here; checkAddGroupName() does that.
void InventoryController::addInventoryGroupList(const QStringList& names) {
  m_load.beforeEdit();
  QList<InventoryShowInfo> sections;
  QList<InventoryGroup> groups;
  for (const auto& name : names) {
    auto group = std::make_shared<InventoryGroupInfo>(InventoryGroupInfo{name, true});
    InventoryShowInfo section{{}, group, InventoryType::normal, false};
    // Items of a group deleted earlier without them (or synced from elsewhere) come back.
    if (!m_showList.isEmpty() && !m_showList.first().groupInfo) {
      auto& noGroup = m_showList.first().dataList;
      // These items already carry the group's name in the database, so changing their section
      // needs no item write.
      for (const auto& i : noGroup)
        if (i->group == name) section.dataList << i;
      noGroup.removeIf([&](const InventoryItem& i) { return i->group == name; });
      std::stable_sort(section.dataList.begin(), section.dataList.end(), SortInfo::Less{});
    }
    sections << section;
    groups << group;
  }
  // The no-group section must come first, or the new groups would start at section 0.
  if (m_showList.isEmpty()) m_showList << InventoryShowInfo{};
  m_showList << sections;
  m_groupList << groups;
  extraInventoryListLoad();
  updateList();
  updateAndSaveGroupList();
}

void InventoryController::addInventoryDefGroup() {
  m_load.beforeEdit();
  QStringList names;
  for (const auto& g : InventoryGroupInfo::defList()) names << g.name.value_or(QString());
  addInventoryGroupList(names);
}

// An empty result means the name is accepted; otherwise it is the message to show. The length
// counts UTF-16 units, so an emoji takes two or more.
QString InventoryController::checkAddGroupName(const QString& text) const {
  if (text.size() > kMaxGroupNameLength) return infoTr(u"最大长度为50"_s);
  for (const auto& s : m_showList)
    if (s.groupInfo && s.groupInfo->name == text) return infoTr(u"名称已存在"_s);
  return {};
}

// The group being renamed is not left out, so its own current name is refused as already existing.
QString InventoryController::checkRenameGroupName(const QString& text) const {
  if (text.size() > kMaxGroupNameLength) return infoTr(u"最大长度为50"_s);
  for (const auto& g : m_groupList)
    if (g->name == text) return infoTr(u"名称已存在"_s);
  return {};
}

QString InventoryController::delGroupMessage(const InventoryGroup& group) {
  // The placeholder is filled after translation, so the translated text has to keep the %s. A null
  // group leaves the brackets empty.
  return infoTr(u"是否要删除「%s」"_s).replace(u"%s"_s, group ? group->name.value_or(QString()) : QString());
}

void InventoryController::renameGroup(const InventoryGroup& group, const QString& newName) {
  m_load.beforeEdit();
  if (!group) return;
  // Kept before the group changes, since the items are found by the old name.
  const std::optional<QString> oldName = group->name;
  group->name = newName;
  // Only the items that carried the old name: a section found some other way (a filtered
  // copy, the no-group section) must never be relabelled.
  for (auto& s : m_showList)
    for (const auto& i : s.dataList) {
      // Without this check a group that had no name would match the items without a group and
      // relabel them.
      if (!oldName || i->group != oldName) continue;
      i->group = newName;
      inventoryDao().updateBean(*i);
    }
  updateAndSaveGroupList();
  HolderContext::startSync();
}

void InventoryController::renameGroupNamed(const QString& oldName, const QString& newName) {
  for (const auto& g : m_groupList)
    if (g->name == oldName) {
      const InventoryGroup group = g;
      return renameGroup(group, newName);
    }
}

void InventoryController::delGroupNamed(const QString& name, bool deleteItems) {
  for (const auto& g : m_groupList)
    if (g->name == name) {
      // A copy: the delete takes the group out of the very list g points into.
      const InventoryGroup group = g;
      return delGroup(group, deleteItems);
    }
}

// The order is that of the groups' sections, and a group without a name gives an empty string, so
// positions still match.
QStringList InventoryController::groupNames() const {
  QStringList out;
  for (const auto& g : m_groupList) out << g->name.value_or(QString());
  return out;
}

void InventoryController::delGroup(const InventoryGroup& group, bool deleteItems) {
  m_load.beforeEdit();
  m_groupList.removeAll(group);
  QList<InventoryItem> collected;
  // The items are gathered before the section goes, because removing it drops its list.
  for (const auto& s : m_showList)
    if (s.groupInfo == group) collected << s.dataList;
  m_showList.removeIf([&](const InventoryShowInfo& s) { return s.groupInfo == group; });
  // Walked from the end because moveToTop() puts each item first: for A, B, C it moves C, then B,
  // then A, and the order A, B, C is kept.
  if (!m_showList.isEmpty())
    for (auto it = collected.crbegin(); it != collected.crend(); ++it) {
      // Kept items go to the no-group section, as their group no longer has one. They keep its
      // name, so adding the group again brings them back.
      if (deleteItems)
        del(*it, false);
      else
        moveToTop(*it);
    }
  extraInventoryListLoad();
  updateList();
  updateAndSaveGroupList();
  HolderContext::startSync();
}

void InventoryController::moveGroupInfo(int from, int to) {
  m_load.beforeEdit();
  if (from < 0 || to < 0 || from >= m_groupList.size() || to >= m_groupList.size() || from + 1 >= m_showList.size() ||
      to + 1 >= m_showList.size())
    return;
  m_groupList.move(from, to);
  // Section 0 has no group, hence the shift by one: moving group 0 to 2 moves section 1 to 3.
  // Moving one list without the other would put items under the wrong group.
  m_showList.move(from + 1, to + 1);
  updateList();
  saveGroupToDatabase();
}

void InventoryController::updateGroupState(const InventoryGroup& group) {
  if (!group) return;
  // A missing flag counts as closed, so the first toggle opens the group.
  group->isOpen = !group->isOpen.value_or(false);
  updateList();
  saveGroupToDatabase();
}

void InventoryController::updateAndSaveGroupList() {
  updateList();
  saveGroupToDatabase();
}

// Writes the whole group list, order and open flags included, as one text.
void InventoryController::saveGroupToDatabase() {
  m_load.beforeEdit();
  // Called directly because this write goes through otherDao(), not through inventoryDao(), which
  // would report the edit itself.
  listsEdited();
  QList<InventoryGroupInfo> values;
  for (const auto& g : m_groupList) values << *g;
  const std::optional<QString> text = m_storedGroups.textFor(values);
  // When textFor() gives no text, the stored groups are left as they are.
  if (!text) return;
  m_ctx.daos.otherDao().updateInventoryGroup(*text);
}
