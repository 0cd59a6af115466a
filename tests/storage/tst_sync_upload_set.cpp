#include "base/task/release_on_worker.h"
#include "base/task/worker_pools.h"
#include "data/db/db_reader.h"
#include "run_task.h"
#include "sample_db_generator.h"
#include "storage_fixture.h"
#include "sync/sync_upload.h"

#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <atomic>
#include <functional>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The upload of one table as it was built before rows went out straight from their columns:
// every row read into its record and sent as the record's wire form, at the next usn where it
// was below it. Only a table that keeps the stamp stored gives such a row the new time too and
// writes it back, whole unless only the stamp changed; the others are not written.
template <typename Record>
QList<typename BaseDao<Record>::Receive> referenceNeedSyncData(BaseDao<Record>& dao, qint64 last, qint64 usn) {
  using Row = typename BaseDao<Record>::Row;
  const MicroTime now = MicroTime::now();
  QList<typename BaseDao<Record>::Receive> out;
  QStringList stampOnly;
  for (Row row : dao.table().select(RowMap::quotedColumn(&Row::usn) + u" > ?"_s, {last})) {
    Record record = *dao.queryBean(row.uid);
    if (record.usn < usn && !BaseDao<Record>::kStampStored) {
      record.usn = usn;
    } else if (record.usn < usn) {
      record.usn = usn;
      record.updateTime = now;
      const Row written = BaseDao<Record>::Traits::toRow(record);
      row.usn = usn;
      row.updateTime = now;
      if (written == row)
        stampOnly << row.uid;
      else
        dao.updateBean(record, false);
    }
    out << record.toReceive();
  }
  for (const auto& uid : stampOnly) {
    TableCompanion<Row> stamp;
    stamp.set(&Row::usn, usn).set(&Row::updateTime, now);
    dao.table().update(stamp.toColumns(), TableAccess<Row>::keyIs(), {uid});
  }
  return out;
}

SyncUploadSet referenceSet(MyDatabase& db, qint64 last, qint64 usn) {
  return db.transaction([&] {
    SyncUploadSet set;
    set.recipes = referenceNeedSyncData<RecipeInfo>(db.recipeDao(), last, usn);
    set.experiences = referenceNeedSyncData<ExperienceInfo>(db.experienceDao(), last, usn);
    set.recipeTagLinks = referenceNeedSyncData<RecipeTagLinkInfo>(db.recipeTagLinkTableDao(), last, usn);
    set.tags = referenceNeedSyncData<TagInfo>(db.tagDao(), last, usn);
    set.inventories = referenceNeedSyncData<InventoryInfo>(db.inventoryDao(), last, usn);
    set.planConditions = referenceNeedSyncData<PlanConditionInfo>(db.planConditionDao(), last, usn);
    set.plans = referenceNeedSyncData<PlanInfo>(db.planDao(), last, usn);
    set.others = referenceNeedSyncData<OtherInfo>(db.otherDao(), last, usn);
    for (const DelType kind : {DelType::recipe, DelType::tag, DelType::planCondition, DelType::plan,
                               DelType::recipeTagLink, DelType::experience, DelType::inventory})
      set.deletions[kind] = db.delDao().getDelList(kind);
    return set;
  });
}

// What the server receives of one list: each record's wire JSON.
template <typename Receive> QStringList wire(const QList<Receive>& list) {
  QStringList out;
  for (const auto& r : list) out << Json::dump(r.toJson());
  return out;
}

// The same without the records of the given recipes.
template <typename Receive, typename RecipeOf>
QStringList wireWithout(const QList<Receive>& list, const QSet<QString>& recipes, RecipeOf recipeOf) {
  QStringList out;
  for (const auto& r : list)
    if (!recipes.contains(recipeOf(r))) out << Json::dump(r.toJson());
  return out;
}

// The uid of the first row that differs between the two tables, or of the size when only that
// differs; empty when they are equal.
template <typename Row> QString firstDifference(MyDatabase& a, MyDatabase& b) {
  const auto rowsA = TableAccess<Row>(a).select();
  const auto rowsB = TableAccess<Row>(b).select();
  for (std::size_t i = 0; i < std::min(rowsA.size(), rowsB.size()); ++i)
    if (!(rowsA[i] == rowsB[i])) return TableAccess<Row>::name() + u": "_s + rowsA[i].uid;
  if (rowsA.size() != rowsB.size()) return TableAccess<Row>::name() + u": row count"_s;
  return {};
}

// The uids of the rows that differ between the two tables (by uid), and of those only one has.
template <typename Row> QStringList differingUids(MyDatabase& a, MyDatabase& b) {
  std::map<QString, Row> rowsB;
  for (Row& row : TableAccess<Row>(b).select()) rowsB.emplace(row.uid, std::move(row));
  QStringList out;
  for (const Row& row : TableAccess<Row>(a).select()) {
    const auto it = rowsB.find(row.uid);
    if (it == rowsB.end() || !(it->second == row)) out << row.uid;
    if (it != rowsB.end()) rowsB.erase(it);
  }
  for (const auto& [uid, row] : rowsB) out << uid;
  out.sort();
  return out;
}

// A generated notebook of that many recipes, changed by change, copied to ours.sqlite and
// reference.sqlite in dir.
void twoCopies(const QTemporaryDir& dir, int recipes, const std::function<void(MyDatabase&)>& change) {
  MyDatabase made(dir.path() + u"/made.sqlite"_s);
  SampleDb::fill(made, SampleDb::Options{recipes, 3, true});
  change(made);
  made.exec(u"VACUUM INTO '"_s + dir.path() + u"/ours.sqlite'"_s);
  made.exec(u"VACUUM INTO '"_s + dir.path() + u"/reference.sqlite'"_s);
}

// Rows that are not in the form the program writes, each changed in place on one generated
// recipe or note: text with escapes, lists with keys the reader drops or another
// layout, empty and absent texts, other step types, a search text, covers of each rule.
struct Odd {
  const char* table;
  const char* column;
  SqlValue value;
};
QList<Odd> oddRows() {
  const SqlValue null;
  return {
      {"recipe", "step_text", uR"([{"description":"line 1\nline \"2\" \\ \u0001"},{"imageUri":"local_x.jpg"}])"_s},
      {"recipe", "step_text", uR"([{"description":"a","isCookFile":false}])"_s},
      {"recipe", "step_text", null},
      {"recipe", "step_text", u""_s},
      {"recipe", "step_text", uR"([ {"description":"a"} ])"_s},
      {"recipe", "food_list_json", u"[]"_s},
      {"recipe", "food_list_json", u""_s},
      {"recipe", "food_list_json", null},
      {"recipe", "food_list_json",
       uR"([{"isGroup":false,"name":"a","isSelect":false},{"isGroup":false,"name":"b","isSelect":false}])"_s},
      {"recipe", "food_list_json", uR"([{"isGroup":true,"name":"x","isSelect":true}])"_s},
      {"recipe", "food_list_json", uR"([{"isGroup":true,"name":"\u000a\t","isSelect":false}])"_s},
      {"recipe", "food_list_json", uR"([{"isGroup": true, "name": "x", "isSelect": false}])"_s},
      {"recipe", "fuzzy_search", u"fan qie"_s},
      {"recipe", "cover_uri", u"http://10.0.0.1/a.jpg"_s},
      {"recipe", "cover_uri", u" https://img.example.com/a.jpg"_s},
      {"recipe", "cover_uri", u"ftp://files.example.com/a.jpg"_s},
      {"experience", "image_uris", u""_s},
      {"experience", "image_uris", null},
      {"experience", "image_uris", u"a.jpg@()#96axu1%b.jpg"_s},
      {"experience", "image_uris", u"@()#96axu1%"_s},
  };
}

}  // namespace

// Building the upload set passes rows on straight from their columns where it can; what the
// server receives and what the build writes back must stay what the record round trip gave.
class TestSyncUploadSet : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void sameAsTheRecordRoundTrip_data();
  void sameAsTheRecordRoundTrip();
  void partsSeeWhatTheBuildSees();
  void editsWhileTheSetIsBuiltAreKept_data();
  void editsWhileTheSetIsBuiltAreKept();
  void setHandedOffIsFreedOnAPoolThread();
};

void TestSyncUploadSet::sameAsTheRecordRoundTrip_data() {
  QTest::addColumn<qint64>("last");
  QTest::addColumn<int>("oddStepType");
  QTest::addColumn<bool>("inParts");
  QTest::newRow("everything changed") << qint64(0) << 0 << false;
  QTest::newRow("everything changed, odd rows of another step type") << qint64(0) << 1 << false;
  QTest::newRow("only the rows above the last sync") << qint64(7) << 0 << false;
  QTest::newRow("everything changed, read in parts") << qint64(0) << 0 << true;
  QTest::newRow("only the rows above the last sync, read in parts") << qint64(7) << 0 << true;
}

void TestSyncUploadSet::sameAsTheRecordRoundTrip() {
  QFETCH(qint64, last);
  QFETCH(int, oddStepType);
  QFETCH(bool, inParts);
  StorageFixture f;
  QTemporaryDir dir;
  f.usn->next = 7;
  twoCopies(dir, 120, [&](MyDatabase& made) {
    // The n-th row left of a table (the generator deleted some recipes and their notes).
    const auto nth = [](const char* table, int n) -> QString {
      return u"rowid = (SELECT rowid FROM "_s + QLatin1String(table) + u" ORDER BY rowid LIMIT 1 OFFSET "_s +
             QString::number(n) + u")"_s;
    };
    std::map<QString, int> used;
    for (const auto& odd : oddRows()) {
      const QString where = nth(odd.table, used[QLatin1String(odd.table)]++);
      made.recipeDao().table().run(
          u"UPDATE "_s + QLatin1String(odd.table) + u" SET "_s + QLatin1String(odd.column) + u" = ? WHERE "_s + where,
          {odd.value});
      if (oddStepType && QLatin1String(odd.table) == u"recipe")
        made.exec(u"UPDATE recipe SET step_type = 1 WHERE "_s + where);
    }
    // Rows already at or above the next usn are sent as they are, not re-stamped: an odd and
    // a plain recipe, an odd and a plain note.
    for (const auto& where : {nth("recipe", 0), nth("recipe", 60)})
      made.exec(u"UPDATE recipe SET usn = 30 WHERE "_s + where);
    for (const auto& where : {nth("experience", 0), nth("experience", 30)})
      made.exec(u"UPDATE experience SET usn = 30 WHERE "_s + where);
  });
  MyDatabase ours(dir.path() + u"/ours.sqlite"_s);
  MyDatabase reference(dir.path() + u"/reference.sqlite"_s);
  f.env.clock().advanceMs(5000);
  const SyncUploadSet want = referenceSet(reference, last, 20);
  // In parts: about ten rows a part, so each large table is read by several threads.
  const SyncUploadSet got = SyncUpload::build(ours, {last, [] { return qint64(20); }, inParts}, inParts ? 10 : 0);

  QVERIFY(want.recipes.size() > (last ? 1 : 100));
  QVERIFY(want.experiences.size() > (last ? 0 : 50));
  QCOMPARE(wire(got.recipes), wire(want.recipes));
  QCOMPARE(wire(got.experiences), wire(want.experiences));
  QCOMPARE(wire(got.recipeTagLinks), wire(want.recipeTagLinks));
  QCOMPARE(wire(got.tags), wire(want.tags));
  QCOMPARE(wire(got.inventories), wire(want.inventories));
  QCOMPARE(wire(got.planConditions), wire(want.planConditions));
  QCOMPARE(wire(got.plans), wire(want.plans));
  QCOMPARE(wire(got.others), wire(want.others));
  QCOMPARE(got.deletions, want.deletions);
  // The same rows written back, stamped alike (of the large tables none).
  QCOMPARE(firstDifference<RecipeTableData>(ours, reference), QString());
  QCOMPARE(firstDifference<ExperienceTableData>(ours, reference), QString());
  QCOMPARE(firstDifference<RecipeTagLinkTableData>(ours, reference), QString());
  QCOMPARE(firstDifference<TagTableData>(ours, reference), QString());
  QCOMPARE(firstDifference<PlanTableData>(ours, reference), QString());
  QCOMPARE(firstDifference<OtherTableData>(ours, reference), QString());
}

// A build that reads in parts does so over other connections, which see only what is
// committed: inside a caller's open transaction it reads alone and sees its writes, and a
// failure in a part fails the build with nothing re-stamped.
void TestSyncUploadSet::partsSeeWhatTheBuildSees() {
  StorageFixture f;
  QTemporaryDir dir;
  MyDatabase db(dir.path() + u"/db.sqlite"_s);
  f.usn->next = 7;
  SampleDb::fill(db, SampleDb::Options{60, 5, false});
  const qint64 rowsAtSeven = db.recipeDao().table().scalar(u"SELECT COUNT(*) FROM recipe WHERE usn = 7"_s, {});
  QVERIFY(rowsAtSeven > 50);

  const SyncUpload::Stamp stamp{0, [] { return qint64(20); }, true};
  const SyncUploadSet set = db.transaction([&] {
    db.exec(u"UPDATE recipe SET recipe_name = 'uncommitted' WHERE rowid = (SELECT max(rowid) FROM recipe)"_s);
    return SyncUpload::build(db, stamp, 5);
  });
  QCOMPARE(set.recipes.size(), rowsAtSeven);
  QCOMPARE(set.recipes.last().recipeName, u"uncommitted"_s);

  db.exec(u"UPDATE recipe SET usn = 7"_s);
  const SyncUpload::Stamp noUser{0, []() -> qint64 { throw SessionStateError("session_next_usn_without_user"); }, true};
  QVERIFY_THROWS_EXCEPTION(SessionStateError, SyncUpload::build(db, noUser, 5));
  QVERIFY(!db.inTransaction());
  QCOMPARE(db.recipeDao().table().scalar(u"SELECT COUNT(*) FROM recipe WHERE usn = 7"_s, {}), rowsAtSeven);
}

// The sync reads its set on the reader pool while the main thread goes on writing, then
// writes back the rows that keep their stamp on the main connection. The set must be what a build without those writes gives,
// every row nobody edited must end as that build leaves it, and an edited row must keep its
// edit and its newer usn (above the request's), so the next sync sends it.
void TestSyncUploadSet::editsWhileTheSetIsBuiltAreKept_data() {
  QTest::addColumn<bool>("wholePass");
  // Edits between the snapshot and the read, and between the read and the write-back.
  QTest::newRow("edits at fixed points") << false;
  // The sync's own path, with an edit at each turn of the event loop.
  QTest::newRow("edits on a timer during buildInBackground") << true;
}

void TestSyncUploadSet::editsWhileTheSetIsBuiltAreKept() {
  QFETCH(bool, wholePass);
  StorageFixture f;
  QTemporaryDir dir;
  f.usn->next = 7;
  twoCopies(dir, 400, [](MyDatabase& made) {
    // Every row changed since the last sync, below the request's usn (20): each goes up at it.
    for (const char* table :
         {"recipe", "experience", "recipe_tag_link", "tag", "plan", "plan_condition", "inventory", "other"})
      made.exec(u"UPDATE "_s + QLatin1String(table) + u" SET usn = 5"_s);
    // Rows whose stored form differs from what their record writes go up in the record's form.
    made.exec(u"UPDATE recipe SET fuzzy_search = 'fan qie' WHERE rowid % 7 = 0"_s);
  });
  MyDatabase ours(dir.path() + u"/ours.sqlite"_s);
  MyDatabase reference(dir.path() + u"/reference.sqlite"_s);
  f.env.clock().advanceMs(5000);
  SyncUpload::Stamp stamp{0, [] { return qint64(20); }, true};
  stamp.at = MicroTime::now();
  const SyncUploadSet want = SyncUpload::build(reference, stamp, 10);
  QVERIFY(want.recipes.size() > 300);

  // What the user does meanwhile: edits stamp above the request (the session's counter
  // moved on), a recipe is renamed, one written whole is renamed, one is deleted.
  f.usn->next = 21;
  const auto uids = [&](const QString& where) {
    QStringList out;
    for (const auto& row : TableAccess<RecipeTableData>(ours).select(where)) out << row.uid;
    return out;
  };
  QStringList plain = uids(u"fuzzy_search IS NOT 'fan qie'"_s);
  QStringList whole = uids(u"fuzzy_search = 'fan qie'"_s);
  QStringList edited;
  QStringList deleted;
  int edits = 0;
  const auto edit = [&] {
    QStringList& from = edits % 2 ? whole : plain;
    if (edits >= 60) return;
    const QString uid = from.takeLast();
    if (edits % 5 == 4) {
      ours.recipeDao().delBean(uid);
      deleted << uid;
    } else {
      RecipeInfo r = *ours.recipeDao().queryBean(uid);
      r.recipeName = u"edited "_s + QString::number(edits);
      ours.recipeDao().updateBean(r);
      edited << uid;
    }
    ++edits;
  };

  SyncUploadSet got;
  if (wholePass) {
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, edit);
    ticker.start(0);
    got = runTask(SyncUpload::buildInBackground(ours, stamp));
    ticker.stop();
  } else {
    SyncUpload::Read read;
    {
      ReadSnapshot snapshot(ours, 4);
      for (int i = 0; i < 5; ++i) edit();
      read = SyncUpload::read(snapshot, stamp.fixedNow(), 10);
    }
    for (int i = 0; i < 5; ++i) edit();
    runTask(SyncUpload::writeInSlices(ours, std::move(read.writeBack)));
    got = std::move(read.set);
  }
  QVERIFY(edits > 0);

  QStringList touched = edited + deleted;
  touched.sort();
  if (wholePass) {
    // The readers take their state on the pool, after the edits that came first: what the set
    // holds of a recipe edited or deleted by then is that edit, so only the others must match.
    const QSet<QString> skip(touched.begin(), touched.end());
    QCOMPARE(wireWithout(got.recipes, skip, [](const auto& r) { return r.uid; }),
             wireWithout(want.recipes, skip, [](const auto& r) { return r.uid; }));
    QCOMPARE(wireWithout(got.experiences, skip, [](const auto& r) { return r.recipeId.value_or(QString()); }),
             wireWithout(want.experiences, skip, [](const auto& r) { return r.recipeId.value_or(QString()); }));
    QCOMPARE(wireWithout(got.recipeTagLinks, skip, [](const auto& r) { return r.recipeId; }),
             wireWithout(want.recipeTagLinks, skip, [](const auto& r) { return r.recipeId; }));
    // Tombstones beyond the undisturbed build's are those of the deletions made meanwhile.
    for (const auto& [kind, uids] : want.deletions)
      for (const QString& uid : got.deletions.at(kind))
        if (!uids.contains(uid))
          QCOMPARE(ours.recipeDao().table().scalar(u"SELECT max(usn) FROM del_tab WHERE del_uid = ?"_s, {uid}), 21);
  } else {
    QCOMPARE(wire(got.recipes), wire(want.recipes));
    QCOMPARE(wire(got.experiences), wire(want.experiences));
    QCOMPARE(wire(got.recipeTagLinks), wire(want.recipeTagLinks));
    QCOMPARE(got.deletions, want.deletions);
  }
  QCOMPARE(wire(got.tags), wire(want.tags));
  QCOMPARE(wire(got.plans), wire(want.plans));
  // The rows nobody touched end as the undisturbed build left them.
  QCOMPARE(differingUids<RecipeTableData>(ours, reference), touched);
  // Notes and tag links differ only where they went with a deleted recipe.
  for (const QString& uid : differingUids<ExperienceTableData>(ours, reference))
    QVERIFY2(!TableAccess<ExperienceTableData>(ours).selectByKey(uid), qPrintable(uid));
  for (const QString& uid : differingUids<RecipeTagLinkTableData>(ours, reference))
    QVERIFY2(!TableAccess<RecipeTagLinkTableData>(ours).selectByKey(uid), qPrintable(uid));
  QCOMPARE(firstDifference<TagTableData>(ours, reference), QString());
  QCOMPARE(firstDifference<PlanTableData>(ours, reference), QString());
  QCOMPARE(firstDifference<OtherTableData>(ours, reference), QString());
  // Each edit kept, above the request's usn; each deletion kept, with its tombstone.
  for (const QString& uid : edited) {
    const auto row = ours.recipeDao().queryBean(uid);
    QVERIFY2(row, qPrintable(uid));
    QVERIFY2(row->recipeName.value_or(QString()).startsWith(u"edited "_s), qPrintable(uid));
    QCOMPARE(row->usn, 21);
  }
  for (const QString& uid : deleted) {
    QVERIFY2(!ours.recipeDao().queryBean(uid), qPrintable(uid));
    QVERIFY(ours.delDao().getDelList(DelType::recipe).contains(uid));
  }
}

// A sync hands its upload set to the pool when done with it; the records must be freed there
// (a copy kept on this thread would make it free them here after all).
void TestSyncUploadSet::setHandedOffIsFreedOnAPoolThread() {
  struct Probe {
    std::shared_ptr<std::atomic<QThread*>> freedOn = std::make_shared<std::atomic<QThread*>>(nullptr);
    Probe() = default;
    Probe(Probe&& other) noexcept : freedOn(std::move(other.freedOn)) {}
    ~Probe() {
      if (freedOn) freedOn->store(QThread::currentThread());
    }
  };
  Probe probe;
  const auto freedOn = probe.freedOn;
  releaseOnWorker(std::move(probe));
  QVERIFY(WorkerPools::compute().waitForDone(5000));
  QVERIFY(freedOn->load() != nullptr);
  QVERIFY(freedOn->load() != QThread::currentThread());
}

QTEST_GUILESS_MAIN(TestSyncUploadSet)
#include "tst_sync_upload_set.moc"
