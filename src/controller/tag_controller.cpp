#include "controller/tag_controller.h"

#include "controller/recipe_controller.h"
#include "data/db/dao_factory.h"
#include "data/info/recipe_tag_link_info.h"
#include "data/info/record_limits.h"

#include <QSet>

#include <algorithm>
#include <string_view>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {
const QList<QByteArray> kTagRoles = {"uid", "tagName", "level", "parentId", "index", "recipeCount"};
}

TagController::TagController(HolderContext context, QObject* parent)
    : QObject(parent),
      m_ctx(context),
      m_tagModel(kTagRoles),
      m_load(this, [this]() -> MyDatabase& { return m_ctx.daos.db(); }, u"tag load error"_s,
             {.started = [this] { setPagerState(PagerState::loading); },
              .read =
                  [] {
                    return HolderLoad<QList<TagInfo>>::Read(
                        [](ReadSnapshot& on) { return on.first().tagDao().queryAllTag().value_or(QList<TagInfo>()); });
                  },
              .swapIn =
                  [this](QList<TagInfo> tree) {
                    m_tagList = std::move(tree);
                    setPagerState(PagerState::ok);
                    refreshTagList();
                  },
              .failed =
                  [this] {
                    setPagerState(PagerState::error);
                    refreshTagList();
                  }}) {}

QVariantMap TagController::toRow(const TagInfo& tag) {
  return {{u"uid"_s, tag.uid},
          {u"tagName"_s, tag.tagName},
          {u"level"_s, tag.level},
          {u"parentId"_s, tag.parentId.value_or(QString())},
          {u"index"_s, tag.index.value_or(QString())},
          {u"recipeCount"_s, tag.recipeCount.value_or(0)}};
}

TagDao& TagController::dao() { return m_ctx.daos.tagDao(); }

void TagController::setPagerState(PagerState state) {
  if (m_pagerState == state) return;
  m_pagerState = state;
  Q_EMIT pagerStateChanged();
}

void TagController::refreshTagList() {
  m_load.edited();
  m_tagModel.setList(getMapTagListAll(), &TagController::toRow);
  Q_EMIT treeChanged();
}

QList<TagInfo> TagController::getMapTagList(const QList<TagInfo>& tops) {
  QList<TagInfo> out;
  for (const auto& top : tops) {
    out << top;
    if (top.sonTagList) out << *top.sonTagList;
  }
  return out;
}

QList<TagInfo> TagController::getMapTagListAll() const { return getMapTagList(m_tagList); }

TagInfo* TagController::tagFirstWhereOrNull(const std::function<bool(const TagInfo&)>& test) {
  for (auto& top : m_tagList) {
    if (test(top)) return &top;
    if (top.sonTagList)
      for (auto& child : *top.sonTagList)
        if (test(child)) return &child;
  }
  return nullptr;
}

const TagInfo* TagController::getTagPrioritizeMemory(const QString& uid) const {
  return const_cast<TagController*>(this)->tagFirstWhereOrNull([&](const TagInfo& t) { return t.uid == uid; });
}

int TagController::planInfoCompare(const TagInfo& a, const TagInfo& b) const {
  return TagInfo::planInfoCompare(a, b, [this](const QString& parentId) -> std::optional<QString> {
    const TagInfo* parent = getTagPrioritizeMemory(parentId);
    return parent ? parent->index : std::nullopt;
  });
}

void TagController::sortTree(QList<TagInfo>& tags) const {
  std::stable_sort(tags.begin(), tags.end(),
                   [this](const TagInfo& a, const TagInfo& b) { return planInfoCompare(a, b) < 0; });
}

QList<TagInfo> TagController::queryRecipeTagList(const QString& recipeId) {
  QList<TagInfo> out;
  for (const auto& uid : dao().queryRecipeTagUidList(recipeId))
    if (const TagInfo* tag = getTagPrioritizeMemory(uid)) out << *tag;
  sortTree(out);
  return out;
}

TagController::RecipeTagLists TagController::queryAllRecipeTagLists(const QList<ShowRecipeRow>& rows,
                                                                    qint64 rowsPerPart) {
  const RecipeDao::ShowRowTagLinks links = m_ctx.daos.recipeDao().queryShowRowTagLinks(
      rows.size(), [&](qsizetype i) -> const QString& { return rows[i]->id; }, rowsPerPart);
  return recipeTagLists(getMapTagListAll(), rows.size(), links);
}

TagController::RecipeTagLists TagController::recipeTagLists(QList<TagInfo> held, qsizetype rowCount,
                                                            const RecipeDao::ShowRowTagLinks& links) {
  // The tree order once for all held tags; each recipe's tags then sort by their place. The
  // parent keys come from a map built once (the first held tag of a uid, as the tree walk
  // finds it): a walk per comparison was most of this sort.
  const auto firstIndexOf = [](const QList<TagInfo>& list) {
    QHash<QString, qsizetype> first;
    first.reserve(list.size());
    for (qsizetype i = 0; i < list.size(); ++i)
      if (!first.contains(list[i].uid)) first.insert(list[i].uid, i);
    return first;
  };
  RecipeTagLists out;
  out.ordered = held;
  const QHash<QString, qsizetype> firstOf = firstIndexOf(out.ordered);
  const TagInfo::ParentIndexLookup parentIndex = [&](const QString& parentId) -> std::optional<QString> {
    const auto found = firstOf.constFind(parentId);
    return found == firstOf.constEnd() ? std::nullopt : held[*found].index;
  };
  const auto treeLess = [&](const TagInfo& a, const TagInfo& b) {
    return TagInfo::planInfoCompare(a, b, parentIndex) < 0;
  };
  // The held tree is normally in order already: checking that takes one comparison per tag,
  // each of which parses two keys, against many for the sort.
  if (!std::is_sorted(out.ordered.begin(), out.ordered.end(), treeLess))
    std::stable_sort(out.ordered.begin(), out.ordered.end(), treeLess);
  const QHash<QString, qsizetype> placeOf = firstIndexOf(out.ordered);

  // The links come as (row, tag) number pairs, each row being the first of its uid: sorting
  // plain numbers groups and orders them, where a string-keyed map per recipe cost most of
  // the load.
  const auto n = static_cast<std::size_t>(rowCount);
  const std::vector<qsizetype>& headOf = links.headOf;
  std::vector<qsizetype> placeOfTag(static_cast<std::size_t>(links.tagIds.size()));
  for (qsizetype t = 0; t < links.tagIds.size(); ++t)
    placeOfTag[static_cast<std::size_t>(t)] = placeOf.value(links.tagIds[t], -1);
  // Grouped by row with one count and one pass over the links, then each row's few places
  // sorted: one sort of all (row, place) pairs was the longest step of the load that runs on
  // one thread.
  std::vector<qsizetype> firstOfRow(n + 1, 0);
  for (const auto& [row, tag] : links.links)
    if (placeOfTag[static_cast<std::size_t>(tag)] >= 0) ++firstOfRow[static_cast<std::size_t>(row) + 1];
  for (std::size_t r = 0; r < n; ++r) firstOfRow[r + 1] += firstOfRow[r];
  out.flatPlaces.resize(static_cast<std::size_t>(firstOfRow[n]));
  {
    std::vector<qsizetype> next(firstOfRow.begin(), firstOfRow.end() - 1);
    for (const auto& [row, tag] : links.links)
      if (const qsizetype place = placeOfTag[static_cast<std::size_t>(tag)]; place >= 0)
        out.flatPlaces[static_cast<std::size_t>(next[static_cast<std::size_t>(row)]++)] = place;
  }
  // Each row's places in tree order and once each, moved down over what duplicates left.
  out.spanOf.assign(n, {0, 0});
  qsizetype kept = 0;
  for (std::size_t r = 0; r < n; ++r) {
    const auto from = out.flatPlaces.begin() + firstOfRow[r];
    const auto to = out.flatPlaces.begin() + firstOfRow[r + 1];
    std::sort(from, to);
    const auto end = std::unique(from, to);
    const qsizetype begin = kept;
    for (auto at = from; at != end; ++at) out.flatPlaces[static_cast<std::size_t>(kept++)] = *at;
    if (kept > begin) out.spanOf[r] = {begin, kept};
  }
  out.flatPlaces.resize(static_cast<std::size_t>(kept));

  out.tags.resize(n);
  // Recipes with the same tags share one list, keyed by the bytes of their places.
  std::unordered_map<std::string_view, QList<TagInfo>> listOf;
  // flatPlaces no longer grows: the keys below may point into it.
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t head = static_cast<std::size_t>(headOf[i]);
    if (head != i) {
      out.spanOf[i] = out.spanOf[head];
      out.tags[i] = out.tags[head];
      continue;
    }
    const std::span<const qsizetype> places = out.places(static_cast<qsizetype>(i));
    if (places.empty()) continue;
    const std::string_view key(reinterpret_cast<const char*>(places.data()), places.size_bytes());
    auto [shared, added] = listOf.try_emplace(key);
    if (added) {
      shared->second.reserve(static_cast<qsizetype>(places.size()));
      for (const qsizetype place : places) shared->second << out.ordered[place];
    }
    out.tags[i] = shared->second;
  }
  return out;
}

QList<ShowRecipeRow> TagController::queryNoTagRecipeList(const QList<ShowRecipeRow>& rows) {
  QSet<QString> linked;
  for (const auto& link : m_ctx.daos.recipeTagLinkTableDao().queryAllBean()) linked.insert(link.recipeId);
  QList<ShowRecipeRow> out;
  for (const auto& row : rows)
    if (!linked.contains(row->id)) out << row;
  return out;
}

std::optional<TagInfo> TagController::getTag(const QString& uid, bool isLoadAddSon) {
  return dao().getTag(uid, true, isLoadAddSon);
}

void TagController::addTag(TagInfo& tag, AddTagType kind) {
  RecordLimits::check(tag);
  dao().addBean(tag);
  if (kind == AddTagType::TAG_SON) {
    if (tag.parentId && !tag.parentId->isEmpty()) {
      auto top =
          std::find_if(m_tagList.begin(), m_tagList.end(), [&](const TagInfo& t) { return t.uid == *tag.parentId; });
      if (top != m_tagList.end()) {
        if (!top->sonTagList) top->sonTagList = QList<TagInfo>();
        top->sonTagList->push_back(tag);
      }
    }
  } else {
    m_tagList << tag;
  }
  refreshTagList();
  if (m_recipes) m_recipes->editTagRecipeMap().push_back({tag, {}});
}

void TagController::updateTag(TagInfo& tag) {
  RecordLimits::check(tag);
  dao().updateBean(tag);
  // The held tag (and the recipe holder's key) take the caller's values when the caller
  // changed a copy.
  if (TagInfo* held = tagFirstWhereOrNull([&](const TagInfo& t) { return t.uid == tag.uid; }); held && held != &tag) {
    held->tagName = tag.tagName;
    held->index = tag.index;
    held->usn = tag.usn;
    held->updateTime = tag.updateTime;
  }
  if (m_recipes) {
    for (auto& entry : m_recipes->editTagRecipeMap())
      if (entry.tag.uid == tag.uid) {
        entry.tag.tagName = tag.tagName;
        entry.tag.index = tag.index;
      }
    // The recipes' rows hold copies of their tags, which the cards show: they take the new
    // name too.
    for (const ShowRecipeRow& row : m_recipes->showRecipeList())
      if (row && row->tags)
        for (TagInfo& t : *row->tags)
          if (t.uid == tag.uid) t.tagName = tag.tagName;
  }
  refreshTagList();
  Q_EMIT tagUpdated(tag);
}

void TagController::updateTags(QList<TagInfo>* tags) {
  if (!tags) return;
  for (auto& t : *tags) updateTag(t);
}

void TagController::delTag(const TagInfo& tag) {
  const QString uid = tag.uid;
  const TagInfo removed = tag;
  dao().delBean(uid);
  m_tagList.removeIf([&](const TagInfo& t) { return t.uid == uid; });
  for (auto& top : m_tagList)
    if (top.sonTagList) top.sonTagList->removeIf([&](const TagInfo& t) { return t.uid == uid; });
  if (m_recipes)
    m_recipes->editTagRecipeMap().removeIf([&](const RecipeController::TagEntry& e) { return e.tag.uid == uid; });
  // Told once the tree and the map are both without it: a list over them rebuilds its sections.
  refreshTagList();
  Q_EMIT tagRemoved(removed);
}

void TagController::linkRecipeTag(const QString& recipeId, const QString& tagId) {
  m_load.edited();
  RecipeTagLinkInfo link = RecipeTagLinkInfo::newData(recipeId, tagId);
  m_ctx.daos.recipeTagLinkTableDao().addBean(link);
  TagInfo* held = tagFirstWhereOrNull([&](const TagInfo& t) { return t.uid == tagId; });
  if (held) held->recipeCount = held->recipeCount.value_or(0) + 1;
  if (!held || !m_recipes) return;
  m_recipes->addAtgToRecipeNoDb(recipeId);
  if (auto row = m_recipes->getShowRecipeInfoFormMemory(recipeId)) m_recipes->addRecipeToTagMap(tagId, row);
}

void TagController::delLinkRecipeTag(const QString& recipeId, const QString& tagId) {
  m_load.edited();
  m_ctx.daos.recipeTagLinkTableDao().delByLinkTableIds(recipeId, tagId);
  TagInfo* held = tagFirstWhereOrNull([&](const TagInfo& t) { return t.uid == tagId; });
  if (held) held->recipeCount = held->recipeCount.value_or(1) - 1;
  if (!m_recipes) return;
  for (auto& entry : m_recipes->editTagRecipeMap())
    if (entry.tag.uid == tagId) entry.rows.removeIf([&](const ShowRecipeRow& r) { return r->id == recipeId; });
}

void TagController::modifyTagRecipeLink(const QString& recipeId, const QList<TagInfo>& removed,
                                        const QList<TagInfo>& added) {
  if (recipeId.isEmpty()) return;
  for (const auto& t : removed) delLinkRecipeTag(recipeId, t.uid);
  for (const auto& t : added) linkRecipeTag(recipeId, t.uid);
  refreshTagList();
}

QList<TagInfo> TagController::selectRecipeTag(ShowRecipeInfo& row) {
  row.tags = queryRecipeTagList(row.id);
  return *row.tags;
}

bool TagController::isAlready(const QString& name) const {
  for (const auto& top : m_tagList) {
    if (top.tagName == name) return true;
    if (top.sonTagList)
      for (const auto& child : *top.sonTagList)
        if (child.tagName == name) return true;
  }
  return false;
}
