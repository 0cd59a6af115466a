/*
 * Turns the two-level tag tree into flat rows for a sortable list and applies moves to the tree.
 * dropRow translates row positions into group and child positions for onListReorder or
 * onItemReorder; liftChild and putUnder move a tag between the levels. Each move takes the tag out
 * of the controller's own list, passes the list it goes to through SortInfo::moveResortIndex, and
 * inserts and stores the tag in the callback. Rows are rebuilt when the controller reports
 * treeChanged.
 */
#include "pager/tag/tag_sort_pager_state.h"

#include "pager/tag/tag_uids.h"

using namespace Qt::StringLiterals;

namespace {

// The tag holder stores each tag of a renumbered list, one after another.
auto saveWith(QPointer<TagController> tags) {
  // The store runs in this plain lambda, before the task exists; the returned coroutine finishes
  // without any work of its own.
  return [tags](QList<TagInfo>& list) -> QCoro::Task<void> {
    if (tags) tags->updateTags(&list);
    return []() -> QCoro::Task<void> { co_return; }();
  };
}

}  // namespace

TagSortRowModel::TagSortRowModel(QObject* parent)
    : ValueListModel({{"header", [](const TagSortRow& r) { return QVariant(r.header); }},
                      {"group", [](const TagSortRow& r) { return QVariant(r.group); }},
                      {"item", [](const TagSortRow& r) { return QVariant(r.item); }},
                      {"uid", [](const TagSortRow& r) { return QVariant(r.uid); }},
                      {"name", [](const TagSortRow& r) { return QVariant(r.name); }},
                      {"hasChildren", [](const TagSortRow& r) { return QVariant(r.hasChildren); }}},
                     parent) {}

TagSortPagerState::TagSortPagerState(QObject* parent) : QObject(parent) {}

void TagSortPagerState::setTags(TagController* tags) {
  if (tags == m_tags) return;
  if (m_tags) disconnect(m_tags, nullptr, this, nullptr);
  m_tags = tags;
  if (tags) connect(tags, &TagController::treeChanged, this, &TagSortPagerState::rebuild);
  Q_EMIT tagsChanged();
  rebuild();
}

// This is the controller's own list, not a copy, so each change made through it alters the shared
// tree.
QList<TagInfo>* TagSortPagerState::tree() { return m_tags ? &m_tags->mutableTagList() : nullptr; }

void TagSortPagerState::rebuild() {
  QList<TagSortRow> rows;
  if (QList<TagInfo>* t = tree()) {
    for (qsizetype g = 0; g < t->size(); ++g) {
      TagInfo& top = (*t)[g];
      // Every group can take children, in memory only.
      if (!top.sonTagList) top.sonTagList = QList<TagInfo>();
      // Example: group A with a1 and a2, then an empty B, gives row 0 as header A, 1 as a1, 2 as
      // a2 and 3 as header B. A header carries item -1.
      rows.append({true, int(g), -1, top.uid, top.tagName, !top.sonTagList->isEmpty()});
      for (qsizetype i = 0; i < top.sonTagList->size(); ++i)
        rows.append({false, int(g), int(i), top.sonTagList->at(i).uid, top.sonTagList->at(i).tagName, false});
    }
  }
  m_rows.setRows(rows);
}

void TagSortPagerState::logOutOfRange(const QString& what) const {
  if (m_telemetry) m_telemetry->error(what + u" error=index out of range"_s);
}

bool TagSortPagerState::onListReorder(int oldGroup, int newGroup) {
  QList<TagInfo>* t = tree();
  if (!t || oldGroup < 0 || oldGroup >= t->size() || newGroup < 0 || newGroup >= t->size()) {
    logOutOfRange(u"_onListReorder"_s);
    return false;
  }
  if (oldGroup == newGroup) return true;
  // newGroup counts positions after this removal: moving 0 to 2 in A, B, C leaves B, C and inserts
  // at 2, giving B, C, A. Until the callback inserts it, the group is in no list.
  TagInfo moved = t->takeAt(oldGroup);
  QPointer<TagController> tags = m_tags;
  SortInfo::moveResortIndex(*t, saveWith(tags), [tags, moved, newGroup]() mutable {
    if (!tags) return;
    QList<TagInfo>& list = tags->mutableTagList();
    moved.index = SortInfo::getInsertSortIndexList(list, newGroup);
    list.insert(newGroup, moved);
    tags->updateTag(list[newGroup]);
  });
  return true;
}

bool TagSortPagerState::onItemReorder(int oldItem, int oldGroup, int newItem, int newGroup) {
  QList<TagInfo>* t = tree();
  const bool groupsOk = t && oldGroup >= 0 && oldGroup < t->size() && newGroup >= 0 && newGroup < t->size();
  const QList<TagInfo>* from = groupsOk && (*t)[oldGroup].sonTagList ? &*(*t)[oldGroup].sonTagList : nullptr;
  if (groupsOk && !(*t)[newGroup].sonTagList) (*t)[newGroup].sonTagList = QList<TagInfo>();
  // A move inside one group has one place fewer: with three children the places run 0 to 2, while
  // from another group they run 0 to 3, where 3 appends.
  const qsizetype targetSize = groupsOk ? (*t)[newGroup].sonTagList->size() - (oldGroup == newGroup ? 1 : 0) : 0;
  if (!groupsOk || !from || oldItem < 0 || oldItem >= from->size() || newItem < 0 || newItem > targetSize) {
    logOutOfRange(u"_onItemReorder"_s);
    return false;
  }
  TagInfo moved = (*t)[oldGroup].sonTagList->takeAt(oldItem);
  const QString targetUid = (*t)[newGroup].uid;
  QPointer<TagController> tags = m_tags;
  SortInfo::moveResortIndex(*(*t)[newGroup].sonTagList, saveWith(tags), [tags, moved, newItem, targetUid]() mutable {
    if (!tags) return;
    QList<TagInfo>& list = tags->mutableTagList();
    // The group is found again by uid, because its position may no longer be the one checked
    // above.
    const qsizetype g = indexOfUid(list, targetUid);
    if (g < 0) return;
    QList<TagInfo>& children = *list[g].sonTagList;
    moved.parentId = targetUid;
    moved.level = 1;
    moved.index = SortInfo::getInsertSortIndexList(children, newItem);
    children.insert(newItem, moved);
    tags->updateTag(children[newItem]);
  });
  return true;
}

bool TagSortPagerState::dropRow(int fromRow, int toRow) {
  const QList<TagSortRow>& rows = m_rows.rows();
  // toRow may equal the row count, which means below the last row; fromRow may not.
  if (fromRow < 0 || fromRow >= rows.size() || toRow < 0 || toRow > rows.size() || fromRow == toRow) return false;
  const TagSortRow from = rows.at(fromRow);
  const int groups = rows.isEmpty() ? 0 : rows.constLast().group + 1;
  if (from.header) {
    // The group goes where the target row's group stands.
    const int target = toRow == rows.size() ? groups - 1 : rows.at(toRow).group;
    return onListReorder(from.group, target);
  }
  // Dropped on a header: the end of the group before it (or the first group's front).
  int group = 0;
  int item = 0;
  if (toRow == rows.size()) {
    group = groups - 1;
    // A number meant to lie past the end of the group, cut to its real end by the min further
    // down.
    item = 1 << 30;
  } else if (rows.at(toRow).header) {
    group = std::max(0, rows.at(toRow).group - 1);
    item = rows.at(toRow).group == 0 ? 0 : 1 << 30;
  } else {
    group = rows.at(toRow).group;
    item = rows.at(toRow).item;
  }
  // Count the place in the target's children without the moved child.
  int size = 0;
  for (const TagSortRow& r : rows)
    if (!r.header && r.group == group) ++size;
  // Within its own group the child takes the place of the one it is dropped on (after it when
  // moving down, before it when moving up).
  if (group == from.group) --size;
  // With A holding a1 and a2: dropping a1 on a2 gives item 1 and size 2 - 1 = 1, so a1 lands after
  // a2; dropping a2 on a1 gives 0, before it. Dropping a1 on the header of the next group gives
  // the large number, cut to 1, the end of A.
  item = std::min(item, size);
  return onItemReorder(from.item, from.group, item, group);
}

bool TagSortPagerState::liftChild(const QString& uid) {
  QList<TagInfo>* t = tree();
  if (!t) return false;
  for (qsizetype g = 0; g < t->size(); ++g) {
    if (!(*t)[g].sonTagList) continue;
    QList<TagInfo>& children = *(*t)[g].sonTagList;
    const qsizetype at = indexOfUid(children, uid);
    if (at < 0) continue;
    TagInfo moved = children.takeAt(at);
    const QString parentUid = (*t)[g].uid;
    QPointer<TagController> tags = m_tags;
    // The top level is where it goes: that list is checked and renumbered first.
    SortInfo::moveResortIndex(*t, saveWith(tags), [tags, moved, parentUid]() mutable {
      if (!tags) return;
      QList<TagInfo>& list = tags->mutableTagList();
      // The child lands right before its old parent: lifted from B in A, B it gets position 1,
      // giving A, child, B. If the parent is not found, it goes to the front.
      const qsizetype position = std::max<qsizetype>(0, indexOfUid(list, parentUid));
      moved.level = 0;
      moved.parentId.reset();
      moved.sonTagList = QList<TagInfo>();
      moved.index = SortInfo::getInsertSortIndexList(list, position);
      list.insert(position, moved);
      tags->updateTag(list[position]);
    });
    return true;
  }
  return false;
}

bool TagSortPagerState::putUnder(const QString& uid, const QString& parentUid) {
  QList<TagInfo>* t = tree();
  if (!t || uid == parentUid) return false;
  const qsizetype at = indexOfUid(*t, uid);
  const qsizetype parentAt = indexOfUid(*t, parentUid);
  // Only a top-level tag without children may move, which keeps the tree at two levels.
  if (at < 0 || parentAt < 0 || ((*t)[at].sonTagList && !(*t)[at].sonTagList->isEmpty())) return false;
  TagInfo moved = t->takeAt(at);
  // The removal may have shifted the parent: with the tag at 0 and the parent at 2, the parent is
  // now at 1.
  const qsizetype p = indexOfUid(*t, parentUid);
  if (!(*t)[p].sonTagList) (*t)[p].sonTagList = QList<TagInfo>();
  QPointer<TagController> tags = m_tags;
  SortInfo::moveResortIndex(*(*t)[p].sonTagList, saveWith(tags), [tags, moved, parentUid]() mutable {
    if (!tags) return;
    QList<TagInfo>& list = tags->mutableTagList();
    const qsizetype g = indexOfUid(list, parentUid);
    if (g < 0) return;
    QList<TagInfo>& children = *list[g].sonTagList;
    moved.level = 1;
    moved.parentId = parentUid;
    moved.sonTagList.reset();
    moved.index = SortInfo::getFirstSortIndex(children);
    children.prepend(moved);
    tags->updateTag(children[0]);
  });
  return true;
}

// Only top-level tags are offered, matching what putUnder accepts as a parent.
QVariantList TagSortPagerState::parentChoices(const QString& uid) const {
  QVariantList out;
  if (!m_tags) return out;
  for (const TagInfo& top : m_tags->tagList())
    if (top.uid != uid) out << QVariantMap{{u"uid"_s, top.uid}, {u"name"_s, top.tagName}};
  return out;
}
