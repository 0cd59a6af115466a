#include "base/task/worker_pools.h"
#include "data/db/db_error.h"
#include "data/db/db_reader.h"
#include "data/db/row_mapping.h"
#include "data/db/table_access.h"
#include "data/db/user_dao.h"
#include "storage_fixture.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <SQLiteCpp/Database.h>

#include <sqlite3.h>

using namespace Qt::StringLiterals;

namespace {
int userVersion(const QString& path) {
  SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
  return raw.execAndGet("PRAGMA user_version").getInt();
}
QStringList tableNames(const QString& path) {
  SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
  SQLite::Statement st(raw, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid");
  QStringList names;
  while (st.executeStep()) names << QString::fromStdString(st.getColumn(0).getString());
  return names;
}
const QStringList kAllTables{u"del_tab"_s, u"recipe_tag_link"_s, u"other"_s,      u"recipe"_s,
                             u"plan"_s,    u"plan_condition"_s,  u"experience"_s, u"user_db"_s,
                             u"tag"_s,     u"del_recipe"_s,      u"inventory"_s};
}  // namespace

class TestMyDatabase : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void createStatements_data();
  void createStatements();
  void newFileGetsSchemaOnce();
  void versionOneFileGainsInventory();
  void everyVersionTwoFileGainsTheIndexes_data();
  void everyVersionTwoFileGainsTheIndexes();
  void failedWholePantryMarkDoesNotStopTheUpgrade();
  void unknownVersionIsRefusedAndKept_data();
  void unknownVersionIsRefusedAndKept();
  void versionZeroWithTablesIsCompleted();
  void unusedObjectCreatesNoFile();
  void failedOpenIsRetried();
  void regexp_data();
  void regexp();
  void nestedTransactionRollsBackInnerOnly();
  void failedCommitLeavesTheConnectionUsable();
  void rowFormsAndChecks();
  void companionWritesOnlyPresentColumns();
  void tokenIsProtectedAtRestAndMaskedInForms();
  void clearTokenIsProtectedOnFirstRead();
  void tokenUnderAnotherKeyReadsAsNoneAndIsKept();
  void largeWritesReachTheFileThroughCheckpoints();
  void smallGrowthsKeepTheMaps();
  void logStartsOverOffTheWritingConnection();
  void writerKeepsItsWarmMapWhenAnotherConnectionWrites();
  void fileMadeSmallerAndGrownAgainReadsRight();
  void heldCheckpointsRunOnceReleased();
};

void TestMyDatabase::createStatements_data() {
  QTest::addColumn<QString>("table");
  QTest::addColumn<QString>("sql");
  QTest::newRow("tag default")
      << u"tag"_s
      << uR"(CREATE TABLE IF NOT EXISTS "tag" ("uid" TEXT NOT NULL, "usn" INTEGER NOT NULL, "update_time" INTEGER NOT NULL, "index" TEXT NOT NULL, "tag_name" TEXT NOT NULL, "parent_id" TEXT NULL, "level" INTEGER NOT NULL DEFAULT 1, PRIMARY KEY ("uid"));)"_s;
  QTest::newRow("other constraint")
      << u"other"_s
      << uR"(CREATE TABLE IF NOT EXISTS "other" ("uid" TEXT NOT NULL, "usn" INTEGER NOT NULL, "update_time" INTEGER NOT NULL, "status" INTEGER NOT NULL UNIQUE, "content" TEXT NOT NULL, PRIMARY KEY ("uid"));)"_s;
  QTest::newRow("user by id")
      << u"user_db"_s
      << uR"(CREATE TABLE IF NOT EXISTS "user_db" ("id" INTEGER NOT NULL, "uid" TEXT NOT NULL, "name" TEXT NOT NULL, "avatar" TEXT NULL, "oauth_list_json" TEXT NOT NULL, "token" TEXT NOT NULL, "is_syncing" INTEGER NOT NULL, "last_sync_time" INTEGER NULL, "last_sync_usn" INTEGER NOT NULL, "local_max_usn" INTEGER NOT NULL, "server_max_usn" INTEGER NULL, PRIMARY KEY ("id"));)"_s;
  QTest::newRow("inventory real and keywords")
      << u"inventory"_s
      << uR"(CREATE TABLE IF NOT EXISTS "inventory" ("uid" TEXT NOT NULL, "usn" INTEGER NOT NULL, "update_time" INTEGER NOT NULL, "index" TEXT NOT NULL, "name" TEXT NULL, "weight" REAL NULL, "unit" TEXT NULL, "group" TEXT NULL, "remark" TEXT NULL, "start_date" INTEGER NULL, "exp_day" INTEGER NULL, "remind_day" INTEGER NULL, "ratio" REAL NULL, "is_manual_remind" INTEGER NULL, PRIMARY KEY ("uid"));)"_s;
}

void TestMyDatabase::createStatements() {
  QFETCH(QString, table);
  QFETCH(QString, sql);
  const TableSchema* found = nullptr;
  for (const auto* t : MyDatabase::allSchemaEntities())
    if (t->aliasedName() == table) found = t;
  QVERIFY(found);
  QCOMPARE(found->createStatement(), sql);
}

void TestMyDatabase::newFileGetsSchemaOnce() {
  TestEnv env;
  const QString path = env.root() + u"/user/7/db.sqlite"_s;
  {
    MyDatabase db(path);
    QCOMPARE(db.recipeDao().queryAllBeanCount(), 0);
    QCOMPARE(db.state(), MyDatabase::State::Open);
    db.exec(uR"(INSERT INTO "tag" ("uid", "usn", "update_time", "index", "tag_name") VALUES ('t', 1, 2, '1', 'n'))"_s);
  }
  QCOMPARE(userVersion(path), 2);
  QCOMPARE(tableNames(path), kAllTables);
  {
    MyDatabase again(path);
    const auto tag = again.tagDao().queryBean(u"t"_s);
    QVERIFY(tag);
    QCOMPARE(tag->level, 1);  // the column default
  }
  QCOMPARE(tableNames(path), kAllTables);
}

void TestMyDatabase::versionOneFileGainsInventory() {
  TestEnv env;
  const QString path = env.root() + u"/v1.sqlite"_s;
  {
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (const auto* t : MyDatabase::allSchemaEntities())
      if (t != &Db::inventory()) raw.exec(t->createStatement().toStdString());
    raw.exec(
        R"(INSERT INTO "recipe" ("uid", "usn", "update_time", "step_type", "create_time", "last_check_time", "recipe_name") VALUES ('r1', 3, 10, 0, 10, 10, 'soup'))");
    raw.exec("PRAGMA user_version = 1");
  }
  int marks = 0;
  MyDatabase db(path, MyDatabase::Options{[&] { ++marks; }});
  QCOMPARE(db.recipeDao().queryAllBeanCount(), 1);
  QCOMPARE(marks, 1);
  QCOMPARE(userVersion(path), 2);
  QVERIFY(tableNames(path).contains(u"inventory"_s));
  QCOMPARE(db.recipeDao().queryBean(u"r1"_s)->recipeName, u"soup"_s);
}

void TestMyDatabase::everyVersionTwoFileGainsTheIndexes_data() {
  QTest::addColumn<int>("storedVersion");
  QTest::newRow("new file") << -1;
  QTest::newRow("version 1") << 1;
  QTest::newRow("version 2 without them") << 2;
}

// The added indexes are additions a version-2 reader ignores: any file opened here has them
// afterwards, keeps its version and its rows, and a later open finds them in place.
void TestMyDatabase::everyVersionTwoFileGainsTheIndexes() {
  QFETCH(int, storedVersion);
  TestEnv env;
  const QString path = env.root() + u"/db.sqlite"_s;
  if (storedVersion > 0) {
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    for (const auto* t : MyDatabase::allSchemaEntities())
      if (storedVersion == 2 || t != &Db::inventory()) raw.exec(t->createStatement().toStdString());
    raw.exec(
        R"(INSERT INTO "recipe_tag_link" ("uid", "usn", "update_time", "recipe_id", "tag_id") VALUES ('l1', 1, 2, 'r1', 't1'))");
    raw.exec("PRAGMA user_version = " + std::to_string(storedVersion));
  }
  const auto indexes = [&] {
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement st(raw, "SELECT name FROM sqlite_master WHERE type = 'index' AND sql IS NOT NULL ORDER BY name");
    QStringList names;
    while (st.executeStep()) names << QString::fromStdString(st.getColumn(0).getString());
    return names;
  };
  for (int open = 0; open < 2; ++open) {
    MyDatabase db(path);
    QCOMPARE(db.recipeTagLinkTableDao().queryAllBean().size(), storedVersion > 0 ? 1 : 0);
    db.close();
    QCOMPARE(indexes(), (QStringList{u"del_tab_type_del_uid"_s, u"recipe_tag_link_tag_id"_s}));
    QCOMPARE(userVersion(path), 2);
  }
}

void TestMyDatabase::failedWholePantryMarkDoesNotStopTheUpgrade() {
  TestEnv env;
  const QString path = env.root() + u"/v1b.sqlite"_s;
  {
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    raw.exec(Db::recipe().createStatement().toStdString());
    raw.exec("PRAGMA user_version = 1");
  }
  MyDatabase db(path, MyDatabase::Options{[] { throw std::runtime_error("preference store closed"); }});
  QCOMPARE(db.inventoryDao().queryAllBean().size(), 0);
  QCOMPARE(db.state(), MyDatabase::State::Open);
  QCOMPARE(userVersion(path), 2);
}

void TestMyDatabase::unknownVersionIsRefusedAndKept_data() {
  QTest::addColumn<int>("version");
  QTest::newRow("newer") << 3;
  // Never written by this program: not a database of ours.
  QTest::newRow("negative") << -1;
}

void TestMyDatabase::unknownVersionIsRefusedAndKept() {
  QFETCH(int, version);
  TestEnv env;
  const QString path = env.root() + u"/other.sqlite"_s;
  {
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    raw.exec("CREATE TABLE future (x)");
    raw.exec("PRAGMA user_version = " + std::to_string(version));
  }
  MyDatabase db(path);
  QVERIFY_THROWS_EXCEPTION(DatabaseVersionError, db.connection());
  QCOMPARE(db.state(), MyDatabase::State::Failed);
  // Every later statement fails the same way and the file stays as it was.
  QVERIFY_THROWS_EXCEPTION(DatabaseVersionError, db.recipeDao().queryAllBeanCount());
  db.close();
  QCOMPARE(userVersion(path), version);
  QCOMPARE(tableNames(path), QStringList{u"future"_s});
}

void TestMyDatabase::versionZeroWithTablesIsCompleted() {
  TestEnv env;
  const QString path = env.root() + u"/half.sqlite"_s;
  {
    SQLite::Database raw(path.toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    raw.exec(Db::delTab().createStatement().toStdString());
    raw.exec(Db::recipe().createStatement().toStdString());
  }
  MyDatabase db(path);
  QCOMPARE(db.delDao().queryMaxUsn(), 0);
  QCOMPARE(userVersion(path), 2);
  QStringList names = tableNames(path), expected = kAllTables;
  names.sort();
  expected.sort();
  QCOMPARE(names, expected);
}

void TestMyDatabase::unusedObjectCreatesNoFile() {
  TestEnv env;
  const QString path = env.root() + u"/never/db.sqlite"_s;
  {
    MyDatabase db(path);
    db.close();
    QVERIFY_THROWS_EXCEPTION(DatabaseError, db.connection());
  }
  QVERIFY(!QFile::exists(path));
}

void TestMyDatabase::failedOpenIsRetried() {
  TestEnv env;
  // A plain file where the folder should be: the opening fails and the object stays unopened.
  const QString blocker = env.root() + u"/blocker"_s;
  QFile f(blocker);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.close();
  MyDatabase db(blocker + u"/db.sqlite"_s);
  QVERIFY_THROWS_EXCEPTION(DatabaseError, db.connection());
  QCOMPARE(db.state(), MyDatabase::State::Made);
  QVERIFY(QFile::remove(blocker));
  QCOMPARE(db.recipeDao().queryAllBeanCount(), 0);
  QCOMPARE(db.state(), MyDatabase::State::Open);
}

void TestMyDatabase::regexp_data() {
  QTest::addColumn<QString>("sql");
  QTest::addColumn<QString>("expected");  // "1", "0", "null" or "error"
  QTest::newRow("anchored start") << u"SELECT 'local_a.jpg' REGEXP '^local_'"_s << u"1"_s;
  QTest::newRow("anchored later") << u"SELECT 'x/local_a.jpg' REGEXP '^local_'"_s << u"0"_s;
  QTest::newRow("search anywhere") << u"SELECT 'abcdef' REGEXP 'cd'"_s << u"1"_s;
  QTest::newRow("case sensitive") << u"SELECT 'LOCAL_a' REGEXP '^local_'"_s << u"0"_s;
  QTest::newRow("unicode") << u"SELECT '番茄炒蛋' REGEXP '番.炒'"_s << u"1"_s;
  QTest::newRow("null value") << u"SELECT NULL REGEXP '^local_'"_s << u"null"_s;
  QTest::newRow("null pattern") << u"SELECT 'a' REGEXP NULL"_s << u"null"_s;
  QTest::newRow("bad pattern") << u"SELECT 'a' REGEXP '('"_s << u"error"_s;
  QTest::newRow("number value") << u"SELECT 12 REGEXP '1'"_s << u"error"_s;
}

void TestMyDatabase::regexp() {
  QFETCH(QString, sql);
  QFETCH(QString, expected);
  StorageFixture f;
  auto run = [&]() -> QString {
    auto st = f.db->prepare(sql);
    st->executeStep();
    if (st->getColumn(0).isNull()) return u"null"_s;
    return QString::number(st->getColumn(0).getInt());
  };
  if (expected == u"error"_s) {
    QVERIFY_THROWS_EXCEPTION(std::exception, run());
  } else {
    QCOMPARE(run(), expected);
  }
}

void TestMyDatabase::nestedTransactionRollsBackInnerOnly() {
  StorageFixture f;
  TableAccess<TagTableData> tags(*f.db);
  const auto tag = [](const char* uid) {
    return TagTableData{QString::fromLatin1(uid), 1, MicroTime::fromSeconds(5), u"1"_s, u"n"_s, std::nullopt, 0};
  };
  f.db->transaction([&] {
    tags.insert(tag("outer"));
    try {
      f.db->transaction([&] {
        tags.insert(tag("inner"));
        throw std::runtime_error("fail");
      });
    } catch (const std::runtime_error&) {
    }
  });
  QVERIFY(tags.selectByKey(u"outer"_s));
  QVERIFY(!tags.selectByKey(u"inner"_s));
  QVERIFY(!f.db->inTransaction());
}

namespace {
// Turns the next COMMIT into a failure, as a full disk or an I/O error would.
int failOneCommit(void* left) {
  auto* count = static_cast<int*>(left);
  if (*count <= 0) return 0;
  --*count;
  return 1;
}
}  // namespace

void TestMyDatabase::failedCommitLeavesTheConnectionUsable() {
  StorageFixture f;
  TableAccess<TagTableData> tags(*f.db);
  const auto tag = [](const char* uid) {
    return TagTableData{QString::fromLatin1(uid), 1, MicroTime::fromSeconds(5), u"1"_s, u"n"_s, std::nullopt, 0};
  };
  tags.insert(tag("kept"));
  int failures = 1;
  sqlite3_commit_hook(f.db->connection().getHandle(), &failOneCommit, &failures);
  QVERIFY_THROWS_EXCEPTION(DatabaseError, f.db->transaction([&] { tags.insert(tag("lost")); }));
  QCOMPARE(failures, 0);
  QVERIFY(!f.db->inTransaction());
  QVERIFY(!tags.selectByKey(u"lost"_s));

  // Later transactions, plain and nested, work as before.
  f.db->tagDao().delBean(u"kept"_s);
  QVERIFY(!tags.selectByKey(u"kept"_s));
  f.db->transaction([&] {
    tags.insert(tag("outer"));
    f.db->transaction([&] { tags.insert(tag("inner")); });
  });
  QVERIFY(tags.selectByKey(u"outer"_s));
  QVERIFY(tags.selectByKey(u"inner"_s));
  QVERIFY(!f.db->inTransaction());
  sqlite3_commit_hook(f.db->connection().getHandle(), nullptr, nullptr);
}

void TestMyDatabase::rowFormsAndChecks() {
  StorageFixture f;
  TableAccess<ExperienceTableData> notes(*f.db);
  ExperienceTableData row{
      u"e1"_s,      4,       MicroTime::fromUs(1700000000123456), std::nullopt, std::nullopt, std::nullopt,
      std::nullopt, u"r1"_s, MicroTime::fromSeconds(1700000000)};
  notes.insert(row);
  const auto back = notes.selectByKey(u"e1"_s);
  QVERIFY(back);
  // Rows keep whole seconds, so the row read back differs from the one written.
  QVERIFY(!(*back == row));
  QCOMPARE(back->updateTime, MicroTime::fromSeconds(1700000000));

  const OrderedJson json = RowMap::toJson(*back);
  QCOMPARE(
      QString::fromStdString(json.dump()),
      uR"({"uid":"e1","usn":4,"updateTime":1700000000000,"content":null,"imageUris":null,"voicePath":null,"voiceText":null,"recipeId":"r1","createTime":1700000000000})"_s);
  QVERIFY(RowMap::toString(OtherTableData{u"o1"_s, 1, {}, 0, u""_s}).startsWith(u"OtherTableData(uid: o1, usn: 1"_s));

  // Nulls left out on request; NOT NULL columns always present.
  QCOMPARE(RowMap::toColumns(*back, true).size(), std::size_t(5));
  QCOMPARE(RowMap::toColumns(*back, false).size(), std::size_t(9));

  // An insert lacking required columns names them and writes nothing.
  try {
    TableAccess<RecipeTableData>(*f.db).insertValues({{Db::recipe().column("uid"), u"r"_s}});
    QFAIL("insert without required columns passed");
  } catch (const InvalidDataError& e) {
    const QString msg = QString::fromUtf8(e.what());
    QVERIFY2(msg.contains(u"usn"_s) && msg.contains(u"updateTime"_s) && msg.contains(u"lastCheckTime"_s), e.what());
  }
  QCOMPARE(f.db->recipeDao().queryAllBeanCount(), 0);

  // A NULL for a NOT NULL column fails the read; a prefixed result row is read by prefix.
  SqlRow joined{{u"l.uid"_s, u"k"_s},
                {u"l.usn"_s, qint64(2)},
                {u"l.update_time"_s, qint64(3)},
                {u"l.recipe_id"_s, u"r"_s},
                {u"l.tag_id"_s, u"t"_s}};
  QCOMPARE(RecipeTagLinkTableTable().map(joined, u"l"_s).tagId, u"t"_s);
  joined.remove(u"l.tag_id"_s);
  QVERIFY_THROWS_EXCEPTION(DatabaseError, RecipeTagLinkTableTable().map(joined, u"l"_s));

  // A plan-condition row inserted without its flags reads them back as 1.
  TableAccess<PlanConditionTableData> conds(*f.db);
  ColumnValues partial;
  for (const char* c : {"uid", "usn", "update_time", "index", "count", "combine_type"})
    partial.emplace_back(Db::planCondition().column(c), std::strcmp(c, "uid") == 0 || std::strcmp(c, "index") == 0
                                                            ? SqlValue(u"c1"_s)
                                                            : SqlValue(qint64(1)));
  conds.insertValues(partial);
  const auto cond = conds.selectByKey(u"c1"_s);
  QCOMPARE(cond->isOpen, 1);
  QCOMPARE(cond->isRepeat, 1);
  QCOMPARE(cond->isAutoName, 1);
}

void TestMyDatabase::companionWritesOnlyPresentColumns() {
  StorageFixture f;
  TableAccess<PlanTableData> plans(*f.db);
  PlanTableData row{u"p1"_s,
                    3,
                    MicroTime::fromSeconds(100),
                    u"5"_s,
                    1704067200000,
                    2,
                    u"note"_s,
                    u"local_a"_s,
                    u"v"_s,
                    u"早"_s,
                    std::nullopt,
                    std::nullopt,
                    u"1.5"_s};
  plans.insert(row);
  PlanTableCompanion c;
  c.set(&PlanTableData::image, std::optional<QString>(u"https://x/a"_s))
      .set(&PlanTableData::usn, qint64(9))
      .set(&PlanTableData::updateTime, MicroTime::fromSeconds(200));
  QCOMPARE(c.toColumns().size(), std::size_t(3));
  plans.update(c.toColumns(), TableAccess<PlanTableData>::keyIs(), {u"p1"_s});
  PlanTableData expected = row;
  expected.image = u"https://x/a"_s;
  expected.usn = 9;
  expected.updateTime = MicroTime::fromSeconds(200);
  QCOMPARE(*plans.selectByKey(u"p1"_s), expected);

  const auto merged = c.copyWith(PlanTableCompanion().set(&PlanTableData::usn, qint64(10)));
  QCOMPARE(merged.toColumns().size(), std::size_t(3));
  QCOMPARE(QString::fromLatin1(merged.toColumns()[0].first->name), u"usn"_s);  // column order
  QVERIFY(std::get<qint64>(merged.toColumns()[0].second) == 10);
}

void TestMyDatabase::tokenIsProtectedAtRestAndMaskedInForms() {
  StorageFixture f;
  const UserTableData user{42, u"u-42"_s, u"Ann"_s, std::nullopt, u"[]"_s, u"secret-token"_s, 0, 0, 0, 0, 0};
  f.db->userDao().addBean(user);
  const auto stored = TableAccess<UserTableData>(*f.db).selectByKey(qint64(42));
  QVERIFY(!stored->token.contains(u"secret-token"_s));
  QCOMPARE(f.db->userDao().queryBean(42)->token, u"secret-token"_s);

  QVERIFY(!RowMap::toString(user).contains(u"secret-token"_s));
  QVERIFY(!QString::fromStdString(RowMap::toJson(user).dump()).contains(u"secret-token"_s));
  QVERIFY(RowMap::toString(user).startsWith(u"UserTableData(id: 42"_s));

  // Without a protector the token is never written in the clear.
  ServiceRegistry::global().clear();
  QVERIFY_THROWS_EXCEPTION(DatabaseError, f.db->userDao().updateBean(user));
}

void TestMyDatabase::clearTokenIsProtectedOnFirstRead() {
  StorageFixture f;
  const UserTableData user{42, u"u-42"_s, u"Ann"_s, std::nullopt, u"[]"_s, u"unused"_s, 0, 0, 0, 0, 0};
  f.db->userDao().addBean(user);
  // As a run from before protection left it.
  f.db->exec(u"UPDATE user_db SET token = 'legacy-clear-token' WHERE id = 42"_s);
  const auto storedToken = [&] { return TableAccess<UserTableData>(*f.db).selectByKey(qint64(42))->token; };

  // A read inside a transaction that is rolled back takes its rewrite with it.
  try {
    f.db->transaction([&] {
      QCOMPARE(f.db->userDao().queryBean(42)->token, u"legacy-clear-token"_s);
      throw std::runtime_error("abandoned");
    });
  } catch (const std::runtime_error&) {
  }
  QCOMPARE(storedToken(), u"legacy-clear-token"_s);

  QCOMPARE(f.db->userDao().queryBean(42)->token, u"legacy-clear-token"_s);
  const QString stored = storedToken();
  QVERIFY(!stored.contains(u"legacy-clear-token"_s));
  QCOMPARE(DataProtection::instance()->unprotect(stored), std::optional<QString>(u"legacy-clear-token"_s));
  QCOMPARE(f.db->userDao().queryBean(42)->token, u"legacy-clear-token"_s);
  QCOMPARE(storedToken(), stored);  // rewritten once only
}

void TestMyDatabase::tokenUnderAnotherKeyReadsAsNoneAndIsKept() {
  StorageFixture f;
  DataProtection other(nullptr);
  other.setKey(QByteArray(32, 'o'));
  const QString foreign = other.protect(u"tok-old-key"_s);
  const UserTableData user{7, u"u-7"_s, u"Bo"_s, std::nullopt, u"[]"_s, u"unused"_s, 0, 0, 0, 0, 0};
  f.db->userDao().addBean(user);
  f.db->exec(u"UPDATE user_db SET token = '"_s + foreign + u"' WHERE id = 7"_s);
  const auto row = f.db->userDao().queryBean(7);
  QVERIFY(row);
  QVERIFY(row->token.isEmpty());
  QCOMPARE(TableAccess<UserTableData>(*f.db).selectByKey(qint64(7))->token, foreign);
}

namespace {
// How much of the file at path this process has mapped (Linux).
qint64 mappedBytes(const QString& path) {
  QFile maps(u"/proc/self/maps"_s);
  if (!maps.open(QIODevice::ReadOnly)) return -1;
  qint64 total = 0;
  const QByteArray wanted = QFileInfo(path).canonicalFilePath().toUtf8();
  for (const QByteArray& line : maps.readAll().split('\n')) {
    if (!line.endsWith(wanted)) continue;
    const QList<QByteArray> range = line.left(line.indexOf(' ')).split('-');
    total += range.value(1).toLongLong(nullptr, 16) - range.value(0).toLongLong(nullptr, 16);
  }
  return total;
}

// Rows of table "big" that take a page each, numbered from `from`, in one transaction.
void insertPages(MyDatabase& db, int from, int count) {
  db.transaction([&] {
    for (int i = from; i < from + count; ++i) {
      auto st = db.prepare(u"INSERT INTO \"big\" VALUES (?, zeroblob(4000))"_s);
      st->bind(1, i);
      st->exec();
    }
  });
}
// How much of the file at path this process holds in memory through its maps (Linux).
qint64 residentMappedBytes(const QString& path) {
  QFile smaps(u"/proc/self/smaps"_s);
  if (!smaps.open(QIODevice::ReadOnly)) return -1;
  const QByteArray wanted = QFileInfo(path).canonicalFilePath().toUtf8();
  qint64 total = 0;
  bool inWanted = false;
  for (const QByteArray& line : smaps.readAll().split('\n')) {
    if (!line.isEmpty() && (line.at(0) >= '0' && line.at(0) <= '9' || line.at(0) >= 'a' && line.at(0) <= 'f') &&
        line.contains('-') && line.indexOf(' ') > line.indexOf('-'))
      inWanted = line.endsWith(wanted);
    else if (inWanted && line.startsWith("Rss:"))
      total += line.mid(4).trimmed().split(' ').value(0).toLongLong() * 1024;
  }
  return total;
}
// The salts of the write-ahead log's header: new ones each time the log starts over.
QByteArray logSalts(const QString& path) {
  QFile log(path + u"-wal"_s);
  if (!log.open(QIODevice::ReadOnly)) return {};
  return log.read(24).mid(16);
}
int countRows(MyDatabase& db) {
  auto st = db.prepare(u"SELECT count(*) FROM \"big\""_s);
  return st->executeStep() ? st->getColumn(0).getInt() : -1;
}
// Table "big" of 1,500 pages, copied back into the file and mapped by db.
bool fillCopiedBack(MyDatabase& db, const QString& path) {
  db.exec(u"CREATE TABLE \"big\" (\"n\" INTEGER, \"body\" BLOB)"_s);
  insertPages(db, 0, 1500);
  WorkerPools::reader().waitForDone();
  return QTest::qWaitFor(
      [&] { return countRows(db) == 1500 && mappedBytes(path) >= QFileInfo(path).size() && QFileInfo(path).size() > 6'000'000; },
      10000);
}
}  // namespace

// Scans read the file through a memory map; pages still only in the write-ahead log, or past
// the end of the map, are read one by one. The log is copied back on another connection, so
// both the copy and the writer's map following the grown file are checked.
void TestMyDatabase::largeWritesReachTheFileThroughCheckpoints() {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"big.sqlite"_s);
  MyDatabase db(path);
  db.exec(u"CREATE TABLE \"big\" (\"n\" INTEGER, \"body\" BLOB)"_s);
  const auto fill = [&db](int from) { insertPages(db, from, 1500); };
  const auto rows = [&db] { return countRows(db); };
  QCOMPARE(rows(), 0);
  QVERIFY(mappedBytes(path) < 100'000);
  fill(0);
  // Over 1,500 pages are in the log now: the copy back runs off this thread, and the next
  // statement here maps the grown file. The next fill waits for the copy to end: one that
  // overlaps it appends to the log, as it should, and this test is about the log reused.
  WorkerPools::reader().waitForDone();
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 6'000'000, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(rows() == 1500 && mappedBytes(path) >= QFileInfo(path).size(), 10000);
  // And again after the log has been started over.
  fill(1500);
  WorkerPools::reader().waitForDone();
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 12'000'000, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(rows() == 3000 && mappedBytes(path) >= QFileInfo(path).size(), 10000);
  // The log does not keep every page: it is reused once copied back.
  QVERIFY2(QFileInfo(path + u"-wal"_s).size() < 12'000'000,
           qPrintable(QString::number(QFileInfo(path + u"-wal"_s).size())));
}

// Mapping the file again costs every connection its warm map (unmapping a large one holds the
// thread for milliseconds): a checkpoint that adds a few pages to the file leaves the maps as
// they are, one that grows it by a sixteenth has them follow.
void TestMyDatabase::smallGrowthsKeepTheMaps() {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"big.sqlite"_s);
  MyDatabase db(path);
  db.exec(u"CREATE TABLE \"big\" (\"n\" INTEGER, \"body\" BLOB)"_s);
  const auto insert = [&db](int from, int count) { insertPages(db, from, count); };
  const auto rows = [&db] { return countRows(db); };
  const auto growths = [&db] { return db.readers()->fileGrowths()->load(); };
  insert(0, 1500);
  // Its copy back ends before the figures below are read.
  WorkerPools::reader().waitForDone();
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 6'000'000, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(rows() == 1500 && mappedBytes(path) >= QFileInfo(path).size(), 10000);
  const quint64 grown = growths();
  const qint64 mapped = mappedBytes(path);
  const qint64 before = QFileInfo(path).size();

  // Every page rewritten (a checkpoint is due) and five pages added.
  db.transaction([&] {
    db.exec(u"UPDATE \"big\" SET \"n\" = \"n\" + 1"_s);
    insert(1500, 5);
  });
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > before, 10000);
  WorkerPools::reader().waitForDone();
  QCOMPARE(rows(), 1505);
  QCOMPARE(growths(), grown);
  QCOMPARE(mappedBytes(path), mapped);

  // A sixteenth more and the maps follow.
  insert(1505, 1500);
  QTRY_VERIFY_WITH_TIMEOUT(growths() > grown, 10000);
  QTRY_VERIFY_WITH_TIMEOUT(rows() == 3005 && mappedBytes(path) >= QFileInfo(path).size(), 10000);
}

// After a checkpoint that copied the whole log, the next write starts the log over and waits for
// the disk to hold its new header: the checkpoint's connection makes that write, not the user's
// next edit. Nothing is lost or changed by it.
void TestMyDatabase::logStartsOverOffTheWritingConnection() {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"big.sqlite"_s);
  {
    MyDatabase db(path);
    db.exec(u"CREATE TABLE \"big\" (\"n\" INTEGER, \"body\" BLOB)"_s);
    insertPages(db, 0, 10);
    const QByteArray before = logSalts(path);
    QCOMPARE(before.size(), 8);
    insertPages(db, 10, 1500);
    WorkerPools::reader().waitForDone();
    QVERIFY(logSalts(path) != before);
    QCOMPARE(userVersion(path), MyDatabase::schemaVersion);
    // The log goes on from there.
    insertPages(db, 1510, 5);
    QCOMPARE(countRows(db), 1515);
    auto last = db.prepare(u"SELECT max(\"n\") FROM \"big\""_s);
    QVERIFY(last->executeStep());
    QCOMPARE(last->getColumn(0).getInt(), 1514);
  }
  SQLite::Database raw(path.toStdString(), SQLite::OPEN_READONLY);
  QCOMPARE(raw.execAndGet("SELECT count(*) FROM big").getInt(), 1515);
  QCOMPARE(raw.execAndGet("PRAGMA integrity_check").getString(), std::string("ok"));
}

// SQLite drops a connection's whole map when another connection wrote; a warm map of a large
// notebook took milliseconds to let go. The writer keeps its map, and reads what the other
// connection wrote.
void TestMyDatabase::writerKeepsItsWarmMapWhenAnotherConnectionWrites() {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"big.sqlite"_s);
  MyDatabase db(path);
  QVERIFY(fillCopiedBack(db, path));
  // Every page read through the map.
  { auto all = db.prepare(u"SELECT sum(length(\"body\")) FROM \"big\""_s); QVERIFY(all->executeStep()); }
  const qint64 warm = residentMappedBytes(path);
  QVERIFY2(warm > 5'000'000, qPrintable(QString::number(warm)));
  {
    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
    other.exec("UPDATE big SET n = n + 10000 WHERE n < 3");
  }
  auto one = db.prepare(u"SELECT \"n\" FROM \"big\" WHERE rowid = 1"_s);
  QVERIFY(one->executeStep());
  QCOMPARE(one->getColumn(0).getInt(), 10000);
  QVERIFY2(residentMappedBytes(path) > warm / 2, qPrintable(QString::number(residentMappedBytes(path))));
}

// The map is kept only while it cannot reach past the file's end: a file another connection made
// smaller, then grew again, reads as it now is.
void TestMyDatabase::fileMadeSmallerAndGrownAgainReadsRight() {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"big.sqlite"_s);
  MyDatabase db(path);
  QVERIFY(fillCopiedBack(db, path));
  const qint64 full = QFileInfo(path).size();
  {
    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
    other.exec("DELETE FROM big WHERE n >= 100");
    other.exec("VACUUM");
    other.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  QVERIFY2(QFileInfo(path).size() < full / 2, qPrintable(QString::number(QFileInfo(path).size())));
  QCOMPARE(countRows(db), 100);
  {
    SQLite::Database other(path.toStdString(), SQLite::OPEN_READWRITE);
    other.exec("INSERT INTO big SELECT n + 5000, randomblob(4000) FROM big");
    other.exec("INSERT INTO big SELECT n + 10000, randomblob(4000) FROM big");
    other.exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  QCOMPARE(countRows(db), 400);
  auto sum = db.prepare(u"SELECT sum(\"n\"), sum(length(\"body\")) FROM \"big\""_s);
  QVERIFY(sum->executeStep());
  // 0..99, each + 5000, then all of those + 10000.
  QCOMPARE(sum->getColumn(0).getInt64(), qint64(4 * 4950 + 100 * 5000 * 2 + 200 * 10000));
  QCOMPARE(sum->getColumn(1).getInt64(), qint64(400 * 4000));
}

// A burst of writes (the upload's write-back) holds checkpoints off: the log grows past the
// usual 1,000 pages without one, and is copied back once released.
void TestMyDatabase::heldCheckpointsRunOnceReleased() {
  QTemporaryDir dir;
  const QString path = dir.filePath(u"big.sqlite"_s);
  MyDatabase db(path);
  db.exec(u"CREATE TABLE \"big\" (\"n\" INTEGER, \"body\" BLOB)"_s);
  const qint64 empty = QFileInfo(path).size();
  db.readers()->holdCheckpoints();
  for (int slice = 0; slice < 3; ++slice) insertPages(db, slice * 600, 600);
  WorkerPools::reader().waitForDone();
  QCOMPARE(QFileInfo(path).size(), empty);
  QVERIFY(QFileInfo(path + u"-wal"_s).size() > 7'000'000);
  db.readers()->releaseCheckpoints();
  QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() > 7'000'000, 10000);
  WorkerPools::reader().waitForDone();
  QCOMPARE(countRows(db), 1800);
}

QTEST_GUILESS_MAIN(TestMyDatabase)
#include "tst_my_database.moc"
