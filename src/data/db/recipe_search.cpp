#include "data/db/recipe_search.h"

#include "base/json/json_util.h"
#include "data/db/db_error.h"
#include "data/db/search_text_match.h"
#include "data/db/table_access.h"
#include "data/info/experience_info.h"
#include "data/info/info_tr.h"
#include "data/info/tag_info.h"

#include <QHash>
#include <QSet>

#include <SQLiteCpp/Exception.h>

#include <algorithm>
#include <numeric>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
using R = RecipeTableData;
const char* const kUid = RowMap::columnName(&R::uid);
const char* const kRecipeName = RowMap::columnName(&R::recipeName);
const char* const kFoodListJson = RowMap::columnName(&R::foodListJson);
const char* const kStepText = RowMap::columnName(&R::stepText);
const char* const kRecipeDescription = RowMap::columnName(&R::recipeDescription);
const char* const kContent = RowMap::columnName(&ExperienceTableData::content);
const char* const kTagName = RowMap::columnName(&TagTableData::tagName);
const char* const kTagId = RowMap::columnName(&RecipeTagLinkTableData::tagId);

// The columns of a hit: the display fields through the row mapping, then the two list
// texts, which are decoded from the column bytes in place (most of a search's reading).
using HitFields =
    RowMap::Projection<R, &R::uid, &R::coverUri, &R::recipeName, &R::recipeNamePinyin, &R::recipeDescription>;
using HitLists = RowMap::Projection<R, &R::foodListJson, &R::stepText>;
const QString kHitColumns = HitFields::columnList() + u", "_s + HitLists::columnList();
constexpr int kHitName = HitFields::indexOf<&R::recipeName>();
constexpr int kHitDescription = HitFields::indexOf<&R::recipeDescription>();
constexpr int kHitFood = HitFields::kSize + HitLists::indexOf<&R::foodListJson>();
constexpr int kHitSteps = HitFields::kSize + HitLists::indexOf<&R::stepText>();
constexpr int kHitColumnCount = HitFields::kSize + HitLists::kSize;

// The columns a full load copies into an entry: every one but the ingredient JSON.
using LoadFields =
    RowMap::Projection<R, &R::uid, &R::usn, &R::updateTime, &R::recipeName, &R::recipeNamePinyin, &R::coverUri,
                       &R::recipeDescription, &R::people, &R::stepText, &R::fuzzySearch, &R::stepType, &R::originUri,
                       &R::origin, &R::todoTime, &R::createTime, &R::lastCheckTime>;

QString recipeTable() { return TableAccess<R>::name(); }

bool contains(const std::optional<QString>& text, const QString& word) { return text && text->contains(word); }

// The text filter of the searches: (((c1 ~ w1) OR (c2 ~ w1)) OR (c1 ~ w2)) … with every word
// bound and taken literally. A word with an ASCII letter uses LIKE (escaped), which ignores
// ASCII case; any other word uses instr, which finds exactly what that LIKE would (LIKE
// folds nothing else) and scans CJK text several times faster. None for no words or columns.
std::optional<SqlFilter> containsFilter(const QStringList& words, const std::vector<const char*>& columns) {
  if (words.isEmpty() || columns.empty()) return std::nullopt;
  SqlFilter filter;
  for (const auto& word : words) {
    const bool like = SearchTextMatch::usesLike(word);
    for (const char* column : columns) {
      const QString term = like ? u"("_s + Sql::quoted(column) + u" LIKE ? ESCAPE '\\')"_s
                                : u"(instr("_s + Sql::quoted(column) + u", ?) > 0)"_s;
      filter.where = filter.where.isEmpty() ? term : u"("_s + filter.where + u" OR "_s + term + u")"_s;
      filter.binds.emplace_back(like ? Sql::likeContains(word) : word);
    }
  }
  return filter;
}

// One display hit from the hit columns at the start of the current result row.
RecipeInfo readHit(SQLite::Statement& st) {
  R row;
  HitFields::read(st, row);
  RecipeInfo::ShowArgs args;
  args.recipeDescription = row.recipeDescription;
  RecipeInfo hit =
      RecipeInfo::newShowRecipe(row.uid.trimmed(), row.recipeName.value_or(QString()),
                                row.recipeNamePinyin.value_or(QString()), row.coverUri.value_or(QString()), args);
  // The lists as newShowRecipe would decode them.
  if (const SQLite::Column c = st.getColumn(kHitFood); !c.isNull())
    hit.foodList =
        FoodInfo::jsonToFoodList(static_cast<const char*>(c.getBlob()), static_cast<std::size_t>(c.getBytes()));
  if (const SQLite::Column c = st.getColumn(kHitSteps); !c.isNull())
    hit.stepList =
        StepInfo::jsonToStepList(static_cast<const char*>(c.getBlob()), static_cast<std::size_t>(c.getBytes()));
  return hit;
}
}  // namespace

void RecipeSearchGroups::add(SearchGroupKind kind, QList<RecipeInfo> hits) {
  if (hits.isEmpty()) return;
  m_groups.append(Group{kind, labelOf(kind), std::move(hits)});
}

QStringList RecipeSearchGroups::labels() const {
  QStringList out;
  for (const auto& g : m_groups) out << g.label;
  return out;
}

const QList<RecipeInfo>* RecipeSearchGroups::value(SearchGroupKind kind) const {
  for (const auto& g : m_groups)
    if (g.kind == kind) return &g.hits;
  return nullptr;
}

QString RecipeSearchGroups::labelOf(SearchGroupKind kind) {
  switch (kind) {
  case SearchGroupKind::all: return infoTr(u"全部"_s);
  case SearchGroupKind::title: return infoTr(u"名称"_s);
  case SearchGroupKind::food: return infoTr(u"食材"_s);
  case SearchGroupKind::content: return infoTr(u"内容"_s);
  case SearchGroupKind::exp: return infoTr(u"记录"_s);
  case SearchGroupKind::tag: return infoTr(u"分类"_s);
  }
  return {};
}

RecipeSearchGroups RecipeSearch::searchRecipe(const QStringList& words, bool isAllLoad) {
  RecipeSearchGroups groups;
  if (words.isEmpty()) return groups;

  RecipeTablePasses passes = searchRecipeTablePasses(words);
  QList<RecipeInfo>& title = passes.title;
  QList<RecipeInfo>& food = passes.food;
  QList<RecipeInfo>& content = passes.content;
  removeNoMachFood(food, words);
  removeNoMachContent(content, words);
  addMatchDegreeToList(title, words, MatchDegreeType::title);
  addMatchDegreeToList(food, words, MatchDegreeType::food);
  addMatchDegreeToList(content, words, MatchDegreeType::content);
  const QList<RecipeInfo> exp = searchType(MatchDegreeType::exp, words);
  const QList<RecipeInfo> tag = searchType(MatchDegreeType::tag, words);

  QList<RecipeInfo> all = getSortSearchList({title, food, content, exp, tag});
  if (isAllLoad && !all.isEmpty()) {
    // Each entry takes what fill copies from RecipeInfo::tableData of its stored row, all rows
    // read in one statement (the uid is the key, so each entry finds the same row). The two
    // lists are not decoded again: the entry already holds them decoded from the same bytes
    // (absent only for a NULL column, which the records' path reads as an empty list).
    QStringList uids;
    uids.reserve(all.size());
    for (const auto& entry : all) uids.append(entry.uid);
    QHash<QString, qsizetype> entryAt;
    entryAt.reserve(all.size());
    for (qsizetype i = all.size() - 1; i >= 0; --i) entryAt.insert(all[i].uid, i);
    const auto filter = createEqualListExpression(uids, {kUid});
    try {
      auto st = m_db.prepare(u"SELECT "_s + LoadFields::columnList() + u" FROM "_s + recipeTable() + u" WHERE "_s +
                             filter->where);
      TableAccess<R>::bindAll(*st, filter->binds);
      QSet<QString> seen;
      while (st->executeStep()) {
        R row;
        LoadFields::read(*st, row);
        // The first row of a uid, as the lookup by uid found it.
        if (seen.contains(row.uid)) continue;
        seen.insert(row.uid);
        const auto it = entryAt.constFind(row.uid);
        if (it == entryAt.constEnd()) continue;
        RecipeInfo& entry = all[*it];
        const std::optional<QString> stepText = std::move(row.stepText);
        row.stepText.reset();
        RecipeInfo stored = RecipeInfo::tableData(row);
        stored.stepText = stepText;
        stored.foodList = entry.foodList.value_or(QList<FoodInfo>());
        stored.stepList = entry.stepList.value_or(QList<StepInfo>());
        const qint64 score = entry.searchMatchingDegree;
        stored.fill(entry);
        entry.searchMatchingDegree = score;
      }
    } catch (const SQLite::Exception& e) {
      throw DatabaseError(e.what());
    }
  }

  groups.add(SearchGroupKind::all, std::move(all));
  groups.add(SearchGroupKind::title, title);
  groups.add(SearchGroupKind::food, food);
  groups.add(SearchGroupKind::content, content);
  groups.add(SearchGroupKind::exp, exp);
  groups.add(SearchGroupKind::tag, tag);
  return groups;
}

QList<RecipeInfo> RecipeSearch::searchRecipeTypeList(const QStringList& words, RecipeSearchType type, bool isLoad) {
  switch (type) {
  case RecipeSearchType::all: {
    const RecipeSearchGroups groups = searchRecipe(words, isLoad);
    if (const auto* all = groups.value(SearchGroupKind::all)) return *all;
    return {};
  }
  case RecipeSearchType::title: return searchType(MatchDegreeType::title, words);
  case RecipeSearchType::food: {
    // Unlike the full search, a hit of the JSON filter stays even when no line holds a word.
    QList<RecipeInfo> hits = searchByExpression(containsFilter(words, {kFoodListJson}));
    addMatchDegreeToList(hits, words, MatchDegreeType::food);
    return hits;
  }
  }
  return {};
}

QList<RecipeInfo> RecipeSearch::searchType(MatchDegreeType kind, const QStringList& words) {
  QList<RecipeInfo> hits;
  switch (kind) {
  case MatchDegreeType::none: return hits;
  case MatchDegreeType::title: hits = searchByExpression(containsFilter(words, {kRecipeName})); break;
  case MatchDegreeType::food:
    hits = searchByExpression(containsFilter(words, {kFoodListJson}));
    removeNoMachFood(hits, words);
    break;
  case MatchDegreeType::content:
    hits = searchByExpression(containsFilter(words, {kStepText, kRecipeDescription}));
    removeNoMachContent(hits, words);
    break;
  case MatchDegreeType::exp: hits = searchByExperienceTab(words); break;
  case MatchDegreeType::tag: hits = searchByTagTab(words); break;
  }
  addMatchDegreeToList(hits, words, kind);
  return hits;
}

QList<RecipeInfo> RecipeSearch::searchByExpression(const std::optional<SqlFilter>& filter) {
  QList<RecipeInfo> hits;
  if (!filter) return hits;
  const QString sql =
      u"SELECT "_s + kHitColumns + u" FROM "_s + recipeTable() + u" WHERE "_s + filter->where + u" ORDER BY rowid"_s;
  try {
    auto st = m_db.prepare(sql);
    TableAccess<RecipeTableData>::bindAll(*st, filter->binds);
    while (st->executeStep()) hits.append(readHit(*st));
  } catch (const SQLite::Exception& e) {
    throw DatabaseError(e.what());
  }
  return hits;
}

RecipeSearch::RecipeTablePasses RecipeSearch::searchRecipeTablePasses(const QStringList& words) {
  RecipeTablePasses passes;
  if (words.isEmpty()) return passes;
  const SearchTextMatch match(words);
  if (!match.isExact()) return searchRecipeTablePassesInSql(words);
  // One plain scan for the name, ingredient and content filters, tested here rather than in
  // SQL (SQLite's instr and LIKE step through the text a character at a time, which made
  // them most of the search). Each matched row is read and its JSON parsed once, then handed
  // to every pass it matched. Rows come in the table's order, as the SQL scan gave them.
  const auto found = [&](SQLite::Statement& st, int column) {
    const SQLite::Column c = st.getColumn(column);
    return !c.isNull() &&
           match.matches(static_cast<const char*>(c.getBlob()), static_cast<std::size_t>(c.getBytes()), c.isBlob());
  };
  try {
    auto st = m_db.prepare(u"SELECT "_s + kHitColumns + u" FROM "_s + recipeTable());
    while (st->executeStep()) {
      const bool title = found(*st, kHitName);
      const bool food = found(*st, kHitFood);
      const bool content = found(*st, kHitSteps) || found(*st, kHitDescription);
      if (!title && !food && !content) continue;
      const RecipeInfo hit = readHit(*st);
      if (title) passes.title.append(hit);
      if (food) passes.food.append(hit);
      if (content) passes.content.append(hit);
    }
  } catch (const SQLite::Exception& e) {
    throw DatabaseError(e.what());
  }
  return passes;
}

RecipeSearch::RecipeTablePasses RecipeSearch::searchRecipeTablePassesInSql(const QStringList& words) {
  RecipeTablePasses passes;
  const auto title = containsFilter(words, {kRecipeName});
  const auto food = containsFilter(words, {kFoodListJson});
  const auto content = containsFilter(words, {kStepText, kRecipeDescription});
  if (!title || !food || !content) return passes;
  // The three filters as flags computed once per row: the LIMIT keeps SQLite from copying
  // them into the outer WHERE (which would evaluate them twice).
  const QString flags = title->where + u" AS t, "_s + food->where + u" AS f, "_s + content->where + u" AS c"_s;
  const QString sql = u"SELECT "_s + kHitColumns + u", m.t, m.f, m.c FROM (SELECT rowid AS rid, "_s + flags +
                      u" FROM "_s + recipeTable() + u" LIMIT -1) AS m JOIN "_s + recipeTable() + u" ON "_s +
                      recipeTable() + u".rowid = m.rid WHERE m.t OR m.f OR m.c"_s;
  std::vector<SqlValue> binds;
  for (const auto* f : {&*title, &*food, &*content}) binds.insert(binds.end(), f->binds.begin(), f->binds.end());
  try {
    auto st = m_db.prepare(sql);
    TableAccess<RecipeTableData>::bindAll(*st, binds);
    while (st->executeStep()) {
      const RecipeInfo hit = readHit(*st);
      if (st->getColumn(kHitColumnCount).getInt()) passes.title.append(hit);
      if (st->getColumn(kHitColumnCount + 1).getInt()) passes.food.append(hit);
      if (st->getColumn(kHitColumnCount + 2).getInt()) passes.content.append(hit);
    }
  } catch (const SQLite::Exception& e) {
    throw DatabaseError(e.what());
  }
  return passes;
}

void RecipeSearch::removeNoMachFood(QList<RecipeInfo>& hits, const QStringList& words) {
  hits.removeIf([&](const RecipeInfo& hit) {
    if (!hit.foodList) return true;
    for (const FoodInfo& line : *hit.foodList) {
      if (line.isFoodNull()) continue;
      for (const QString& word : words)
        if (contains(line.name, word) || contains(line.proportion, word)) return false;
    }
    return true;
  });
}

void RecipeSearch::removeNoMachContent(QList<RecipeInfo>& hits, const QStringList& words) {
  hits.removeIf([&](const RecipeInfo& hit) {
    const bool hasSteps = !StepInfo::isNull(hit.stepList);
    for (const QString& word : words) {
      if (contains(hit.recipeDescription, word)) return false;
      if (!hasSteps) continue;
      // A step picture alone never keeps a hit: only the step texts are looked at.
      for (const StepInfo& step : *hit.stepList)
        if (!step.isStepNull() && contains(step.description, word)) return false;
    }
    return true;
  });
}

QList<RecipeInfo> RecipeSearch::searchByExperienceTab(const QStringList& words) {
  const auto filter = containsFilter(words, {kContent});
  if (!filter) return {};
  const std::vector<ExperienceTableData> rows =
      TableAccess<ExperienceTableData>(m_db).select(filter->where, filter->binds);
  if (rows.empty()) return {};

  QList<ExperienceInfo> notes;
  notes.reserve(static_cast<qsizetype>(rows.size()));
  QStringList ids;
  QSet<QString> seen;
  for (const auto& row : rows) {
    notes.append(ExperienceInfo::tableData(row));
    const auto& recipeId = notes.back().recipeId;
    if (!recipeId || recipeId->isEmpty() || seen.contains(*recipeId)) continue;
    seen.insert(*recipeId);
    ids.append(*recipeId);
  }

  QList<RecipeInfo> hits = searchByExpression(createEqualListExpression(ids, {kUid}));
  QHash<QString, qsizetype> byUid;
  for (qsizetype i = 0; i < hits.size(); ++i) byUid.insert(hits[i].uid, i);
  for (const auto& note : notes) {
    if (!note.recipeId) continue;
    const auto it = byUid.constFind(*note.recipeId);
    if (it == byUid.constEnd()) continue;  // the note's recipe is gone
    RecipeInfo& hit = hits[*it];
    if (!hit.expList) hit.expList = QList<ExperienceInfo>();
    hit.expList->append(note);
  }
  return hits;
}

QList<RecipeInfo> RecipeSearch::searchByTagTab(const QStringList& words) {
  const auto tagFilter = containsFilter(words, {kTagName});
  if (!tagFilter) return {};
  QList<TagInfo> tags;
  for (const auto& row : TableAccess<TagTableData>(m_db).select(tagFilter->where, tagFilter->binds))
    tags.append(TagInfo::tableData(row));
  if (tags.isEmpty()) return {};

  QStringList tagIds;
  for (const auto& t : tags) tagIds.append(t.uid);
  const auto linkFilter = createEqualListExpression(tagIds, {kTagId});
  const std::vector<RecipeTagLinkTableData> links =
      TableAccess<RecipeTagLinkTableData>(m_db).select(linkFilter->where, linkFilter->binds);
  if (links.empty()) return {};

  QStringList recipeIds;
  QSet<QString> seenRecipeIds;
  for (const auto& l : links)
    if (!seenRecipeIds.contains(l.recipeId)) {
      seenRecipeIds.insert(l.recipeId);
      recipeIds.append(l.recipeId);
    }
  const auto recipeFilter = createEqualListExpression(recipeIds, {kUid});
  QList<RecipeInfo> hits;
  for (const auto& row : TableAccess<R>(m_db).select(recipeFilter->where, recipeFilter->binds))
    hits.append(RecipeInfo::tableData(row));
  if (hits.isEmpty()) return hits;

  // The first recipe and the first tag of each uid, found by hash instead of a scan per link.
  QHash<QString, qsizetype> recipeAt;
  for (qsizetype i = hits.size() - 1; i >= 0; --i) recipeAt.insert(hits[i].uid, i);
  QHash<QString, qsizetype> tagAt;
  for (qsizetype i = tags.size() - 1; i >= 0; --i) tagAt.insert(tags[i].uid, i);
  for (const auto& l : links) {
    const auto r = recipeAt.constFind(l.recipeId);
    if (r == recipeAt.constEnd()) continue;  // the link's recipe is gone
    RecipeInfo& hit = hits[*r];
    if (!hit.tagList) hit.tagList = QList<TagInfo>();
    const auto t = tagAt.constFind(l.tagId);
    if (t != tagAt.constEnd()) hit.tagList->append(tags[*t]);
  }
  return hits;
}

std::optional<SqlFilter> RecipeSearch::createEqualListExpression(const QStringList& values,
                                                                 const std::vector<const char*>& columns) {
  if (values.isEmpty() || columns.empty()) return std::nullopt;
  // One bound JSON array instead of a term per value: SQLite refuses expressions nested
  // more than 1000 deep and statements with more than 32766 parameters.
  nlohmann::json array = nlohmann::json::array();
  for (const auto& v : values) array.push_back(v.toStdString());
  const QString set = QString::fromStdString(array.dump());
  SqlFilter filter;
  for (const char* column : columns) {
    const QString term = u"("_s + Sql::quoted(column) + u" IN (SELECT value FROM json_each(?)))"_s;
    filter.where = filter.where.isEmpty() ? term : u"("_s + filter.where + u" OR "_s + term + u")"_s;
    filter.binds.emplace_back(set);
  }
  return filter;
}

void RecipeSearch::addMatchDegreeToList(QList<RecipeInfo>& hits, const QStringList& words, MatchDegreeType kind) {
  for (auto& hit : hits) hit.searchMatchingDegree = getMatchDegree(words, hit, kind);
  sortByMatchDegree(hits);
}

void RecipeSearch::sortByMatchDegree(QList<RecipeInfo>& hits) {
  // The stable order is found on positions and the hits moved once: sorting the records
  // themselves moved each of their many fields at every step.
  const QList<RecipeInfo>& view = hits;
  std::vector<qsizetype> order(static_cast<std::size_t>(hits.size()));
  std::iota(order.begin(), order.end(), qsizetype(0));
  std::stable_sort(order.begin(), order.end(),
                   [&](qsizetype a, qsizetype b) { return DaoUtil::sortMatchingDegree(view[a], view[b]) < 0; });
  if (std::is_sorted(order.begin(), order.end())) return;
  QList<RecipeInfo> sorted;
  sorted.reserve(hits.size());
  for (const qsizetype i : order) sorted.append(std::move(hits[i]));
  hits = std::move(sorted);
}

QList<RecipeInfo> RecipeSearch::getSortSearchList(const QList<QList<RecipeInfo>>& passes) {
  QList<RecipeInfo> merged;
  QHash<QString, qsizetype> at;
  qsizetype total = 0;
  for (const auto& pass : passes) total += pass.size();
  merged.reserve(total);
  at.reserve(total);
  for (const auto& pass : passes) {
    for (const auto& hit : pass) {
      const auto it = at.constFind(hit.uid);
      if (it == at.constEnd()) {
        at.insert(hit.uid, merged.size());
        merged.append(hit.copy());
      } else {
        merged[*it].searchMatchingDegree += hit.searchMatchingDegree;
      }
    }
  }
  sortByMatchDegree(merged);
  return merged;
}
