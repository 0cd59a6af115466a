#include "data/db/recipe_search.h"

#include "base/json/json_util.h"
#include "data/db/daos.h"
#include "data/db/db_error.h"
#include "data/info/plain_list_json.h"
#include "data/db/search_text_match.h"
#include "data/db/table_access.h"
#include "data/info/info_tr.h"

#include <QHash>
#include <QSet>

#include <SQLiteCpp/Exception.h>

#include <algorithm>
#include <numeric>
#include <utility>

using namespace Qt::StringLiterals;

namespace {
constexpr const char* kUid = "uid";
constexpr const char* kRecipeName = "recipe_name";
constexpr const char* kFoodListJson = "food_list_json";
constexpr const char* kStepText = "step_text";
constexpr const char* kRecipeDescription = "recipe_description";
constexpr const char* kContent = "content";
constexpr const char* kTagName = "tag_name";
constexpr const char* kTagId = "tag_id";

// The seven columns of a hit, in the order read below.
const QString kHitColumns =
    u"\"uid\", \"cover_uri\", \"recipe_name\", \"recipe_name_pinyin\", \"recipe_description\", "
    "\"food_list_json\", \"step_text\""_s;
constexpr int kHitName = 2;
constexpr int kHitDescription = 4;
constexpr int kHitFood = 5;
constexpr int kHitSteps = 6;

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

// The translated group labels, looked up when a search runs.
QString labelAll() { return infoTr(u"全部"_s); }
}  // namespace

namespace {
// A list as the records' reader gives it, read without a JSON document when the text has the
// plain shape (most hits of a search go through here); text() gives the text otherwise.
template <typename TextOf> QList<FoodInfo> foodListOf(const char* utf8, std::size_t size, TextOf text) {
  auto list = HitListJson::foodList(utf8, size);
  return list ? std::move(*list) : FoodInfo::jsonToFoodList(text());
}
template <typename TextOf> QList<StepInfo> stepListOf(const char* utf8, std::size_t size, TextOf text) {
  auto list = HitListJson::stepList(utf8, size);
  return list ? std::move(*list) : StepInfo::jsonToStepList(text());
}

// One display hit from the seven hit columns at the start of the current result row.
RecipeInfo readHit(SQLite::Statement& st) {
  const auto text = [&](int i) -> std::optional<QString> {
    const SQLite::Column c = st.getColumn(i);
    if (c.isNull()) return std::nullopt;
    return QString::fromUtf8(static_cast<const char*>(c.getBlob()), c.getBytes());
  };
  RecipeInfo::ShowArgs args;
  args.recipeDescription = text(kHitDescription);
  RecipeInfo hit = RecipeInfo::newShowRecipe(text(0).value_or(QString()).trimmed(), text(kHitName).value_or(QString()),
                                             text(3).value_or(QString()), text(1).value_or(QString()), args);
  // The lists as newShowRecipe would parse them.
  if (const SQLite::Column c = st.getColumn(kHitFood); !c.isNull())
    hit.foodList = foodListOf(static_cast<const char*>(c.getBlob()), static_cast<std::size_t>(c.getBytes()),
                              [&] { return text(kHitFood); });
  if (const SQLite::Column c = st.getColumn(kHitSteps); !c.isNull())
    hit.stepList = stepListOf(static_cast<const char*>(c.getBlob()), static_cast<std::size_t>(c.getBytes()),
                              [&] { return text(kHitSteps); });
  return hit;
}

// RecipeInfo::tableData(row), with the two lists read as above: the records' reader builds a
// JSON document for each, several times slower. tableData gets the row without the two texts
// and the lists are set afterwards; the step text itself is kept, as tableData keeps it.
RecipeInfo wholeRecipe(RecipeTableData row) {
  const std::optional<QString> foodJson = std::exchange(row.foodListJson, std::nullopt);
  const std::optional<QString> stepJson = std::exchange(row.stepText, std::nullopt);
  RecipeInfo r = RecipeInfo::tableData(row);
  r.stepText = stepJson;
  const QByteArray food = foodJson.value_or(QString()).toUtf8();
  r.foodList = foodListOf(food.constData(), static_cast<std::size_t>(food.size()), [&] { return foodJson; });
  const QByteArray steps = stepJson.value_or(QString()).toUtf8();
  r.stepList = stepListOf(steps.constData(), static_cast<std::size_t>(steps.size()), [&] { return stepJson; });
  return r;
}
}  // namespace

void RecipeSearchGroups::add(const QString& label, QList<RecipeInfo> hits) {
  if (hits.isEmpty()) return;
  m_groups.append(Group{label, std::move(hits)});
}

QStringList RecipeSearchGroups::labels() const {
  QStringList out;
  for (const auto& g : m_groups) out << g.label;
  return out;
}

const QList<RecipeInfo>* RecipeSearchGroups::value(const QString& label) const {
  for (const auto& g : m_groups)
    if (g.label == label) return &g.hits;
  return nullptr;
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
    // Each entry's row read whole, as RecipeDao::queryBean(uid, false) reads it, but all of
    // them in one statement: the uid is the key, so each entry finds the same row.
    QStringList uids;
    uids.reserve(all.size());
    for (const auto& entry : all) uids.append(entry.uid);
    const auto filter = createEqualListExpression(uids, {kUid});
    std::vector<RecipeTableData> rows = m_db.recipeDao().table().select(filter->where, filter->binds);
    QHash<QString, std::size_t> rowAt;
    rowAt.reserve(static_cast<qsizetype>(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i) rowAt.insert(rows[i].uid, i);
    for (auto& entry : all) {
      const auto it = rowAt.constFind(entry.uid);
      if (it == rowAt.constEnd()) continue;
      const qint64 score = entry.searchMatchingDegree;
      wholeRecipe(std::move(rows[*it])).fill(entry);
      entry.searchMatchingDegree = score;
    }
  }

  groups.add(labelAll(), std::move(all));
  groups.add(infoTr(u"名称"_s), title);
  groups.add(infoTr(u"食材"_s), food);
  groups.add(infoTr(u"内容"_s), content);
  groups.add(infoTr(u"记录"_s), exp);
  groups.add(infoTr(u"分类"_s), tag);
  return groups;
}

QList<RecipeInfo> RecipeSearch::searchRecipeTypeList(const QStringList& words, RecipeSearchType type, bool isLoad) {
  switch (type) {
  case RecipeSearchType::all: {
    const RecipeSearchGroups groups = searchRecipe(words, isLoad);
    if (const auto* all = groups.value(labelAll())) return *all;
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
  case MatchDegreeType::title:
    hits = searchByExpression(containsFilter(words, {kRecipeName}));
    break;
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
  const QString sql = u"SELECT "_s + kHitColumns + u" FROM \"recipe\" WHERE "_s + filter->where + u" ORDER BY rowid"_s;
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
    return !c.isNull() && match.matches(static_cast<const char*>(c.getBlob()), static_cast<std::size_t>(c.getBytes()),
                                        c.isBlob());
  };
  try {
    auto st = m_db.prepare(u"SELECT "_s + kHitColumns + u" FROM \"recipe\""_s);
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
                      u" FROM \"recipe\" LIMIT -1) AS m JOIN \"recipe\" ON \"recipe\".rowid = m.rid "
                      "WHERE m.t OR m.f OR m.c"_s;
  std::vector<SqlValue> binds;
  for (const auto* f : {&*title, &*food, &*content}) binds.insert(binds.end(), f->binds.begin(), f->binds.end());
  try {
    auto st = m_db.prepare(sql);
    TableAccess<RecipeTableData>::bindAll(*st, binds);
    while (st->executeStep()) {
      const RecipeInfo hit = readHit(*st);
      if (st->getColumn(7).getInt()) passes.title.append(hit);
      if (st->getColumn(8).getInt()) passes.food.append(hit);
      if (st->getColumn(9).getInt()) passes.content.append(hit);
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
  const std::vector<ExperienceTableData> rows = m_db.experienceDao().table().select(filter->where, filter->binds);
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
  for (const auto& row : m_db.tagDao().table().select(tagFilter->where, tagFilter->binds))
    tags.append(TagInfo::tableData(row));
  if (tags.isEmpty()) return {};

  QStringList tagIds;
  for (const auto& t : tags) tagIds.append(t.uid);
  const auto linkFilter = createEqualListExpression(tagIds, {kTagId});
  const std::vector<RecipeTagLinkTableData> links =
      m_db.recipeTagLinkTableDao().table().select(linkFilter->where, linkFilter->binds);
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
  for (const auto& row : m_db.recipeDao().table().select(recipeFilter->where, recipeFilter->binds))
    hits.append(wholeRecipe(row));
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

qint64 RecipeSearch::getMatchDegree(const QStringList& words, const RecipeInfo& hit, MatchDegreeType kind) {
  if (words.isEmpty()) return 0;
  switch (kind) {
  case MatchDegreeType::title: return matchDegreeText(words, hit.recipeName, MatchDegreeType::title);
  case MatchDegreeType::food: return matchDegreeRecipeFood(words, hit);
  case MatchDegreeType::content:
    return matchDegreeText(words, hit.recipeDescription, MatchDegreeType::content) + matchDegreeRecipeStep(words, hit);
  case MatchDegreeType::exp: return matchDegreeRecipeExp(words, hit);
  case MatchDegreeType::tag: return matchDegreeRecipeTag(words, hit);
  case MatchDegreeType::none: break;
  }
  return 0;
}

qint64 RecipeSearch::matchDegreeRecipeFood(const QStringList& words, const RecipeInfo& hit) {
  if (FoodInfo::isNull(hit.foodList)) return 0;
  qint64 score = 0;
  for (const FoodInfo& line : *hit.foodList) score += matchDegreeText(words, line.name, MatchDegreeType::food);
  return score;
}

qint64 RecipeSearch::matchDegreeRecipeStep(const QStringList& words, const RecipeInfo& hit) {
  if (StepInfo::isNull(hit.stepList)) return 0;
  qint64 score = 0;
  // Step texts weigh like ingredient lines, far above the description.
  for (const StepInfo& step : *hit.stepList) score += matchDegreeText(words, step.description, MatchDegreeType::food);
  return score;
}

qint64 RecipeSearch::matchDegreeRecipeExp(const QStringList& words, const RecipeInfo& hit) {
  if (!hit.expList) return 0;
  qint64 score = 0;
  for (const auto& note : *hit.expList) score += matchDegreeText(words, note.content, MatchDegreeType::exp);
  return score;
}

qint64 RecipeSearch::matchDegreeRecipeTag(const QStringList& words, const RecipeInfo& hit) {
  if (!hit.tagList) return 0;
  qint64 score = 0;
  for (const auto& tag : *hit.tagList) score += matchDegreeText(words, tag.tagName, MatchDegreeType::tag);
  return score;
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
