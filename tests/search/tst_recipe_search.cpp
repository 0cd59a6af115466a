/*
 * Checks the recipe search on an in-memory database: which recipes land in which group, with what
 * score and what content. Most tests fill a Fixture through the data access objects, run a search
 * and compare the hits as maps from uid to score. The others hold a fast reader against a slower
 * reference: PlainListJson against the JsonListText decoder, SearchTextMatch against SQLite's own
 * LIKE and instr, and whole rows against RecipeDao::queryBean. A fast list reader may decline an
 * input, and the data rows state for which inputs it must.
 */
#include "data/db/daos.h"
#include "data/db/recipe_search.h"
#include "data/db/search_text_match.h"
#include "data/db/sql_value.h"
#include "data/db/table_access.h"
#include "data/info/json_list_text.h"
#include "data/info/plain_list_json.h"
#include "recipe_builder.h"
#include "test_env.h"

#include <QTest>

#include <sqlite3.h>

#include <algorithm>
#include <map>
#include <random>

using namespace Qt::StringLiterals;

namespace {
// Group labels, listed in the order labels() is expected to give them. Tests compare whole label
// lists, so a missing group, an extra one or a changed order all fail.
const QString kAll = u"全部"_s;
const QString kName = u"名称"_s;
const QString kFood = u"食材"_s;
const QString kContent = u"内容"_s;
const QString kExp = u"记录"_s;
const QString kTag = u"分类"_s;

// A recipe row built field by field; the builders below write it unstamped.
struct RecipeFields {
  QString uid;
  std::optional<QString> name;
  QList<FoodInfo> food;
  QList<StepInfo> steps;
  std::optional<QString> description;
  std::optional<QString> people;
  std::optional<MicroTime> todoTime;
};

using namespace RecipeParts;

// Score of each hit by uid; equal scores have no defined order, so tests compare these maps.
std::map<QString, qint64> scores(const QList<RecipeInfo>& hits) {
  // A map cannot show a uid listed twice, since the later score overwrites the earlier one. Where
  // duplicates matter, the test checks the list size too.
  std::map<QString, qint64> out;
  for (const auto& h : hits) out[h.uid] = h.searchMatchingDegree;
  return out;
}

// The comparison is a strict >, so the scores must fall from front to back, while equal neighbours
// and an empty list count as sorted.
bool sortedByScore(const QList<RecipeInfo>& hits) {
  return std::is_sorted(hits.begin(), hits.end(), [](const RecipeInfo& a, const RecipeInfo& b) {
    return a.searchMatchingDegree > b.searchMatchingDegree;
  });
}

// The pointer leads into the caller's list and is valid only while that list lives unchanged. An
// unknown uid gives null.
const RecipeInfo* find(const QList<RecipeInfo>& hits, const QString& uid) {
  for (const auto& h : hits)
    if (h.uid == uid) return &h;
  return nullptr;
}

// SQLite calls back with the pointer given to sqlite3_trace_v2, here an int, each time a statement
// starts to run. The int must outlive the registration.
int countStatements(unsigned, void* ctx, void*, void*) {
  ++*static_cast<int*>(ctx);
  return 0;
}

// An in-memory user database with a fixed clock.
struct Fixture {
  // Members are built from top to bottom and destroyed in reverse: the environment exists before
  // the database opens, and the search goes away before the database it was given.
  TestEnv env;
  MyDatabase db{u":memory:"_s};
  RecipeSearch search{db};

  void addRecipe(const RecipeFields& s) {
    // The last-opened time of 3000 s is what displayHitsAndOrphans looks for in a hit, so changing
    // it here breaks that test.
    RecipeInfo r = RecipeBuilder(s.uid)
                       .updated(MicroTime::fromSeconds(2000))
                       .lastOpened(MicroTime::fromSeconds(3000))
                       .name(s.name)
                       .food(s.food)
                       .steps(s.steps)
                       .description(s.description)
                       .people(s.people)
                       .todoTime(s.todoTime)
                       .build();
    // With false the row keeps the times set above instead of being stamped with the current
    // clock.
    db.recipeDao().addBean(r, false);
  }
  // A tag alone leads to no hit: its name is matched, but a recipe is reached only through a link
  // added with addLink.
  void addTag(const QString& uid, const QString& name) {
    TagInfo t;
    t.uid = uid;
    t.usn = 1;
    t.updateTime = MicroTime::fromSeconds(1000);
    t.index = u"100000000"_s;
    t.tagName = name;
    t.level = 1;
    db.tagDao().addBean(t, false);
  }
  // Neither id has to exist. displayHitsAndOrphans stores a link to a recipe that is not there and
  // expects no hit from it.
  void addLink(const QString& uid, const QString& recipeId, const QString& tagId) {
    RecipeTagLinkInfo l;
    l.uid = uid;
    l.usn = 1;
    l.updateTime = MicroTime::fromSeconds(1000);
    l.recipeId = recipeId;
    l.tagId = tagId;
    db.recipeTagLinkTableDao().addBean(l, false);
  }
  // The recipe id may be absent or name no stored recipe; such a note can match a word and still
  // give no hit.
  void addNote(const QString& uid, std::optional<QString> recipeId, const QString& content) {
    ExperienceInfo e;
    e.uid = uid;
    e.usn = 1;
    e.updateTime = MicroTime::fromSeconds(1000);
    e.createTime = MicroTime::fromSeconds(1000);
    e.recipeId = std::move(recipeId);
    e.content = content;
    db.experienceDao().addBean(e, false);
  }
};
}  // namespace

// Match scoring, the merge of the passes and the group map of the recipe search.
class TestRecipeSearch : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test calls the slot ending in _data first to fill the table, then runs the slot of the same
  // name once per row. The suffix is what joins the two.
  void matchDegreeText_data();
  void matchDegreeText();
  void passWeights_data();
  void passWeights();
  void nameEqualToOnlyWordAddsIngredientPassInAll();
  void noteOnlyHitsGiveAllAndNotes();
  void nameAndTagListedOnceWithSummedScore();
  void otherAsciiCaseStaysWithScoreZero();
  void ingredientNarrowingAndSingleListFood();
  void contentNarrowingIgnoresPicturesAndEmptySteps();
  void noWordsRunNoQuery();
  void wildcardAndQuoteWordsAreLiteral_data();
  void wildcardAndQuoteWordsAreLiteral();
  void wildcardIsLiteralOnNoteTagAndTitlePaths();
  void largeValueSets();
  void fullLoadTakesStoredContentKeepsScore();
  void displayHitsAndOrphans();
  void singleListVariants();
  void hitListsReadLikeTheRecords_data();
  void hitListsReadLikeTheRecords();
  void hitListBytesReadLikeTheRecords_data();
  void hitListBytesReadLikeTheRecords();
  void textMatchAgreesWithSqlFilter_data();
  void textMatchAgreesWithSqlFilter();
  void textMatchAgreesWithSqlFilterOnGeneratedTexts();
  void textMatchStopsAtTextEnd_data();
  void textMatchStopsAtTextEnd();
  void wholeRecipesReadLikeTheRecords_data();
  void wholeRecipesReadLikeTheRecords();
};

// Each word is scored on its own and the scores are added. A text equal to the word gets more than
// one that merely contains it: 999999 against 99999 for title, 9999 against 3333 for food and tag.
void TestRecipeSearch::matchDegreeText_data() {
  QTest::addColumn<QStringList>("words");
  QTest::addColumn<std::optional<QString>>("text");
  QTest::addColumn<int>("kind");
  QTest::addColumn<qint64>("score");
  const auto title = static_cast<int>(MatchDegreeType::title);
  QTest::newRow("no words") << QStringList{} << std::optional<QString>(u"番茄"_s) << title << qint64(0);
  QTest::newRow("absent text") << QStringList{u"番茄"_s} << std::optional<QString>() << title << qint64(0);
  QTest::newRow("empty text") << QStringList{u"番茄"_s} << std::optional<QString>(u""_s) << title << qint64(0);
  QTest::newRow("title equal") << QStringList{u"番茄"_s} << std::optional<QString>(u"番茄"_s) << title
                               << qint64(999999);
  QTest::newRow("title contained") << QStringList{u"番茄"_s} << std::optional<QString>(u"番茄炒蛋"_s) << title
                                   << qint64(99999);
  // Both words lie inside the name and neither equals it, so the sum is 199998.
  QTest::newRow("two contained") << QStringList{u"番茄"_s, u"蛋"_s} << std::optional<QString>(u"番茄炒蛋"_s) << title
                                 << qint64(2 * 99999);
  // Repeats are not removed: the same word given twice is scored twice, 1999998 in all.
  QTest::newRow("repeated word") << QStringList{u"番茄"_s, u"番茄"_s} << std::optional<QString>(u"番茄"_s) << title
                                 << qint64(2 * 999999);
  QTest::newRow("one of two") << QStringList{u"番茄"_s, u"牛肉"_s} << std::optional<QString>(u"番茄炒蛋"_s) << title
                              << qint64(99999);
  // Scoring tells upper from lower case although the LIKE filter does not, which is why a search
  // can return hits with score 0.
  QTest::newRow("case-sensitive") << QStringList{u"Soup"_s} << std::optional<QString>(u"soup"_s) << title << qint64(0);
  QTest::newRow("food equal") << QStringList{u"盐"_s} << std::optional<QString>(u"盐"_s)
                              << static_cast<int>(MatchDegreeType::food) << qint64(9999);
  QTest::newRow("food contained") << QStringList{u"盐"_s} << std::optional<QString>(u"海盐"_s)
                                  << static_cast<int>(MatchDegreeType::food) << qint64(3333);
  QTest::newRow("content equal") << QStringList{u"炖"_s} << std::optional<QString>(u"炖"_s)
                                 << static_cast<int>(MatchDegreeType::content) << qint64(9);
  QTest::newRow("exp contained") << QStringList{u"咸"_s} << std::optional<QString>(u"有点咸"_s)
                                 << static_cast<int>(MatchDegreeType::exp) << qint64(9);
  QTest::newRow("tag equal") << QStringList{u"早餐"_s} << std::optional<QString>(u"早餐"_s)
                             << static_cast<int>(MatchDegreeType::tag) << qint64(9999);
  QTest::newRow("tag contained") << QStringList{u"早餐"_s} << std::optional<QString>(u"中式早餐"_s)
                                 << static_cast<int>(MatchDegreeType::tag) << qint64(3333);
  // The kind none has no weight, so even an equal text scores 0.
  QTest::newRow("none") << QStringList{u"早餐"_s} << std::optional<QString>(u"早餐"_s)
                        << static_cast<int>(MatchDegreeType::none) << qint64(0);
}

void TestRecipeSearch::matchDegreeText() {
  QFETCH(QStringList, words);
  QFETCH(std::optional<QString>, text);
  QFETCH(int, kind);
  QFETCH(qint64, score);
  // The leading :: picks the free function. Without it the name would mean this slot, which hides
  // the function inside the class.
  QCOMPARE(::matchDegreeText(words, text, static_cast<MatchDegreeType>(kind)), score);
}

// One recipe and one query per row: the score expected in one group and in "全部".
void TestRecipeSearch::passWeights_data() {
  QTest::addColumn<QStringList>("words");
  QTest::addColumn<QString>("name");
  QTest::addColumn<QStringList>("lines");
  QTest::addColumn<QStringList>("steps");
  QTest::addColumn<QString>("description");
  QTest::addColumn<SearchGroupKind>("group");
  QTest::addColumn<qint64>("score");
  QTest::addColumn<qint64>("allScore");
  QTest::newRow("two words inside the name")
      << QStringList{u"番茄"_s, u"蛋"_s} << u"番茄炒蛋"_s << QStringList{} << QStringList{} << QString()
      << SearchGroupKind::title << qint64(2 * 99999) << qint64(2 * 99999);
  // Three of the four lines contain 椒 and 葱 does not: 3 * 3333 = 9999, as much as one line equal
  // to the word.
  QTest::newRow("three matching lines") << QStringList{u"椒"_s} << u"小炒"_s
                                        << QStringList{u"青椒"_s, u"红椒"_s, u"花椒"_s, u"葱"_s} << QStringList{}
                                        << QString() << SearchGroupKind::food << qint64(3 * 3333) << qint64(3 * 3333);
  QTest::newRow("a step hit weighs like a line")
      << QStringList{u"焯水"_s} << u"白灼菜心"_s << QStringList{} << QStringList{u"菜心焯水一分钟"_s, u"淋油"_s}
      << QString() << SearchGroupKind::content << qint64(3333) << qint64(3333);
  QTest::newRow("a description hit") << QStringList{u"家常"_s} << u"白灼菜心"_s << QStringList{} << QStringList{}
                                     << u"一道家常菜"_s << SearchGroupKind::content << qint64(9) << qint64(9);
  // The description contains the word (9) and the step equals it (9999), so the one content hit
  // carries 10008.
  QTest::newRow("description and step together")
      << QStringList{u"焯水"_s} << u"白灼菜心"_s << QStringList{} << QStringList{u"焯水"_s} << u"先焯水"_s
      << SearchGroupKind::content << qint64(9 + 9999) << qint64(9 + 9999);
  // Both copies of the word equal the name and the line. The food group shows 19998, and 全部 adds
  // the 1999998 of the title pass to reach 2019996.
  QTest::newRow("repeated word doubles name and lines")
      << QStringList{u"番茄"_s, u"番茄"_s} << u"番茄"_s << QStringList{u"番茄"_s} << QStringList{} << QString()
      << SearchGroupKind::food << qint64(2 * 9999) << qint64(2 * 999999 + 2 * 9999);
}

void TestRecipeSearch::passWeights() {
  QFETCH(QStringList, words);
  QFETCH(QString, name);
  QFETCH(QStringList, lines);
  QFETCH(QStringList, steps);
  QFETCH(QString, description);
  QFETCH(SearchGroupKind, group);
  QFETCH(qint64, score);
  QFETCH(qint64, allScore);

  Fixture f;
  RecipeFields s{u"r1"_s, name, {}, {}, {}, {}, {}};
  // The heading is a list element with a name of its own. No word in the table occurs in 主料, so it
  // adds nothing to the score.
  if (!lines.isEmpty()) s.food << FoodInfo(true, u"主料"_s, std::nullopt);
  for (const auto& l : lines) s.food << line(l, u"1个"_s);
  for (const auto& t : steps) s.steps << step(t);
  if (!description.isEmpty()) s.description = description;
  f.addRecipe(s);
  // A recipe that must stay out: were it found, the maps below would have a second entry. Its line
  // 水 is part of the word 焯水, but only a text that holds the whole word counts.
  f.addRecipe({u"other"_s, u"无关"_s, {line(u"水"_s)}, {step(u"煮"_s)}, u"无关"_s, {}, {}});

  const RecipeSearchGroups groups = f.search.searchRecipe(words);
  // QVERIFY leaves the test when it fails, so the group is known to exist before its list is
  // dereferenced.
  QVERIFY(groups.contains(group));
  QCOMPARE(scores(*groups.value(group)), (std::map<QString, qint64>{{u"r1"_s, score}}));
  QCOMPARE(scores(*groups.value(SearchGroupKind::all)), (std::map<QString, qint64>{{u"r1"_s, allScore}}));
}

void TestRecipeSearch::nameEqualToOnlyWordAddsIngredientPassInAll() {
  Fixture f;
  f.addRecipe({u"egg"_s,
               u"鸡蛋"_s,
               {FoodInfo(true, u"主料"_s, std::nullopt), line(u"鸡蛋"_s, u"2个"_s), line(u"盐"_s)},
               {},
               {},
               {},
               {}});
  f.addRecipe({u"cake"_s, u"鸡蛋糕"_s, {}, {}, {}, {}, {}});

  // Through the recipe data access object, as the state holders call it.
  const RecipeSearchGroups groups = f.db.recipeDao().searchRecipeType({u"鸡蛋"_s});
  // No step, description, note or tag holds the word, and passes without hits get no label.
  QCOMPARE(groups.labels(), (QStringList{kAll, kName, kFood}));
  QCOMPARE(scores(*groups.value(SearchGroupKind::title)),
           (std::map<QString, qint64>{{u"egg"_s, 999999}, {u"cake"_s, 99999}}));
  QCOMPARE(scores(*groups.value(SearchGroupKind::food)), (std::map<QString, qint64>{{u"egg"_s, 9999}}));
  // The egg recipe equals the word in its name and in one line, 1009998 together. The cake only
  // contains it in the name and has no lines.
  QCOMPARE(scores(*groups.value(SearchGroupKind::all)),
           (std::map<QString, qint64>{{u"egg"_s, 999999 + 9999}, {u"cake"_s, 99999}}));
  QCOMPARE(groups.value(SearchGroupKind::all)->front().uid, u"egg"_s);
}

void TestRecipeSearch::noteOnlyHitsGiveAllAndNotes() {
  Fixture f;
  f.addRecipe({u"r1"_s, u"红烧肉"_s, {line(u"五花肉"_s)}, {step(u"慢炖"_s)}, u"经典"_s, {}, {}});
  f.addRecipe({u"r2"_s, u"清蒸鱼"_s, {}, {}, {}, {}, {}});
  f.addNote(u"n1"_s, u"r1"_s, u"这次糖放多了，偏甜"_s);
  f.addNote(u"n2"_s, u"r1"_s, u"少放糖更好"_s);
  f.addNote(u"n3"_s, u"r1"_s, u"火候正好"_s);
  f.addNote(u"n4"_s, u"r2"_s, u"糖醋汁"_s);

  // The word 糖 occurs in no name, line, step or description, so the notes are the only source of
  // hits and 全部 has to equal their group.
  const RecipeSearchGroups groups = f.search.searchRecipe({u"糖"_s});
  QCOMPARE(groups.labels(), (QStringList{kAll, kExp}));
  const auto& notes = *groups.value(SearchGroupKind::exp);
  QCOMPARE(scores(notes), (std::map<QString, qint64>{{u"r1"_s, 2 * 9}, {u"r2"_s, 9}}));
  const RecipeInfo* r1 = find(notes, u"r1"_s);
  // Checks the pointer and the optional list before the loop below reads through both.
  QVERIFY(r1 && r1->expList);
  QStringList attached;
  for (const auto& n : *r1->expList) attached << n.uid;
  // Only the notes that hold the word are attached, in the order they were stored. n3 belongs to
  // r1 too but must not appear.
  QCOMPARE(attached, (QStringList{u"n1"_s, u"n2"_s}));
  QCOMPARE(scores(*groups.value(SearchGroupKind::all)), scores(notes));

  // Two words: 9 per word and note.
  const RecipeSearchGroups two = f.search.searchRecipe({u"糖"_s, u"甜"_s});
  // n1 holds both words (18) and n2 only 糖 (9), which makes 27 for r1. The single note of r2 lacks
  // 甜 and stays at 9.
  QCOMPARE(scores(*two.value(SearchGroupKind::exp)), (std::map<QString, qint64>{{u"r1"_s, 3 * 9}, {u"r2"_s, 9}}));
}

void TestRecipeSearch::nameAndTagListedOnceWithSummedScore() {
  Fixture f;
  f.addRecipe({u"r1"_s, u"早餐饼"_s, {}, {}, {}, {}, {}});
  f.addRecipe({u"r2"_s, u"米粥"_s, {}, {}, {}, {}, {}});
  f.addTag(u"t1"_s, u"早餐"_s);
  f.addTag(u"t2"_s, u"快手早餐"_s);
  f.addTag(u"t3"_s, u"晚餐"_s);
  f.addLink(u"l1"_s, u"r1"_s, u"t1"_s);
  f.addLink(u"l2"_s, u"r2"_s, u"t1"_s);
  f.addLink(u"l3"_s, u"r2"_s, u"t2"_s);
  // A linked tag that does not match: it must neither add to the score of r2 nor show up in its
  // tag list.
  f.addLink(u"l4"_s, u"r2"_s, u"t3"_s);

  const RecipeSearchGroups groups = f.search.searchRecipe({u"早餐"_s});
  QCOMPARE(groups.labels(), (QStringList{kAll, kName, kTag}));
  QCOMPARE(scores(*groups.value(SearchGroupKind::title)), (std::map<QString, qint64>{{u"r1"_s, 99999}}));
  // For r2 the equal tag gives 9999 and the containing one 3333, 13332 together, though both links
  // lead to one hit.
  QCOMPARE(scores(*groups.value(SearchGroupKind::tag)),
           (std::map<QString, qint64>{{u"r1"_s, 9999}, {u"r2"_s, 9999 + 3333}}));
  const auto& all = *groups.value(SearchGroupKind::all);
  // Proves that r1, found by name and by tag, is one entry. The score map alone could not show a
  // duplicate.
  QCOMPARE(all.size(), 2);
  QCOMPARE(scores(all), (std::map<QString, qint64>{{u"r1"_s, 99999 + 9999}, {u"r2"_s, 9999 + 3333}}));
  // The merged entry has the content of its name-pass hit: no tag list.
  QVERIFY(!find(all, u"r1"_s)->tagList);
  // The tag hit carries only the matching tags, in link order.
  const RecipeInfo* r2 = find(*groups.value(SearchGroupKind::tag), u"r2"_s);
  QStringList tagNames;
  for (const auto& t : *r2->tagList) tagNames << t.tagName;
  QCOMPARE(tagNames, (QStringList{u"早餐"_s, u"快手早餐"_s}));
  QVERIFY(sortedByScore(all));
}

void TestRecipeSearch::otherAsciiCaseStaysWithScoreZero() {
  Fixture f;
  f.addRecipe({u"lower"_s, u"pasta al pomodoro"_s, {}, {}, {}, {}, {}});
  f.addRecipe({u"upper"_s, u"Pasta Carbonara"_s, {}, {}, {}, {}, {}});
  f.addTag(u"t1"_s, u"PASTA"_s);
  f.addLink(u"l1"_s, u"lower"_s, u"t1"_s);
  f.addNote(u"n1"_s, u"upper"_s, u"PaStA was too soft"_s);

  // LIKE finds all four texts whatever their case, but scoring compares exactly. Only the
  // lower-case name of the first recipe earns points; the other matches stay in their groups with
  // 0.
  const RecipeSearchGroups groups = f.search.searchRecipe({u"pasta"_s});
  QCOMPARE(scores(*groups.value(SearchGroupKind::title)),
           (std::map<QString, qint64>{{u"lower"_s, 99999}, {u"upper"_s, 0}}));
  QCOMPARE(scores(*groups.value(SearchGroupKind::tag)), (std::map<QString, qint64>{{u"lower"_s, 0}}));
  QCOMPARE(scores(*groups.value(SearchGroupKind::exp)), (std::map<QString, qint64>{{u"upper"_s, 0}}));
  // The upper recipe is found by name and by note, and 0 + 0 still keeps it listed, behind the hit
  // with points.
  QCOMPARE(scores(*groups.value(SearchGroupKind::all)),
           (std::map<QString, qint64>{{u"lower"_s, 99999}, {u"upper"_s, 0}}));
  QCOMPARE(groups.value(SearchGroupKind::all)->front().uid, u"lower"_s);
}

void TestRecipeSearch::ingredientNarrowingAndSingleListFood() {
  Fixture f;
  // "name" is a key of every line's JSON; only r1 has it in a line.
  f.addRecipe({u"r1"_s, u"A"_s, {line(u"surname"_s)}, {}, {}, {}, {}});
  f.addRecipe({u"r2"_s, u"B"_s, {line(u"salt"_s, u"1 tsp"_s)}, {}, {}, {}, {}});
  // LIKE lets NAME through, but the case-sensitive check of the full search drops the line again.
  f.addRecipe({u"r3"_s, u"C"_s, {line(u"NAME tag"_s)}, {}, {}, {}, {}});
  f.addRecipe({u"r4"_s, u"D"_s, {line(u"oil"_s, u"a named amount"_s)}, {}, {}, {}, {}});
  // Has no lines at all, so not even the JSON key can match and it appears in neither list.
  f.addRecipe({u"r5"_s, u"E"_s, {}, {}, {}, {}, {}});

  const RecipeSearchGroups groups = f.search.searchRecipe({u"name"_s});
  // An amount that holds the word keeps the hit, but only names are scored.
  QCOMPARE(scores(*groups.value(SearchGroupKind::food)), (std::map<QString, qint64>{{u"r1"_s, 3333}, {u"r4"_s, 0}}));

  // The single list does not narrow: a match anywhere in the stored JSON is enough. r2 enters by
  // the key alone and r3 by the other case, both with score 0, while the full search above left
  // them out.
  const QList<RecipeInfo> food = f.search.searchRecipeTypeList({u"name"_s}, RecipeSearchType::food);
  QCOMPARE(scores(food), (std::map<QString, qint64>{{u"r1"_s, 3333}, {u"r2"_s, 0}, {u"r3"_s, 0}, {u"r4"_s, 0}}));
  QVERIFY(sortedByScore(food));
}

void TestRecipeSearch::contentNarrowingIgnoresPicturesAndEmptySteps() {
  Fixture f;
  f.addRecipe({u"pic"_s, u"A"_s, {}, {step({}, u"photo_blue.jpg"_s)}, {}, {}, {}});
  f.addRecipe({u"text"_s, u"B"_s, {}, {step(u"add blue cheese"_s, u"x.jpg"_s)}, {}, {}, {}});
  f.addRecipe({u"desc"_s, u"C"_s, {}, {step(u""_s)}, u"a blue plate"_s, {}, {}});
  f.addRecipe({u"case"_s, u"D"_s, {}, {step(u"BLUE"_s)}, u"Blue"_s, {}, {}});

  const RecipeSearchGroups groups = f.search.searchRecipe({u"blue"_s});
  // A step gives 3333 and a description 9. The recipe pic has the word only in a picture name and
  // case only in other letter cases, so both pass the SQL filter and are dropped by the check on
  // the decoded record.
  QCOMPARE(scores(*groups.value(SearchGroupKind::content)),
           (std::map<QString, qint64>{{u"text"_s, 3333}, {u"desc"_s, 9}}));
  QVERIFY(!groups.contains(SearchGroupKind::title));
}

void TestRecipeSearch::noWordsRunNoQuery() {
  Fixture f;
  f.addRecipe({u"r1"_s, u"汤"_s, {}, {}, {}, {}, {}});
  int statements = 0;
  // Tracing starts after the recipe is stored, so the inserts are not counted and the expected
  // number is exactly 0.
  sqlite3_trace_v2(f.db.connection().getHandle(), SQLITE_TRACE_STMT, countStatements, &statements);

  QVERIFY(f.search.searchRecipe({}).isEmpty());
  QVERIFY(f.search.searchRecipeType({}).isEmpty());
  QVERIFY(f.search.searchRecipeTypeList({}, RecipeSearchType::all).isEmpty());
  QVERIFY(f.search.searchRecipeTypeList({}, RecipeSearchType::title).isEmpty());
  QVERIFY(f.search.searchRecipeTypeList({}, RecipeSearchType::food).isEmpty());
  QCOMPARE(statements, 0);

  QVERIFY(f.search.searchRecipe({u"鱼"_s}).isEmpty());  // a search that finds nothing: an empty map
  // Shows that the counter works; without a search that does run statements, the 0 above would
  // prove nothing.
  QVERIFY(statements > 0);
  // The counter is declared after the fixture and so dies before it. Tracing has to end here, or a
  // statement run while the database closes could write to a dead variable.
  sqlite3_trace_v2(f.db.connection().getHandle(), 0, nullptr, nullptr);
}

void TestRecipeSearch::wildcardAndQuoteWordsAreLiteral_data() {
  QTest::addColumn<QString>("word");
  QTest::addColumn<QStringList>("found");
  // As a wildcard, % would match every recipe; taken literally it is found in one name.
  QTest::newRow("percent") << u"%"_s << QStringList{u"pct"_s};
  QTest::newRow("percent inside") << u"50%"_s << QStringList{u"pct"_s};
  // The letters send this word to LIKE, where an unescaped _ would also match the axb in the
  // recipe plain.
  QTest::newRow("underscore") << u"a_b"_s << QStringList{u"under"_s};
  QTest::newRow("quote") << u"Mom's"_s << QStringList{u"quote"_s};
  QTest::newRow("backslash") << u"\\"_s << QStringList{u"slash"_s};
  // The word reaches SQL as a bound value, so its quote and OR stay plain text and find nothing.
  QTest::newRow("sql text") << u"') OR 1=1 --"_s << QStringList{};
}

void TestRecipeSearch::wildcardAndQuoteWordsAreLiteral() {
  QFETCH(QString, word);
  QFETCH(QStringList, found);
  Fixture f;
  f.addRecipe({u"pct"_s, u"50%糖"_s, {}, {}, {}, {}, {}});
  f.addRecipe({u"plain"_s, u"50克糖 axb"_s, {}, {}, {}, {}, {}});
  f.addRecipe({u"under"_s, u"a_b"_s, {}, {}, {}, {}, {}});
  f.addRecipe({u"quote"_s, u"Mom's stew"_s, {}, {}, {}, {}, {}});
  f.addRecipe({u"slash"_s, u"back\\slash"_s, {}, {}, {}, {}, {}});

  const QList<RecipeInfo> all = f.search.searchRecipeTypeList({word}, RecipeSearchType::all);
  QStringList uids;
  for (const auto& h : all) uids << h.uid;
  uids.sort();
  QCOMPARE(uids, found);
  // Scoring looks for the word literally, so a row that only a wildcard let in would show up here
  // with score 0.
  for (const auto& h : all) QVERIFY(h.searchMatchingDegree > 0);
}

// The note, tag and title-only paths build their own filters: each must take "_" literally.
void TestRecipeSearch::wildcardIsLiteralOnNoteTagAndTitlePaths() {
  Fixture f;
  f.addRecipe({u"r1"_s, u"炖菜"_s, {}, {}, {}, {}, {}});
  f.addNote(u"n1"_s, u"r1"_s, u"axb"_s);
  f.addTag(u"t1"_s, u"axb"_s);
  f.addLink(u"l1"_s, u"r1"_s, u"t1"_s);
  // Unescaped, a_b would match the axb of the note and the tag. No recipe has that text in its
  // name yet, so only these two paths are tried.
  QCOMPARE(f.search.searchRecipe({u"a_b"_s}).labels(), QStringList{});
  // The counter-check: the same rows are found by their real text, so the empty result above does
  // not come from missing data.
  const QStringList found = f.search.searchRecipe({u"axb"_s}).labels();
  QVERIFY(found.contains(kAll) && found.contains(kExp) && found.contains(kTag));

  f.addRecipe({u"r2"_s, u"axb"_s, {}, {}, {}, {}, {}});
  // The title-only list runs apart from the full search, and axb must stay hidden from a_b there
  // too.
  QVERIFY(f.search.searchRecipeTypeList({u"a_b"_s}, RecipeSearchType::title).isEmpty());
  QCOMPARE(scores(f.search.searchRecipeTypeList({u"axb"_s}, RecipeSearchType::title)).count(u"r2"_s), std::size_t(1));
}

void TestRecipeSearch::largeValueSets() {
  Fixture f;
  // One tag leads to 1500 recipes with one note each, so the tag and note passes must carry 1500
  // uids without losing or doubling one.
  constexpr int kLinked = 1500;
  f.addTag(u"tag"_s, u"快手菜"_s);
  // One transaction around the 4500 inserts lets SQLite commit once; outside it, each insert would
  // be committed on its own.
  f.db.transaction([&] {
    for (int i = 0; i < kLinked; ++i) {
      const QString uid = u"r%1"_s.arg(i);
      f.addRecipe({uid, u"菜%1"_s.arg(i), {}, {}, {}, {}, {}});
      f.addLink(u"l%1"_s.arg(i), uid, u"tag"_s);
      f.addNote(u"n%1"_s.arg(i), uid, u"快手"_s);
    }
  });

  const RecipeSearchGroups groups = f.search.searchRecipe({u"快手"_s});
  const auto& tagged = *groups.value(SearchGroupKind::tag);
  QCOMPARE(tagged.size(), kLinked);
  // Checked hit by hit: 快手菜 contains the word but is not equal to it, hence 3333, and each recipe
  // must carry its one tag.
  for (const auto& h : tagged) {
    QCOMPARE(h.searchMatchingDegree, qint64(3333));
    QCOMPARE(h.tagList->size(), 1);
  }
  QCOMPARE(groups.value(SearchGroupKind::exp)->size(), kLinked);
  QCOMPARE(groups.value(SearchGroupKind::all)->size(), kLinked);
  // Every recipe is in both passes and in no other, so even the front entry has 3333 + 9 = 3342.
  QCOMPARE(groups.value(SearchGroupKind::all)->front().searchMatchingDegree, qint64(3333 + 9));
}

void TestRecipeSearch::fullLoadTakesStoredContentKeepsScore() {
  Fixture f;
  const MicroTime star = MicroTime::fromSeconds(5000);
  f.addRecipe({u"r1"_s, u"羊肉汤"_s, {line(u"羊肉"_s)}, {}, {}, u"4人份"_s, star});

  const QList<RecipeInfo> plain = f.search.searchRecipeTypeList({u"羊肉"_s}, RecipeSearchType::all);
  QCOMPARE(plain.size(), 1);
  // Both values are stored, yet a search without the full load leaves them absent in the hit.
  QVERIFY(!plain.front().people);
  QVERIFY(!plain.front().todoTime);

  const QList<RecipeInfo> loaded = f.search.searchRecipeTypeList({u"羊肉"_s}, RecipeSearchType::all, true);
  QCOMPARE(loaded.size(), 1);
  QCOMPARE(loaded.front().people, std::optional<QString>(u"4人份"_s));
  QCOMPARE(loaded.front().todoTime, std::optional<MicroTime>(star));
  // The name contains the word (99999) and the line equals it (9999). Loading the stored recipe
  // must not reset this sum of 109998.
  QCOMPARE(loaded.front().searchMatchingDegree, qint64(99999 + 9999));
}

void TestRecipeSearch::displayHitsAndOrphans() {
  Fixture f;
  // The blanks around the uid, the absent name and the to-do time are all deliberate: the checks
  // below say how each of them appears in a hit.
  f.addRecipe({u" padded "_s, {}, {}, {}, u"有时间"_s, {}, MicroTime::fromSeconds(5000)});
  f.addNote(u"n1"_s, u"gone"_s, u"有时间再做"_s);
  f.addNote(u"n2"_s, {}, u"有时间再做"_s);
  f.addTag(u"t1"_s, u"有时间"_s);
  f.addLink(u"l1"_s, u"gone"_s, u"t1"_s);

  const RecipeSearchGroups groups = f.search.searchRecipe({u"时间"_s});
  // Both notes and the tag hold the word, but they lead to no stored recipe, so their groups must
  // not appear even as empty ones.
  QCOMPARE(groups.labels(), (QStringList{kAll, kContent}));
  const RecipeInfo& hit = groups.value(SearchGroupKind::content)->front();
  // The hit carries the trimmed uid and, in the next check, an empty text for the absent name.
  QCOMPARE(hit.uid, u"padded"_s);
  QCOMPARE(hit.recipeName, std::optional<QString>(u""_s));
  QVERIFY(!hit.todoTime);
  // The hit keeps the row's times: the result list says when it was last opened.
  QCOMPARE(hit.lastCheckTime, MicroTime::fromSeconds(3000));
  QVERIFY(hit.lastCheckTime != MicroTime::now());
}

void TestRecipeSearch::singleListVariants() {
  Fixture f;
  f.addRecipe({u"r1"_s, u"Soup"_s, {line(u"soup base"_s)}, {}, {}, {}, {}});
  f.addRecipe({u"r2"_s, u"stew"_s, {line(u"Soup stock"_s)}, {}, {}, {}, {}});

  // The title list looks at names only. r2 has the word in a line, which does not count here.
  QCOMPARE(scores(f.search.searchRecipeTypeList({u"Soup"_s}, RecipeSearchType::title)),
           (std::map<QString, qint64>{{u"r1"_s, 999999}}));
  // LIKE finds "soup base" for Soup, so r1 stays in this list, but the case-sensitive score is 0.
  QCOMPARE(scores(f.search.searchRecipeTypeList({u"Soup"_s}, RecipeSearchType::food)),
           (std::map<QString, qint64>{{u"r1"_s, 0}, {u"r2"_s, 3333}}));
  // The full search drops r1 from the ingredient pass (only "soup" in another case).
  QCOMPARE(scores(f.search.searchRecipeTypeList({u"Soup"_s}, RecipeSearchType::all)),
           (std::map<QString, qint64>{{u"r1"_s, 999999}, {u"r2"_s, 3333}}));
}

void TestRecipeSearch::hitListsReadLikeTheRecords_data() {
  QTest::addColumn<QString>("json");
  QTest::addColumn<bool>("steps");
  QTest::addColumn<bool>("direct");  // read without the records' reader
  QTest::newRow("empty") << u""_s << false << true;
  QTest::newRow("heading first")
      << uR"([{"isGroup":true,"name":"主料","isSelect":false},{"isGroup":false,"name":"盐","proportion":"1勺","isSelect":true}])"_s
      << false << true;
  QTest::newRow("nulls and unknown number")
      << uR"([{"isGroup":null,"name":null,"proportion":"2个","extra":5}])"_s << false << true;
  // A repeated key is valid JSON. The plain reader has to let the last value win, as the decoder
  // does, here b and null.
  QTest::newRow("later key wins") << uR"([{"name":"a","name":"b","isGroup":true,"isGroup":null}])"_s << false << true;
  QTest::newRow("escapes") << uR"([{"isGroup":true,"name":"\u6c64 \"q\" \\"}])"_s << false << true;
  // Two lines and no heading: valid JSON, yet the plain reader must give none and leave the list
  // to the decoder.
  QTest::newRow("inserted heading") << uR"([{"name":"a"},{"name":"b"}])"_s << false << false;
  // A number under an unknown key is passed over, as in the row with "extra":5; an object under
  // one makes the reader give none.
  QTest::newRow("nested unknown") << uR"([{"name":"a","extra":{"x":1}}])"_s << false << false;
  QTest::newRow("wrong kind") << uR"([{"isGroup":"yes"}])"_s << false << false;
  QTest::newRow("name a number") << uR"([{"name":5}])"_s << false << false;
  QTest::newRow("element not object") << u"[1]"_s << false << false;
  QTest::newRow("not an array") << u"{}"_s << false << false;
  QTest::newRow("invalid") << u"[{"_s << false << false;
  QTest::newRow("trailing text") << u"[] x"_s << false << false;
  QTest::newRow("steps")
      << uR"([{"imageUri":"local_a.jpg","description":"切块","isCookFile":true},{"imageUri":null}])"_s << true << true;
  QTest::newRow("step wrong kind") << uR"([{"description":true}])"_s << true << false;
}

void TestRecipeSearch::hitListsReadLikeTheRecords() {
  QFETCH(QString, json);
  QFETCH(bool, steps);
  QFETCH(bool, direct);
  const QByteArray utf8 = json.toUtf8();
  const auto size = static_cast<std::size_t>(utf8.size());
  // What the records' document reader gives (the records try the plain reader first, so
  // the comparison is with the reader behind it): a list as JSON text, or the error.
  const auto viaRecords = [&]() -> QString {
    // A text the decoder throws on becomes the word error, which no JSON list can equal. A plain
    // reader that accepted such a text would fail the comparison.
    try {
      return steps ? StepInfo::stepListToJson(JsonListText::decodeObjects<StepInfo>(json, &StepInfo::fromJson))
                   : FoodInfo::foodListToJson(JsonListText::decodeObjects<FoodInfo>(json, &FoodInfo::fromJson));
    } catch (const std::exception&) {
      return u"error"_s;
    }
  };
  if (steps) {
    const auto fast = PlainListJson::stepList(utf8.constData(), size);
    // Works both ways: reading a text that should be left alone fails just like declining one that
    // should be read. Only then is the content compared.
    QCOMPARE(fast.has_value(), direct);
    if (fast) QCOMPARE(StepInfo::stepListToJson(*fast), viaRecords());
  } else {
    const auto fast = PlainListJson::foodList(utf8.constData(), size);
    QCOMPARE(fast.has_value(), direct);
    if (fast) QCOMPARE(FoodInfo::foodListToJson(*fast), viaRecords());
  }
}

// Stored bytes as they come from the database, including ones no QString literal can hold:
// the hit reader gives the records' list when it reads them, and none where the records'
// reader (which sees the text after a lossy UTF-8 decoding) would decide differently.
void TestRecipeSearch::hitListBytesReadLikeTheRecords_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<bool>("direct");
  // Space, tab, line feed and carriage return are the whitespace of JSON. A form feed, tried
  // further down, is not.
  QTest::newRow("spaces everywhere") << QByteArray(" [ { \"isGroup\" : true ,\"name\":\"a\" } ,\n\t{ } ]\r\n") << true;
  QTest::newRow("empty array spaced") << QByteArray(" [ ] ") << true;
  QTest::newRow("unknown keys of every kind")
      << QByteArray(R"([{"isGroup":true,"x":true,"y":null,"z":"s","w":1.5e3}])") << true;
  // F0 9F 8D 85 is one valid four-byte character, and 7F may stand unescaped in a JSON string,
  // where only characters below 20 must be escaped.
  QTest::newRow("four-byte and DEL") << QByteArray("[{\"isGroup\":true,\"name\":\"\xF0\x9F\x8D\x85\x7F\"}]") << true;
  QTest::newRow("escaped key") << QByteArray(R"([{"isGroup":true,"na\u006de":"x"}])") << true;
  // The reader has to pass over EF BB BF, as QString::fromUtf8 does on the decoder's side.
  QTest::newRow("byte order mark") << QByteArray("\xEF\xBB\xBF[]") << true;
  // C3 needs a following byte from 80 to BF and 28 is not one. QString::fromUtf8 would put a
  // replacement character there, so the strict reader must decline rather than return another
  // text.
  QTest::newRow("invalid UTF-8") << QByteArray("[{\"isGroup\":true,\"name\":\"\xC3\x28\"}]") << false;
  // C0 AF spells the slash in two bytes where one is required, which UTF-8 forbids.
  QTest::newRow("overlong UTF-8") << QByteArray("[{\"isGroup\":true,\"name\":\"\xC0\xAF\"}]") << false;
  // ED A0 80 would encode the surrogate D800, which is not a character of its own and is invalid
  // in UTF-8.
  QTest::newRow("UTF-8 surrogate") << QByteArray("[{\"isGroup\":true,\"name\":\"\xED\xA0\x80\"}]") << false;
  QTest::newRow("raw tab in text") << QByteArray("[{\"isGroup\":true,\"name\":\"a\tb\"}]") << false;
  QTest::newRow("form feed between") << QByteArray("[\f]") << false;
  QTest::newRow("trailing comma") << QByteArray(R"([{"isGroup":true},])") << false;
  QTest::newRow("trailing comma in object") << QByteArray(R"([{"isGroup":true,}])") << false;
  QTest::newRow("missing colon") << QByteArray(R"([{"isGroup" true}])") << false;
  QTest::newRow("cut literal") << QByteArray(R"([{"isGroup":tru}])") << false;
  QTest::newRow("unterminated text") << QByteArray(R"([{"name":"a)") << false;
  QTest::newRow("nested array") << QByteArray(R"([{"isGroup":true,"x":[]}])") << false;
  QTest::newRow("two arrays") << QByteArray("[][]") << false;
}

void TestRecipeSearch::hitListBytesReadLikeTheRecords() {
  QFETCH(QByteArray, bytes);
  QFETCH(bool, direct);
  const auto size = static_cast<std::size_t>(bytes.size());
  // The decoder takes a QString, so its side works on the decoded text while the plain readers get
  // the raw bytes.
  const QString text = QString::fromUtf8(bytes);
  const auto viaRecords = [&](bool steps) -> QString {
    try {
      return steps ? StepInfo::stepListToJson(JsonListText::decodeObjects<StepInfo>(text, &StepInfo::fromJson))
                   : FoodInfo::foodListToJson(JsonListText::decodeObjects<FoodInfo>(text, &FoodInfo::fromJson));
    } catch (const std::exception&) {
      return u"error"_s;
    }
  };
  // Each input goes through both list readers with the same expectation, so the syntax and UTF-8
  // checks must not depend on which keys a reader keeps.
  const auto food = PlainListJson::foodList(bytes.constData(), size);
  QCOMPARE(food.has_value(), direct);
  if (food) QCOMPARE(FoodInfo::foodListToJson(*food), viaRecords(false));
  const auto steps = PlainListJson::stepList(bytes.constData(), size);
  QCOMPARE(steps.has_value(), direct);
  if (steps) QCOMPARE(StepInfo::stepListToJson(*steps), viaRecords(true));
}

// The in-memory word test of the table scan against SQLite evaluating the SQL filter terms
// (escaped LIKE for words with an ASCII letter, instr for the rest) on the same bytes.
void TestRecipeSearch::textMatchAgreesWithSqlFilter_data() {
  QTest::addColumn<QByteArray>("text");
  QTest::addColumn<QStringList>("words");
  const auto row = [](const char* name, const QByteArray& text, const QStringList& words) {
    QTest::newRow(name) << text << words;
  };
  row("CJK contained", "番茄炒蛋", {u"番茄"_s});
  row("CJK absent", "番茄炒蛋", {u"鸡"_s});
  row("ASCII other case", "Chicken Soup", {u"SOUP"_s});
  row("ASCII mixed case", "chicken soup", {u"sOuP"_s});
  // LIKE folds the case of ASCII letters only, so É and é differ. An in-memory test with full
  // Unicode folding would find this word and disagree.
  row("non-ASCII letter case", "Éclair", {u"éclair"_s});
  row("sharp s", "straße", {u"STRASSE"_s});
  // U+212A becomes a plain k under Unicode case folding but not under LIKE.
  row("Kelvin sign", "5 \xE2\x84\xAA", {u"k"_s});
  row("dotted capital I", "\xC4\xB0stanbul", {u"istanbul"_s});
  // The literal is split because b and c are hex digits: joined, they would be read as part of the
  // escape \x81.
  row("full-width letters",
      "\xEF\xBD\x81"
      "bc",
      {u"abc"_s});
  row("letters and CJK", "Tomato番茄汤", {u"tomato番"_s});
  row("emoji then word", "\xF0\x9F\x8D\x85SOUP", {u"soup"_s});
  row("percent literal", "50% off", {u"50%"_s});
  row("percent not a wildcard", "500 g", {u"50%"_s});
  row("underscore literal", "a_b", {u"_"_s});
  row("underscore not a wildcard", "ab", {u"a_b"_s});
  row("underscore with letter", "xa_by", {u"A_B"_s});
  row("backslash", "a\\b", {u"\\"_s});
  row("quote", "it's", {u"'s"_s});
  // An empty word has no ASCII letter and goes to instr, which finds it at position 1 in any text,
  // the empty one included.
  row("empty word", "x", {u""_s});
  row("empty word, empty text", "", {u""_s});
  row("empty text", "", {u"a"_s});
  row("word longer than text", "ab", {u"abc"_s});
  // The length 5 is given because the constructor would otherwise stop at the NUL. LIKE stops
  // there as well and never sees cd.
  row("NUL cuts LIKE", QByteArray("ab\0cd", 5), {u"cd"_s});
  // Three bytes, a NUL and three more make 7. instr searches past the NUL and finds the second
  // character.
  row("NUL kept by instr", QByteArray("\xE7\x95\xAA\0\xE8\x8C\x84", 7), {u"茄"_s});
  row("one of several", "garlic bread", {u"盐"_s, u"Bread"_s});
  row("none of several", "garlic bread", {u"盐"_s, u"soup"_s});
  row("JSON text", R"([{"isGroup":false,"name":"Olive Oil","proportion":"2 tbsp"}])", {u"olive oil"_s, u"勺"_s});
}

void TestRecipeSearch::textMatchAgreesWithSqlFilter() {
  QFETCH(QByteArray, text);
  QFETCH(QStringList, words);
  Fixture f;
  bool sql = false;
  for (const QString& word : words) {
    const bool like = SearchTextMatch::usesLike(word);
    auto st = f.db.prepare(like ? u"SELECT ?1 LIKE ?2 ESCAPE '\\'"_s : u"SELECT instr(?1, ?2) > 0"_s);
    // A std::string carries its length, so a text with a NUL byte reaches SQLite whole.
    st->bind(1, text.toStdString());
    st->bind(2, (like ? Sql::likeContains(word) : word).toStdString());
    QVERIFY(st->executeStep());
    // The words are joined with OR, as in the search filter: one match is enough for the row.
    sql = sql || st->getColumn(0).getInt() != 0;
  }
  const SearchTextMatch match(words);
  // All words in the table must be ones the in-memory test claims to decide exactly as SQL does;
  // the last check shows a word for which it does not.
  QVERIFY(match.isExact());
  QCOMPARE(match.matches(text.constData(), static_cast<std::size_t>(text.size())), sql);
  // The same bytes stored as a BLOB.
  bool sqlBlob = false;
  for (const QString& word : words) {
    const bool like = SearchTextMatch::usesLike(word);
    auto st = f.db.prepare(like ? u"SELECT ?1 LIKE ?2 ESCAPE '\\'"_s : u"SELECT instr(?1, ?2) > 0"_s);
    // The overload with a void pointer and a size binds a BLOB, while a std::string would be bound
    // as TEXT.
    st->bind(1, static_cast<const void*>(text.constData()), static_cast<int>(text.size()));
    st->bind(2, (like ? Sql::likeContains(word) : word).toStdString());
    QVERIFY(st->executeStep());
    sqlBlob = sqlBlob || st->getColumn(0).getInt() != 0;
  }
  // The last argument tells the matcher that the bytes come from a BLOB.
  QCOMPARE(match.matches(text.constData(), static_cast<std::size_t>(text.size()), true), sqlBlob);
  // SQLite cuts a LIKE pattern at U+0000, which the in-memory test leaves to SQL.
  QVERIFY(!SearchTextMatch({u"a"_s + QChar(u'\0') + u"b"_s}).isExact());
}

// A word cut by the end of the text never matches, whatever bytes follow the text in memory:
// a candidate in the last bytes of a text long enough for the block comparison.
void TestRecipeSearch::textMatchStopsAtTextEnd_data() {
  QTest::addColumn<QString>("word");
  QTest::newRow("LIKE word") << u"aBcD"_s;
  QTest::newRow("instr word") << u"1234"_s;
  QTest::newRow("instr CJK word") << u"番茄"_s;
}

void TestRecipeSearch::textMatchStopsAtTextEnd() {
  QFETCH(QString, word);
  const QByteArray bytes = word.toUtf8();
  const SearchTextMatch match({word});
  // The lengths 16 to 50 follow one another without a gap, so the end of the text falls at varied
  // distances from a block edge.
  for (qsizetype size = 16; size <= 50; ++size) {
    // Cuts run from one byte missing to one byte left: 1 to 3 for the four-byte words, 1 to 5 for
    // the six bytes of 番茄.
    for (qsizetype cut = 1; cut < bytes.size(); ++cut) {
      // The word starts `bytes.size() - cut` bytes before the end; its rest lies just after.
      const QByteArray memory = QByteArray(size - bytes.size() + cut, '.') + bytes + QByteArray(16, '.');
      // With size 16, a four-byte word and cut 1, 13 dots come first and the 16 bytes end after
      // the word's third byte. The fourth lies right behind them, so a matcher that reads too far
      // would find the word.
      QVERIFY2(!match.matches(memory.constData(), static_cast<std::size_t>(size)),
               qPrintable(u"size %1, %2 bytes after the end"_s.arg(size).arg(cut)));
      // With cut more bytes the text ends exactly where the word does, and now it must be found.
      QVERIFY(match.matches(memory.constData(), static_cast<std::size_t>(size + cut)));
    }
  }
}

// The same agreement on generated texts of up to 90 bytes over a small alphabet (so that
// words are found at every offset, block edges and text ends included) and generated words.
void TestRecipeSearch::textMatchAgreesWithSqlFilterOnGeneratedTexts() {
  Fixture f;
  // The letters lead to LIKE, the other characters alone to instr. B and b test case folding, %
  // tests the escaping. The index range in pick must follow the length of this list.
  const QStringList alphabet{u"a"_s, u"B"_s, u"b"_s, u"番"_s, u"茄"_s, u"%"_s, u" "_s};
  // The fixed seed repeats the same texts on each run with the same standard library, so a failure
  // can be reproduced.
  std::mt19937 rng(7);
  const auto pick = [&](int count) {
    QString out;
    for (int i = 0; i < count; ++i) out += alphabet[std::uniform_int_distribution<int>(0, 6)(rng)];
    return out;
  };
  auto like = f.db.prepare(u"SELECT ?1 LIKE ?2 ESCAPE '\\'"_s);
  auto instr = f.db.prepare(u"SELECT instr(?1, ?2) > 0"_s);
  for (int round = 0; round < 3000; ++round) {
    const QString text = pick(std::uniform_int_distribution<int>(0, 40)(rng));
    // At least one character: the empty word has its own rows in the table above.
    const QString word = pick(std::uniform_int_distribution<int>(1, 4)(rng));
    const bool usesLike = SearchTextMatch::usesLike(word);
    auto& st = usesLike ? like : instr;
    // Both statements are reused over 3000 rounds, and SQLite refuses new values for a statement
    // that has been stepped and not reset.
    st->reset();
    st->bind(1, text.toStdString());
    st->bind(2, (usesLike ? Sql::likeContains(word) : word).toStdString());
    QVERIFY(st->executeStep());
    const bool sql = st->getColumn(0).getInt() != 0;
    const QByteArray bytes = text.toUtf8();
    const bool memory = SearchTextMatch({word}).matches(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    // All rounds run in one test without data rows, so the message has to name the text and the
    // word.
    if (memory != sql) QFAIL(qPrintable(u"text \""_s + text + u"\" word \""_s + word + u"\""_s));
  }
}

// The tag pass and the full load read whole rows with the hit list reader; each gives what
// the records' path (RecipeDao::queryBean) gives for the same stored texts.
void TestRecipeSearch::wholeRecipesReadLikeTheRecords_data() {
  QTest::addColumn<std::optional<QString>>("food");
  QTest::addColumn<std::optional<QString>>("steps");
  using T = std::optional<QString>;
  QTest::newRow("as written")
      << T(uR"([{"isGroup":true,"name":"主料","isSelect":false},{"isGroup":false,"name":"盐","proportion":"1勺","isSelect":false}])"_s)
      << T(uR"([{"imageUri":"local_a.webp","description":"切块"},{"description":"炖"}])"_s);
  QTest::newRow("heading inserted") << T(uR"([{"name":"a"},{"name":"b"}])"_s) << T(uR"([])"_s);
  QTest::newRow("escapes") << T(uR"([{"isGroup":true,"name":"\u6c64 \"q\""}])"_s)
                           << T(uR"([{"description":"a\nb"}])"_s);
  // The plain list reader declines nested values. The whole-row read must still end up with the
  // lists the records give.
  QTest::newRow("nested unknown") << T(uR"([{"isGroup":true,"name":"a","x":{"y":1}}])"_s)
                                  << T(uR"([{"description":"a","x":[1]}])"_s);
  // Valid JSON but no list: both sides must also agree on whether a list is present at all.
  QTest::newRow("not arrays") << T(u"{}"_s) << T(u"null"_s);
  QTest::newRow("empty texts") << T(u""_s) << T(u""_s);
  // Stored as NULL, unlike the empty texts in the row before.
  QTest::newRow("absent texts") << T() << T();
}

void TestRecipeSearch::wholeRecipesReadLikeTheRecords() {
  QFETCH(std::optional<QString>, food);
  QFETCH(std::optional<QString>, steps);
  Fixture f;
  f.addRecipe({u"r1"_s, u"汤"_s, {line(u"x"_s)}, {step(u"y"_s)}, u"d"_s, u"2"_s, {}});
  f.addTag(u"t1"_s, u"汤"_s);
  f.addLink(u"l1"_s, u"r1"_s, u"t1"_s);
  // Overwrites the two columns behind the builder, which would not write such texts itself. No
  // WHERE is needed, since the fixture holds one recipe.
  auto st = f.db.prepare(u"UPDATE \"recipe\" SET \"food_list_json\" = ?, \"step_text\" = ?"_s);
  // An absent text becomes a default SqlValue, not an empty text, which keeps the last two data
  // rows apart.
  const auto value = [](const std::optional<QString>& text) { return text ? SqlValue(*text) : SqlValue(); };
  TableAccess<RecipeTableData>::bindAll(*st, {value(food), value(steps)});
  st->exec();

  // QCOMPARE and QVERIFY return only from this lambda when they fail, so the caller has to ask for
  // the failure itself.
  const auto same = [](RecipeInfo got, RecipeInfo want) {
    QCOMPARE(got.stepText, want.stepText);
    // Presence is compared first, because the lines below dereference the list of got whenever
    // want has one.
    QCOMPARE(got.foodList.has_value(), want.foodList.has_value());
    QCOMPARE(got.stepList.has_value(), want.stepList.has_value());
    if (want.foodList) QCOMPARE(FoodInfo::foodListToJson(*got.foodList), FoodInfo::foodListToJson(*want.foodList));
    if (want.stepList) QCOMPARE(StepInfo::stepListToJson(*got.stepList), StepInfo::stepListToJson(*want.stepList));
    // Turns both sides back into table rows, which covers the fields not compared one by one
    // above.
    QVERIFY(got.toRecipeTableData() == want.toRecipeTableData());
  };
  const auto records = f.db.recipeDao().queryBean(u"r1"_s, false);
  QVERIFY(records);
  // The word equals both the name and the tag of the recipe; the tag group is the one whose hits
  // are read as whole rows.
  const RecipeSearchGroups groups = f.search.searchRecipe({u"汤"_s});
  QVERIFY(groups.contains(SearchGroupKind::tag));
  same(groups.value(SearchGroupKind::tag)->front(), *records);
  if (QTest::currentTestFailed()) return;
  const QList<RecipeInfo> loaded = f.search.searchRecipeTypeList({u"汤"_s}, RecipeSearchType::all, true);
  QCOMPARE(loaded.size(), 1);
  // The entry takes what fill copies from the stored recipe.
  RecipeInfo want = loaded.front();
  // Starts from a copy of the loaded entry and writes the stored values over it. What fill does
  // not touch is equal by construction, so the comparison tests exactly what it copies.
  records->fill(want);
  same(loaded.front(), want);
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included after it because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestRecipeSearch)
#include "tst_recipe_search.moc"
