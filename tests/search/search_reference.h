/*
 * Runs a recipe search over whole table rows and returns groups of uid and score, to be compared
 * with the groups a RecipeSearch gives. Each pass lets SQL choose rows with a text filter and
 * scores them; the food and content passes also decode the rows and drop those whose match lies
 * only in JSON keys or picture names. The passes are sorted one by one, then merged in the order
 * title, food, content, exp, tag, which decides the place of equal totals. The other search's
 * result is brought to the same shape, so both compare with ==.
 */
#pragma once

#include "data/db/daos.h"
#include "data/db/match_degree.h"
#include "data/db/recipe_search.h"
#include "data/db/search_text_match.h"
#include "data/db/sql_value.h"
#include "data/db/table_access.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <utility>

// The five passes of the recipe search written the plain way: one SQL text filter per
// place, whole records, narrowing and scoring over the records, merged by uid. The search
// under test must give exactly these groups, hits and scores.
namespace SearchReference {

using namespace Qt::StringLiterals;

// Groups are lists, so comparing two of them checks the order of hits and groups as well as each
// uid and score.
struct Hit {
  QString uid;
  qint64 score = 0;
  bool operator==(const Hit&) const = default;
};
using Groups = QList<std::pair<SearchGroupKind, QList<Hit>>>;

// Adds a term and its value in the same step, which keeps binds in the order of the ? marks. Two
// words over two columns give four terms and four values.
inline QString filterOf(const QStringList& words, const QStringList& columns, std::vector<SqlValue>& binds) {
  QStringList terms;
  for (const QString& word : words)
    for (const QString& column : columns) {
      // LIKE ignores the case of ASCII letters and instr does not, so this choice decides whether
      // a row in another case gets through.
      if (SearchTextMatch::usesLike(word)) {
        terms << u"\""_s + column + u"\" LIKE ? ESCAPE '\\'"_s;
        binds.emplace_back(Sql::likeContains(word));
      } else {
        terms << u"instr(\""_s + column + u"\", ?) > 0"_s;
        binds.emplace_back(word);
      }
    }
  return terms.join(u" OR "_s);
}

template <typename Row> std::vector<Row> select(MyDatabase& db, const QStringList& words, const QStringList& columns) {
  std::vector<SqlValue> binds;
  const QString where = filterOf(words, columns, binds);
  return TableAccess<Row>(db).select(where, binds);
}

// Compares stored uids untrimmed and returns rows in table order, not in the order of uids. A uid
// without a recipe simply yields no row.
inline std::vector<RecipeTableData> recipesByUid(MyDatabase& db, const QStringList& uids) {
  std::vector<RecipeTableData> out;
  if (uids.isEmpty()) return out;
  const QSet<QString> wanted(uids.begin(), uids.end());
  for (auto& row : TableAccess<RecipeTableData>(db).select())
    if (wanted.contains(row.uid)) out.push_back(std::move(row));
  return out;
}

inline qint64 sum(const QStringList& words, const std::optional<QString>& text, MatchDegreeType weights) {
  return matchDegreeText(words, text, weights);
}

// A stable sort keeps equal scores in the order they were found, which the exact list comparison
// needs.
inline void sortByScore(QList<Hit>& hits) {
  std::stable_sort(hits.begin(), hits.end(), [](const Hit& a, const Hit& b) { return a.score > b.score; });
}

// Case-sensitive, so a row that LIKE let through for another case can fail here. One word is
// enough; absent text never matches.
inline bool holds(const std::optional<QString>& text, const QStringList& words) {
  if (!text) return false;
  for (const auto& w : words)
    if (text->contains(w)) return true;
  return false;
}

inline Groups search(MyDatabase& db, const QStringList& words) {
  QList<Hit> title, food, content, exp, tag;
  for (const auto& row : select<RecipeTableData>(db, words, {u"recipe_name"_s}))
    title << Hit{row.uid.trimmed(), sum(words, row.recipeName, MatchDegreeType::title)};
  for (const auto& row : select<RecipeTableData>(db, words, {u"food_list_json"_s})) {
    const RecipeInfo r = RecipeInfo::tableData(row);
    if (!r.foodList) continue;
    bool keep = false;
    qint64 score = 0;
    // The filter saw raw JSON, where a word such as "name" matches every key, so a line must hold
    // the word itself. Only names score: a match in the amount alone keeps the recipe with score
    // 0.
    for (const FoodInfo& line : *r.foodList) {
      if (!line.isFoodNull() && (holds(line.name, words) || holds(line.proportion, words))) keep = true;
      score += sum(words, line.name, MatchDegreeType::food);
    }
    if (keep) food << Hit{r.uid, FoodInfo::isNull(r.foodList) ? 0 : score};
  }
  for (const auto& row : select<RecipeTableData>(db, words, {u"step_text"_s, u"recipe_description"_s})) {
    const RecipeInfo r = RecipeInfo::tableData(row);
    bool keep = holds(r.recipeDescription, words);
    qint64 score = sum(words, r.recipeDescription, MatchDegreeType::content);
    if (!StepInfo::isNull(r.stepList))
      for (const StepInfo& step : *r.stepList) {
        if (!step.isStepNull() && holds(step.description, words)) keep = true;
        // Steps use the food weights: a contained word adds 3333 here, against 9 in the
        // description.
        score += sum(words, step.description, MatchDegreeType::food);
      }
    if (keep) content << Hit{r.uid, score};
  }
  {
    QHash<QString, qint64> byRecipe;
    QStringList ids;
    for (const auto& row : select<ExperienceTableData>(db, words, {u"content"_s})) {
      const ExperienceInfo note = ExperienceInfo::tableData(row);
      if (!note.recipeId || note.recipeId->isEmpty()) continue;
      // Must come before the += below, which inserts the key; otherwise ids would stay empty.
      if (!byRecipe.contains(*note.recipeId)) ids << *note.recipeId;
      byRecipe[*note.recipeId] += sum(words, note.content, MatchDegreeType::exp);
    }
    for (const auto& row : recipesByUid(db, ids)) exp << Hit{row.uid.trimmed(), byRecipe.value(row.uid)};
  }
  {
    QHash<QString, QString> tagNames;
    for (const auto& row : select<TagTableData>(db, words, {u"tag_name"_s}))
      if (!tagNames.contains(row.uid)) tagNames.insert(row.uid, row.tagName);
    QHash<QString, qint64> byRecipe;
    QStringList ids;
    // Each matching link adds its tag's score, so a recipe under 早餐 and 快手早餐 gets 9999 + 3333 for
    // the word 早餐.
    for (const auto& link : TableAccess<RecipeTagLinkTableData>(db).select()) {
      if (!tagNames.contains(link.tagId)) continue;
      if (!byRecipe.contains(link.recipeId)) ids << link.recipeId;
      byRecipe[link.recipeId] += sum(words, tagNames.value(link.tagId), MatchDegreeType::tag);
    }
    for (const auto& row : recipesByUid(db, ids)) tag << Hit{row.uid, byRecipe.value(row.uid)};
  }
  for (auto* pass : {&title, &food, &content, &exp, &tag}) sortByScore(*pass);

  QList<Hit> all;
  QHash<QString, qsizetype> at;
  for (const auto* pass : {&title, &food, &content, &exp, &tag})
    for (const Hit& h : *pass) {
      // A uid found before only gains score: 999999 from title and 9999 from food make one entry
      // of 1009998.
      if (const auto it = at.constFind(h.uid); it != at.constEnd()) {
        all[*it].score += h.score;
      } else {
        at.insert(h.uid, all.size());
        all << h;
      }
    }
  sortByScore(all);

  Groups groups;
  const std::pair<SearchGroupKind, QList<Hit>*> order[] = {
      {SearchGroupKind::all, &all},         {SearchGroupKind::title, &title}, {SearchGroupKind::food, &food},
      {SearchGroupKind::content, &content}, {SearchGroupKind::exp, &exp},     {SearchGroupKind::tag, &tag}};
  // Empty passes get no group, so a search without hits returns an empty list.
  for (const auto& [kind, hits] : order)
    if (!hits->isEmpty()) groups << std::pair{kind, *hits};
  return groups;
}

// The same shape from the search under test.
inline Groups of(const RecipeSearchGroups& groups) {
  Groups out;
  for (const auto& g : groups.groups()) {
    QList<Hit> hits;
    for (const auto& h : g.hits) hits << Hit{h.uid, h.searchMatchingDegree};
    out << std::pair{g.kind, hits};
  }
  return out;
}

}  // namespace SearchReference
