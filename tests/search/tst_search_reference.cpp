#include "data/db/daos.h"
#include "data/db/db_reader.h"
#include "data/db/recipe_search.h"
#include "fake_usn_source.h"
#include "run_task.h"
#include "sample_db_generator.h"
#include "search_reference.h"
#include "test_env.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>
#include <stdexcept>

#include <map>

using namespace Qt::StringLiterals;

// The search against the plain five passes of tests/search/search_reference.h on a generated
// notebook: the same groups in the same order, each with the same hits and scores.
class TestSearchReference : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void sameAsPlainPasses_data();
  void sameAsPlainPasses();
  void sameOverStoredListsOfEveryShape_data();
  void sameOverStoredListsOfEveryShape();
  void sameWhenTheTableIsReadInParts_data() { sameAsPlainPasses_data(); }
  void sameWhenTheTableIsReadInParts();
  void loadedListSameWhenReadInParts();
  void mergedListIsThePassesMergedByUid_data();
  void mergedListIsThePassesMergedByUid();
  void seesUncommittedWritesOfItsConnection();
};

namespace {
// A generated notebook in memory, or in a file (which a search may read in parts over
// connections of its own).
struct Notebook {
  TestEnv env;
  QTemporaryDir dir;
  MyDatabase db;
  explicit Notebook(bool inFile) : db(inFile ? dir.path() + u"/db.sqlite"_s : u":memory:"_s) {
    FakeUsnSource::install(5);
    SampleDb::fill(db, SampleDb::Options{400, 11, true});
  }
};

Notebook& notebook() {
  static Notebook n(false);
  return n;
}

Notebook& fileNotebook() {
  static Notebook n(true);
  return n;
}

// Parts of at least this many rows: the 400-row notebook is read in several.
constexpr qint64 kSmallParts = 30;

// Scores in order, and each hit's score: ties have no defined order among themselves.
void compare(const SearchReference::Groups& got, const SearchReference::Groups& want) {
  QCOMPARE(got.size(), want.size());
  for (qsizetype g = 0; g < got.size(); ++g) {
    QCOMPARE(got[g].first, want[g].first);
    const auto& a = got[g].second;
    const auto& b = want[g].second;
    QCOMPARE(a.size(), b.size());
    std::map<QString, qint64> byUidA, byUidB;
    for (qsizetype i = 0; i < a.size(); ++i) {
      QCOMPARE(a[i].score, b[i].score);
      byUidA[a[i].uid] = a[i].score;
      byUidB[b[i].uid] = b[i].score;
    }
    QVERIFY(byUidA == byUidB);
  }
}
}  // namespace

void TestSearchReference::sameAsPlainPasses_data() {
  QTest::addColumn<QStringList>("words");
  QTest::newRow("common ingredient") << QStringList{u"盐"_s};
  QTest::newRow("two ingredients") << QStringList{u"番茄"_s, u"鸡蛋"_s};
  QTest::newRow("latin any case") << QStringList{u"SUGAR"_s};
  QTest::newRow("dish name") << QStringList{u"红烧肉"_s};
  QTest::newRow("step words") << QStringList{u"Step 2"_s, u"flour"_s};
  QTest::newRow("tags") << QStringList{u"Top 1"_s, u"Child"_s};
  QTest::newRow("notes and description") << QStringList{u"Cooked"_s, u"number 7"_s, u"姜"_s};
  QTest::newRow("amounts") << QStringList{u"200g"_s};
  QTest::newRow("equal to a line") << QStringList{u"葱"_s, u"rice"_s, u"蒜"_s};
  QTest::newRow("nothing") << QStringList{u"松露"_s};
  QTest::newRow("wildcards literal") << QStringList{u"%"_s, u"_"_s};
}

void TestSearchReference::sameAsPlainPasses() {
  QFETCH(QStringList, words);
  Notebook& n = notebook();
  RecipeSearch search(n.db);
  const SearchReference::Groups want = SearchReference::search(n.db, words);
  // Only the truffle and the wildcards are in no recipe of the notebook.
  QCOMPARE(want.isEmpty(), words.contains(u"松露"_s) || words.contains(u"%"_s));
  compare(SearchReference::of(search.searchRecipe(words)), want);
}

// The stored list texts the search narrows and scores in place, next to those it must decode
// (escapes, numbers, nesting) and those FoodInfo's reader changes (a list without a heading
// gets the translated "食材" heading; the untouched default list scores nothing).
void TestSearchReference::sameOverStoredListsOfEveryShape_data() {
  QTest::addColumn<QStringList>("words");
  QTest::newRow("plain word") << QStringList{u"盐"_s};
  QTest::newRow("the inserted heading") << QStringList{u"食材"_s};
  QTest::newRow("escaped quote") << QStringList{u"\"q"_s};
  QTest::newRow("escaped character") << QStringList{u"汤"_s};
  QTest::newRow("line break") << QStringList{u"a\nb"_s};
  QTest::newRow("latin either case") << QStringList{u"Name"_s, u"salt"_s};
  QTest::newRow("lone surrogate") << QStringList{QString(QChar(0xD800)), u"盐"_s};
  QTest::newRow("replacement character") << QStringList{QString(QChar(0xFFFD))};
  QTest::newRow("picture name") << QStringList{u"local_"_s};
}

void TestSearchReference::sameOverStoredListsOfEveryShape() {
  QFETCH(QStringList, words);
  TestEnv env;
  FakeUsnSource::install(5);
  MyDatabase db(u":memory:"_s);
  using T = std::optional<QString>;
  const std::pair<T, T> lists[] = {
      {uR"([{"isGroup":true,"name":"主料"},{"isGroup":false,"name":"盐","proportion":"1勺"}])"_s,
       uR"([{"description":"加盐"},{"imageUri":"local_a.webp"}])"_s},
      {uR"([{"name":"盐"},{"name":"姜","proportion":"食材"}])"_s,
       uR"([{"imageUri":"local_b.webp","description":""}])"_s},
      {uR"([{"isGroup":true,"name":"食材"},{"name":"","proportion":""}])"_s, uR"([{}])"_s},
      {uR"([{"name":"\"q\" \u6c64"},{"name":"盐","n":1}])"_s, uR"([{"description":"a\nb \ud83c\udf45"}])"_s},
      {uR"([{"isGroup":true,"name":"\ufffd"},{"name":"x"}])"_s, uR"([{"description":"\ufffd盐"}])"_s},
      {uR"([{"isGroup":false,"name":"salt","x":{"y":[1]}}])"_s, uR"([{"description":"Salt"}])"_s},
      {uR"({"name":"盐"})"_s, u"null"_s},
      {u"[]"_s, u""_s},
      {T(), T()},
  };
  int n = 0;
  for (const auto& [food, steps] : lists) {
    RecipeInfo r = RecipeInfo::newRecipe();
    r.uid = u"r%1"_s.arg(++n);
    r.recipeName = u"菜 %1 Name"_s.arg(n);
    r.recipeDescription = n % 2 ? T(u"盐 汤"_s) : T();
    db.recipeDao().addBean(r, false);
    auto st = db.prepare(u"UPDATE \"recipe\" SET \"food_list_json\" = ?, \"step_text\" = ? WHERE \"uid\" = ?"_s);
    const auto value = [](const T& text) { return text ? SqlValue(*text) : SqlValue(); };
    TableAccess<RecipeTableData>::bindAll(*st, {value(food), value(steps), SqlValue(r.uid)});
    st->exec();
  }
  RecipeSearch search(db);
  compare(SearchReference::of(search.searchRecipe(words)), SearchReference::search(db, words));
}

void TestSearchReference::sameWhenTheTableIsReadInParts() {
  QFETCH(QStringList, words);
  Notebook& n = fileNotebook();
  RecipeSearch inParts(n.db, kSmallParts);
  const SearchReference::Groups want = SearchReference::search(n.db, words);
  const RecipeSearchGroups readInParts = inParts.searchRecipe(words);
  const SearchReference::Groups got = SearchReference::of(readInParts);
  compare(got, want);
  // Ties keep the table's order, as one scan gives them.
  RecipeSearch oneScan(n.db, 0);
  const RecipeSearchGroups readInOne = oneScan.searchRecipe(words);
  const SearchReference::Groups single = SearchReference::of(readInOne);
  // The same read on the reader pool: over a snapshot in parts, and as the search page asks.
  const MicroTime now = MicroTime::now();
  const RecipeSearchGroups readOnPool = runTask(DbReader::read(
      n.db, [&](ReadSnapshot& on) { return RecipeSearch(on, now, kSmallParts).searchRecipe(words); }));
  const SearchReference::Groups onPool = SearchReference::of(readOnPool);
  const SearchReference::Groups asked = SearchReference::of(runTask(RecipeSearch::searchInBackground(n.db, words)));
  // Each tag hit carries the tags the words found, whichever part read its record.
  const auto tagsOf = [](const RecipeSearchGroups& groups) {
    QList<QStringList> out;
    if (const auto* hits = groups.value(SearchGroupKind::tag))
      for (const RecipeInfo& hit : *hits) {
        QStringList uids;
        for (const TagInfo& tag : hit.tagList.value_or(QList<TagInfo>())) uids << tag.uid;
        out << uids;
      }
    return out;
  };
  const QList<QStringList> tags = tagsOf(readInOne);
  if (words.contains(u"Top 1"_s)) {
    QVERIFY(tags.size() > 1);
    QVERIFY(std::all_of(tags.begin(), tags.end(), [](const QStringList& of) { return !of.isEmpty(); }));
  }
  QCOMPARE(tagsOf(readInParts), tags);
  QCOMPARE(tagsOf(readOnPool), tags);
  for (const SearchReference::Groups* other : {&got, &onPool, &asked}) {
    QCOMPARE(other->size(), single.size());
    for (qsizetype g = 0; g < other->size(); ++g) {
      QCOMPARE((*other)[g].second.size(), single[g].second.size());
      for (qsizetype i = 0; i < (*other)[g].second.size(); ++i) {
        QCOMPARE((*other)[g].second[i].uid, single[g].second[i].uid);
        QCOMPARE((*other)[g].second[i].score, single[g].second[i].score);
      }
    }
  }
}

void TestSearchReference::loadedListSameWhenReadInParts() {
  Notebook& n = fileNotebook();
  const QStringList words{u"盐"_s, u"Cooked"_s};
  const QList<RecipeInfo> got =
      RecipeSearch(n.db, kSmallParts).searchRecipeTypeList(words, RecipeSearchType::all, true);
  const QList<RecipeInfo> want = RecipeSearch(n.db, 0).searchRecipeTypeList(words, RecipeSearchType::all, true);
  QVERIFY(got.size() > 40);
  QCOMPARE(got.size(), want.size());
  for (qsizetype i = 0; i < got.size(); ++i) {
    RecipeInfo a = got[i];
    RecipeInfo b = want[i];
    QCOMPARE(a.uid, b.uid);
    QCOMPARE(a.searchMatchingDegree, b.searchMatchingDegree);
    QVERIFY(a.foodList && !a.foodList->isEmpty());
    QVERIFY(a.toRecipeTableData() == b.toRecipeTableData());
  }
}

// The merged list is the other lists merged by uid (getSortSearchList): the same hits, scores
// and order, whether each row's uid is a recipe of its own or keys that differ only in spaces
// (and an empty key) meet in one uid once trimmed; read in one scan or in parts.
void TestSearchReference::mergedListIsThePassesMergedByUid_data() {
  QTest::addColumn<bool>("paddedKeys");
  QTest::addColumn<qint64>("rowsPerPart");
  QTest::addColumn<QStringList>("words");
  const QStringList notebookWords{u"盐"_s, u"红烧肉"_s, u"Cooked"_s, u"Top 1"_s};
  QTest::newRow("notebook, one scan") << false << qint64(0) << notebookWords;
  QTest::newRow("notebook, in parts") << false << kSmallParts << notebookWords;
  QTest::newRow("padded keys, one scan") << true << qint64(0) << QStringList{u"汤"_s};
  QTest::newRow("padded keys, in parts") << true << qint64(1) << QStringList{u"汤"_s};
}

void TestSearchReference::mergedListIsThePassesMergedByUid() {
  QFETCH(bool, paddedKeys);
  QFETCH(qint64, rowsPerPart);
  QFETCH(QStringList, words);
  // The notebook's environment serves both databases (a new one would end its session).
  Notebook& notebook = fileNotebook();
  QTemporaryDir dir;
  std::optional<MyDatabase> padded;
  if (paddedKeys) {
    padded.emplace(dir.path() + u"/db.sqlite"_s);
    const QString keys[] = {u"dup"_s, u" dup"_s, u"solo"_s, u"dup "_s, u""_s, u"other"_s};
    int n = 0;
    for (const QString& key : keys) {
      RecipeInfo r(MicroTime::fromSeconds(1000 + n), key, MicroTime::fromSeconds(1000), 1);
      r.recipeName = n % 2 ? u"汤 %1"_s.arg(n) : u"菜 %1"_s.arg(n);
      r.foodList = QList<FoodInfo>{FoodInfo(false, n % 3 ? u"汤底"_s : u"盐"_s, u"1勺"_s)};
      r.recipeDescription = n % 4 == 0 ? std::optional<QString>(u"汤"_s) : std::nullopt;
      padded->recipeDao().addBean(r, false);
      ++n;
    }
    ExperienceInfo note;
    note.uid = u"n1"_s;
    note.recipeId = u"dup "_s;
    note.content = u"汤很好"_s;
    padded->experienceDao().addBean(note, false);
    TagInfo t;
    t.uid = u"t1"_s;
    t.index = u"100000000"_s;
    t.tagName = u"汤羹"_s;
    t.level = 1;
    padded->tagDao().addBean(t, false);
    for (const QString& recipe : {u" dup"_s, u"other"_s, u"gone"_s}) {
      RecipeTagLinkInfo link;
      link.uid = u"l"_s + recipe;
      link.recipeId = recipe;
      link.tagId = t.uid;
      padded->recipeTagLinkTableDao().addBean(link, false);
    }
  }
  MyDatabase& db = paddedKeys ? *padded : notebook.db;

  const RecipeSearchGroups groups = RecipeSearch(db, rowsPerPart).searchRecipe(words);
  QList<QList<RecipeInfo>> passes;
  for (const SearchGroupKind kind : {SearchGroupKind::title, SearchGroupKind::food, SearchGroupKind::content,
                                     SearchGroupKind::exp, SearchGroupKind::tag})
    if (const auto* hits = groups.value(kind)) passes << *hits;
  // Every place finds something, so the merge has work to do.
  QCOMPARE(passes.size(), qsizetype(5));
  const QList<RecipeInfo> want = RecipeSearch::getSortSearchList(passes);
  const QList<RecipeInfo>* all = groups.value(SearchGroupKind::all);
  QVERIFY(all);
  QCOMPARE(all->size(), want.size());
  for (qsizetype i = 0; i < want.size(); ++i) {
    const RecipeInfo& a = (*all)[i];
    const RecipeInfo& b = want[i];
    QCOMPARE(a.uid, b.uid);
    QCOMPARE(a.searchMatchingDegree, b.searchMatchingDegree);
    QCOMPARE(a.recipeName, b.recipeName);
    QCOMPARE(a.expList.has_value(), b.expList.has_value());
    QCOMPARE(a.tagList.has_value(), b.tagList.has_value());
  }
  if (paddedKeys) {
    // The three keys that trim to "dup" are one hit there.
    QCOMPARE(std::count_if(all->begin(), all->end(), [](const RecipeInfo& h) { return h.uid == u"dup"_s; }), 1);
  }
}

// Other connections do not see a transaction's writes before its commit: a search inside one
// reads on its own connection and finds them.
void TestSearchReference::seesUncommittedWritesOfItsConnection() {
  Notebook& n = fileNotebook();
  const QStringList words{u"独一无二"_s};
  qsizetype found = -1;
  try {
    n.db.transaction([&] {
      RecipeInfo r = RecipeInfo::newRecipe();
      r.recipeName = u"独一无二的汤"_s;
      n.db.recipeDao().addBean(r, false);
      const RecipeSearchGroups groups = RecipeSearch(n.db, kSmallParts).searchRecipe(words);
      const auto* title = groups.value(SearchGroupKind::title);
      found = title ? title->size() : 0;
      throw std::runtime_error("rolled back");
    });
  } catch (const std::runtime_error&) {
  }
  QCOMPARE(found, qsizetype(1));
  QVERIFY(RecipeSearch(n.db, kSmallParts).searchRecipe(words).isEmpty());
}

QTEST_GUILESS_MAIN(TestSearchReference)
#include "tst_search_reference.moc"
