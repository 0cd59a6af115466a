/*
 * Drives the DAO classes against a database and reads the rows back, checking what a write leaves
 * in the table as well as what it returns. Two inputs are steered by hand, the usn that the fake
 * source gives next and the clock, so a stamped row can be told from an untouched one by its
 * numbers. A case typically stores its starting rows unstamped, sets a new next usn, runs the call
 * under test and compares rows and tombstones. Upload sets are built from those same rows and
 * tombstones, so stamping, cascades and sync are checked against one another.
 */
#include "data/db/dao_factory.h"
#include "data/db/dao_util.h"
#include "data/db/db_error.h"
#include "recipe_builder.h"
#include "storage_fixture.h"
#include "sync/sync_upload.h"

#include "run_task.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
RecipeInfo recipe(const QString& uid, const QString& name = u"soup"_s) { return RecipeBuilder(uid).name(name).build(); }
// This builder and the three after it give their rows usn 1 and a time of 1000 s. A test that sets
// the next usn to 30, say, can then tell a row the DAO stamped from one stored as made.
RecipeTagLinkInfo link(const QString& uid, const QString& recipeId, const QString& tagId) {
  RecipeTagLinkInfo l;
  l.uid = uid;
  l.usn = 1;
  l.updateTime = MicroTime::fromSeconds(1000);
  l.recipeId = recipeId;
  l.tagId = tagId;
  return l;
}
ExperienceInfo note(const QString& uid, const QString& recipeId, std::optional<QStringList> images = {}) {
  ExperienceInfo e;
  e.uid = uid;
  e.usn = 1;
  e.updateTime = MicroTime::fromSeconds(1000);
  e.createTime = MicroTime::fromSeconds(1000);
  e.recipeId = recipeId;
  e.imageUris = std::move(images);
  return e;
}
// Level 0 without a parent makes a top tag. A child names its parent's uid, and nothing here
// checks that such a tag exists, which is how tagTreeRepairAndCounts plants its orphans.
TagInfo tag(const QString& uid, const QString& index, qint64 level, std::optional<QString> parent = {}) {
  TagInfo t;
  t.uid = uid;
  t.usn = 1;
  t.updateTime = MicroTime::fromSeconds(1000);
  t.index = index;
  t.tagName = u"tag "_s + uid;
  t.level = level;
  t.parentId = std::move(parent);
  return t;
}
// Type 0 is the head of a meal, 1 a recipe entry and 2 a note; the index is a number kept as text.
// planLoadRepairsHeadsAndOrdersByDecimalKey relies on day and meal name together deciding which
// head an entry falls under.
PlanInfo planEntry(const QString& uid, qint64 type, const QString& index, const QString& meal, qint64 day = 86400000) {
  PlanInfo p;
  p.uid = uid;
  p.usn = 1;
  p.updateTime = MicroTime::fromSeconds(1000);
  p.index = index;
  p.type = type;
  p.planTimeUtc = day;
  p.mealTimeName = meal;
  return p;
}
// Rows come in the order queryAll() gives. The cascade tests compare them by position, so that
// order is part of what they check.
std::vector<DelTableData> tombstones(MyDatabase& db) { return db.delDao().queryAll(); }
}  // namespace

// Each case builds its own AppStorageFixture, so no stored row carries over to the next. A slot
// ending in _data supplies the rows for the slot of the same name, which Qt Test runs once per
// row.
class TestDaos : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void displayRowsMatchRecordRead();
  void stampingOfWholeRowWrites_data();
  void stampingOfWholeRowWrites();
  void partialWritesStampAndNeverStampWritesDoNot();
  void deleteLeavesTombstoneEvenWithoutRow_data();
  void deleteLeavesTombstoneEvenWithoutRow();
  void deleteAndTombstoneFailTogether();
  void tombstoneDeduplication();
  void recipeCascadeSharesOneStamp();
  void tagCascadeSharesOneStamp();
  void needSyncDataBoundaries();
  void uploadSetIsBuiltWhole();
  void failedUploadSetLeavesNoRestamp();
  void uploadSetOnItsWorkerMatchesTheBuildInPlace();
  void clearSyncOkBounds();
  void planLoadRepairsHeadsAndOrdersByDecimalKey();
  void otherRowWritesAndSyncTrigger();
  void userRowSyncState();
  void pictureQueriesAreLiteral();
  void foodUnitsMatchTheNameLiterally();
  void likeFiltersEscapeWildcards();
  void tagTreeRepairAndCounts();
  void factoryNeedsAHeldDatabase();
  void recipeReadsAndCombining();
  void fieldSavesWriteOnlyTheirColumns();
};

// Three operations, each with the stamp flag on and off. The missing-row cases pin down that an
// update without a stored row inserts it instead of doing nothing.
void TestDaos::stampingOfWholeRowWrites_data() {
  QTest::addColumn<QString>("op");
  QTest::addColumn<bool>("stamp");
  QTest::newRow("add, flag on") << u"add"_s << true;
  QTest::newRow("add, flag off") << u"add"_s << false;
  QTest::newRow("update missing row, flag on") << u"updateMissing"_s << true;
  QTest::newRow("update missing row, flag off") << u"updateMissing"_s << false;
  QTest::newRow("update stored row, flag on") << u"updateStored"_s << true;
  QTest::newRow("update stored row, flag off") << u"updateStored"_s << false;
}

// The record starts with usn 3 and a time of 50 s while the source offers 12. With the flag on,
// both the caller's record and the row must end at 12 and the present time; with it off, both keep
// 3 and 50 s.
void TestDaos::stampingOfWholeRowWrites() {
  QFETCH(QString, op);
  QFETCH(bool, stamp);
  AppStorageFixture f;
  auto& dao = f.db->inventoryDao();
  InventoryInfo item = InventoryInfo::tableData(InventoryTableData{u"i1"_s, 3, MicroTime::fromSeconds(50), u"1"_s});
  // The starting row goes in unstamped, so its usn is still 3 when the update runs. The name
  // changes only afterwards, which lets the last check show that the update really overwrote the
  // row.
  if (op == u"updateStored"_s) {
    InventoryInfo stored = item;
    dao.addBean(stored, false);
    item.name = u"rice"_s;
  }
  f.usn->next = 12;
  if (op == u"add"_s)
    dao.addBean(item, stamp);
  else
    dao.updateBean(item, stamp);
  const qint64 expectedUsn = stamp ? 12 : 3;
  const MicroTime expectedTime = stamp ? MicroTime::now() : MicroTime::fromSeconds(50);
  QCOMPARE(item.usn, expectedUsn);  // the caller's record carries the stamp
  QCOMPARE(item.updateTime, expectedTime);
  const auto back = dao.queryBean(u"i1"_s);
  QVERIFY(back);
  QCOMPARE(back->usn, expectedUsn);
  QCOMPARE(back->updateTime.toRowSeconds(), expectedTime.toRowSeconds());
  // One row in all six cases: the update of a missing row added it, and the update of a stored row
  // did not add a second.
  QCOMPARE(dao.queryAllBean().size(), 1);
  if (op == u"updateStored"_s) QCOMPARE(back->name, u"rice"_s);
}

// The next usn rises from 20 to 21 along the way, so the number found in a row tells which write
// stamped it last, and a row still at 1 was not stamped at all.
void TestDaos::partialWritesStampAndNeverStampWritesDoNot() {
  AppStorageFixture f;
  auto& recipes = f.db->recipeDao();
  RecipeInfo r = recipe(u"r1"_s);
  r.recipeDescription = u"old"_s;
  recipes.addBean(r, false);
  f.usn->next = 20;
  f.env.clock().advanceMs(5000);

  // Never stamped: pinyin key and last-opened time.
  recipes.updateRecipePinyin(u"r1"_s, u"tang"_s);
  recipes.updateRecipeLastCheckTime(u"r1"_s, MicroTime::fromSeconds(3000));
  // Reads through the table itself, which gives the stored columns, including the pinyin key and
  // the stamp, as the row holds them.
  auto row = recipes.table().selectByKey(u"r1"_s);
  QCOMPARE(row->usn, 1);
  QCOMPARE(row->recipeNamePinyin, u"tang"_s);
  QCOMPARE(row->lastCheckTime, MicroTime::fromSeconds(3000));

  // Field saves and the star always stamp, and touch only their columns.
  RecipeTableCompanion fields;
  fields.set(&RecipeTableData::recipeDescription, std::optional<QString>(u"new"_s));
  fields.set(&RecipeTableData::usn, qint64(999));  // a caller's stamp is replaced
  recipes.updateRecipeFields(u"r1"_s, fields);
  row = recipes.table().selectByKey(u"r1"_s);
  QCOMPARE(row->usn, 20);
  QCOMPARE(row->updateTime.toRowSeconds(), MicroTime::now().toRowSeconds());
  QCOMPARE(row->recipeDescription, u"new"_s);
  QCOMPARE(row->recipeName, u"soup"_s);
  recipes.updateRecipeTodoTime(u"r1"_s, MicroTime::fromSeconds(4000));
  QCOMPARE(recipes.table().selectByKey(u"r1"_s)->todoTime, MicroTime::fromSeconds(4000));
  // A new usn before the clearing write: had it stayed at 20, a null write that skipped the stamp
  // would look the same as one that made it. The null must also empty the column, not count as
  // "leave unchanged".
  f.usn->next = 21;
  recipes.updateRecipeTodoTime(u"r1"_s, std::nullopt);
  row = recipes.table().selectByKey(u"r1"_s);
  QVERIFY(!row->todoTime);
  QCOMPARE(row->usn, 21);

  // A note stored as made keeps its stamp; a picture rewrite stamps and changes only pictures.
  auto& notes = f.db->experienceDao();
  ExperienceInfo n = note(u"n1"_s, u"r1"_s, QStringList{u"local_a.jpg"_s});
  n.content = u"tasty"_s;
  notes.addExpFormData(n);
  QCOMPARE(notes.queryBean(u"n1"_s)->usn, 1);
  n.imageUris = QStringList{u"https://img/a.jpg"_s};
  // The changed content is bait. A picture rewrite that saved the whole record would replace
  // "tasty", while the usn would look right either way.
  n.content = u"ignored"_s;
  notes.updateExpImages(n);
  const auto storedNote = notes.queryBean(u"n1"_s);
  QCOMPARE(storedNote->usn, 21);
  QCOMPARE(storedNote->content, u"tasty"_s);
  QCOMPARE(storedNote->imageUris, QStringList{u"https://img/a.jpg"_s});
  QCOMPARE(storedNote->createTime, MicroTime::fromSeconds(1000));

  // Rules from the server keep the server's stamp.
  auto& conds = f.db->planConditionDao();
  // newData() is given the content only, so the rule is looked up again through the uid held by
  // the record.
  QList<PlanConditionInfo> server{PlanConditionInfo::newData(u"5"_s)};
  server[0].usn = 3;
  server[0].updateTime = MicroTime::fromSeconds(77);
  conds.updateFutureBeans(server);
  QCOMPARE(conds.queryBean(server[0].uid)->usn, 3);
  QCOMPARE(conds.queryBean(server[0].uid)->updateTime, MicroTime::fromSeconds(77));

  // Stamped writes without a signed-in user fail and write nothing.
  f.usn->signedIn = false;
  QVERIFY_THROWS_EXCEPTION(SessionStateError, recipes.updateRecipeTodoTime(u"r1"_s, std::nullopt));
  RecipeInfo other = recipe(u"r2"_s);
  QVERIFY_THROWS_EXCEPTION(SessionStateError, recipes.addBean(other));
  QCOMPARE(recipes.queryAllBeanCount(), 1);
}

// The kinds are written as plain numbers, not as DelType values, because they are what the type
// column holds: renumbering the enum would make stored tombstones mean something else, and this
// table would then fail.
void TestDaos::deleteLeavesTombstoneEvenWithoutRow_data() {
  QTest::addColumn<QString>("dao");
  QTest::addColumn<qint64>("kind");
  QTest::newRow("recipe") << u"recipe"_s << qint64(1);
  QTest::newRow("tag") << u"tag"_s << qint64(2);
  QTest::newRow("plan condition") << u"planCondition"_s << qint64(3);
  QTest::newRow("plan") << u"plan"_s << qint64(4);
  QTest::newRow("link") << u"link"_s << qint64(5);
  QTest::newRow("note") << u"experience"_s << qint64(7);
  QTest::newRow("pantry") << u"inventory"_s << qint64(8);
}

void TestDaos::deleteLeavesTombstoneEvenWithoutRow() {
  QFETCH(QString, dao);
  QFETCH(qint64, kind);
  AppStorageFixture f;
  f.usn->next = 9;
  // Picks the DAO by the name in the data row. No table has a row called "gone", so a tombstone
  // can come only from the call itself. A name that matches no branch would delete nothing and
  // fail the later count of one.
  auto del = [&](bool stamp) {
    auto& db = *f.db;
    if (dao == u"recipe"_s) db.recipeDao().delBean(u"gone"_s, stamp);
    if (dao == u"tag"_s) db.tagDao().delBean(u"gone"_s, stamp);
    if (dao == u"planCondition"_s) db.planConditionDao().delBean(u"gone"_s, stamp);
    if (dao == u"plan"_s) db.planDao().delBean(u"gone"_s, stamp);
    if (dao == u"link"_s) db.recipeTagLinkTableDao().delBean(u"gone"_s, stamp);
    if (dao == u"experience"_s) db.experienceDao().delBean(u"gone"_s, stamp);
    if (dao == u"inventory"_s) db.inventoryDao().delBean(u"gone"_s, stamp);
  };
  // The unstamped delete has to come first, while the table is still empty; after the stamped one,
  // a tombstone it wrongly left could be hidden by de-duplication.
  del(false);
  QCOMPARE(tombstones(*f.db).size(), std::size_t(0));
  del(true);
  const auto rows = tombstones(*f.db);
  QCOMPARE(rows.size(), std::size_t(1));
  QCOMPARE(rows[0].type, kind);
  QCOMPARE(rows[0].delUid, u"gone"_s);
  QCOMPARE(rows[0].usn, 9);
}

void TestDaos::deleteAndTombstoneFailTogether() {
  AppStorageFixture f;
  ExperienceInfo n = note(u"n1"_s, u"r1"_s);
  f.db->experienceDao().addExpFormData(n);
  // The tombstone cannot be stamped: the row must stay, or the deletion would never sync.
  f.usn->signedIn = false;
  // The usn source throws while the delete is under way, so row removal and tombstone must share
  // one transaction that rolls back as a whole.
  QVERIFY_THROWS_EXCEPTION(SessionStateError, f.db->experienceDao().delBean(u"n1"_s));
  QVERIFY(f.db->experienceDao().queryBean(u"n1"_s));
  // A transaction left open by the failure would take in whatever this connection writes next.
  QVERIFY(!f.db->inTransaction());
}

// Deleting the same uid twice must refresh the first tombstone instead of adding another: its own
// uid stays, while the usn goes from 4 to 5 and the time moves on by the minute added to the
// clock.
void TestDaos::tombstoneDeduplication() {
  AppStorageFixture f;
  f.usn->next = 4;
  f.db->inventoryDao().delBean(u"item"_s);
  const QString firstUid = tombstones(*f.db)[0].uid;
  f.usn->next = 5;
  f.env.clock().advanceMs(60000);
  f.db->inventoryDao().delBean(u"item"_s);
  auto rows = tombstones(*f.db);
  QCOMPARE(rows.size(), std::size_t(1));
  QCOMPARE(rows[0].uid, firstUid);
  QCOMPARE(rows[0].usn, 5);
  QCOMPARE(rows[0].updateTime.toRowSeconds(), MicroTime::now().toRowSeconds());

  // Plan deletes skip the de-duplication; the list still names the uid once.
  f.db->planDao().delBean(u"p"_s);
  f.db->planDao().delBean(u"p"_s);
  // One tombstone for the pantry item plus two for the plan entry.
  QCOMPARE(tombstones(*f.db).size(), std::size_t(3));
  QCOMPARE(f.db->delDao().getDelList(DelType::plan), QStringList{u"p"_s});

  // Existing repeats are collapsed onto the first row by the next de-duplicating write.
  DelInfo again = DelInfo::create(DelType::plan, u"p"_s);
  f.db->delDao().addBean(again);
  QCOMPARE(tombstones(*f.db).size(), std::size_t(2));

  // Deleted as b, then a, yet expected as a, then b: the list does not follow the order of
  // deletion, and callers may compare it directly. A kind without tombstones gives an empty list.
  f.db->experienceDao().delBean(u"b"_s);
  f.db->experienceDao().delBean(u"a"_s);
  QCOMPARE(f.db->delDao().getDelList(DelType::experience), (QStringList{u"a"_s, u"b"_s}));
  QVERIFY(f.db->delDao().getDelList(DelType::tag).isEmpty());
}

// Deleting a recipe takes its notes and links along. Recipe r1 has two notes and three links,
// which makes 1 + 2 + 3 = 6 tombstones; r2 and its note n3 are there to show that the cascade
// stops at the deleted recipe.
void TestDaos::recipeCascadeSharesOneStamp() {
  AppStorageFixture f;
  auto& db = *f.db;
  RecipeInfo r = recipe(u"r1"_s);
  db.recipeDao().addBean(r, false);
  RecipeInfo keep = recipe(u"r2"_s);
  db.recipeDao().addBean(keep, false);
  for (const auto* uid : {"n1", "n2"}) {
    ExperienceInfo n = note(QString::fromLatin1(uid), u"r1"_s);
    db.experienceDao().addExpFormData(n);
  }
  ExperienceInfo otherNote = note(u"n3"_s, u"r2"_s);
  db.experienceDao().addExpFormData(otherNote);
  for (const auto* uid : {"l1", "l2", "l3"}) {
    RecipeTagLinkInfo l = link(QString::fromLatin1(uid), u"r1"_s, u"t"_s);
    db.recipeTagLinkTableDao().addBean(l, false);
  }
  f.usn->next = 30;
  db.recipeDao().delBean(u"r1"_s);
  QCOMPARE(db.recipeDao().queryAllBeanCount(), 1);
  QCOMPARE(db.experienceDao().queryBeansByRecipeId(u"r1"_s).size(), 0);
  QCOMPARE(db.experienceDao().queryBeansByRecipeId(u"r2"_s).size(), 1);
  QCOMPARE(db.recipeTagLinkTableDao().queryAllBean().size(), 0);
  const auto rows = tombstones(db);
  QCOMPARE(rows.size(), std::size_t(6));
  // Pairs of kind and deleted uid in the order they are written: the recipe first, then its notes,
  // then its links.
  const QList<QPair<qint64, QString>> expected{{1, u"r1"_s}, {7, u"n1"_s}, {7, u"n2"_s},
                                               {5, u"l1"_s}, {5, u"l2"_s}, {5, u"l3"_s}};
  // The usn source and the clock are read for the cascade as a unit: each tombstone carries usn 30
  // and exactly the time of the first one, so the whole deletion travels in the same sync step.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    QCOMPARE(rows[i].type, expected[qsizetype(i)].first);
    QCOMPARE(rows[i].delUid, expected[qsizetype(i)].second);
    QCOMPARE(rows[i].usn, 30);
    QCOMPARE(rows[i].updateTime, rows[0].updateTime);
  }
  // From the server: the same rows go, no tombstone.
  db.recipeDao().delBean(u"r2"_s, false);
  // Without the stamp the cascade still reaches n3, but the tombstone count stays at 6, since a
  // deletion that came from the server need not be reported back to it.
  QCOMPARE(db.experienceDao().queryBean(u"n3"_s), std::nullopt);
  QCOMPARE(tombstones(db).size(), std::size_t(6));
}

// Deleting a top tag removes its children and the links to any of the removed tags. Here that is
// top, c1 and c2 plus the links l1 and l3, hence five tombstones; the tag "other" and its link l2
// stay.
void TestDaos::tagCascadeSharesOneStamp() {
  AppStorageFixture f;
  auto& db = *f.db;
  for (auto t : {tag(u"top"_s, u"1"_s, 0), tag(u"c1"_s, u"1"_s, 1, u"top"_s), tag(u"c2"_s, u"2"_s, 1, u"top"_s),
                 tag(u"other"_s, u"2"_s, 0)})
    db.tagDao().addBean(t, false);
  for (auto l : {link(u"l1"_s, u"r"_s, u"c1"_s), link(u"l2"_s, u"r"_s, u"other"_s), link(u"l3"_s, u"r"_s, u"top"_s)})
    db.recipeTagLinkTableDao().addBean(l, false);
  f.usn->next = 40;
  db.tagDao().delBean(u"top"_s);
  // The qualified call runs the plain read of BaseDao, even where TagDao has a queryBean() of its
  // own.
  QCOMPARE(db.tagDao().BaseDao<TagInfo>::queryBean(u"other"_s)->uid, u"other"_s);
  QVERIFY(!db.tagDao().BaseDao<TagInfo>::queryBean(u"c2"_s));
  QCOMPARE(db.recipeTagLinkTableDao().queryAllBean().size(), 1);
  const auto rows = tombstones(db);
  QCOMPARE(rows.size(), std::size_t(5));
  QCOMPARE(rows[0].type, 2);
  QCOMPARE(rows[0].delUid, u"top"_s);
  // Both children must follow the parent, but their order between themselves is left open, so only
  // the kind is compared.
  QCOMPARE(rows[1].type, 2);
  QCOMPARE(rows[2].type, 2);
  // Links in table order.
  QCOMPARE(rows[3].delUid, u"l1"_s);
  QCOMPARE(rows[4].delUid, u"l3"_s);
  for (const auto& row : rows) QCOMPARE(row.usn, 40);
}

// The last synced usn is 5 and the next is 7. Of the links at 5, 6 and 7 only those above 5 are
// sent, so the lower bound is exclusive and a row already at the next usn still goes up.
void TestDaos::needSyncDataBoundaries() {
  AppStorageFixture f;
  auto& db = *f.db;
  f.session->last = 5;
  f.usn->next = 7;
  for (qint64 usn : {5, 6, 7}) {
    RecipeTagLinkInfo l = link(u"l"_s + QString::number(usn), u"r"_s, u"t"_s);
    l.usn = usn;
    db.recipeTagLinkTableDao().addBean(l, false);
  }
  OtherInfo list = OtherInfo::create(OtherInfo::kShoppingList);
  list.usn = 6;
  db.otherDao().addBean(list, false);
  // The time is read before the clock moves an hour ahead; only then can the later checks tell the
  // row's old time from the time of the request.
  const MicroTime stored = db.otherDao().queryBeanByStatus(OtherInfo::kShoppingList)->updateTime;
  f.env.clock().advanceMs(3600 * 1000);
  const auto sent = db.recipeTagLinkTableDao().queryNeedSyncData();
  QCOMPARE(sent.size(), 2);
  // A row below the next usn goes up at it, with the time of its last change; nothing is
  // written, as a received link replaces the stored one whatever its time.
  QCOMPARE(sent[0].uid, u"l6"_s);
  QCOMPARE(sent[0].usn, 7);
  // The wire carries milliseconds, so the stored 1000 s becomes 1000000.
  QCOMPARE(sent[0].updateTime, 1000000);
  QCOMPARE(sent[1].uid, u"l7"_s);
  QCOMPARE(sent[1].updateTime, 1000000);
  // The link went up as usn 7 while its row still says 6: the new usn lives in the upload only.
  // The list row further down behaves the other way round and is written back.
  QCOMPARE(db.recipeTagLinkTableDao().queryBean(u"l6"_s)->usn, 6);
  QCOMPARE(db.recipeTagLinkTableDao().queryBean(u"l6"_s)->updateTime, MicroTime::fromSeconds(1000));
  QCOMPARE(db.recipeTagLinkTableDao().queryBean(u"l5"_s)->usn, 5);
  QCOMPARE(db.recipeTagLinkTableDao().queryMaxUsn(), 7);
  // A list row is ranked by its time on every device that receives it: it goes up with the
  // request's time and keeps it.
  const auto lists = db.otherDao().queryNeedSyncData();
  QCOMPARE(lists.size(), 1);
  QCOMPARE(lists[0].usn, 7);
  QCOMPARE(lists[0].updateTime, MicroTime::now().toWireMs());
  QVERIFY(lists[0].updateTime != stored.toWireMs());
  const auto kept = db.otherDao().queryBeanByStatus(OtherInfo::kShoppingList);
  QCOMPARE(kept->usn, 7);
  QCOMPARE(kept->updateTime.toRowSeconds(), MicroTime::now().toRowSeconds());
}

void TestDaos::uploadSetIsBuiltWhole() {
  AppStorageFixture f;
  auto& db = *f.db;
  // An empty database has no usn to report and gives 0. The set still holds a list for the recipe
  // kind, empty though it is, because at() needs an entry to return.
  QCOMPARE(SyncUpload::localMaxUsn(db), 0);
  const SyncUploadSet empty = SyncUpload::build(db);
  QVERIFY(empty.recipes.isEmpty() && empty.others.isEmpty());
  QVERIFY(empty.deletions.at(DelType::recipe).isEmpty());

  RecipeInfo r = recipe(u"r1"_s);
  r.usn = 2;
  db.recipeDao().addBean(r, false);
  PlanInfo p = planEntry(u"p1"_s, PlanInfo::kTypeNote, u"1"_s, u"早"_s);
  db.planDao().addBean(p, false);
  db.otherDao().updateOrNewMealTime(u"[]"_s);
  // Raised before the tag delete, so its tombstone carries 11. That makes 11 the highest local
  // usn, although the recipe was stored at 2 and the plan entry at 1.
  f.usn->next = 11;
  db.tagDao().delBean(u"t1"_s);
  const SyncUploadSet set = SyncUpload::build(db);
  QCOMPARE(set.recipes.size(), 1);
  QCOMPARE(set.recipes[0].usn, 11);
  QCOMPARE(set.plans.size(), 1);
  QCOMPARE(set.others.size(), 1);
  QCOMPARE(set.deletions.at(DelType::tag), QStringList{u"t1"_s});
  QCOMPARE(SyncUpload::localMaxUsn(db), 11);
  // build() works inside a transaction of its own and must have ended it on return.
  QVERIFY(!db.inTransaction());
}

// Recipe, tag and plan entry hold the usns 2, 3 and 4. The build gets through the first two tables
// and fails on the third, and nothing it did before that point may remain.
void TestDaos::failedUploadSetLeavesNoRestamp() {
  AppStorageFixture f;
  auto& db = *f.db;
  RecipeInfo r = recipe(u"r1"_s);
  r.usn = 2;
  db.recipeDao().addBean(r, false);
  TagInfo t = tag(u"t1"_s, u"1"_s, 1);
  t.usn = 3;
  db.tagDao().addBean(t, false);
  PlanInfo p = planEntry(u"p1"_s, PlanInfo::kTypeNote, u"1"_s, u"早"_s);
  p.usn = 4;
  db.planDao().addBean(p, false);
  // The plan table comes after recipes and tags; its row no longer converts.
  db.exec(u"UPDATE plan SET type = 'not a number' WHERE uid = 'p1'"_s);
  f.usn->next = 11;

  QVERIFY_THROWS_EXCEPTION(DatabaseError, SyncUpload::build(db));
  QVERIFY(!db.inTransaction());
  // The earlier tables' re-stamps went back with the rest.
  QCOMPARE(db.recipeDao().queryBean(u"r1"_s)->usn, 2);
  QCOMPARE(db.recipeDao().queryBean(u"r1"_s)->updateTime, MicroTime::fromSeconds(1000));
  QCOMPARE(db.tagDao().queryBean(u"t1"_s)->usn, 3);
  // Still 4, the plan entry's own usn. Any re-stamp that had stayed behind would have raised this
  // to 11.
  QCOMPARE(SyncUpload::localMaxUsn(db), 4);
}

// The sync builds its upload set on a worker over a connection of its own: the same set and
// re-stamps as the build in place, visible to the main connection afterwards, and a failure
// there reaches the caller as itself, with nothing re-stamped.
void TestDaos::uploadSetOnItsWorkerMatchesTheBuildInPlace() {
  AppStorageFixture f;
  QTemporaryDir dir;
  // Fills both databases with the same content, so that the two upload sets can be compared.
  // Recipe r0 is the row that must be left out: its usn 1 is not above the last synced usn, which
  // is also 1.
  const auto fill = [&](MyDatabase& db) {
    RecipeInfo r = recipe(u"r1"_s);
    r.usn = 2;
    db.recipeDao().addBean(r, false);
    RecipeInfo old = recipe(u"r0"_s);
    old.usn = 1;
    db.recipeDao().addBean(old, false);
    PlanInfo p = planEntry(u"p1"_s, PlanInfo::kTypeNote, u"1"_s, u"早"_s);
    p.usn = 3;
    db.planDao().addBean(p, false);
    db.tagDao().delBean(u"t9"_s);
    OtherInfo times = OtherInfo::create(OtherInfo::kMealTimes);
    times.usn = 4;
    db.otherDao().addBean(times, false);
  };
  // The wire form without the re-stamp time, which is now at each build.
  const auto wire = [](const auto& receive) {
    OrderedJson j = receive.toJson();
    j.erase("updateTime");
    return Json::dump(j);
  };
  f.session->last = 1;
  f.usn->next = 11;
  MyDatabase inPlace(u":memory:"_s);
  fill(inPlace);
  const SyncUploadSet want = SyncUpload::build(inPlace);

  // A database file is needed here, because an in-memory SQLite database belongs to the connection
  // that opened it and a worker with a connection of its own would not see these rows.
  MyDatabase db(dir.path() + u"/db.sqlite"_s);
  fill(db);
  // runTask() hands back the finished set, so from this point the worker's transaction is over and
  // its results can be checked on the main connection.
  const SyncUploadSet got = runTask(SyncUpload::buildInBackground(db));
  QCOMPARE(got.recipes.size(), 1);
  QCOMPARE(wire(got.recipes[0]), wire(want.recipes[0]));
  QCOMPARE(got.plans.size(), 1);
  QCOMPARE(wire(got.plans[0]), wire(want.plans[0]));
  QCOMPARE(got.deletions, want.deletions);
  QCOMPARE(got.others.size(), 1);
  QCOMPARE(got.others[0].usn, 11);
  QCOMPARE(got.recipes[0].usn, 11);
  // Only the list row keeps its stamp, written back on the main connection.
  QCOMPARE(db.recipeDao().queryBean(u"r1"_s)->usn, 2);
  QCOMPARE(db.otherDao().queryBeanByStatus(OtherInfo::kMealTimes)->usn, 11);
  QCOMPARE(db.recipeDao().queryBean(u"r0"_s)->usn, 1);
  QVERIFY(!db.inTransaction());

  // A row that no longer converts fails the worker's transaction.
  RecipeInfo r = recipe(u"r2"_s);
  r.usn = 5;
  db.recipeDao().addBean(r, false);
  db.exec(u"UPDATE recipe SET food_list_json = '[{' WHERE uid = 'r2'"_s);
  // Both the next usn and the list row change before the failing build. The row at 5 is above the
  // last synced 1 and so due for a re-stamp to 12; finding 5 afterwards shows that none was kept.
  f.usn->next = 12;
  db.exec(u"UPDATE other SET usn = 5"_s);
  QVERIFY_THROWS_EXCEPTION(JsonFormatError, runTask(SyncUpload::buildInBackground(db)));
  QCOMPARE(db.otherDao().queryBeanByStatus(OtherInfo::kMealTimes)->usn, 5);
  // The main connection still writes.
  db.recipeDao().updateRecipePinyin(u"r1"_s, u"a"_s);
}

// After a sync, tombstones that went up may be dropped, but only those whose kind, deleted uid and
// usn all fit what was sent.
void TestDaos::clearSyncOkBounds() {
  AppStorageFixture f;
  auto& db = *f.db;
  // The fields are uid, usn, kind, time and deleted uid. insertDirect() keeps three tombstones for
  // the same plan uid side by side, which addBean() would collapse into one.
  for (qint64 usn : {3, 5, 8}) {
    DelInfo d{u"d"_s + QString::number(usn), usn, 4, MicroTime::fromSeconds(1), u"p"_s};
    db.delDao().insertDirect(d);
  }
  DelInfo recipeDel{u"dr"_s, 2, 1, MicroTime::fromSeconds(1), u"r"_s};
  db.delDao().insertDirect(recipeDel);
  DelInfo unsent{u"dq"_s, 2, 4, MicroTime::fromSeconds(1), u"q"_s};
  db.delDao().insertDirect(unsent);
  SentDeletions sent;
  sent.localMaxUsn = 5;
  // The sent list names the uid twice, as repeated tombstones can; the result must not depend on
  // that. With the bound at 5, d3 and d5 go, so the bound itself is included.
  sent.lists[DelType::plan] = QStringList{u"p"_s, u"p"_s};
  db.delDao().clearSyncOk(sent);
  QStringList left;
  for (const auto& row : tombstones(db)) left << row.uid;
  // Above the bound stays; kinds without a list and uids not sent stay.
  QCOMPARE(left, (QStringList{u"d8"_s, u"dr"_s, u"dq"_s}));
}

// Loading the plan also repairs it. On one day the meal 中 has two heads, h1 and h2, and the meal
// 夜宵 has two recipe entries but no head. The load must drop the second head, create the missing
// one and store both changes.
void TestDaos::planLoadRepairsHeadsAndOrdersByDecimalKey() {
  AppStorageFixture f;
  auto& db = *f.db;
  QVERIFY(db.planDao().getAllPlan().empty());
  const qint64 day = 1704067200000;
  db.otherDao().updateOrNewMealTime(uR"([{"planMealTimeName":"早","isShow":true,"usn":1,"index":"100000000"}])"_s);
  for (auto p : {planEntry(u"h1"_s, 0, u"100000000"_s, u"中"_s, day), planEntry(u"h2"_s, 0, u"5"_s, u"中"_s, day),
                 planEntry(u"a"_s, 1, u"1700000000000"_s, u"中"_s, day), planEntry(u"b"_s, 1, u"999"_s, u"中"_s, day),
                 planEntry(u"n"_s, 2, u"2000000"_s, u"中"_s, day), planEntry(u"x1"_s, 1, u"1"_s, u"夜宵"_s, day),
                 planEntry(u"x2"_s, 1, u"2"_s, u"夜宵"_s, day)})
    db.planDao().addBean(p, false);
  // The seven rows were stored at usn 1, so 50 marks what the load itself wrote, such as the new
  // head.
  f.usn->next = 50;
  const auto days = db.planDao().getAllPlan();
  QCOMPARE(days.size(), std::size_t(1));
  const auto& list = days.at(day);
  // The duplicate head is gone with a tombstone of kind 4.
  QVERIFY(!db.planDao().queryBean(u"h2"_s));
  QCOMPARE(db.delDao().getDelList(DelType::plan), QStringList{u"h2"_s});
  // Decimal order: 2000000 (note) < 100000000 (head 中) < 200000000 (new head 夜宵).
  QCOMPARE(list.size(), 3);
  // The keys must be compared as numbers. As text, "100000000" would sort before "2000000" and put
  // the head in front of the note.
  QCOMPARE(list[0].uid, u"n"_s);
  QCOMPARE(list[1].uid, u"h1"_s);
  QCOMPARE(list[1].recipeList->size(), 2);
  QCOMPARE((*list[1].recipeList)[0].uid, u"b"_s);  // 999 before 1700000000000
  const PlanInfo& created = list[2];
  QCOMPARE(created.mealTimeName, u"夜宵"_s);
  // The new head gets a key one step of 1000000 above 100000000, the key that both h1 and the
  // configured meal 早 have.
  QCOMPARE(created.index, u"101000000"_s);
  QCOMPARE(created.recipeList->size(), 2);
  QCOMPARE(db.planDao().queryBean(created.uid)->usn, 50);
  // The next load finds the repaired state and changes nothing.
  const auto again = db.planDao().getAllPlan();
  QCOMPARE(again.at(day).size(), 3);
  // Seven rows were added, one head was deleted and one created, so the count is seven again; an
  // eighth would mean that the second load made another head.
  QCOMPARE(db.planDao().queryAllBeanCount(), 7);
}

// Follows the session's count of sync starts next to the stored usn, since a write to these rows
// should start a sync only for some kinds and only when the text really changes.
void TestDaos::otherRowWritesAndSyncTrigger() {
  AppStorageFixture f;
  auto& other = f.db->otherDao();
  QVERIFY(!other.getBuyTodo());
  QVERIFY(!other.getMealTime());
  QVERIFY(other.getInventoryGroup().values().isEmpty());

  f.usn->next = 3;
  other.updateInventoryGroup(u"[]"_s);
  QCOMPARE(f.session->syncStarts, 1);
  other.updateBuyTodo(u"[]"_s);
  QCOMPARE(f.session->syncStarts, 2);
  f.usn->next = 4;
  other.updateBuyTodo(u"[]"_s);  // identical text: nothing written, no sync
  QCOMPARE(f.session->syncStarts, 2);
  // Still 3, although the source already offered 4: the unchanged text was not even stamped.
  QCOMPARE(other.queryBeanByStatus(0)->usn, 3);
  // The same empty JSON array, but a different text. The comparison is made on the text, so this
  // counts as a change.
  other.updateBuyTodo(u"[ ]"_s);
  QCOMPARE(f.session->syncStarts, 3);
  QCOMPARE(other.queryBeanByStatus(0)->usn, 4);

  other.updateOrNewMealTime(u"[]"_s);
  other.updateOrNewMealTime(u"[1]"_s);
  QCOMPARE(f.session->syncStarts, 3);  // meal times never start a sync
  // Kept for the check below. The second meal time write must have updated the first row, as the
  // final count allows one row each for groups, shopping list and meal times.
  const QString localUid = other.queryBeanByStatus(1)->uid;

  // A server row of the same status with another uid keeps the local uid.
  OtherInfo server = OtherInfo::tableData(OtherTableData{u"server-uid"_s, 90, MicroTime::fromSeconds(9), 1, u"[2]"_s});
  // The row is matched by status and not by uid: content and usn come from the server, while the
  // local uid stays.
  other.updateBean(server, false);
  const auto row = other.queryBeanByStatus(1);
  QCOMPARE(row->uid, localUid);
  QCOMPARE(row->usn, 90);
  QCOMPARE(row->content, u"[2]"_s);
  QCOMPARE(other.table().count(), 3);
}

void TestDaos::userRowSyncState() {
  AppStorageFixture f;
  auto& users = f.db->userDao();
  // The last five numbers are the syncing flag, the last sync time and the last synced, local
  // highest and server highest usn. They all differ, so a value written to the wrong column shows
  // up.
  const UserTableData user{5, u"u5"_s, u"Bo"_s, std::nullopt, u"[]"_s, u"tok"_s, 1, 100, 10, 11, 12};
  users.addBean(user);
  // Arguments left out mean "keep the column": only the syncing flag goes to 0.
  users.updateSyncState(5, false);
  auto row = users.queryBean(5);
  QCOMPARE(row->isSyncing, 0);
  QCOMPARE(row->lastSyncTime, 100);
  QCOMPARE(row->lastSyncUsn, 10);
  QCOMPARE(row->localMaxUsn, 11);
  QCOMPARE(row->serverMaxUsn, 12);

  // Values can be given selectively: 20 goes to the last synced usn and 21 to the server's
  // highest, while the empty arguments in between leave the sync time and the local highest as
  // they were.
  users.updateSyncState(5, true, std::nullopt, 20, std::nullopt, 21);
  row = users.queryBean(5);
  QCOMPARE(row->isSyncing, 1);
  QCOMPARE(row->lastSyncUsn, 20);
  QCOMPARE(row->localMaxUsn, 11);
  QCOMPARE(row->serverMaxUsn, 21);

  users.updateLocalMaxUsn(5, 30);
  row = users.queryBean(5);
  QCOMPARE(row->localMaxUsn, 30);
  QCOMPARE(row->lastSyncUsn, 20);
  QCOMPARE(row->serverMaxUsn, 21);
  QCOMPARE(row->token, u"tok"_s);

  // For user rows an update never inserts, unlike the whole-row writes of the record DAOs: with no
  // row of id 6, both calls leave the table without one.
  UserTableData missing = user;
  missing.id = 6;
  users.updateBean(missing);
  users.updateSyncState(6, true);
  QVERIFY(!users.queryBean(6));
}

// The search for pictures not yet uploaded looks for "local_" exactly as spelled. A plain SQL LIKE
// would ignore the case of ASCII letters and read the underscore as any character, and so also
// find LOCAL_x.jpg and localXa.jpg.
void TestDaos::pictureQueriesAreLiteral() {
  AppStorageFixture f;
  auto& db = *f.db;
  const QList<QPair<QString, bool>> notes{{u"local_a.jpg"_s, true},
                                          {u"https://x/a.jpg@()#96axu1%local_b.jpg"_s, true},
                                          {u"Locale.jpg"_s, false},
                                          {u"LOCAL_x.jpg"_s, false},
                                          {u"localXa.jpg"_s, false}};
  // Each picture name goes into a note and a plan entry of the same number, so both queries are
  // held to the same list.
  for (qsizetype i = 0; i < notes.size(); ++i) {
    ExperienceInfo n = note(u"n"_s + QString::number(i), u"r"_s, QStringList{notes[i].first});
    db.experienceDao().addExpFormData(n);
    PlanInfo p = planEntry(u"p"_s + QString::number(i), 2, u"1"_s, u"早"_s);
    p.image = QStringList{notes[i].first};
    db.planDao().addBean(p, false);
  }
  QStringList found, plans;
  for (const auto& n : db.experienceDao().getNoUploadImageList()) found << n.uid;
  for (const auto& p : db.planDao().getNoUploadPlanList()) plans << p.uid;
  QCOMPARE(found, (QStringList{u"n0"_s, u"n1"_s}));
  QCOMPARE(plans, (QStringList{u"p0"_s, u"p1"_s}));

  // A recipe cover counts only when it begins with "local_", so x/local_c.jpg is passed over,
  // while in the step text the name is found in the middle of the JSON.
  RecipeInfo cover = recipe(u"c"_s);
  cover.coverUri = u"local_c.jpg"_s;
  RecipeInfo later = recipe(u"l"_s);
  later.coverUri = u"x/local_c.jpg"_s;
  RecipeInfo steps = recipe(u"s"_s);
  steps.stepType = 1;
  steps.stepText = uR"([{"img":"local_s.jpg"}])"_s;
  RecipeInfo locale = recipe(u"le"_s);
  locale.stepType = 1;
  locale.stepText = u"Locale"_s;
  for (auto* r : {&cover, &later, &steps, &locale}) db.recipeDao().addBean(*r, false);
  QStringList recipes;
  for (const auto& r : db.recipeDao().getNoUploadImageList()) recipes << r.uid;
  QCOMPARE(recipes, (QStringList{u"c"_s, u"s"_s}));
}

// Counts the units used with a food name across recipes. For "egg", 2个 and 3个 give 个 twice and
// 100g gives g once; the amount 适量 has no number and adds no unit, and "eggplant" is another food.
void TestDaos::foodUnitsMatchTheNameLiterally() {
  AppStorageFixture f;
  auto& db = *f.db;
  const auto withFoods = [&](const QString& uid, const QList<FoodInfo>& foods) {
    RecipeInfo r = recipe(uid);
    r.foodList = foods;
    db.recipeDao().addBean(r, false);
  };
  withFoods(u"a"_s, {FoodInfo(false, u"egg"_s, u"2个"_s), FoodInfo(false, u"eggplant"_s, u"1根"_s)});
  withFoods(u"b"_s, {FoodInfo(false, u"egg"_s, u"3个"_s), FoodInfo(false, u"egg"_s, u"适量"_s)});
  withFoods(u"c"_s, {FoodInfo(false, u"egg"_s, u"100g"_s)});
  withFoods(u"d"_s, {FoodInfo(false, u"a.*(b"_s, u"5g"_s)});
  const auto units = db.recipeDao().queryFoodUnit(u"egg"_s);
  QCOMPARE(units.size(), 2);
  // The unit used more often comes first.
  QCOMPARE(units[0].first, u"个"_s);
  QCOMPARE(units[0].second, 2);
  QCOMPARE(units[1].first, u"g"_s);
  QCOMPARE(units[1].second, 1);
  // Pattern characters in a name are plain text: no error, only the exact name counts.
  QCOMPARE(db.recipeDao().queryFoodUnit(u"a.*(b"_s).size(), 1);
  // As a pattern, "a.*" would match the stored "a.*(b"; as a name it equals none. The name with
  // its open bracket would not even be a valid regular expression.
  QVERIFY(db.recipeDao().queryFoodUnit(u"a.*"_s).isEmpty());
}

void TestDaos::likeFiltersEscapeWildcards() {
  // Without words or without columns there is no condition to build, and the result is empty
  // instead of a clause that matches everything or is not valid SQL.
  QVERIFY(!DaoUtil::createLikeListExpression({}, {"recipe_name"}));
  QVERIFY(!DaoUtil::createLikeListExpression({u"a"_s}, {}));
  // Two words over two columns make four comparisons and four bound values. The placeholders run
  // through the columns for the first word and then for the second, and the values must be bound
  // in that order.
  const auto filter = DaoUtil::createLikeListExpression({u"a"_s, u"b"_s}, {"x", "y"});
  QCOMPARE(
      filter->where,
      uR"((((("x" LIKE ? ESCAPE '\') OR ("y" LIKE ? ESCAPE '\')) OR ("x" LIKE ? ESCAPE '\')) OR ("y" LIKE ? ESCAPE '\')))"_s);
  QCOMPARE(filter->binds.size(), std::size_t(4));

  AppStorageFixture f;
  // The names come in pairs that only escaping can tell apart. Unescaped, 50% would also find "500
  // soup" and a_b would also find "axb"; the last name holds the escape character itself.
  for (const auto& [uid, name] : QList<QPair<QString, QString>>{{u"1"_s, u"50% soup"_s},
                                                                {u"2"_s, u"500 soup"_s},
                                                                {u"3"_s, u"a_b"_s},
                                                                {u"4"_s, u"axb"_s},
                                                                {u"5"_s, u"back\\slash"_s}}) {
    PlanInfo p = planEntry(uid, 1, u"1"_s, u"早"_s);
    p.recipeName = name;
    f.db->planDao().addBean(p, false);
  }
  const auto uidsOf = [&](const QStringList& words) {
    QStringList out;
    for (const auto& p : f.db->planDao().searchPlanName(words)) out << p.uid;
    return out;
  };
  QCOMPARE(uidsOf({u"50%"_s}), QStringList{u"1"_s});
  QCOMPARE(uidsOf({u"a_b"_s}), QStringList{u"3"_s});
  QCOMPARE(uidsOf({u"k\\s"_s}), QStringList{u"5"_s});
  // Escaping leaves the matching blind to case for ASCII letters.
  QCOMPARE(uidsOf({u"SOUP"_s}), (QStringList{u"1"_s, u"2"_s}));
  // Ranked by the title score: the exact name first.
  QCOMPARE(uidsOf({u"axb"_s, u"a"_s}).first(), u"4"_s);
  QVERIFY(uidsOf({}).isEmpty());
}

// Reading the tag tree also repairs it. Tag o1 names a parent that does not exist, and o2 hangs
// below kid, which is itself a child; both have to become top tags, or they would never be shown.
void TestDaos::tagTreeRepairAndCounts() {
  AppStorageFixture f;
  auto& db = *f.db;
  QVERIFY(!db.tagDao().queryAllTag());
  for (auto t :
       {tag(u"big"_s, u"100000000"_s, 0), tag(u"small"_s, u"2000000"_s, 0), tag(u"o1"_s, u"5"_s, 1, u"missing"_s),
        tag(u"kid"_s, u"1"_s, 1, u"small"_s), tag(u"o2"_s, u"6"_s, 1, u"kid"_s)})
    db.tagDao().addBean(t, false);
  RecipeInfo r1 = recipe(u"r1"_s), r2 = recipe(u"r2"_s);
  db.recipeDao().addBean(r1, false);
  db.recipeDao().addBean(r2, false);
  for (auto l : {link(u"l1"_s, u"r1"_s, u"small"_s), link(u"l2"_s, u"r2"_s, u"small"_s),
                 link(u"l3"_s, u"deleted"_s, u"small"_s)})
    db.recipeTagLinkTableDao().addBean(l, false);
  f.usn->next = 60;
  const auto tops = db.tagDao().queryAllTag();
  QVERIFY(tops);
  QStringList order;
  for (const auto& t : *tops) order << t.uid;
  // Decimal order; orphans appended after the largest key, one step apart.
  QCOMPARE(order, (QStringList{u"small"_s, u"big"_s, u"o1"_s, u"o2"_s}));
  // Counting starts from the largest top key, 100000000, and goes up by 1000000 for each orphan,
  // so o1 gets 101000000 and o2 gets 102000000.
  QCOMPARE((*tops)[2].index, u"101000000"_s);
  QCOMPARE((*tops)[3].index, u"102000000"_s);
  // The repair is stored and not just returned: level, parent and key changes go into the row with
  // the stamp 60, so that they reach other devices.
  const auto stored = db.tagDao().BaseDao<TagInfo>::queryBean(u"o1"_s);
  QCOMPARE(stored->level, 0);
  QVERIFY(!stored->parentId);
  QCOMPARE(stored->usn, 60);
  // Three links point at the tag, but one names a recipe that is not in the table, so two are
  // counted. A tag without links carries no count at all, not a zero.
  QCOMPARE((*tops)[0].recipeCount, 2);
  QVERIFY(!(*tops)[1].recipeCount);
  QCOMPARE((*tops)[0].sonTagList->size(), 1);

  // The second argument asks for the recipes to be loaded with the tag; again the link to the
  // absent recipe adds nothing.
  const auto withRecipes = db.tagDao().getTag(u"small"_s, true);
  QCOMPARE(withRecipes->recipeList->size(), 2);
  QCOMPARE(db.tagDao().queryRecipeTagUidList(u"r1"_s), QStringList{u"small"_s});
}

void TestDaos::factoryNeedsAHeldDatabase() {
  AppStorageFixture f;
  auto& factory = DaoFactory::instance();
  // An empty holder stands for "no database open"; a DAO request must then throw instead of
  // handing out a reference to nothing.
  factory.setHolder({});
  QVERIFY_THROWS_EXCEPTION(NoDatabaseError, factory.recipeDao());
  MyDatabase* held = f.db.get();
  // The holder takes the pointer by reference, so the factory must ask it on each request: setting
  // held to null below takes effect without a new setHolder() call.
  factory.setHolder([&held] { return held; });
  QCOMPARE(factory.recipeDao().queryAllBeanCount(), 0);
  held = nullptr;
  QVERIFY_THROWS_EXCEPTION(NoDatabaseError, factory.userDao());
  // The factory outlives this case, while the holder refers to a local variable. It has to be
  // cleared before that variable goes out of scope.
  factory.setHolder({});
}

// The holder's display read takes its columns straight off the statement; whatever kind a
// value was stored as, each row must equal what the record read of that uid gives.
void TestDaos::displayRowsMatchRecordRead() {
  AppStorageFixture f;
  auto& db = *f.db;
  auto& recipes = db.recipeDao();
  // Four rows for four kinds of trouble: ordinary values, nulls, values of unexpected storage
  // types, and a uid with blanks around it.
  for (const auto& uid : {u"plain"_s, u"nulls"_s, u"kinds"_s, u" pad "_s}) {
    RecipeInfo r = recipe(uid, u"菜 "_s + uid);
    r.recipeNamePingYin = u"cai"_s;
    r.coverUri = u"local_1.jpg"_s;
    r.todoTime = MicroTime::fromSeconds(300);
    recipes.addBean(r, false);
  }
  auto& c = db.connection();
  c.exec(R"(UPDATE "recipe" SET "recipe_name" = NULL, "recipe_name_pinyin" = NULL, "cover_uri" = NULL,)"
         R"( "todo_time" = NULL WHERE "uid" = 'nulls')");
  // SQLite lets a column hold values of other types, so raw SQL stores a number as the name, a
  // blob as the pinyin key and fractions or text as times, which the record writes would not
  // produce.
  c.exec(R"(UPDATE "recipe" SET "recipe_name" = 42, "recipe_name_pinyin" = X'E88F9C', "cover_uri" = '',)"
         R"( "create_time" = 1.9, "last_check_time" = '77', "todo_time" = 5.5 WHERE "uid" = 'kinds')");
  const QList<ShowRecipeInfo> rows = recipes.queryAllShowRecipe();
  QCOMPARE(rows.size(), 4);
  for (const auto& row : rows) {
    // The display row has its id trimmed, but the lookup needs the uid as stored, blanks included.
    const QString stored = row.id == u"pad"_s ? u" pad "_s : row.id;
    const auto record = recipes.queryShowRecipe(stored);
    QVERIFY2(record, qPrintable(stored));
    QCOMPARE(row.id, record->uid);
    // A missing name becomes an empty string in the display row, while the record keeps it absent.
    QCOMPARE(row.name, record->recipeName.value_or(QString()));
    QCOMPARE(row.pinyin, record->recipeNamePingYin);
    QCOMPARE(row.cover, record->coverUri);
    QCOMPARE(row.createTime, record->createTime);
    QCOMPARE(row.lastCheckTime, record->lastCheckTime);
    QCOMPARE(row.todoTime, record->todoTime);
  }
  const auto kinds = std::find_if(rows.cbegin(), rows.cend(), [](const auto& r) { return r.id == u"kinds"_s; });
  QCOMPARE(kinds->pinyin, u"菜"_s);
  // The stored 1.9 is cut to whole seconds and not rounded.
  QCOMPARE(kinds->createTime, MicroTime::fromSeconds(1));
  // A time that is no number fails the read as the record read fails it.
  c.exec(R"(UPDATE "recipe" SET "create_time" = 'soon' WHERE "uid" = 'plain')");
  // One unreadable time fails the whole list and not just its own row.
  QVERIFY_THROWS_EXCEPTION(DatabaseError, recipes.queryAllShowRecipe());
  QVERIFY_THROWS_EXCEPTION(DatabaseError, recipes.queryShowRecipe(u"plain"_s));
}

void TestDaos::recipeReadsAndCombining() {
  AppStorageFixture f;
  auto& db = *f.db;
  auto& recipes = db.recipeDao();
  // An empty uid finds no recipe, and an empty list of uids gives no result object rather than an
  // empty list.
  QVERIFY(!recipes.queryShowRecipe(QString()));
  QVERIFY(!recipes.queryShowRecipeList({}));
  RecipeInfo older = recipe(u"old"_s), newer = recipe(u"new"_s);
  older.lastCheckTime = MicroTime::fromSeconds(100);
  newer.lastCheckTime = MicroTime::fromSeconds(200);
  newer.recipeName.reset();
  recipes.addBean(older, false);
  recipes.addBean(newer, false);
  const auto shown = recipes.queryShowRecipeList({u"old"_s, u"missing"_s, u"new"_s});
  QCOMPARE(shown->size(), 2);
  QCOMPARE(shown->at(0).uid, u"new"_s);  // last opened first
  QCOMPARE(shown->at(0).recipeName, QString());
  QCOMPARE(recipes.queryAllShowRecipe().first().id, u"new"_s);
  QVERIFY(recipes.isExist(u"old"_s));
  QVERIFY(!recipes.isExist(u"missing"_s));

  // With details: notes newest first and the tags.
  ExperienceInfo n1 = note(u"n1"_s, u"old"_s), n2 = note(u"n2"_s, u"old"_s);
  // Note n2 is stored second but has the later time, so its place at the front of the list comes
  // from the time. The plain queryBean() below leaves the notes unloaded.
  n2.updateTime = MicroTime::fromSeconds(5000);
  db.experienceDao().addExpFormData(n1);
  db.experienceDao().addExpFormData(n2);
  TagInfo t = tag(u"t"_s, u"1"_s, 0);
  db.tagDao().addBean(t, false);
  RecipeTagLinkInfo l = link(u"l"_s, u"old"_s, u"t"_s);
  db.recipeTagLinkTableDao().addBean(l, false);
  const auto full = recipes.queryBeans({u"old"_s, u"missing"_s});
  QCOMPARE(full.size(), 1);
  QCOMPARE(full[0].expList->first().uid, u"n2"_s);
  QCOMPARE(full[0].tagList->size(), 1);
  QVERIFY(!recipes.queryBean(u"old"_s)->expList);

  const auto uidsOf = [](const QList<RecipeInfo>& list) {
    QStringList out;
    for (const auto& r : list) out << r.uid;
    return out;
  };
  // In one statement: the fields alone, in table order, the missing left out; a uid that
  // looks like SQL or JSON is only a value.
  const QList<RecipeInfo> fields = recipes.queryBeansIn({u"new"_s, u"missing"_s, u"old"_s, u"x\"]') OR 1=1 --"_s});
  QCOMPARE(uidsOf(fields), (QStringList{u"old"_s, u"new"_s}));
  QCOMPARE(fields.at(0).recipeName, older.recipeName);
  QVERIFY(!fields.at(0).expList && !fields.at(0).tagList);
  QVERIFY(recipes.queryBeansIn({}).isEmpty());
  // The lists share only b. OR joins them and names b once; AND keeps what is in both. A single
  // list passes through unchanged, and no lists at all give an empty result.
  const QList<RecipeInfo> ab{recipe(u"a"_s), recipe(u"b"_s)}, bc{recipe(u"b"_s), recipe(u"c"_s)};
  QCOMPARE(uidsOf(RecipeDao::combineRecipeList(CombineType::OR, {ab, bc})), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
  QCOMPARE(uidsOf(RecipeDao::combineRecipeList(CombineType::AND, {ab, bc})), QStringList{u"b"_s});
  QCOMPARE(uidsOf(RecipeDao::combineRecipeList(CombineType::AND, {ab})), (QStringList{u"a"_s, u"b"_s}));
  QVERIFY(RecipeDao::combineRecipeList(CombineType::AND, {}).isEmpty());
}

// Saves chosen fields from a record in which others have changed too. The description is altered
// but not asked for, so it must not reach the row.
void TestDaos::fieldSavesWriteOnlyTheirColumns() {
  AppStorageFixture f;
  auto& recipes = f.db->recipeDao();
  RecipeInfo r = recipe(u"r1"_s, u"Soup"_s);
  r.people = u"2"_s;
  recipes.addBean(r, false);
  r.recipeName = u""_s;
  r.people = u"4"_s;
  r.recipeDescription = u"not saved"_s;
  const auto c = RecipeDao::fieldsCompanion(r, {RecipeFieldUpdateType::recipeName, RecipeFieldUpdateType::people});
  // Two fields were asked for, yet three columns are set: a name always brings its pinyin key
  // along, or the key would go on describing the old name. For the empty name the key is present
  // but null, which clears the column.
  QVERIFY(c.isPresent("recipe_name") && c.isPresent("recipe_name_pinyin") && c.isPresent("people"));
  QCOMPARE(c.toColumns().size(), std::size_t(3));
  recipes.updateRecipeFields(u"r1"_s, c);
  const auto row = recipes.table().selectByKey(u"r1"_s);
  QCOMPARE(row->recipeName, u""_s);
  QVERIFY(!row->recipeNamePinyin);  // no key for an empty name
  QCOMPARE(row->people, u"4"_s);
  QVERIFY(!row->recipeDescription);
  // The companion holds no usn; updateRecipeFields() adds the stamp itself, here 7, the first
  // value the fake source gives when a test sets none.
  QCOMPARE(row->usn, 7);
}

QTEST_GUILESS_MAIN(TestDaos)
#include "tst_daos.moc"
