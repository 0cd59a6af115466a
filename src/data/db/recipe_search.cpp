#include "data/db/recipe_search.h"

#include "base/json/json_util.h"
#include "base/task/release_on_worker.h"
#include "data/db/db_error.h"
#include "data/db/db_reader.h"
#include "data/db/search_text_match.h"
#include "data/db/table_access.h"
#include "data/info/experience_info.h"
#include "data/info/info_tr.h"
#include "data/info/plain_list_json.h"
#include "data/info/tag_info.h"

#include <QHash>
#include <QSet>

#include <SQLiteCpp/Exception.h>

#include <algorithm>
#include <deque>
#include <mutex>
#include <exception>
#include <iterator>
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
// A hit keeps the row's own times: the result list says when a recipe was last opened,
// which the time of the search would make "just now" for every hit.
using HitFields = RowMap::Projection<R, &R::uid, &R::coverUri, &R::recipeName, &R::recipeNamePinyin,
                                     &R::recipeDescription, &R::createTime, &R::lastCheckTime>;
using HitLists = RowMap::Projection<R, &R::foodListJson, &R::stepText>;
const QString kHitColumns = HitFields::columnList() + u", "_s + HitLists::columnList();
constexpr int kHitName = HitFields::indexOf<&R::recipeName>();
constexpr int kHitDescription = HitFields::indexOf<&R::recipeDescription>();
constexpr int kHitFood = HitFields::kSize + HitLists::indexOf<&R::foodListJson>();
constexpr int kHitSteps = HitFields::kSize + HitLists::indexOf<&R::stepText>();
constexpr int kHitColumnCount = HitFields::kSize + HitLists::kSize;

QString recipeTable() { return TableAccess<R>::name(); }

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

// One display hit from the hit columns at the start of the current result row. Its lists
// are not decoded: the passes narrow and score them in place (ListMatcher), and the loaded
// list reads them whole. With uidIsKey: whether the hit's uid is the row's key as stored
// (not empty, not trimmed).
RecipeInfo readHit(SQLite::Statement& st, MicroTime now, bool* uidIsKey = nullptr) {
  R row;
  HitFields::read(st, row);
  RecipeInfo::ShowArgs args;
  args.recipeDescription = row.recipeDescription;
  args.createTime = row.createTime;
  args.lastCheckTime = row.lastCheckTime;
  args.now = now;
  const QString uid = row.uid.trimmed();
  if (uidIsKey) *uidIsKey = !uid.isEmpty() && uid.size() == row.uid.size();
  return RecipeInfo::newShowRecipe(uid, row.recipeName.value_or(QString()), row.recipeNamePinyin.value_or(QString()),
                                   row.coverUri.value_or(QString()), args);
}

// Text tests over a stored text, either decoded or a view into its UTF-8 bytes (with the
// words in UTF-8): for valid UTF-8, bytes hold and equal where the strings do.
bool isEmpty(const std::optional<QString>& t) { return !t || t->isEmpty(); }
bool isEmpty(const std::optional<std::string_view>& t) { return !t || t->empty(); }
bool holds(const std::optional<QString>& t, const QString& word) { return t && t->contains(word); }
bool holds(const std::optional<std::string_view>& t, const std::string& word) {
  return t && t->find(word) != std::string_view::npos;
}
template <typename Text, typename Word> bool equals(const std::optional<Text>& t, const Word& word) {
  return t && *t == word;
}

// matchDegreeText over either kind of text.
template <typename Text, typename Words>
qint64 degreeOf(const Words& words, const std::optional<Text>& text, MatchDegreeType kind) {
  if (words.empty() || isEmpty(text)) return 0;
  const MatchDegreeWeights weights = matchDegreeWeights(kind);
  qint64 score = 0;
  for (const auto& word : words) {
    if (equals(text, word))
      score += weights.equal;
    else if (holds(text, word))
      score += weights.contained;
  }
  return score;
}

// Whether a pass keeps a hit, and its score there.
struct PassMatch {
  bool kept = false;
  qint64 score = 0;
};

// The ingredient pass over a hit's lines: kept when a line with a name or an amount holds a
// word in either; scored by the line names unless the list counts as empty (FoodInfo::isNull).
template <typename Line, typename Words, typename Heading>
PassMatch foodMatch(const QList<Line>& lines, const Words& words, const Heading& heading) {
  PassMatch m;
  const auto isNullLine = [](const Line& line) { return isEmpty(line.name) && isEmpty(line.proportion); };
  for (const Line& line : lines) {
    if (m.kept) break;
    if (isNullLine(line)) continue;
    for (const auto& word : words)
      if (holds(line.name, word) || holds(line.proportion, word)) {
        m.kept = true;
        break;
      }
  }
  const bool untouchedDefault = lines.size() == 2 && lines[0].isGroup && equals(lines[0].name, heading) &&
                                isEmpty(lines[1].name) && isEmpty(lines[1].proportion);
  if (lines.isEmpty() || untouchedDefault || std::all_of(lines.begin(), lines.end(), isNullLine)) return m;
  for (const Line& line : lines) m.score += degreeOf(words, line.name, MatchDegreeType::food);
  return m;
}

// The step part of the content pass (StepInfo::isNull lists count for nothing): whether a
// step with text or a picture holds a word in its text, and the step texts' score (with
// the ingredient weights).
template <typename Step, typename Words> PassMatch stepMatch(const QList<Step>& steps, const Words& words) {
  PassMatch m;
  const auto isNullStep = [](const Step& step) { return isEmpty(step.description) && isEmpty(step.imageUri); };
  if (std::all_of(steps.begin(), steps.end(), isNullStep)) return m;
  for (const Step& step : steps) {
    if (!m.kept && !isNullStep(step))
      for (const auto& word : words)
        if (holds(step.description, word)) {
          m.kept = true;
          break;
        }
    m.score += degreeOf(words, step.description, MatchDegreeType::food);
  }
  return m;
}

// Narrows and scores the ingredient and step lists of the hit columns in place, without
// building the lists: the plain JSON shape is read as views into the column bytes; any other
// text (and any word that UTF-8 cannot carry unchanged) is decoded as the records' reader
// does and tested the same way.
class ListMatcher {
public:
  explicit ListMatcher(const QStringList& words) : m_words(words), m_heading(infoTr(u"食材"_s)) {
    m_headingUtf8 = m_heading.toStdString();
    std::vector<std::string> utf8;
    for (const QString& word : words) {
      const QByteArray bytes = word.toUtf8();
      if (QString::fromUtf8(bytes) != word) return;  // a lone surrogate, replaced in UTF-8
      utf8.emplace_back(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    }
    m_utf8Words = std::move(utf8);
  }

  // The ingredient pass; an absent text has no lines.
  PassMatch food(SQLite::Statement& st) const {
    const SQLite::Column c = st.getColumn(kHitFood);
    if (c.isNull()) return {};
    const auto* bytes = static_cast<const char*>(c.getBlob());
    const auto size = static_cast<std::size_t>(c.getBytes());
    if (m_utf8Words && PlainListJson::foodLineViews(bytes, size, m_lines)) {
      // FoodInfo's reader puts its default heading before a list that starts without one.
      if (m_lines.size() >= 2 && !m_lines.first().isGroup)
        m_lines.prepend(PlainListJson::FoodLineView{true, std::string_view(m_headingUtf8), std::nullopt});
      return foodMatch(m_lines, *m_utf8Words, std::string_view(m_headingUtf8));
    }
    return foodMatch(FoodInfo::jsonToFoodList(bytes, size), m_words, m_heading);
  }

  // The content pass: the description (already read) holds a word, or a step text does.
  PassMatch content(SQLite::Statement& st, const std::optional<QString>& description) const {
    PassMatch m;
    m.score = degreeOf(m_words, description, MatchDegreeType::content);
    for (const QString& word : m_words)
      if (holds(description, word)) m.kept = true;
    const SQLite::Column c = st.getColumn(kHitSteps);
    if (c.isNull()) return m;
    const auto* bytes = static_cast<const char*>(c.getBlob());
    const auto size = static_cast<std::size_t>(c.getBytes());
    const PassMatch steps = m_utf8Words && PlainListJson::stepViews(bytes, size, m_steps)
                                ? stepMatch(m_steps, *m_utf8Words)
                                : stepMatch(StepInfo::jsonToStepList(bytes, size), m_words);
    m.kept = m.kept || steps.kept;
    m.score += steps.score;
    return m;
  }

private:
  QStringList m_words;
  QString m_heading;
  std::string m_headingUtf8;
  std::optional<std::vector<std::string>> m_utf8Words;
  // Reused for every row: the views of its lists.
  mutable QList<PlainListJson::FoodLineView> m_lines;
  mutable QList<PlainListJson::StepView> m_steps;
};
// Which of the name, ingredient and content filters a row passed.
struct PassFlags {
  bool title = false;
  bool food = false;
  bool content = false;
};

// Narrows and scores a row for the passes whose filters it passed and appends its hit to
// each pass that keeps it. (Passes: the search's private list triple.)
template <typename Passes> void addToPasses(Passes& passes, SQLite::Statement& st, MicroTime now,
                                            const ListMatcher& match, PassFlags found, const QStringList& words) {
  // The lists are tested first: most rows the ingredient filter finds are narrowed away,
  // and those need no hit at all.
  PassMatch food;
  if (found.food) food = match.food(st);
  if (!found.title && !food.kept && !found.content) return;
  bool uidIsKey = false;
  RecipeInfo hit = readHit(st, now, &uidIsKey);
  PassMatch content;
  if (found.content) content = match.content(st, hit.recipeDescription);
  if (!found.title && !food.kept && !content.kept) return;
  const std::size_t at = passes.hits.size();
  if (found.title) passes.title.push_back({at, matchDegreeText(words, hit.recipeName, MatchDegreeType::title)});
  if (food.kept) passes.food.push_back({at, food.score});
  if (content.kept) passes.content.push_back({at, content.score});
  passes.add(std::move(hit), uidIsKey);
}

// Merges hits by uid in the order they are added: a recipe's entry is its first hit with the
// scores of all its hits summed; taken best first (stable). A hit whose entry the caller
// keeps (by position) is added without looking its uid up. The hits must outlive the merger.
class HitMerger {
public:
  using Entry = RecipeSearch::HitSource;

  explicit HitMerger(std::size_t total, std::size_t byUid) {
    m_entries.reserve(total);
    m_at.reserve(static_cast<qsizetype>(byUid));
  }
  void add(const RecipeInfo& hit, qint64 score) {
    const auto it = m_at.constFind(hit.uid);
    if (it == m_at.constEnd()) {
      m_at.insert(hit.uid, m_entries.size());
      m_entries.push_back({&hit, score});
    } else {
      m_entries[*it].searchMatchingDegree += score;
    }
  }
  // entry: the recipe's entry, or -1 before its first hit (then set).
  void add(const RecipeInfo& hit, qint64 score, std::ptrdiff_t& entry) {
    if (entry < 0) {
      entry = static_cast<std::ptrdiff_t>(m_entries.size());
      m_entries.push_back({&hit, score});
    } else {
      m_entries[static_cast<std::size_t>(entry)].searchMatchingDegree += score;
    }
  }
  std::vector<Entry> takeOrder() {
    std::stable_sort(m_entries.begin(), m_entries.end(),
                     [](const Entry& a, const Entry& b) { return DaoUtil::sortMatchingDegree(a, b) < 0; });
    return std::move(m_entries);
  }
  QList<RecipeInfo> take() {
    QList<RecipeInfo> out;
    out.reserve(static_cast<qsizetype>(m_entries.size()));
    for (const Entry& e : takeOrder()) {
      out.append(e.hit->copy());
      out.back().searchMatchingDegree = e.searchMatchingDegree;
    }
    return out;
  }

private:
  std::vector<Entry> m_entries;
  QHash<QString, std::size_t> m_at;
};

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
  m_now = m_at.value_or(MicroTime::now());
  RecipeSearchGroups groups;
  if (words.isEmpty()) return groups;

  // The name, ingredient and content passes come narrowed and scored.
  QList<RecipeInfo> exp;
  QList<RecipeInfo> tag;
  RecipeTablePasses passes = searchRecipeTablePasses(words, exp, tag);
  // The three pass lists and the merged list are ordered on positions first; then the hits
  // are copied into them at once, each job its share of every list.
  for (auto* pass : {&passes.title, &passes.food, &passes.content}) passes.sortPass(*pass);
  const std::size_t jobs = jobsFor(static_cast<qint64>(passes.hits.size()));
  std::vector<ListOfSources> sources(4);
  sources[0] = {passes.merged(exp, tag, jobs), true};
  sources[1].sources = passes.sourcesOf(passes.title);
  sources[2].sources = passes.sourcesOf(passes.food);
  sources[3].sources = passes.sourcesOf(passes.content);
  std::vector<QList<RecipeInfo>> lists = copyLists(sources, jobs);
  QList<RecipeInfo> all = std::move(lists[0]);
  // The store is freed away from this thread (with one job, here).
  if (jobs > 1)
    releaseOnWorker(std::move(passes.stores));
  else
    passes.stores.clear();
  if (isAllLoad && !all.isEmpty()) loadWhole(all);

  groups.add(SearchGroupKind::all, std::move(all));
  groups.add(SearchGroupKind::title, std::move(lists[1]));
  groups.add(SearchGroupKind::food, std::move(lists[2]));
  groups.add(SearchGroupKind::content, std::move(lists[3]));
  groups.add(SearchGroupKind::exp, std::move(exp));
  groups.add(SearchGroupKind::tag, std::move(tag));
  return groups;
}

void RecipeSearch::loadWhole(QList<RecipeInfo>& entries) {
  // Reading a whole record costs about as much as scanning eight rows: a long list is read
  // in parts at once, each part filling its own entries.
  RecipeInfo* const first = entries.data();
  const qsizetype n = entries.size();
  const std::size_t count = partsFor(n * 8);
  runParts(count, [&](MyDatabase& db, std::size_t part) {
    const auto [from, to] = ReadParts::shareOf(static_cast<std::size_t>(n), part, count);
    loadWhole(db, first + from, static_cast<qsizetype>(to - from));
  });
}

void RecipeSearch::loadWhole(MyDatabase& db, RecipeInfo* entries, qsizetype count) {
  // Each entry takes what fill copies from RecipeInfo::tableData of its stored row, all rows
  // read in one statement (the uid is the key, so each entry finds the same row).
  if (count <= 0) return;
  QStringList uids;
  uids.reserve(count);
  for (qsizetype i = 0; i < count; ++i) uids.append(entries[i].uid);
  QHash<QString, qsizetype> entryAt;
  entryAt.reserve(count);
  for (qsizetype i = count - 1; i >= 0; --i) entryAt.insert(entries[i].uid, i);
  const auto filter = createEqualListExpression(uids, {kUid});
  QSet<QString> seen;
  for (const R& row : TableAccess<R>(db).select(filter->where, filter->binds)) {
    // The first row of a uid, as the lookup by uid found it.
    if (seen.contains(row.uid)) continue;
    seen.insert(row.uid);
    const auto it = entryAt.constFind(row.uid);
    if (it == entryAt.constEnd()) continue;
    RecipeInfo& entry = entries[*it];
    const qint64 score = entry.searchMatchingDegree;
    RecipeInfo::tableData(row).fill(entry);
    entry.searchMatchingDegree = score;
  }
}

QList<RecipeInfo> RecipeSearch::searchRecipeTypeList(const QStringList& words, RecipeSearchType type, bool isLoad) {
  m_now = m_at.value_or(MicroTime::now());
  switch (type) {
  case RecipeSearchType::all: {
    const RecipeSearchGroups groups = searchRecipe(words, isLoad);
    if (const auto* all = groups.value(SearchGroupKind::all)) return *all;
    return {};
  }
  case RecipeSearchType::title: return searchType(MatchDegreeType::title, words);
  case RecipeSearchType::food: {
    // Unlike the full search, a hit of the JSON filter stays even when no line holds a word.
    const ListMatcher match(words);
    QList<RecipeInfo> hits;
    forEachHitRow(containsFilter(words, {kFoodListJson}), [&](SQLite::Statement& st) {
      RecipeInfo hit = readHit(st, m_now);
      hit.searchMatchingDegree = match.food(st).score;
      hits.append(std::move(hit));
    });
    sortByMatchDegree(hits);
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
  case MatchDegreeType::food:
  case MatchDegreeType::content: {
    RecipeTablePasses passes = searchTableFilter(kind, words);
    return passes.sorted(kind == MatchDegreeType::title  ? std::move(passes.title)
                         : kind == MatchDegreeType::food ? std::move(passes.food)
                                                         : std::move(passes.content));
  }
  case MatchDegreeType::exp: hits = searchByExperienceTab(words); break;
  case MatchDegreeType::tag: hits = searchByTagTab(words); break;
  }
  addMatchDegreeToList(hits, words, kind);
  return hits;
}

void RecipeSearch::forEachHitRow(const std::optional<SqlFilter>& filter,
                                 const std::function<void(SQLite::Statement&)>& onRow, bool withLists) {
  if (!filter) return;
  const QString sql = u"SELECT "_s + (withLists ? kHitColumns : HitFields::columnList()) + u" FROM "_s + recipeTable() +
                      u" WHERE "_s + filter->where + u" ORDER BY rowid"_s;
  try {
    auto st = m_db.prepare(sql);
    TableAccess<RecipeTableData>::bindAll(*st, filter->binds);
    while (st->executeStep()) onRow(*st);
  } catch (const SQLite::Exception& e) {
    throw DatabaseError(e.what(), e.getErrorCode());
  }
}

QList<RecipeInfo> RecipeSearch::searchByExpression(const std::optional<SqlFilter>& filter) {
  QList<RecipeInfo> hits;
  // The display fields only: the list texts are most of a row.
  forEachHitRow(
      filter, [&](SQLite::Statement& st) { hits.append(readHit(st, m_now)); }, false);
  return hits;
}

void RecipeSearch::RecipeTablePasses::sortPass(std::vector<Scored>& pass) {
  std::stable_sort(pass.begin(), pass.end(),
                   [](const Scored& a, const Scored& b) { return DaoUtil::sortMatchingDegree(a, b) < 0; });
}

void RecipeSearch::RecipeTablePasses::add(RecipeInfo hit, bool uidIsKey) {
  if (stores.empty()) stores.emplace_back();
  stores.back().push_back(std::move(hit));
  hits.push_back(&stores.back().back());
  uidsAreKeys = uidsAreKeys && uidIsKey;
}

void RecipeSearch::RecipeTablePasses::append(RecipeTablePasses&& next) {
  const std::size_t offset = hits.size();
  hits.insert(hits.end(), next.hits.begin(), next.hits.end());
  std::move(next.stores.begin(), next.stores.end(), std::back_inserter(stores));
  const auto appendPass = [offset](std::vector<Scored>& to, const std::vector<Scored>& from) {
    to.reserve(to.size() + from.size());
    for (const Scored& s : from) to.push_back({s.at + offset, s.searchMatchingDegree});
  };
  appendPass(title, next.title);
  appendPass(food, next.food);
  appendPass(content, next.content);
  uidsAreKeys = uidsAreKeys && next.uidsAreKeys;
}

QList<RecipeInfo> RecipeSearch::RecipeTablePasses::hitsOf(const std::vector<Scored>& pass) const {
  QList<RecipeInfo> out;
  out.reserve(static_cast<qsizetype>(pass.size()));
  for (const Scored& s : pass) {
    out.append(*hits[s.at]);
    out.back().searchMatchingDegree = s.searchMatchingDegree;
  }
  return out;
}

std::vector<RecipeSearch::HitSource> RecipeSearch::RecipeTablePasses::sourcesOf(const std::vector<Scored>& pass) const {
  std::vector<HitSource> out;
  out.reserve(pass.size());
  for (const Scored& s : pass) out.push_back({hits[s.at], s.searchMatchingDegree});
  return out;
}

QList<RecipeInfo> RecipeSearch::RecipeTablePasses::sorted(std::vector<Scored> pass) const {
  sortPass(pass);
  return hitsOf(pass);
}

std::vector<RecipeSearch::HitSource> RecipeSearch::RecipeTablePasses::merged(const QList<RecipeInfo>& exp,
                                                                             const QList<RecipeInfo>& tag,
                                                                             std::size_t jobs) const {
  const std::size_t others = static_cast<std::size_t>(exp.size() + tag.size());
  HitMerger merger(title.size() + food.size() + content.size() + others, uidsAreKeys ? others : hits.size() + others);
  if (!uidsAreKeys) {
    // Two rows may give one uid: merged by uid throughout.
    for (const auto* pass : {&title, &food, &content})
      for (const Scored& s : *pass) merger.add(*hits[s.at], s.searchMatchingDegree);
    for (const auto* list : {&exp, &tag})
      for (const RecipeInfo& hit : *list) merger.add(hit, hit.searchMatchingDegree);
    return merger.takeOrder();
  }
  // Each position is a recipe of its own: the table passes merge by position, and only the
  // note and tag hits are looked up by uid. Their uids are found among the positions in jobs
  // (each uid at one position at most, so no two jobs write one slot).
  std::vector<std::ptrdiff_t> entryAt(hits.size(), -1);
  for (const auto* pass : {&title, &food, &content})
    for (const Scored& s : *pass) merger.add(*hits[s.at], s.searchMatchingDegree, entryAt[s.at]);
  if (others == 0) return merger.takeOrder();
  QHash<QString, std::size_t> otherAt;
  otherAt.reserve(static_cast<qsizetype>(others));
  std::size_t k = 0;
  for (const auto* list : {&exp, &tag})
    for (const RecipeInfo& hit : *list) otherAt.insert(hit.uid, k++);
  std::vector<std::ptrdiff_t> positionOf(others, -1);
  ReadParts::runAtOnce(jobs, [&](std::size_t job) {
    const auto [from, to] = ReadParts::shareOf(hits.size(), job, jobs);
    for (std::size_t at = from; at < to; ++at) {
      const auto it = otherAt.constFind(hits[at]->uid);
      if (it != otherAt.constEnd()) positionOf[*it] = static_cast<std::ptrdiff_t>(at);
    }
  });
  // otherAt keeps the last of a repeated uid; any of its hits finds the same position.
  for (const auto* list : {&exp, &tag})
    for (const RecipeInfo& hit : *list) {
      const std::ptrdiff_t at = positionOf[otherAt.value(hit.uid)];
      if (at >= 0)
        merger.add(hit, hit.searchMatchingDegree, entryAt[static_cast<std::size_t>(at)]);
      else
        merger.add(hit, hit.searchMatchingDegree);
    }
  return merger.takeOrder();
}

std::vector<QList<RecipeInfo>> RecipeSearch::copyLists(const std::vector<ListOfSources>& lists, std::size_t jobs) {
  // The lists are made first (one job each), then filled in place: a job copies the same
  // share of every list, so the copies spread evenly.
  std::vector<QList<RecipeInfo>> out(lists.size());
  std::vector<RecipeInfo*> data(lists.size());
  ReadParts::runAtOnce(std::min(jobs, lists.size()), [&](std::size_t job) {
    for (std::size_t k = job; k < lists.size(); k += std::min(jobs, lists.size())) {
      out[k] = QList<RecipeInfo>(static_cast<qsizetype>(lists[k].sources.size()));
      data[k] = out[k].data();
    }
  });
  ReadParts::runAtOnce(jobs, [&](std::size_t job) {
    for (std::size_t k = 0; k < lists.size(); ++k) {
      const auto [from, to] = ReadParts::shareOf(lists[k].sources.size(), job, jobs);
      for (std::size_t i = from; i < to; ++i) {
        const HitSource& source = lists[k].sources[i];
        RecipeInfo& hit = data[k][i];
        hit = *source.hit;
        if (lists[k].isMerged) hit.isSelect = false;
        hit.searchMatchingDegree = source.searchMatchingDegree;
      }
    }
  });
  return out;
}

RecipeSearch::RecipeTablePasses RecipeSearch::searchTableFilter(MatchDegreeType kind, const QStringList& words) {
  RecipeTablePasses passes;
  const ListMatcher match(words);
  switch (kind) {
  case MatchDegreeType::title:
    forEachHitRow(containsFilter(words, {kRecipeName}), [&](SQLite::Statement& st) {
      addToPasses(passes, st, m_now, match, {true, false, false}, words);
    });
    break;
  case MatchDegreeType::food:
    forEachHitRow(containsFilter(words, {kFoodListJson}), [&](SQLite::Statement& st) {
      addToPasses(passes, st, m_now, match, {false, true, false}, words);
    });
    break;
  case MatchDegreeType::content:
    forEachHitRow(containsFilter(words, {kStepText, kRecipeDescription}), [&](SQLite::Statement& st) {
      addToPasses(passes, st, m_now, match, {false, false, true}, words);
    });
    break;
  default: break;
  }
  return passes;
}

RecipeSearch::RecipeTablePasses RecipeSearch::searchRecipeTablePasses(const QStringList& words, QList<RecipeInfo>& exp,
                                                                      QList<RecipeInfo>& tag) {
  RecipeTablePasses passes;
  if (words.isEmpty()) return passes;
  const auto otherPasses = [&](MyDatabase& db, bool isExp) {
    RecipeSearch on(db, m_rowsPerPart);
    on.m_now = m_now;
    (isExp ? exp : tag) = on.searchType(isExp ? MatchDegreeType::exp : MatchDegreeType::tag, words);
  };
  if (!SearchTextMatch(words).isExact()) {
    passes = searchRecipeTablePassesInSql(words);
    otherPasses(m_db, true);
    otherPasses(m_db, false);
    return passes;
  }
  const auto ranges = m_on ? ReadParts::tableRanges(*m_on, recipeTable(), m_rowsPerPart)
                           : ReadParts::tableRanges(m_db, recipeTable(), m_rowsPerPart);
  const std::size_t count = ranges.size();
  if (count <= 1) {
    passes = scanRecipeTable(m_db, words, m_now, std::nullopt);
    otherPasses(m_db, true);
    otherPasses(m_db, false);
    return passes;
  }
  // The parts take their work from one queue: the tag look-up first, then the note pass and
  // the table's ranges. The tag hits' whole records, most of the tag pass, go to the queue's
  // front as parts of their own once the look-up has found them: read inside the look-up's
  // part, they made it as long as all the others together.
  std::vector<RecipeTablePasses> parts(count);
  std::optional<TagHits> tagHits;
  std::vector<QList<RecipeInfo>> tagParts;
  std::mutex queueLock;
  std::deque<std::function<void(MyDatabase&)>> queue;
  queue.emplace_back([&](MyDatabase& db) {
    tagHits = RecipeSearch(db, m_rowsPerPart).tagHitsOf(words);
    if (!tagHits) return;
    tagHits->rowids = rowidsOf(db, *createEqualListExpression(tagHits->recipeIds, {kUid}));
    const std::size_t shares = jobsFor(static_cast<qint64>(tagHits->rowids.size()) * 8);
    tagParts.resize(shares);
    const std::lock_guard guard(queueLock);
    for (std::size_t k = shares; k-- > 0;)
      queue.emplace_front([&, k, shares](MyDatabase& on) {
        const auto [from, to] = ReadParts::shareOf(tagHits->rowids.size(), k, shares);
        tagParts[k] = readRecipesAt(on, tagHits->rowids, from, to);
        attachTags(tagParts[k], *tagHits);
      });
  });
  queue.emplace_back([&](MyDatabase& db) { otherPasses(db, true); });
  for (std::size_t i = 0; i < count; ++i)
    queue.emplace_back([&, i](MyDatabase& db) { parts[i] = scanRecipeTable(db, words, m_now, ranges[i]); });
  runParts(count + 2, [&](MyDatabase& db, std::size_t) {
    for (;;) {
      std::function<void(MyDatabase&)> job;
      {
        const std::lock_guard guard(queueLock);
        if (queue.empty()) return;
        job = std::move(queue.front());
        queue.pop_front();
      }
      job(db);
    }
  });
  for (RecipeTablePasses& part : parts) passes.append(std::move(part));
  tag.clear();
  for (QList<RecipeInfo>& part : tagParts) tag.append(std::move(part));
  addMatchDegreeToList(tag, words, MatchDegreeType::tag);
  return passes;
}

RecipeSearch::RecipeTablePasses RecipeSearch::scanRecipeTable(MyDatabase& db, const QStringList& words, MicroTime now,
                                                              std::optional<std::pair<qint64, qint64>> range) {
  RecipeTablePasses passes;
  const SearchTextMatch match(words);
  // One plain scan for the name, ingredient and content filters, tested here rather than in
  // SQL (SQLite's instr and LIKE step through the text a character at a time, which made
  // them most of the search). Each matched row is read and its JSON parsed once, then handed
  // to every pass it matched. Rows come in the table's order, as the SQL scan gave them.
  const auto found = [&](SQLite::Statement& st, int column) {
    const SQLite::Column c = st.getColumn(column);
    return !c.isNull() &&
           match.matches(static_cast<const char*>(c.getBlob()), static_cast<std::size_t>(c.getBytes()), c.isBlob());
  };
  const ListMatcher lists(words);
  try {
    QString sql = u"SELECT "_s + kHitColumns + u" FROM "_s + recipeTable();
    if (range) sql += u" WHERE rowid BETWEEN ? AND ?"_s;
    auto st = db.prepare(sql);
    if (range) {
      st->bind(1, static_cast<int64_t>(range->first));
      st->bind(2, static_cast<int64_t>(range->second));
    }
    while (st->executeStep()) {
      const PassFlags flags{found(*st, kHitName), found(*st, kHitFood),
                            found(*st, kHitSteps) || found(*st, kHitDescription)};
      if (!flags.title && !flags.food && !flags.content) continue;
      addToPasses(passes, *st, now, lists, flags, words);
    }
  } catch (const SQLite::Exception& e) {
    throw DatabaseError(e.what(), e.getErrorCode());
  }
  return passes;
}

QList<RecipeInfo> RecipeSearch::wholeRecipes(const SqlFilter& filter, qsizetype expected) {
  // A whole record costs about as much as scanning eight rows.
  const std::size_t count = partsFor(expected * 8);
  if (count <= 1) {
    QList<RecipeInfo> out;
    for (const auto& row : TableAccess<R>(m_db).select(filter.where, filter.binds))
      out.append(RecipeInfo::tableData(row));
    return out;
  }
  return wholeRecipesAt(rowidsOf(m_db, filter), count);
}

std::vector<qint64> RecipeSearch::rowidsOf(MyDatabase& db, const SqlFilter& filter) {
  // In table order: the key's index holds them.
  std::vector<qint64> rowids;
  try {
    auto st = db.prepare(u"SELECT rowid FROM "_s + recipeTable() + u" WHERE "_s + filter.where + u" ORDER BY rowid"_s);
    TableAccess<R>::bindAll(*st, filter.binds);
    while (st->executeStep()) rowids.push_back(st->getColumn(0).getInt64());
  } catch (const SQLite::Exception& e) {
    throw DatabaseError(e.what(), e.getErrorCode());
  }
  return rowids;
}

QList<RecipeInfo> RecipeSearch::wholeRecipesAt(const std::vector<qint64>& rowids, std::size_t count) {
  count = std::max<std::size_t>(count, 1);
  std::vector<QList<RecipeInfo>> parts(count);
  runParts(count, [&](MyDatabase& db, std::size_t i) {
    const auto [from, to] = ReadParts::shareOf(rowids.size(), i, count);
    parts[i] = readRecipesAt(db, rowids, from, to);
  });
  QList<RecipeInfo> out = std::move(parts.front());
  for (std::size_t i = 1; i < count; ++i) out.append(std::move(parts[i]));
  return out;
}

QList<RecipeInfo> RecipeSearch::readRecipesAt(MyDatabase& db, const std::vector<qint64>& rowids, std::size_t from,
                                              std::size_t to) {
  QList<RecipeInfo> out;
  if (from >= to) return out;
  QString set = u"["_s;
  for (std::size_t k = from; k < to; ++k) {
    if (k > from) set += u',';
    set += QString::number(rowids[k]);
  }
  set += u']';
  for (const auto& row : TableAccess<R>(db).select(u"rowid IN (SELECT value FROM json_each(?))"_s, {SqlValue(set)}))
    out.append(RecipeInfo::tableData(row));
  return out;
}

std::size_t RecipeSearch::jobsFor(qint64 items) const { return ReadParts::partsFor(items, m_rowsPerPart); }

std::size_t RecipeSearch::partsFor(qint64 rows) const {
  return (m_on ? m_on->width() > 1 : ReadParts::canSplit(m_db)) ? jobsFor(rows) : 1;
}

void RecipeSearch::runParts(std::size_t count, const std::function<void(MyDatabase&, std::size_t)>& part) {
  if (m_on)
    ReadParts::runParts(*m_on, count, part);
  else
    ReadParts::runParts(m_db, count, part);
}

RecipeSearch::RecipeSearch(ReadSnapshot& on, MicroTime now, qint64 rowsPerPart)
    : m_db(on.first()), m_on(&on), m_at(now), m_rowsPerPart(rowsPerPart) {}

QCoro::Task<RecipeSearchGroups> RecipeSearch::searchInBackground(MyDatabase& db, QStringList words) {
  auto reading = DbReader::read(db, [words, now = MicroTime::now()](ReadSnapshot& on) {
    return RecipeSearch(on, now).searchRecipeType(words);
  });
  RecipeSearchGroups groups = co_await std::move(reading);
  co_return groups;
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
  const ListMatcher lists(words);
  try {
    auto st = m_db.prepare(sql);
    TableAccess<RecipeTableData>::bindAll(*st, binds);
    while (st->executeStep()) {
      const PassFlags passed{st->getColumn(kHitColumnCount).getInt() != 0,
                             st->getColumn(kHitColumnCount + 1).getInt() != 0,
                             st->getColumn(kHitColumnCount + 2).getInt() != 0};
      addToPasses(passes, *st, m_now, lists, passed, words);
    }
  } catch (const SQLite::Exception& e) {
    throw DatabaseError(e.what(), e.getErrorCode());
  }
  return passes;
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
  const std::optional<TagHits> found = tagHitsOf(words);
  if (!found) return {};
  QList<RecipeInfo> hits = wholeRecipes(*createEqualListExpression(found->recipeIds, {kUid}), found->recipeIds.size());
  attachTags(hits, *found);
  return hits;
}

std::optional<RecipeSearch::TagHits> RecipeSearch::tagHitsOf(const QStringList& words) {
  const auto tagFilter = containsFilter(words, {kTagName});
  if (!tagFilter) return std::nullopt;
  QList<TagInfo> tags;
  for (const auto& row : TableAccess<TagTableData>(m_db).select(tagFilter->where, tagFilter->binds))
    tags.append(TagInfo::tableData(row));
  if (tags.isEmpty()) return std::nullopt;

  QStringList tagIds;
  for (const auto& t : tags) tagIds.append(t.uid);
  const auto linkFilter = createEqualListExpression(tagIds, {kTagId});
  const std::vector<RecipeTagLinkTableData> links =
      TableAccess<RecipeTagLinkTableData>(m_db).select(linkFilter->where, linkFilter->binds);
  if (links.empty()) return std::nullopt;

  // Each recipe's tags in link order (the first tag of each uid), grouped once here so that
  // the parts reading the records only look their recipes up.
  TagHits found;
  QHash<QString, qsizetype> tagAt;
  for (qsizetype i = tags.size() - 1; i >= 0; --i) tagAt.insert(tags[i].uid, i);
  for (const auto& l : links) {
    auto entry = found.tagsOfRecipe.find(l.recipeId);
    if (entry == found.tagsOfRecipe.end()) {
      entry = found.tagsOfRecipe.insert(l.recipeId, {});
      found.recipeIds.append(l.recipeId);
    }
    const auto t = tagAt.constFind(l.tagId);
    if (t != tagAt.constEnd()) entry->append(tags[*t]);
  }
  return found;
}

void RecipeSearch::attachTags(QList<RecipeInfo>& hits, const TagHits& found) {
  for (RecipeInfo& hit : hits) {
    const auto tags = found.tagsOfRecipe.constFind(hit.uid);
    if (tags != found.tagsOfRecipe.constEnd()) hit.tagList = *tags;
  }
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
  std::size_t total = 0;
  for (const auto& pass : passes) total += static_cast<std::size_t>(pass.size());
  HitMerger merger(total, total);
  for (const auto& pass : passes)
    for (const auto& hit : pass) merger.add(hit, hit.searchMatchingDegree);
  return merger.take();
}
