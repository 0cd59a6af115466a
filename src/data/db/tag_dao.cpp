/*
 * Reads and deletes tags together with the links that tie them to recipes. Loading the tree counts
 * recipes per tag, hangs level 1 tags under their level 0 parents and sorts both levels, and it
 * can write to the database when it finds a child without a parent. The single-tag reads build on
 * queryBean, which fetches recipes through the link table only on request. Deletion works on the
 * whole subtree inside one transaction.
 */
#include "data/db/tag_dao.h"

#include "base/uuid.h"

#include "data/db/recipe_dao.h"
#include "data/db/recipe_tag_link_table_dao.h"
#include "data/info/recipe_info.h"

#include <QHash>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
using L = RecipeTagLinkTableData;
}  // namespace

std::optional<QList<TagInfo>> TagDao::queryAllTag() {
  const auto rows = m_table.select();
  if (rows.empty()) return std::nullopt;
  // Every tag's count in one grouped read; links whose recipe is gone are not counted.
  QHash<QString, qint64> counts;
  try {
    // The links are read in table order (through the tag index, each link cost a look-up of
    // its row) and checked by IN against the recipes' key index (a correlated EXISTS per link
    // was slower still).
    auto st = m_db.prepare(u"SELECT "_s + RowMap::quotedColumn(&L::tagId) + u", COUNT(*) FROM "_s +
                           TableAccess<L>::name() + u" NOT INDEXED WHERE "_s + RowMap::quotedColumn(&L::recipeId) +
                           u" IN (SELECT "_s + RowMap::quotedColumn(&RecipeTableData::uid) + u" FROM "_s +
                           TableAccess<RecipeTableData>::name() + u") GROUP BY "_s + RowMap::quotedColumn(&L::tagId));
    // A tag without a counted link yields no group, so the look-up further down falls back to 0
    // and recipeCount is left as tableData set it.
    while (st->executeStep())
      counts.insert(QString::fromStdString(st->getColumn(0).getString()), st->getColumn(1).getInt64());
  } catch (const SQLite::Exception& e) {
    // Turns the SQLite library's exception into DatabaseError and keeps its error code.
    throw DatabaseError(e.what(), e.getErrorCode());
  }
  QList<TagInfo> level0, level1;
  for (const auto& row : rows) {
    TagInfo tag = TagInfo::tableData(row);
    const qint64 count = counts.value(tag.uid, 0);
    if (count > 0) tag.recipeCount = count;
    if (tag.level == 0)
      level0 << tag;
    else if (tag.level == 1)
      level1 << tag;
    // Other levels have no place in a two-level tree and are not shown.
  }
  QList<TagInfo> tops = level0;
  for (auto& child : level1) {
    // The search runs afresh for each child because appending to tops can move its elements. A tag
    // promoted earlier in this loop is in tops too, so a later child can still find it as its
    // parent.
    auto parent = std::find_if(tops.begin(), tops.end(), [&](const TagInfo& t) {
      return child.parentId && t.level == 0 && t.uid == *child.parentId;
    });
    if (parent != tops.end()) {
      parent->addSortSonTag(child);
      continue;
    }
    // The new key lies one step past the largest top key. Since tops already holds the orphans
    // promoted before, the maximum is taken again each time: after a largest key of 5, the first
    // orphan gets 5 plus one step and the second 5 plus two.
    mpq_class largest = 0;
    for (const auto& t : tops) largest = std::max(largest, SortInfo::d(t.index.value_or(QString())));
    child.index = SortInfo::toKeyText(largest + SortInfo::kStep);
    child.level = 0;
    child.parentId.reset();
    updateBean(child, true);
    tops << child;
  }
  // Sorting waits until promotion is done, as promoted tags were appended at the end. Tags that
  // compare equal keep their previous order.
  std::stable_sort(tops.begin(), tops.end(), SortInfo::Less{});
  for (auto& t : tops)
    if (t.sonTagList) std::stable_sort(t.sonTagList->begin(), t.sonTagList->end(), SortInfo::Less{});
  return tops;
}

std::optional<TagInfo> TagDao::queryBean(const QString& uid, bool isLoadRecipe) {
  auto tag = BaseDao::queryBean(uid);
  if (!tag || !isLoadRecipe) return tag;
  QStringList recipeIds;
  for (const auto& link :
       m_db.recipeTagLinkTableDao().table().select(RowMap::quotedColumn(&L::tagId) + u" = ?"_s, {uid}))
    recipeIds << link.recipeId;
  // A tag without links keeps recipeList unset, and the recipe query is not run.
  if (!recipeIds.isEmpty()) {
    if (auto recipes = m_db.recipeDao().queryShowRecipeList(recipeIds))
      tag->recipeList = std::make_shared<QList<RecipeInfo>>(std::move(*recipes));
  }
  return tag;
}

std::optional<TagInfo> TagDao::getTag(const QString& uid, bool isLoadRecipe, bool isLoadAddSon) {
  auto tag = queryBean(uid, isLoadRecipe);
  // The children's recipes are added only when both flags are on, and only from direct children.
  // Lists are appended as they come, so a recipe linked to both the tag and a child appears once
  // for each.
  if (!tag || !(isLoadRecipe && isLoadAddSon)) return tag;
  const auto sons = querySonList(uid);
  if (sons.isEmpty()) return tag;
  if (!tag->recipeList) tag->recipeList = std::make_shared<QList<RecipeInfo>>();
  for (const auto& son : sons) {
    auto loaded = queryBean(son.uid, true);
    if (loaded && loaded->recipeList) *tag->recipeList << *loaded->recipeList;
  }
  return tag;
}

QList<TagInfo> TagDao::querySonList(const QString& uid) {
  QList<TagInfo> out;
  for (const auto& row : m_table.select(RowMap::quotedColumn(&TagTableData::parentId) + u" = ?"_s, {uid}))
    out << TagInfo::tableData(row);
  return out;
}

QStringList TagDao::queryRecipeTagUidList(const QString& recipeId) {
  QStringList out;
  // Repeated links to one tag give its uid once, at the place of the first link.
  for (const auto& link :
       m_db.recipeTagLinkTableDao().table().select(RowMap::quotedColumn(&L::recipeId) + u" = ?"_s, {recipeId}))
    if (!out.contains(link.tagId)) out << link.tagId;
  return out;
}

QList<TagInfo> TagDao::queryBeansByRecipeId(const QString& recipeId) {
  QList<TagInfo> out;
  // A link whose tag no longer exists is skipped, and the tags come back without their recipes.
  for (const auto& id : queryRecipeTagUidList(recipeId))
    if (auto tag = queryBean(id)) out << *tag;
  return out;
}

void TagDao::delBean(const QString& uid, bool stamp) {
  qint64 usn = 0;
  MicroTime time;
  if (stamp) {
    usn = SyncUsn::next();
    time = MicroTime::now();
  }
  auto& links = m_db.recipeTagLinkTableDao().table();
  m_db.transaction([&] {
    // One read of the table gives the parent-to-children map, so the walk below needs no query per
    // tag.
    QHash<QString, QStringList> children;
    for (const auto& row : m_table.select())
      if (row.parentId) children[*row.parentId] << row.uid;
    // A work stack with a seen set, so a loop of parent ids ends.
    QStringList collected;
    QSet<QString> seen{uid};
    QStringList stack{uid};
    while (!stack.isEmpty()) {
      const QString current = stack.takeLast();
      collected << current;
      const auto& kids = children.value(current);
      // Children are pushed in reverse because the stack is popped from its end: for A and B, B
      // goes in first and A is handled first.
      for (auto it = kids.rbegin(); it != kids.rend(); ++it)
        if (!seen.contains(*it)) {
          // Marking on push keeps each uid in the result once. If A and B name each other as
          // parent, deleting A collects A and B and then stops.
          seen.insert(*it);
          stack << *it;
        }
    }
    // One placeholder per collected tag, so three tags give "?, ?, ?". The list is never empty,
    // because the walk starts with the given uid whether or not a row has it.
    QString in;
    std::vector<SqlValue> binds;
    for (const auto& tagUid : collected) {
      in += in.isEmpty() ? u"?"_s : u", ?"_s;
      binds.push_back(tagUid);
    }
    const QString where = RowMap::quotedColumn(&L::tagId) + u" IN ("_s + in + u")"_s;
    std::vector<RecipeTagLinkTableData> removedLinks;
    // The links must be read before they are removed, since their uids are needed for the
    // tombstones.
    if (stamp) removedLinks = links.select(where, binds);
    links.remove(where, binds);
    for (const auto& tagUid : collected) m_table.remove(TableAccess<TagTableData>::keyIs(), {tagUid});
    // Leaves only the lambda: the deletions stand, but no tombstones are written.
    if (!stamp) return;
    auto write = [&](DelType kind, const QString& delUid) {
      DelInfo info{Uuid::v7(), usn, static_cast<qint64>(kind), time, delUid};
      m_db.delDao().addBean(info, false);
    };
    for (const auto& tagUid : collected) write(DelType::tag, tagUid);
    for (const auto& link : removedLinks) write(DelType::recipeTagLink, link.uid);
  });
}
