#include "holder_fixture.h"

#include "base/util/common_util.h"
#include "base/util/natural_string_comparator.h"
#include "base/task/worker_pools.h"
#include "data/db/read_parts.h"
#include "data/info/experience_info.h"
#include "data/info/record_limits.h"
#include "run_task.h"
#include "sample_db_generator.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// "id:name:pinyin"
ShowRecipeRow row(const QString& spec) {
  const QStringList parts = spec.split(u':');
  auto r = std::make_shared<ShowRecipeInfo>();
  r->id = parts.value(0);
  r->name = parts.value(1);
  if (!parts.value(2).isEmpty()) r->pinyin = parts.value(2);
  return r;
}

QStringList delKinds(MyDatabase& db, QSet<qint64>* usns = nullptr) {
  QStringList out;
  for (const auto& d : db.delDao().queryAll()) {
    out << QString::number(d.type);
    if (usns) usns->insert(d.usn);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// The list orders as first written, a key built per comparison and a plain stable sort: what
// the load's one sort over stored keys must reproduce.
bool referenceBefore(const ShowRecipeRow& a, const ShowRecipeRow& b, RecipeListSortType order) {
  if (order == RecipeListSortType::crateTime) return a->createTime > b->createTime;
  if (order == RecipeListSortType::lastTime) return a->lastCheckTime > b->lastCheckTime;
  const auto key = [](const ShowRecipeInfo& r) {
    const QString trimmed = r.name.trimmed();
    QString source;
    if (!trimmed.isEmpty()) {
      const QString stored = r.pinyin.value_or(QString()).trimmed();
      source = stored.isEmpty() ? getPinying(trimmed) : stored;
    }
    return std::make_tuple(trimmed.isEmpty(), normalizeNaturalSortText(source), normalizeNaturalSortText(r.name), r.id);
  };
  const auto [emptyA, pinyinA, nameA, idA] = key(*a);
  const auto [emptyB, pinyinB, nameB, idB] = key(*b);
  if (emptyA != emptyB) return emptyB;
  if (int c = compareNaturalSortKeys(pinyinA, pinyinB)) return c < 0;
  if (int c = compareNaturalSortKeys(nameA, nameB)) return c < 0;
  return idA < idB;
}
}  // namespace

class TestRecipeTagHolders : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void nameOrder_data();
  void nameOrder();
  void loadBuildsTagMapAndUntaggedList();
  void loadTagListsMatchPerRecipeRead();
  void loadMatchesLinksByUid_data();
  void loadMatchesLinksByUid();
  void loadOrdersTagsOfAnUnsortedTree();
  void loadOrdersAsPlainSort_data();
  void loadOrdersAsPlainSort();
  void loadInPartsSameAsOnePart_data() { loadOrdersAsPlainSort_data(); }
  void loadInPartsSameAsOnePart();
  void loadInsideTransactionSeesItsWrites();
  void editDuringLoadWins_data();
  void editDuringLoadWins();
  void loadEndsUnderAStreamOfEdits();
  void loadsAskedTogetherEndTogether();
  void holderGoneDuringLoad();
  void loadOfEmptyDatabase();
  void failedLoadKeepsRows();
  void loadBackfillsMissingPinyinWithoutStamp();
  void derivedLists();
  void fieldUpdates();
  void starAndLastOpened();
  void deleteWritesTombstonesWithOneUsn();
  void insertAndCopy();
  void lookUpsFollowInsertDeleteAndReload();
  void textsOverTheLimitsAreRefused();
  void linkAndUnlink();
  void deleteTopTagWithChildren();
  void deleteTopTagAlone();
  void tagNameChecks_data();
  void tagNameChecks();
  void newTagKeys();
  void recommendedSetKeys();
};

void TestRecipeTagHolders::nameOrder_data() {
  QTest::addColumn<QStringList>("rows");
  QTest::addColumn<QStringList>("expected");
  QTest::newRow("digit runs by value") << QStringList{u"a:甲:pin10"_s, u"b:乙:pin9"_s} << QStringList{u"b"_s, u"a"_s};
  QTest::newRow("full-width digits") << QStringList{u"a:x１０:x１０"_s, u"b:x9:x9"_s} << QStringList{u"b"_s, u"a"_s};
  QTest::newRow("shorter run first at equal value")
      << QStringList{u"a:x007:x007"_s, u"b:x7:x7"_s} << QStringList{u"b"_s, u"a"_s};
  QTest::newRow("blank names last, by uid")
      << QStringList{u"c:   :"_s, u"a::"_s, u"b:beta:beta"_s} << QStringList{u"b"_s, u"a"_s, u"c"_s};
  QTest::newRow("case only differs: uid decides")
      << QStringList{u"b:Apple:apple"_s, u"a:apple:apple"_s} << QStringList{u"a"_s, u"b"_s};
  QTest::newRow("pinyin before name") << QStringList{u"a:zzz:b"_s, u"b:aaa:c"_s} << QStringList{u"a"_s, u"b"_s};
}

void TestRecipeTagHolders::nameOrder() {
  QFETCH(QStringList, rows);
  QFETCH(QStringList, expected);
  QList<ShowRecipeRow> list;
  for (const auto& spec : rows) list << row(spec);
  RecipeController::sortRecipeList(list, RecipeListSortType::name);
  QStringList got;
  for (const auto& r : list) got << r->id;
  QCOMPARE(got, expected);
}

void TestRecipeTagHolders::loadBuildsTagMapAndUntaggedList() {
  HolderFixture f;
  const TagInfo top = f.addTag(u"top"_s, u"100"_s);
  const TagInfo child = f.addTag(u"child"_s, u"100"_s, top.uid);
  const RecipeInfo r1 = f.addRecipe(u"one"_s, 1000);
  const RecipeInfo r2 = f.addRecipe(u"two"_s, 2000);
  const RecipeInfo r3 = f.addRecipe(u"three"_s, 3000);
  f.link(r1.uid, child.uid);
  f.link(r1.uid, top.uid);
  f.link(r1.uid, top.uid);  // twice: still one tag
  f.link(r2.uid, u"ghost"_s);
  f.link(r3.uid, child.uid);
  f.h->tags.load();
  f.h->recipes.load();
  auto& recipes = f.h->recipes;
  QCOMPARE(recipes.pagerState(), PagerState::ok);
  QCOMPARE(recipes.tagRecipeMap().size(), 2);
  QCOMPARE(recipes.tagRecipeMap()[0].tag.uid, top.uid);
  QCOMPARE(f.ids(recipes.tagRecipeMap()[0].rows), QStringList{r1.uid});
  QCOMPARE(f.ids(recipes.tagRecipeMap()[1].rows), (QStringList{r3.uid, r1.uid}));  // newest first
  auto held = recipes.getShowRecipeInfoFormMemory(r1.uid);
  QCOMPARE(held->tags->size(), 2);
  QCOMPARE(held->tags->at(0).uid, top.uid);
  // The unknown tag is dropped, so that recipe is untagged.
  QCOMPARE(f.ids(recipes.noTagRecipeList()), QStringList{r2.uid});
  // One object in every list.
  QVERIFY(recipes.tagRecipeMap()[1].rows.contains(held));
  QCOMPARE(f.named.mid(f.named.size() - 5), RecipeController::allIds());
  QCOMPARE(recipes.recipeModel()->count(), 3);
}

// The load builds every recipe's tag list from one read of the links; each must equal what
// the per-recipe read gives (children ordered under their parent's key, each tag once).
void TestRecipeTagHolders::loadTagListsMatchPerRecipeRead() {
  HolderFixture f;
  QList<TagInfo> tags;
  for (const auto& topKey : {u"300"_s, u"100"_s, u"200"_s}) {
    const TagInfo top = f.addTag(u"top "_s + topKey, topKey);
    tags << top << f.addTag(u"child a "_s + topKey, u"20"_s, top.uid)
         << f.addTag(u"child b "_s + topKey, u"10"_s, top.uid);
  }
  // Link orders that differ for the same set, shared sets, and a repeated link.
  const QList<QList<int>> linkSets = {{0, 4, 8}, {8, 4, 0}, {5, 1}, {1, 5, 5}, {7}, {2, 6, 3, 0}, {6, 2}};
  QStringList recipeIds;
  for (qsizetype i = 0; i < linkSets.size(); ++i) {
    const RecipeInfo r = f.addRecipe(u"r%1"_s.arg(i), 1000 + i);
    recipeIds << r.uid;
    for (int t : linkSets[i]) f.link(r.uid, tags[t].uid);
  }
  f.h->tags.load();
  f.h->recipes.load();
  const auto uids = [](const QList<TagInfo>& list) {
    QStringList out;
    for (const auto& t : list) out << t.uid;
    return out;
  };
  for (const auto& id : recipeIds) {
    const auto held = f.h->recipes.getShowRecipeInfoFormMemory(id);
    QVERIFY(held && held->tags);
    QCOMPARE(uids(*held->tags), uids(f.h->tags.queryRecipeTagList(id)));
  }
  // Tree order whatever the link order: a child sorts by its parent's key (100, 200, 300).
  const QStringList expected{tags[4].uid, tags[8].uid, tags[0].uid};
  QCOMPARE(uids(*f.h->recipes.getShowRecipeInfoFormMemory(recipeIds[0])->tags), expected);
  QCOMPARE(uids(*f.h->recipes.getShowRecipeInfoFormMemory(recipeIds[1])->tags), expected);
}

// Links name recipes by uid; the load matches them to rows on the uid as held (trimmed), as
// the per-recipe read does, whatever characters the uid has.
void TestRecipeTagHolders::loadMatchesLinksByUid_data() {
  QTest::addColumn<QStringList>("uids");    // stored recipe uids, last opened first
  QTest::addColumn<QStringList>("links");   // "recipe uid|tag number"
  QTest::addColumn<QStringList>("tagged");  // per row: its tag numbers in tree order
  QTest::newRow("ascii, repeats, unknown tag and recipe")
      << QStringList{u"r-1"_s, u"r-2"_s, u"r-3"_s}
      << QStringList{u"r-1|2"_s, u"r-1|0"_s, u"r-1|2"_s, u"r-2|9"_s, u"gone|1"_s, u"r-3|1"_s}
      << QStringList{u"0 2"_s, u""_s, u"1"_s};
  QTest::newRow("non-ascii uids") << QStringList{u"菜-1"_s, u"é"_s, u"e"_s}
                                  << QStringList{u"菜-1|1"_s, u"é|0"_s, u"e|2"_s, u"菜|0"_s}
                                  << QStringList{u"1"_s, u"0"_s, u"2"_s};
  QTest::newRow("held uid is trimmed") << QStringList{u" pad "_s, u"\u00a0nb"_s}
                                       << QStringList{u"pad|0"_s, u" pad |1"_s, u"nb|2"_s, u"\u00a0nb|1"_s}
                                       << QStringList{u"0"_s, u"2"_s};
  QTest::newRow("uids equal once trimmed share links")
      << QStringList{u"dup"_s, u" dup"_s, u"other"_s} << QStringList{u"dup|1"_s, u" dup|0"_s, u"other|2"_s}
      << QStringList{u"1"_s, u"1"_s, u"2"_s};
  QTest::newRow("empty uid") << QStringList{u""_s, u"x"_s} << QStringList{u"|0"_s, u"x|1"_s}
                             << QStringList{u"0"_s, u"1"_s};
}

void TestRecipeTagHolders::loadMatchesLinksByUid() {
  QFETCH(QStringList, uids);
  QFETCH(QStringList, links);
  QFETCH(QStringList, tagged);
  HolderFixture f;
  const TagInfo top = f.addTag(u"top"_s, u"100"_s);
  const QStringList tags{top.uid, f.addTag(u"a"_s, u"10"_s, top.uid).uid, f.addTag(u"b"_s, u"20"_s, top.uid).uid};
  for (qsizetype i = 0; i < uids.size(); ++i) {
    RecipeInfo r = RecipeInfo::newRecipe();
    r.uid = uids[i];
    r.recipeName = u"r%1"_s.arg(i);
    r.lastCheckTime = MicroTime::fromSeconds(10000 - i);
    f.db->recipeDao().addBean(r);
  }
  for (const auto& link : links) {
    const QStringList parts = link.split(u'|');
    const int tag = parts[1].toInt();
    f.link(parts[0], tag < tags.size() ? tags[tag] : u"unknown"_s);
  }
  f.h->tags.load();
  f.h->recipes.load();
  const auto& rows = f.h->recipes.showRecipeList();
  QCOMPARE(rows.size(), uids.size());
  QStringList untagged;
  for (qsizetype i = 0; i < rows.size(); ++i) {
    QCOMPARE(rows[i]->id, uids[i].trimmed());
    QStringList got;
    for (const auto& t : rows[i]->tags.value_or(QList<TagInfo>())) got << QString::number(tags.indexOf(t.uid));
    QCOMPARE(got.join(u' '), tagged[i]);
    QStringList perRecipe;
    for (const auto& t : f.h->tags.queryRecipeTagList(rows[i]->id)) perRecipe << QString::number(tags.indexOf(t.uid));
    QCOMPARE(got, perRecipe);
    if (got.isEmpty()) untagged << rows[i]->id;
  }
  QCOMPARE(f.ids(f.h->recipes.noTagRecipeList()), untagged);
}

// A tree changed in memory out of key order: the load still lists each recipe's tags in tree
// order, as the per-recipe read does.
void TestRecipeTagHolders::loadOrdersTagsOfAnUnsortedTree() {
  HolderFixture f;
  const TagInfo first = f.addTag(u"first"_s, u"100"_s);
  const TagInfo second = f.addTag(u"second"_s, u"200"_s);
  const TagInfo child = f.addTag(u"child"_s, u"10"_s, second.uid);
  const RecipeInfo r = f.addRecipe(u"r"_s, 1000);
  for (const auto& t : {first, second, child}) f.link(r.uid, t.uid);
  f.h->tags.load();
  f.h->tags.tagFirstWhereOrNull([&](const TagInfo& t) { return t.uid == first.uid; })->index = u"300"_s;
  f.h->recipes.load();
  QStringList got;
  for (const auto& t : *f.h->recipes.getShowRecipeInfoFormMemory(r.uid)->tags) got << t.uid;
  QCOMPARE(got, (QStringList{second.uid, child.uid, first.uid}));
  QStringList perRecipe;
  for (const auto& t : f.h->tags.queryRecipeTagList(r.uid)) perRecipe << t.uid;
  QCOMPARE(got, perRecipe);
}

void TestRecipeTagHolders::loadOrdersAsPlainSort_data() {
  QTest::addColumn<RecipeListSortType>("order");
  QTest::newRow("name") << RecipeListSortType::name;
  QTest::newRow("created") << RecipeListSortType::crateTime;
  QTest::newRow("last opened") << RecipeListSortType::lastTime;
}

// Generated names (CJK, Latin, digits, full-width digits, blank, equal names and keys) and
// times with ties: the recipe list and every tag's list come out as a plain stable sort of the
// held rows gives them.
void TestRecipeTagHolders::loadOrdersAsPlainSort() {
  QFETCH(RecipeListSortType, order);
  HolderFixture f;
  f.settings.sortType = order;
  const TagInfo top = f.addTag(u"top"_s, u"100"_s);
  const QList<TagInfo> tags{top, f.addTag(u"a"_s, u"10"_s, top.uid), f.addTag(u"b"_s, u"20"_s, top.uid)};
  const QStringList names{u"菜谱 %1"_s, u"Apple %1"_s, u"%1"_s,    u""_s,       u"   "_s,    u"同名"_s,
                          u"菜１%1"_s,  u"apple %1"_s, u"x0%1y"_s, u" Zebra"_s, u"番茄%1"_s, u"同名"_s};
  for (int i = 0; i < 72; ++i) {
    RecipeInfo r = RecipeInfo::newRecipe();
    r.recipeName =
        names[i % names.size()].contains(u"%1"_s) ? names[i % names.size()].arg(i % 13) : names[i % names.size()];
    // Stored keys for some rows, equal keys for different names in others.
    if (i % 4 == 1) r.recipeNamePingYin = u"tongming"_s;
    r.createTime = MicroTime::fromSeconds(1000 + i % 5);
    r.lastCheckTime = MicroTime::fromSeconds(2000 + i % 7);
    f.db->recipeDao().addBean(r);
    if (i % 5 != 4) f.link(r.uid, tags[i % 3].uid);
    if (i % 2 == 0) f.link(r.uid, tags[0].uid);
  }
  f.h->tags.load();
  f.h->recipes.load();
  auto& recipes = f.h->recipes;
  const auto plainSort = [&](QList<ShowRecipeRow> rows) {
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const ShowRecipeRow& a, const ShowRecipeRow& b) { return referenceBefore(a, b, order); });
    return f.ids(rows);
  };
  QStringList shown;
  for (int i = 0; i < recipes.recipeModel()->count(); ++i)
    shown << recipes.recipeModel()->get(i, u"recipeId"_s).toString();
  QCOMPARE(shown, plainSort(recipes.showRecipeList()));
  QCOMPARE(f.ids(recipes.sortedShowRecipeInfoList()), shown);
  QCOMPARE(recipes.tagRecipeMap().size(), tags.size());
  for (const auto& entry : recipes.tagRecipeMap()) {
    QList<ShowRecipeRow> members;
    for (const auto& row : recipes.showRecipeList())
      if (std::any_of(row->tags->cbegin(), row->tags->cend(), [&](const TagInfo& t) { return t.uid == entry.tag.uid; }))
        members << row;
    QVERIFY(!members.isEmpty());
    QCOMPARE(f.ids(entry.rows), plainSort(members));
  }
  // The eight last opened, ties in list place.
  QList<ShowRecipeRow> byLastOpened = recipes.showRecipeList();
  std::stable_sort(byLastOpened.begin(), byLastOpened.end(),
                   [](const ShowRecipeRow& a, const ShowRecipeRow& b) { return a->lastCheckTime > b->lastCheckTime; });
  QCOMPARE(f.ids(recipes.checkShowRecipeList()), f.ids(byLastOpened.mid(0, 8)));
}

namespace {
// A generated notebook of a few thousand recipes in a file, which a load may read in parts
// over readers of its own: deleted rows leave rowid gaps, stored times tie by the second,
// some recipes share tags or have none, links added later name recipes out of table order, and
// a few uids take the string way.
struct FileNotebook : HolderFixture {
  QTemporaryDir dir;
  FileNotebook() {
    db = std::make_unique<MyDatabase>(dir.path() + u"/db.sqlite"_s);
    SampleDb::fill(*db, SampleDb::Options{3000, 7, true});
    const QList<ShowRecipeInfo> rows = db->recipeDao().queryAllShowRecipe();
    const QList<TagInfo> tags = db->tagDao().queryAllTag().value_or(QList<TagInfo>());
    db->transaction([&] {
      for (qsizetype i = 0; i < rows.size(); i += 37) link(rows[i].id, tags[i % tags.size()].uid);
      for (qsizetype i = 5; i < rows.size(); i += 101) link(rows[i].id, rows[i].id);  // a tag no tree holds
      // Uids that are not ASCII, padded, equal once trimmed or empty, first and last in the list.
      const QStringList odd{u"菜-1"_s, u" pad "_s, u"dup"_s, u" dup"_s, u"é"_s, u""_s};
      for (qsizetype i = 0; i < odd.size(); ++i) {
        RecipeInfo r = RecipeInfo::newRecipe();
        r.uid = odd[i];
        r.recipeName = u"odd %1"_s.arg(i);
        r.lastCheckTime = MicroTime::fromSeconds(i % 2 ? 1000 + i : 5000000000 + i);
        db->recipeDao().addBean(r);
        link(odd[i], tags[i % tags.size()].uid);
        link(odd[i].trimmed(), tags[(i + 1) % tags.size()].uid);
      }
    });
  }
};

// Every held field of a row, its tags by uid in their order.
QString describe(const ShowRecipeRow& r) {
  QStringList tagIds;
  if (r->tags)
    for (const auto& t : *r->tags) tagIds << t.uid;
  return QStringList{r->id,
                     r->name,
                     r->pinyin.value_or(u"-"_s),
                     r->cover.value_or(u"-"_s),
                     r->todoTime ? QString::number(r->todoTime->toWireMs()) : u"-"_s,
                     QString::number(r->createTime.toWireMs()),
                     QString::number(r->lastCheckTime.toWireMs()),
                     r->tags ? tagIds.join(u',') : u"none"_s}
      .join(u'|');
}

QStringList describe(const QList<ShowRecipeRow>& rows) {
  QStringList out;
  for (const auto& r : rows) out << describe(r);
  return out;
}
}  // namespace

// A load that reads the rows and the links in parts at once gives exactly the rows, fields
// and orders of a load on one connection.
void TestRecipeTagHolders::loadInPartsSameAsOnePart() {
  QFETCH(RecipeListSortType, order);
  static FileNotebook f;
  f.settings.sortType = order;
  if (QThread::idealThreadCount() > 1) QVERIFY(ReadParts::partsFor(*f.db, 3000, 100) > 1);
  const HolderContext context{f.daos, f.hub, f.analytics, f.settings};
  // The first load stores the missing pinyin keys; both loads compared read the same table.
  {
    SessionHolders first(context);
    first.tags.load();
    runTask(first.recipes.reload());
  }
  SessionHolders inParts(context);
  SessionHolders onePart(context);
  inParts.recipes.setReadRowsPerPart(100);
  onePart.recipes.setReadRowsPerPart(0);
  for (SessionHolders* h : {&inParts, &onePart}) {
    h->tags.load();
    runTask(h->recipes.reload());
    QCOMPARE(h->recipes.pagerState(), PagerState::ok);
  }
  const RecipeController& got = inParts.recipes;
  const RecipeController& want = onePart.recipes;
  QVERIFY(want.showRecipeList().size() > 2500);
  QCOMPARE(describe(got.showRecipeList()), describe(want.showRecipeList()));
  QCOMPARE(describe(got.sortedShowRecipeInfoList()), describe(want.sortedShowRecipeInfoList()));
  QCOMPARE(describe(got.noTagRecipeList()), describe(want.noTagRecipeList()));
  QCOMPARE(describe(got.checkShowRecipeList()), describe(want.checkShowRecipeList()));
  QCOMPARE(describe(got.todoShowRecipeList()), describe(want.todoShowRecipeList()));
  QCOMPARE(got.tagRecipeMap().size(), want.tagRecipeMap().size());
  for (qsizetype i = 0; i < want.tagRecipeMap().size(); ++i) {
    QCOMPARE(got.tagRecipeMap()[i].tag.uid, want.tagRecipeMap()[i].tag.uid);
    QCOMPARE(describe(got.tagRecipeMap()[i].rows), describe(want.tagRecipeMap()[i].rows));
  }
  QVERIFY(!want.noTagRecipeList().isEmpty());
  QVERIFY(std::all_of(want.tagRecipeMap().cbegin(), want.tagRecipeMap().cend(),
                      [](const RecipeController::TagEntry& e) { return !e.rows.isEmpty(); }));
}

// Readers of the file would not see the writes of a transaction still open on the session's
// connection: a load inside one reads on that connection alone.
void TestRecipeTagHolders::loadInsideTransactionSeesItsWrites() {
  FileNotebook f;
  const TagInfo tag = f.db->tagDao().queryAllTag()->first();
  // The tag tree reads in the background too: in before the transaction opens.
  runTask(f.h->tags.reload());
  f.h->recipes.setReadRowsPerPart(100);
  f.db->transaction([&] {
    const RecipeInfo added = f.addRecipe(u"Uncommitted"_s, 6000000000);
    f.link(added.uid, tag.uid);
    f.h->recipes.load();
    const ShowRecipeRow held = f.h->recipes.getShowRecipeInfoFormMemory(added.uid);
    QVERIFY(held);
    QCOMPARE(held->tags->size(), 1);
    QCOMPARE(f.h->recipes.showRecipeList().first()->id, added.uid);
  });
}

namespace {
// Every list of the holder, to compare with another's.
QStringList describeLists(const RecipeController& h) {
  QStringList out = describe(h.showRecipeList());
  out << u"sorted"_s << describe(h.sortedShowRecipeInfoList());
  out << u"untagged"_s << describe(h.noTagRecipeList());
  out << u"last opened"_s << describe(h.checkShowRecipeList());
  out << u"starred"_s << describe(h.todoShowRecipeList());
  for (const auto& entry : h.tagRecipeMap()) out << u"tag "_s + entry.tag.uid + u' ' + entry.tag.tagName << describe(entry.rows);
  return out;
}

// What a fresh session loads from the database now.
QStringList freshLoad(FileNotebook& f) {
  SessionHolders fresh(HolderContext{f.daos, f.hub, f.analytics, f.settings});
  fresh.tags.load();
  runTask(fresh.recipes.reload());
  return describeLists(fresh.recipes);
}
}  // namespace

void TestRecipeTagHolders::editDuringLoadWins_data() {
  QTest::addColumn<QString>("edit");
  for (const char* edit : {"rename", "star", "insert", "delete", "link", "unlink", "rename tag", "sort order"})
    QTest::newRow(edit) << QString::fromLatin1(edit);
}

// An edit made after the load's snapshot was read, before it is swapped in: the holder ends
// showing the edit, with every list as a fresh load of the database gives it.
void TestRecipeTagHolders::editDuringLoadWins() {
  QFETCH(QString, edit);
  FileNotebook f;
  RecipeController& holder = f.h->recipes;
  holder.setReadRowsPerPart(500);
  f.h->tags.load();
  runTask(holder.reload());
  QCOMPARE(holder.pagerState(), PagerState::ok);
  const QString target = holder.showRecipeList()[10]->id;
  const TagInfo tag = f.h->tags.getMapTagListAll().first();
  if (edit == u"unlink"_s) f.h->tags.linkRecipeTag(target, tag.uid);

  auto loading = holder.reload();
  // The snapshot is read and waits for this thread's event loop to be swapped in.
  WorkerPools::reader().waitForDone();
  QCOMPARE(holder.pagerState(), PagerState::loading);
  RecipeInfo recipe = *holder.getRecipe(target);
  QString inserted;
  if (edit == u"rename"_s) {
    recipe.recipeName = u"Renamed while loading"_s;
    holder.updateRecipeFields(recipe, {RecipeFieldUpdateType::recipeName});
  } else if (edit == u"star"_s) {
    holder.updateRecipeTodo(target, MicroTime::fromSeconds(9000000000));
  } else if (edit == u"insert"_s) {
    RecipeInfo added = RecipeInfo::newRecipe();
    added.recipeName = u"Added while loading"_s;
    holder.insertRecipe(added);
    inserted = added.uid;
  } else if (edit == u"delete"_s) {
    holder.delRecipe(target);
  } else if (edit == u"link"_s) {
    f.h->tags.linkRecipeTag(target, tag.uid);
  } else if (edit == u"unlink"_s) {
    f.h->tags.delLinkRecipeTag(target, tag.uid);
  } else if (edit == u"rename tag"_s) {
    TagInfo renamed = tag;
    renamed.tagName = u"Renamed tag"_s;
    f.h->tags.updateTag(renamed);
  } else if (edit == u"sort order"_s) {
    f.settings.sortType = RecipeListSortType::name;
    holder.updateRecipeListSort(RecipeListSortType::name);
  }
  runTask(std::move(loading));
  QCOMPARE(holder.pagerState(), PagerState::ok);

  const ShowRecipeRow held = holder.getShowRecipeInfoFormMemory(target);
  const auto inTag = [&](const QString& recipeId) {
    for (const auto& entry : holder.tagRecipeMap())
      if (entry.tag.uid == tag.uid)
        return std::any_of(entry.rows.cbegin(), entry.rows.cend(), [&](const ShowRecipeRow& r) { return r->id == recipeId; });
    return false;
  };
  if (edit == u"rename"_s) QCOMPARE(held->name, u"Renamed while loading"_s);
  if (edit == u"star"_s) QVERIFY(held->todoTime.has_value());
  if (edit == u"insert"_s) QVERIFY(holder.getShowRecipeInfoFormMemory(inserted));
  if (edit == u"delete"_s) QVERIFY(!held);
  if (edit == u"link"_s) QVERIFY(inTag(target));
  if (edit == u"unlink"_s) QVERIFY(!inTag(target));
  if (edit == u"rename tag"_s) QCOMPARE(holder.tagRecipeMap().first().tag.tagName, u"Renamed tag"_s);
  // The sort order shows in the tag lists, which the snapshot had built in the old order.
  QCOMPARE(describeLists(holder), freshLoad(f));
}

// Edits on every turn of the event loop keep making the snapshot stale: the load still ends
// (the last try reads on this thread), while they come, and keeps each of them.
void TestRecipeTagHolders::loadEndsUnderAStreamOfEdits() {
  FileNotebook f;
  RecipeController& holder = f.h->recipes;
  holder.setReadRowsPerPart(500);
  f.h->tags.load();
  runTask(holder.reload());
  const QList<ShowRecipeRow> rows = holder.showRecipeList();
  int edits = 0;
  QTimer stream;
  QObject::connect(&stream, &QTimer::timeout, [&] {
    RecipeInfo recipe = *holder.getRecipe(rows[edits % 50]->id);
    recipe.recipeName = u"Edit %1"_s.arg(edits++);
    holder.updateRecipeFields(recipe, {RecipeFieldUpdateType::recipeName});
  });
  stream.start(0);
  QElapsedTimer took;
  took.start();
  runTask(holder.reload());
  QVERIFY(stream.isActive());
  stream.stop();
  QVERIFY(edits > 0);
  QVERIFY2(took.elapsed() < 60000, "the load waited for the edits to stop");
  QCOMPARE(holder.pagerState(), PagerState::ok);
  // Every row with the name stored last (a rename made after the swap patches its row, so the
  // rows' other fields may differ from a fresh load's).
  const auto names = [](const RecipeController& h) {
    QStringList out;
    for (const auto& r : h.showRecipeList()) out << r->id + u'|' + r->name;
    out.sort();
    return out;
  };
  SessionHolders fresh(HolderContext{f.daos, f.hub, f.analytics, f.settings});
  fresh.tags.load();
  runTask(fresh.recipes.reload());
  QCOMPARE(names(holder), names(fresh.recipes));
}

// A load asked for while one runs joins it: both callers see the rows in, from one swap.
void TestRecipeTagHolders::loadsAskedTogetherEndTogether() {
  FileNotebook f;
  RecipeController& holder = f.h->recipes;
  f.h->tags.load();
  int swaps = 0;
  QObject::connect(&holder, &RecipeController::listsChanged, [&](const QStringList& ids) {
    if (ids.contains(RecipeController::TAG_RECIPE_LIST)) ++swaps;
  });
  // The first load stores the missing pinyin keys, so the fresh load below reads them.
  runTask(holder.reload());
  swaps = 0;
  auto first = holder.reload();
  auto second = holder.reload();
  runTask(std::move(second));
  QCOMPARE(holder.pagerState(), PagerState::ok);
  runTask(std::move(first));
  QCOMPARE(swaps, 1);
  QCOMPARE(describeLists(holder), freshLoad(f));
}

// A sign-out drops the holders while their load reads: the read ends and nothing is touched.
void TestRecipeTagHolders::holderGoneDuringLoad() {
  FileNotebook f;
  f.h->tags.load();
  f.h->recipes.load();
  QCOMPARE(f.h->recipes.pagerState(), PagerState::loading);
  f.h.reset();
  WorkerPools::reader().waitForDone();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  QVERIFY(!freshLoad(f).isEmpty());
}

void TestRecipeTagHolders::loadOfEmptyDatabase() {
  HolderFixture f;
  f.h->loadAll();
  QCOMPARE(f.h->recipes.pagerState(), PagerState::ok);
  QCOMPARE(f.h->tags.pagerState(), PagerState::ok);
  QVERIFY(f.h->recipes.showRecipeList().isEmpty());
  QVERIFY(f.h->recipes.noTagRecipeList().isEmpty());
  QVERIFY(f.h->recipes.checkShowRecipeList().isEmpty());
  QVERIFY(f.h->tags.tagList().isEmpty());
}

void TestRecipeTagHolders::failedLoadKeepsRows() {
  HolderFixture f;
  f.addRecipe(u"kept"_s);
  f.h->recipes.load();
  QCOMPARE(f.h->recipes.showRecipeList().size(), 1);
  f.db->close();
  f.named.clear();
  f.h->recipes.load();
  QCOMPARE(f.h->recipes.pagerState(), PagerState::error);
  QCOMPARE(f.h->recipes.showRecipeList().size(), 1);
  QCOMPARE(f.named, (QStringList{RecipeController::TAG_LIST_STATE, RecipeController::TAG_LIST_STATE}));
  f.h->tags.load();
  QCOMPARE(f.h->tags.pagerState(), PagerState::error);
}

void TestRecipeTagHolders::loadBackfillsMissingPinyinWithoutStamp() {
  HolderFixture f;
  const RecipeInfo r = f.addRecipe(u"Soup"_s);
  QVERIFY(!f.db->recipeDao().queryBean(r.uid)->recipeNamePingYin);
  f.usn->next = 99;
  f.h->recipes.load();
  const auto stored = f.db->recipeDao().queryBean(r.uid);
  QCOMPARE(stored->recipeNamePingYin.value_or(QString()), getPinying(u"Soup"_s));
  QCOMPARE(stored->usn, r.usn);
  QCOMPARE(f.h->recipes.showRecipeList().first()->pinyin, stored->recipeNamePingYin);
}

void TestRecipeTagHolders::derivedLists() {
  HolderFixture f;
  QStringList uids;
  for (int i = 1; i <= 9; ++i) uids << f.addRecipe(QString::number(i), 1000 * i).uid;
  f.h->recipes.load();
  auto& recipes = f.h->recipes;
  QStringList newestEight;
  for (int i = 8; i >= 1; --i) newestEight << uids[i];
  QCOMPARE(f.ids(recipes.checkShowRecipeList()), newestEight);
  // No sort setting: creation time, newest first.
  QCOMPARE(f.ids(recipes.sortedShowRecipeInfoList()).first(), uids[8]);
  f.settings.sortType = RecipeListSortType::name;
  QCOMPARE(f.ids(recipes.sortedShowRecipeInfoList()).first(), uids[0]);
  QVERIFY(recipes.todoShowRecipeList().isEmpty());
  QVERIFY(!recipes.isRecipeStarred(uids[0]));
  QVERIFY(recipes.isRecipeStarred(u"unknown"_s, true));
  QVERIFY(recipes.isRecipeStarred(QString(), true));
  // fastToM gives the held object for a held uid, a stand-alone row otherwise.
  QCOMPARE(recipes.fastToM(uids[0], u"x"_s), recipes.getShowRecipeInfoFormMemory(uids[0]));
  QCOMPARE(recipes.fastToM(u"other"_s, u"x"_s)->name, u"x"_s);
}

void TestRecipeTagHolders::fieldUpdates() {
  HolderFixture f;
  RecipeInfo a = f.addRecipe(u"Apple"_s, 1000);
  f.addRecipe(u"Banana"_s, 2000);
  f.h->recipes.load();
  f.named.clear();
  f.usn->next = 50;
  // An empty field set writes and names nothing.
  f.h->recipes.updateRecipeFields(a, {});
  QCOMPARE(f.db->recipeDao().queryBean(a.uid)->usn, a.usn);
  QVERIFY(f.named.isEmpty());
  // The description alone: stamped, no view refreshed.
  a.recipeDescription = u"crisp"_s;
  f.h->recipes.updateRecipeFields(a, {RecipeFieldUpdateType::recipeDescription});
  QCOMPARE(f.db->recipeDao().queryBean(a.uid)->usn, 50);
  QCOMPARE(f.db->recipeDao().queryBean(a.uid)->recipeDescription, u"crisp"_s);
  QVERIFY(f.named.isEmpty());
  // Renamed to empty: no pinyin stored, sorted after every named recipe.
  a.recipeName = QString();
  f.h->recipes.updateRecipeFields(a, {RecipeFieldUpdateType::recipeName});
  QVERIFY(!f.db->recipeDao().queryBean(a.uid)->recipeNamePingYin);
  QCOMPARE(f.named, (QStringList{RecipeController::TAG_RECIPE_LIST, RecipeController::TAG_CHECK_LIST,
                                 RecipeController::TAG_TODO_LIST, RecipeController::TAG_NO_TAG_LIST}));
  QCOMPARE(f.ids(f.h->recipes.showRecipeInfoList(RecipeListSortType::name)).last(), a.uid);
  QCOMPARE(f.h->recipes.getShowRecipeInfoFormMemory(a.uid)->name, QString());
}

void TestRecipeTagHolders::starAndLastOpened() {
  HolderFixture f;
  const RecipeInfo a = f.addRecipe(u"a"_s, 1000);
  f.h->recipes.load();
  f.usn->next = 60;
  f.h->recipes.updateRecipeTodo(a.uid, MicroTime::now());
  QCOMPARE(f.ids(f.h->recipes.todoShowRecipeList()), QStringList{a.uid});
  QVERIFY(f.named.contains(RecipeController::todoStateId(a.uid)));
  f.named.clear();
  f.h->recipes.updateRecipeTodo(a.uid, std::nullopt);
  QVERIFY(f.h->recipes.todoShowRecipeList().isEmpty());
  QVERIFY(!f.db->recipeDao().queryBean(a.uid)->todoTime);
  QCOMPARE(f.named.last(), u"TAG_TODO_LIST:"_s + a.uid);
  // Opening: a new last-opened time, no new usn.
  f.usn->next = 61;
  f.env.clock().advanceMs(5000);
  f.h->recipes.updateRecipeLastCheckTime(a.uid);
  const auto stored = f.db->recipeDao().queryBean(a.uid);
  QCOMPARE(stored->usn, 60);
  QCOMPARE(stored->lastCheckTime.toRowSeconds(), MicroTime::now().toRowSeconds());
}

void TestRecipeTagHolders::deleteWritesTombstonesWithOneUsn() {
  HolderFixture f;
  const TagInfo t1 = f.addTag(u"t1"_s, u"100"_s);
  const TagInfo t2 = f.addTag(u"t2"_s, u"200"_s);
  const RecipeInfo a = f.addRecipe(u"a"_s);
  const RecipeInfo keep = f.addRecipe(u"keep"_s);
  f.link(a.uid, t1.uid);
  f.link(a.uid, t2.uid);
  ExperienceInfo note = ExperienceInfo::newData(a.uid, u"tasty"_s, std::nullopt);
  f.db->experienceDao().addBean(note);
  f.h->tags.load();
  f.h->recipes.load();
  f.usn->next = 42;
  f.h->recipes.delRecipe(a.uid);
  QSet<qint64> usns;
  QCOMPARE(delKinds(*f.db, &usns), (QStringList{u"1"_s, u"5"_s, u"5"_s, u"7"_s}));
  QCOMPARE(usns, QSet<qint64>{42});
  QCOMPARE(f.ids(f.h->recipes.showRecipeList()), QStringList{keep.uid});
  for (const auto& e : f.h->recipes.tagRecipeMap()) QVERIFY(e.rows.isEmpty());
  QCOMPARE(f.session->syncStarts, 0);
  f.h->recipes.delRecipeConfirmed(keep.uid);
  QCOMPARE(f.session->syncStarts, 1);
}

// The editors save through these calls: a recipe over a text limit is refused whole and
// neither the database nor the lists change.
void TestRecipeTagHolders::textsOverTheLimitsAreRefused() {
  HolderFixture f;
  f.h->recipes.load();
  RecipeInfo kept = RecipeInfo::newRecipe();
  kept.recipeName = u"Stew"_s;
  f.h->recipes.insertRecipe(kept);
  const auto oversize = [](RecipeInfo& r, int field) {
    switch (field) {
    case 0: r.recipeName = QString(RecordLimits::kMaxName + 1, u'x'); break;
    case 1: r.recipeDescription = QString(RecordLimits::kMaxDescription + 1, u'x'); break;
    case 2: r.stepList = QList<StepInfo>{StepInfo(std::nullopt, QString(RecordLimits::kMaxStepText + 1, u'x'))}; break;
    case 3: r.tagList = QList<TagInfo>{TagInfo::newData(QString(RecordLimits::kMaxTagName + 1, u'x'), u"a"_s, 0)}; break;
    case 4: r.uid = u"a\nb"_s; break;
    }
  };
  for (int field = 0; field < 5; ++field) {
    RecipeInfo fresh = RecipeInfo::newRecipe();
    oversize(fresh, field);
    QVERIFY_THROWS_EXCEPTION(RecordLimitError, f.h->recipes.insertRecipe(fresh));
    RecipeInfo edited = kept;
    oversize(edited, field);
    QVERIFY_THROWS_EXCEPTION(RecordLimitError, f.h->recipes.updateRecipe(edited));
    QVERIFY_THROWS_EXCEPTION(RecordLimitError,
                             f.h->recipes.updateRecipeFields(edited, {RecipeFieldUpdateType::recipeName}));
  }
  QCOMPARE(f.db->recipeDao().queryAllBeanCount(), 1);
  QCOMPARE(f.db->recipeDao().queryBean(kept.uid)->recipeName, u"Stew"_s);
  QCOMPARE(f.h->recipes.showRecipeList().size(), 1);
  QCOMPARE(f.h->recipes.showRecipeList().first()->name, u"Stew"_s);
  // At the limit is fine.
  RecipeInfo longest = RecipeInfo::newRecipe();
  longest.recipeName = QString(RecordLimits::kMaxName, u'x');
  f.h->recipes.insertRecipe(longest);
  QCOMPARE(f.db->recipeDao().queryAllBeanCount(), 2);

  // Cooking notes and tags are refused the same way.
  const QString longNote(RecordLimits::kMaxNote + 1, u'x');
  ExperienceInfo note = ExperienceInfo::newData(kept.uid, longNote, std::nullopt);
  QVERIFY_THROWS_EXCEPTION(RecordLimitError, f.h->recipes.addExpFromData(note));
  QVERIFY(f.db->experienceDao().queryBeansByRecipeId(kept.uid).isEmpty());
  note.content = u"好吃"_s;
  f.h->recipes.addExpFromData(note);
  note.content = longNote;
  QVERIFY_THROWS_EXCEPTION(RecordLimitError, f.h->recipes.updateExp(note));
  QCOMPARE(f.db->experienceDao().queryBeansByRecipeId(kept.uid).first().content, u"好吃"_s);
  TagInfo tag = TagInfo::newData(QString(RecordLimits::kMaxTagName + 1, u'x'), u"a"_s, 0);
  QVERIFY_THROWS_EXCEPTION(RecordLimitError, f.h->tags.addTag(tag, AddTagType::TAG));
  QVERIFY(!f.db->tagDao().queryBean(tag.uid));
}

void TestRecipeTagHolders::insertAndCopy() {
  HolderFixture f;
  f.h->recipes.load();
  RecipeInfo fresh = RecipeInfo::newRecipe();
  fresh.recipeName = u"Stew"_s;
  f.h->recipes.insertRecipe(fresh);
  QCOMPARE(f.h->recipes.showRecipeList().first(), f.h->recipes.noTagRecipeList().first());
  // An edit patches the one row, seen in both lists.
  fresh.recipeName = u"Stew 2"_s;
  f.h->recipes.updateRecipe(fresh);
  QCOMPARE(f.h->recipes.noTagRecipeList().first()->name, u"Stew 2"_s);

  f.h->recipes.copyRecipe(fresh);
  const auto copy = f.h->recipes.showRecipeList().first();
  QCOMPARE(copy->name, u"复制/Stew 2"_s);
  QVERIFY(f.h->recipes.isContainsNoTagRecipeList(copy->id));
  QCOMPARE(f.analytics.names(), (QStringList{u"recipe_capture_started"_s, u"recipe_capture_finished"_s}));
  QCOMPARE(f.analytics.events[1].properties.value(u"outcome"_s).toString(), u"success"_s);
  QCOMPARE(f.analytics.events[0].actionId, f.analytics.events[1].actionId);
  // Without a signed-in user the copy fails and the failure is recorded.
  f.usn->signedIn = false;
  QVERIFY_THROWS_EXCEPTION(SessionStateError, f.h->recipes.copyRecipe(fresh));
  QCOMPARE(f.analytics.events.last().properties.value(u"failure_category"_s).toString(), u"storage"_s);
}

// A look-up by id answers from what the list holds now, asked before and after each change.
void TestRecipeTagHolders::lookUpsFollowInsertDeleteAndReload() {
  HolderFixture f;
  const RecipeInfo kept = f.addRecipe(u"kept"_s);
  f.h->recipes.load();
  RecipeInfo fresh = RecipeInfo::newRecipe();
  fresh.recipeName = u"Stew"_s;
  QVERIFY(!f.h->recipes.getShowRecipeInfoFormMemory(fresh.uid));
  QVERIFY(f.h->recipes.isRecipeGone(fresh.uid));
  f.h->recipes.insertRecipe(fresh);
  QCOMPARE(f.h->recipes.getShowRecipeInfoFormMemory(fresh.uid), f.h->recipes.showRecipeList().first());
  QVERIFY(!f.h->recipes.isRecipeGone(fresh.uid));
  f.h->recipes.delRecipe(kept.uid);
  QVERIFY(!f.h->recipes.getShowRecipeInfoFormMemory(kept.uid));
  QVERIFY(f.h->recipes.isRecipeGone(kept.uid));
  // Added behind the holder's back: found once the list is read again.
  const RecipeInfo later = f.addRecipe(u"later"_s);
  QVERIFY(!f.h->recipes.getShowRecipeInfoFormMemory(later.uid));
  f.h->recipes.load();
  QVERIFY(f.h->recipes.getShowRecipeInfoFormMemory(later.uid));
  QCOMPARE(f.h->recipes.getShowRecipeInfoFormMemory(fresh.uid)->name, u"Stew"_s);
}

void TestRecipeTagHolders::linkAndUnlink() {
  HolderFixture f;
  const TagInfo t = f.addTag(u"t"_s, u"100"_s);
  const RecipeInfo a = f.addRecipe(u"a"_s);
  f.h->tags.load();
  f.h->recipes.load();
  QVERIFY(f.h->recipes.isContainsNoTagRecipeList(a.uid));
  // A tag the tree does not hold: the link is written, nothing else moves.
  f.h->tags.linkRecipeTag(a.uid, u"ghost"_s);
  QCOMPARE(f.db->recipeTagLinkTableDao().queryAllBean().size(), 1);
  QVERIFY(f.h->recipes.isContainsNoTagRecipeList(a.uid));
  f.h->tags.linkRecipeTag(a.uid, t.uid);
  QVERIFY(!f.h->recipes.isContainsNoTagRecipeList(a.uid));
  QCOMPARE(f.h->tags.tagList().first().recipeCount, 1);
  QCOMPARE(f.ids(f.h->recipes.tagRecipeMap().first().rows), QStringList{a.uid});
  // Unlinking the last tag leaves the recipe out of the untagged list until the caller asks.
  f.h->tags.delLinkRecipeTag(a.uid, t.uid);
  QVERIFY(f.h->recipes.tagRecipeMap().first().rows.isEmpty());
  QVERIFY(!f.h->recipes.isContainsNoTagRecipeList(a.uid));
  auto row = f.h->recipes.getShowRecipeInfoFormMemory(a.uid);
  row->tags = QList<TagInfo>();
  f.h->recipes.modifyToNoTagRecipeList(row);
  f.h->recipes.modifyToNoTagRecipeList(row);
  QCOMPARE(f.h->recipes.noTagRecipeList().size(), 1);
  QCOMPARE(f.named.last(), RecipeController::TAG_NO_TAG_LIST);
  // An empty recipe uid does nothing at all.
  f.named.clear();
  f.h->tags.modifyTagRecipeLink(QString(), {t}, {t});
  QVERIFY(f.named.isEmpty());
}

void TestRecipeTagHolders::deleteTopTagWithChildren() {
  HolderFixture f;
  const TagInfo top = f.addTag(u"top"_s, u"100"_s);
  const TagInfo c1 = f.addTag(u"c1"_s, u"100"_s, top.uid);
  const TagInfo c2 = f.addTag(u"c2"_s, u"200"_s, top.uid);
  const TagInfo other = f.addTag(u"other"_s, u"300"_s);
  const RecipeInfo onlyChild = f.addRecipe(u"a"_s);
  const RecipeInfo alsoOther = f.addRecipe(u"b"_s);
  f.link(onlyChild.uid, c1.uid);
  f.link(alsoOther.uid, c2.uid);
  f.link(alsoOther.uid, other.uid);
  f.h->tags.load();
  f.h->recipes.load();
  QCOMPARE(f.h->recipes.tagRecipeMap().size(), 4);
  f.h->tagDialogs.deleteTagWithChildren(f.h->tags.tagList().first());
  QCOMPARE(f.h->tags.getMapTagListAll().size(), 1);
  QCOMPARE(f.h->recipes.tagRecipeMap().size(), 1);
  QCOMPARE(f.h->recipes.tagRecipeMap().first().tag.uid, other.uid);
  QCOMPARE(f.ids(f.h->recipes.noTagRecipeList()), QStringList{onlyChild.uid});
  QCOMPARE(f.db->tagDao().queryAllTag()->size(), 1);
}

void TestRecipeTagHolders::deleteTopTagAlone() {
  HolderFixture f;
  const TagInfo top = f.addTag(u"top"_s, u"100"_s);
  const TagInfo child = f.addTag(u"child"_s, u"100"_s, top.uid);
  const RecipeInfo a = f.addRecipe(u"a"_s);
  f.link(a.uid, child.uid);
  f.h->tags.load();
  f.h->recipes.load();
  QSignalSpy removed(&f.h->tags, &TagController::tagRemoved);
  f.h->tags.delTag(f.h->tags.tagList().first());
  // Storage drops the child and its link; memory drops the tree entries, but only the top
  // tag's map entry.
  QVERIFY(!f.db->tagDao().queryAllTag());
  QVERIFY(f.db->recipeTagLinkTableDao().queryAllBean().isEmpty());
  QVERIFY(f.h->tags.tagList().isEmpty());
  QCOMPARE(f.h->recipes.tagRecipeMap().size(), 1);
  QCOMPARE(f.h->recipes.tagRecipeMap().first().tag.uid, child.uid);
  QCOMPARE(removed.count(), 1);
  QCOMPARE(f.db->delDao().getDelList(DelType::tag).size(), 2);
}

void TestRecipeTagHolders::tagNameChecks_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("addMessage");
  QTest::addColumn<QString>("renameMessage");
  const QString tooLong = u"最大长度为50"_s;
  const QString exists = u"分类名已存在"_s;
  QTest::newRow("50 units") << QString(50, u'x') << QString() << QString();
  QTest::newRow("51 units") << QString(51, u'x') << tooLong << tooLong;
  QString emoji25;
  for (int i = 0; i < 25; ++i) emoji25 += u"😀"_s;
  QTest::newRow("25 emoji are 50 units") << emoji25 << QString() << QString();
  QTest::newRow("26 emoji are 52 units") << emoji25 + u"😀"_s << tooLong << tooLong;
  QTest::newRow("a child's name") << u"child"_s << QString() << exists;
  QTest::newRow("a top tag's name") << u"top"_s << exists << exists;
  QTest::newRow("not trimmed") << u" top"_s << QString() << QString();
  QTest::newRow("empty") << QString() << QString() << u"内容为空"_s;
}

void TestRecipeTagHolders::tagNameChecks() {
  QFETCH(QString, text);
  QFETCH(QString, addMessage);
  QFETCH(QString, renameMessage);
  HolderFixture f;
  const TagInfo top = f.addTag(u"top"_s, u"100"_s);
  f.addTag(u"child"_s, u"100"_s, top.uid);
  f.h->tags.load();
  QCOMPARE(f.h->tagDialogs.checkAddTagName(text), addMessage);
  QCOMPARE(f.h->tagDialogs.checkRenameTagName(text), renameMessage);
  QCOMPARE(TagDialogLogic::tagMenuItems(f.h->tags.tagList().first()).first(), u"添加子分类"_s);
  QCOMPARE(TagDialogLogic::tagMenuItems(f.h->tags.tagList().first().sonTagList->first()).size(), 3);
}

void TestRecipeTagHolders::newTagKeys() {
  HolderFixture f;
  const TagInfo withKids = f.addTag(u"kids"_s, u"100"_s);
  f.addTag(u"k1"_s, u"100"_s, withKids.uid);
  f.addTag(u"k2"_s, u"250"_s, withKids.uid);
  const TagInfo bare = f.addTag(u"bare"_s, u"300"_s);
  f.h->tags.load();
  f.h->recipes.load();
  const TagInfo c = f.h->tagDialogs.addTagFromDialog(AddTagType::TAG_SON, u"k3"_s, withKids.uid);
  QCOMPARE(c.index, u"350"_s);
  QCOMPARE(f.h->tags.tagList().first().sonTagList->last().uid, c.uid);
  const TagInfo first = f.h->tagDialogs.addTagFromDialog(AddTagType::TAG_SON, u"b1"_s, bare.uid);
  QCOMPARE(first.index, u"100"_s);
  const TagInfo top = f.h->tagDialogs.addTagFromDialog(AddTagType::TAG, u"new top"_s);
  QCOMPARE(top.index, u"400"_s);
  QCOMPARE(f.h->recipes.tagRecipeMap().last().tag.uid, top.uid);
  // Renaming stores the new name and refreshes the tree.
  QCOMPARE(f.h->tagDialogs.renameTag(top.uid, u"renamed"_s), u"重命名成功"_s);
  QCOMPARE(f.db->tagDao().queryBean(top.uid)->tagName, u"renamed"_s);
  QVERIFY(f.h->tags.isAlready(u"renamed"_s));
}

void TestRecipeTagHolders::recommendedSetKeys() {
  HolderFixture f;
  f.addTag(u"mine"_s, u"5000000"_s);
  f.h->tags.load();
  f.h->tagDialogs.addRecommendedSet(LanguageType::enUs);
  const auto& tops = f.h->tags.tagList();
  QCOMPARE(tops.size(), 7);
  QCOMPARE(tops[1].tagName, u"Quick Bites"_s);
  QCOMPARE(tops[1].index, u"6000000"_s);
  QStringList childKeys;
  for (const auto& c : *tops[1].sonTagList) childKeys << c.index.value_or(QString());
  QCOMPARE(childKeys, (QStringList{u"1000000"_s, u"2000000"_s, u"3000000"_s}));
  QCOMPARE(tops.last().tagName, u"🧂调料"_s);
  QVERIFY(!tops.last().sonTagList);
  QCOMPARE(TagDialogLogic::recommendedSet(LanguageType::zhTcHk).first().children.first(), u"🥪輕食"_s);
  QCOMPARE(TagDialogLogic::recommendedSet(LanguageType::koKr).first().name, u"Quick Bites"_s);
}

QTEST_GUILESS_MAIN(TestRecipeTagHolders)
#include "tst_recipe_tag_holders.moc"
