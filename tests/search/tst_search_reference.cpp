#include "data/db/daos.h"
#include "data/db/recipe_search.h"
#include "fake_usn_source.h"
#include "sample_db_generator.h"
#include "search_reference.h"
#include "test_env.h"

#include <QTest>

#include <map>

using namespace Qt::StringLiterals;

// The search against the plain five passes of tests/search/search_reference.h on a generated
// notebook: the same groups in the same order, each with the same hits and scores.
class TestSearchReference : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void sameAsPlainPasses_data();
  void sameAsPlainPasses();
};

namespace {
struct Notebook {
  TestEnv env;
  MyDatabase db{u":memory:"_s};
  Notebook() {
    FakeUsnSource::install(5);
    SampleDb::fill(db, SampleDb::Options{400, 11, true});
  }
};

Notebook& notebook() {
  static Notebook n;
  return n;
}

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

QTEST_GUILESS_MAIN(TestSearchReference)
#include "tst_search_reference.moc"
