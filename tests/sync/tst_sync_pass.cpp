// The sync wire format, the sync pass and the apply step, against a scripted server and
// the development server.
#include "client_fixture.h"
#include "raw_answer_server.h"
#include "scripted_server.h"
#include "sync_data_gen.h"
#include "test_fakes.h"

#include "data/net/net_api_config.h"
#include "data/settings/kv_data.h"
#include "sync/sync_bounds.h"
#include "sync/sync_help.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

#include <map>

using namespace Qt::StringLiterals;

namespace {
// Says the pictures could not be uploaded.
class FailingImageDriver : public IImageUploadDriver {
public:
  QCoro::Task<std::optional<QString>> uploadAllImage(std::function<void(const QString&)> progress) override {
    progress(u"上传中"_s);
    co_return u"图片上传失败"_s;
  }
};

QByteArray envelope(const QByteArray& data) { return "{\"code\":0,\"msg\":\"ok\",\"data\":" + data + "}"; }

RecipeInfo addRecipe(MyDatabase& db, const QString& name) {
  RecipeInfo r = RecipeInfo::newRecipe();
  r.recipeName = name;
  r.foodList = QList<FoodInfo>{};
  r.stepList = QList<StepInfo>{};
  db.recipeDao().addBean(r);
  return r;
}

// The tag list of a first sync's size (its rows are read apart on the pool), still open
// after its last row, "t" (kept out of the test class, whose body moc reads).
QByteArray manyTags() {
  QByteArray many = R"({"serverMaxUsn":10,"planDel":["p"],"tagList":[)";
  for (int i = 0; i < 2000; ++i)
    many += R"({"uid":"t)" + QByteArray::number(i) + R"(","usn":10,"updateTime":1,"tagName":"x","level":0,"index":"1"},)";
  return many + R"({"uid":"t","usn":10,"updateTime":1,"tagName":"x","level":0,"index":"1"})";
}

// Thousands of recipes, then "r", whose ingredient text is not JSON.
QByteArray recipesThenUnwritable() {
  QByteArray recipes = R"({"serverMaxUsn":10,"recipeList":[)";
  for (int i = 0; i < 5000; ++i)
    recipes += R"({"uid":"r)" + QByteArray::number(i) +
               R"(","usn":10,"updateTime":1,"stepType":0,"recipeName":"汤","createTime":1,"lastCheckTime":1},)";
  return recipes +
         R"({"uid":"r","usn":10,"updateTime":1,"stepType":0,"foodListJson":"not json","createTime":1,"lastCheckTime":1}]})";
}

// A signed-in user with the given counters on a scripted server (no server call needed).
void signInScripted(ClientFixture& f, qint64 lastSyncUsn, qint64 localMaxUsn, qint64 serverMaxUsn, qint64 id = 77) {
  UserInfo u;
  u.id = id;
  u.uid = u"u"_s + QString::number(id);
  u.name = u"n"_s;
  u.token = u"secret-token"_s;
  u.serverMaxUsn = serverMaxUsn;
  QVERIFY(runTask(f.controller().loginNet(u, HomeEntryPath::login)));
  f.controller().setSyncState(false, std::nullopt, {1, lastSyncUsn, localMaxUsn, serverMaxUsn, true});
}
// A client signed in as 77 (lastSyncUsn 7, localMaxUsn 8, serverMaxUsn 7) on a scripted
// server, with its log recorded.
struct ScriptedClient {
  ScriptedServer server;
  ClientFixture f{u"http://127.0.0.1:"_s + QString::number(server.start()) + u"/v2/"_s};
  std::shared_ptr<RecordingLogger> log = std::make_shared<RecordingLogger>();
  ScriptedClient() {
    ILogger::registerInstance(log);
    signInScripted(f, 7, 8, 7);
  }
};
}  // namespace

class TestSyncPass : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() { qputenv("SYNC_CLIENT_TIMEOUT_MS", "1500"); }

  void wireFormat() {
    const auto check = CheckSyncResult::fromJson(Json::parse(QByteArray(R"({"time":12.0,"serverMaxUsn":42})")));
    QCOMPARE(check.time, std::optional<qint64>(12));
    QCOMPARE(check.serverMaxUsn, std::optional<qint64>(42));
    const auto answer = SyncReceiveDbInfo::fromJson(Json::parse(QByteArray(R"({"recipeList":null,"tagList":[]})")));
    QVERIFY(!answer.serverMaxUsn);
    QVERIFY(!answer.recipeList);
    QVERIFY(answer.tagList && answer.tagList->isEmpty());
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             SyncReceiveDbInfo::fromJson(Json::parse(QByteArray(R"({"recipeDel":[1]})"))));
    // A row that is no record is left out and counted; a list that is no list fails.
    const auto unreadable = SyncReceiveDbInfo::fromJson(Json::parse(QByteArray(R"({"tagList":[1]})")));
    QVERIFY(unreadable.tagList && unreadable.tagList->isEmpty());
    QCOMPARE(unreadable.unreadableRows, size_t(1));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, SyncReceiveDbInfo::fromJson(Json::parse(QByteArray(R"({"tagList":1})"))));

    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    const SyncReceiveInfo request = SyncHelp::createSyncReceiveInfo(*f.controller().user(), f.db(), false);
    const OrderedJson body = request.toJson();
    QCOMPARE(body.size(), size_t(3));
    QVERIFY(!body["data"].contains("allInventory"));
    QCOMPARE(body["data"].size(), size_t(15));  // all eight row lists and seven deletion lists
    QVERIFY(SyncHelp::createSyncReceiveInfo(*f.controller().user(), f.db(), true).toJson()["data"]["allInventory"] ==
            1);
  }

  void reloadFlags_data() {
    QTest::addColumn<QByteArray>("answer");
    QTest::addColumn<QStringList>("holders");
    QTest::newRow("shopping and meal times")
        << QByteArray(
               R"({"otherList":[{"uid":"a","usn":1,"updateTime":1,"status":0},{"uid":"b","usn":1,"updateTime":1,"status":1}]})")
        << QStringList{u"BuyTodoController"_s, u"MealTimeController"_s};
    QTest::newRow("link only") << QByteArray(R"({"recipeTagLinkDel":["x"]})") << QStringList{u"TagController"_s};
    QTest::newRow("notes only") << QByteArray(R"({"experienceDel":["x"]})") << QStringList();
    QTest::newRow("pantry groups") << QByteArray(R"({"otherList":[{"uid":"c","usn":1,"updateTime":1,"status":2}]})")
                                   << QStringList{u"InventoryController"_s};
    QTest::newRow("empty lists") << QByteArray(R"({"recipeList":[],"planDel":[]})") << QStringList();
    QTest::newRow("order") << QByteArray(
                                  R"({"planDel":["p"],"recipeDel":["r"],"tagDel":["t"],"planConditionDel":["c"]})")
                           << QStringList{u"TagController"_s, u"RecipeController"_s, u"PlanConditionController"_s,
                                          u"PlanController"_s};
  }
  void reloadFlags() {
    QFETCH(QByteArray, answer);
    QFETCH(QStringList, holders);
    QCOMPARE(AppControllerUpdateInfo(SyncReceiveDbInfo::fromJson(Json::parse(answer))).holderNames(), holders);
  }

  // The counters of the worked example, and an edit made while the exchange runs.
  void countersAcrossAPass() {
    ScriptedServer server;
    const quint16 port = server.start();
    ClientFixture f(u"http://127.0.0.1:"_s + QString::number(port) + u"/v2/"_s);
    signInScripted(f, 7, 8, 7);
    const RecipeInfo before = addRecipe(f.db(), u"before"_s);
    QCOMPARE(before.usn, qint64(8));
    server.answers = {{200, envelope(R"({"time":1709784306123,"serverMaxUsn":9})")},
                      {200, envelope(R"({"serverMaxUsn":10})")}};
    std::optional<RecipeInfo> during;
    server.onRequest = [&](const ScriptedServer::Received& r) {
      if (r.path.endsWith(u"/sync"_s)) during = addRecipe(f.db(), u"during"_s);
    };
    QVERIFY(runTask(f.controller().sync(true)));
    QCOMPARE(server.received.size(), 2);
    const OrderedJson body = Json::parse(server.received[1].body);
    QCOMPARE(body["lastSyncUsn"].get<qint64>(), qint64(7));
    QCOMPARE(body["localMaxUsn"].get<qint64>(), qint64(10));
    QCOMPARE(body["data"]["recipeList"].size(), size_t(1));
    QCOMPARE(body["data"]["recipeList"][0]["usn"].get<qint64>(), qint64(10));
    QVERIFY(during);
    QCOMPARE(during->usn, qint64(11));
    auto user = f.controller().user();
    QCOMPARE(user->lastSyncUsn, qint64(10));
    QCOMPARE(user->serverMaxUsn, std::optional<qint64>(10));
    QCOMPARE(user->localMaxUsn, qint64(11));
    QCOMPARE(user->lastSyncTime, std::optional<qint64>(1709784306123));
    const auto row = f.db().userDao().queryBean(77);
    QCOMPARE(row->lastSyncUsn, qint64(10));
    QCOMPARE(row->serverMaxUsn, std::optional<qint64>(10));
    QCOMPARE(row->isSyncing, qint64(0));
    QVERIFY(f.controller().syncStatus().startsWith(u"上次同步："_s));
    QVERIFY(f.controller().isNeedSync(during->usn));
  }

  // Edits keep landing while the pass builds and sends its upload set (on every turn of the
  // event loop). Whatever the server did not receive as it now stands must still count as
  // unsent afterwards, or the next pass would never send it.
  void editsDuringThePassStayUnsent() {
    ScriptedServer server;
    ClientFixture f(u"http://127.0.0.1:"_s + QString::number(server.start()) + u"/v2/"_s);
    signInScripted(f, 7, 8, 7);
    QStringList uids;
    for (int i = 0; i < 40; ++i) uids << addRecipe(f.db(), u"before "_s + QString::number(i)).uid;
    server.answers = {{200, envelope(R"({"time":1709784306123,"serverMaxUsn":9})")},
                      {200, envelope(R"({"serverMaxUsn":10})")}};
    int edits = 0;
    QTimer editor;
    QObject::connect(&editor, &QTimer::timeout, [&] {
      RecipeInfo r = *f.db().recipeDao().queryBean(uids[edits % uids.size()]);
      r.recipeName = u"edit "_s + QString::number(edits++);
      f.db().recipeDao().updateBean(r);
    });
    editor.start(0);
    QVERIFY(runTask(f.controller().sync(true)));
    editor.stop();
    QVERIFY(edits > 0);
    QCOMPARE(server.received.size(), 2);
    std::map<QString, QString> sent;
    const OrderedJson body = Json::parse(server.received[1].body);
    for (const auto& r : body["data"]["recipeList"])
      sent[QString::fromStdString(r["uid"].get<std::string>())] = QString::fromStdString(r["recipeName"].get<std::string>());
    for (const QString& uid : uids) {
      const RecipeInfo now = *f.db().recipeDao().queryBean(uid);
      const auto it = sent.find(uid);
      if (it == sent.end() || it->second != now.recipeName.value_or(QString()))
        QVERIFY2(f.controller().isNeedSync(now.usn), qPrintable(uid + u" "_s + QString::number(now.usn)));
    }
  }

  void nothingToDo_data() {
    QTest::addColumn<bool>("allInventory");
    QTest::newRow("no call") << false;
    QTest::newRow("whole pantry asked") << true;
  }
  void nothingToDo() {
    QFETCH(bool, allInventory);
    ScriptedServer server;
    ClientFixture f(u"http://127.0.0.1:"_s + QString::number(server.start()) + u"/v2/"_s);
    signInScripted(f, 5, 6, 5);
    KVData::instance().setAllInventory(allInventory);
    server.answers = {{200, envelope(R"({"time":1000,"serverMaxUsn":5})")}, {200, envelope(R"({"serverMaxUsn":5})")}};
    const bool exchanged = runTask(f.controller().sync(true));
    QCOMPARE(exchanged, allInventory);
    QCOMPARE(server.received.size(), allInventory ? 2 : 1);
    if (allInventory) QVERIFY(Json::parse(server.received[1].body)["data"]["allInventory"] == 1);
    QVERIFY(!KVData::instance().allInventory());
    QCOMPARE(f.controller().user()->lastSyncUsn, qint64(5));
    QCOMPARE(f.controller().user()->localMaxUsn, qint64(allInventory ? 7 : 6));
    QVERIFY(f.controller().syncStatus().startsWith(u"上次同步："_s));
  }

  void failures_data() {
    QTest::addColumn<QByteArray>("check");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("status");
    QTest::addColumn<int>("calls");
    QTest::newRow("check refused") << QByteArray(R"({"code":3,"msg":"busy"})") << QByteArray() << u"busy"_s << 1;
    QTest::newRow("check without usn") << envelope(R"({"time":1})") << QByteArray() << u"同步错误：服务器的回答无法读取"_s << 1;
    QTest::newRow("answer without usn") << envelope(R"({"time":1,"serverMaxUsn":9})") << envelope("{}")
                                        << u"同步错误：服务器的回答无法读取"_s << 2;
    // An answer that cannot be read is refused whole, before anything is written, and named as
    // the server's, not the network's.
    const QByteArray rows =
        R"({"serverMaxUsn":10,"planDel":["p"],"tagList":[{"uid":"t","usn":10,"updateTime":1,"tagName":"x","level":0,"index":"1"},)";
    QTest::newRow("answer cut short") << envelope(R"({"time":1,"serverMaxUsn":9})") << QByteArray(R"({"code":0,"data":)" + rows)
                                      << u"同步错误：服务器的回答无法读取"_s << 2;
    QTest::newRow("malformed answer") << envelope(R"({"time":1,"serverMaxUsn":9})") << envelope(rows + "]}x")
                                      << u"同步错误：服务器的回答无法读取"_s << 2;
    // Answers of a first sync's size, whose rows are read apart on the pool.
    const QByteArray many = manyTags();
    QTest::newRow("large answer cut short") << envelope(R"({"time":1,"serverMaxUsn":9})")
                                            << envelope(many).left(envelope(many).size() * 2 / 3)
                                            << u"同步错误：服务器的回答无法读取"_s << 2;
    QTest::newRow("large answer with a broken row")
        << envelope(R"({"time":1,"serverMaxUsn":9})") << envelope(many + R"(,{"uid":"t",}]})") << u"同步错误：服务器的回答无法读取"_s
        << 2;
  }
  // Rows that cannot be read are left out, logged and counted; the rest is stored, the pass
  // completes and the user hears how many were skipped (one such row stopped every sync).
  void unreadableRowsAreLeftOut_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("tags");
    QTest::addColumn<int>("recipes");
    const QByteArray tag = R"({"uid":"t","usn":10,"updateTime":1,"tagName":"x","level":0,"index":"1"})";
    QTest::newRow("ingredients not JSON")
        << envelope(
               R"({"serverMaxUsn":10,"recipeList":[{"uid":"r","usn":10,"updateTime":1,"stepType":0,"foodListJson":"not json","createTime":1,"lastCheckTime":1}],"planDel":["p"]})")
        << 0 << 1;
    QTest::newRow("a row that is not a record")
        << envelope(R"({"serverMaxUsn":10,"planDel":["p"],"tagList":[)" + tag + ",7]}") << 1 << 1;
    QTest::newRow("large answer with a row that is not a record") << envelope(manyTags() + ",[]]}") << 2001 << 1;
    // Rows are made ready a batch ahead of the writes: one that cannot become a table row
    // after thousands is left out the same way.
    QTest::newRow("unreadable row after thousands") << envelope(recipesThenUnwritable()) << 0 << 5001;
  }
  void unreadableRowsAreLeftOut() {
    QFETCH(QByteArray, data);
    QFETCH(int, tags);
    QFETCH(int, recipes);
    ScriptedClient client;
    auto& [server, f, log] = client;
    addRecipe(f.db(), u"x"_s);
    server.answers = {{200, envelope(R"({"time":1,"serverMaxUsn":9})")}, {200, data}};
    QVERIFY2(runTask(f.controller().sync(true)), qPrintable(f.controller().syncStatus()));
    QVERIFY(f.controller().syncStatus().startsWith(u"上次同步："_s));
    QCOMPARE(f.db().userDao().queryBean(77)->lastSyncUsn, qint64(10));
    QCOMPARE(f.db().tagDao().queryAllTag().value_or(QList<TagInfo>()).size(), tags);
    QCOMPARE(f.db().recipeDao().queryAllBeanCount(), recipes);
    QVERIFY(!f.db().recipeDao().queryBean(u"r"_s));
    QCOMPARE(f.session->snacks(), QStringList{u"1 条数据无法读取，已跳过"_s});
    int logged = 0;
    for (const auto& line : log->lines) logged += line.startsWith(u"sync_row_refused"_s) && line.contains(u"cannot be read"_s);
    QCOMPARE(logged, 1);
  }

  // Rules whose terms cannot be read are left out and counted like other unreadable rows: the
  // stored copy of one stays as it was, and the readable rule of the same answer goes in.
  void unreadableRulesAreLeftOut() {
    ScriptedClient client;
    auto& [server, f, log] = client;
    PlanConditionInfo stored;
    stored.uid = u"bad"_s;
    stored.usn = 5;
    stored.index = u"1"_s;
    stored.name = u"stored"_s;
    stored.expression = {{1, u"01汤"_s, {}}};
    f.db().planConditionDao().updateBean(stored, false);
    // expression: JSON with ' for ".
    const auto rule = [](const char* uid, QString expression) {
      const OrderedJson row = {{"uid", uid},     {"usn", 10},       {"updateTime", 1},
                               {"name", "n"},    {"open", 1},       {"repeat", 1},
                               {"autoName", 0},  {"count", 1},      {"combineType", 1},
                               {"expression", expression.replace(u'\'', u'"').toStdString()},
                               {"index", "2"}};
      return QByteArray::fromStdString(row.dump());
    };
    server.answers = {{200, envelope(R"({"time":1,"serverMaxUsn":9})")},
                      {200, envelope(R"({"serverMaxUsn":10,"planConditionList":[)" +
                                     rule("bad", u"[{'i':'0','s':'t'},{'i':1,'s':'01鱼'}]"_s) + "," +
                                     rule("torn", u"[{'i':1,"_s) + "," +
                                     rule("good", u"[{'i':1,'s':'02番茄'}]"_s) + "]}")}};
    QVERIFY2(runTask(f.controller().sync(true)), qPrintable(f.controller().syncStatus()));
    QVERIFY(f.controller().syncStatus().startsWith(u"上次同步："_s));
    QCOMPARE(f.session->snacks(), QStringList{u"2 条数据无法读取，已跳过"_s});
    auto& rules = f.db().planConditionDao();
    QCOMPARE(rules.queryBean(u"good"_s)->expression.size(), 1);
    QVERIFY(!rules.queryBean(u"torn"_s));
    const auto kept = rules.queryBean(u"bad"_s);
    QVERIFY(kept);
    QCOMPARE(kept->name, std::optional<QString>(u"stored"_s));
    QCOMPARE(kept->toTabData().expression, std::optional<QString>(QString::fromUtf8(OrderedJson::array({{{"i", 1}, {"s", "01汤"}}}).dump())));
    int logged = 0;
    for (const auto& line : log->lines) logged += line.startsWith(u"sync_row_refused"_s) && line.contains(u"cannot be read"_s);
    QCOMPARE(logged, 2);
  }

  // A stored rule whose terms cannot be read goes up as it is stored, beside the readable ones:
  // reading it for the upload failed the pass, and every later one.
  void unreadableStoredRuleGoesUpAsStored() {
    ScriptedClient client;
    auto& [server, f, log] = client;
    const std::string torn = OrderedJson::array({{{"i", "0"}, {"s", "t"}}}).dump();
    PlanConditionTableData row;
    row.uid = u"torn"_s;
    row.usn = 50;
    row.index = u"1"_s;
    row.name = u"n"_s;
    row.expression = QString::fromStdString(torn);
    f.db().planConditionDao().table().insert(row);
    server.answers = {{200, envelope(R"({"time":1,"serverMaxUsn":9})")}, {200, envelope(R"({"serverMaxUsn":60})")}};
    QVERIFY2(runTask(f.controller().sync(true)), qPrintable(f.controller().syncStatus()));
    QCOMPARE(server.received.size(), 2);
    const OrderedJson body = Json::parse(server.received[1].body);
    QCOMPARE(body["data"]["planConditionList"].size(), size_t(1));
    QCOMPARE(body["data"]["planConditionList"][0]["uid"].get<std::string>(), std::string("torn"));
    QCOMPARE(body["data"]["planConditionList"][0]["expression"].get<std::string>(), torn);
  }

  // A uid the answer both lists and deletes is deleted; links and notes naming a recipe or tag
  // that is not in the notebook afterwards are left out and counted; the rest goes in.
  void deletedAndDanglingRows_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<int>("links");
    QTest::addColumn<int>("notes");
    QTest::addColumn<int>("skipped");
    const QByteArray tag = R"({"uid":"t","usn":10,"updateTime":1,"tagName":"x","level":0,"index":"1"})";
    const QByteArray recipe =
        R"({"uid":"r","usn":10,"updateTime":1,"stepType":0,"recipeName":"汤","createTime":1,"lastCheckTime":1})";
    const auto link = [](const char* uid, const char* recipeId, const char* tagId) {
      return QStringLiteral("{\"uid\":\"%1\",\"usn\":10,\"updateTime\":1,\"tagId\":\"%2\",\"recipeId\":\"%3\"}")
          .arg(QString::fromLatin1(uid), QString::fromLatin1(tagId), QString::fromLatin1(recipeId))
          .toUtf8();
    };
    const auto note = [](const char* uid, const char* recipeId) {
      return QStringLiteral("{\"uid\":\"%1\",\"usn\":10,\"updateTime\":1,\"recipeId\":\"%2\",\"content\":\"x\",\"createTime\":1}")
          .arg(QString::fromLatin1(uid), QString::fromLatin1(recipeId))
          .toUtf8();
    };
    QTest::newRow("listed and deleted")
        << envelope(R"({"serverMaxUsn":10,"tagList":[)" + tag + R"(,{"uid":"u","usn":10,"updateTime":1,"tagName":"y","level":0,"index":"2"}],"tagDel":["t"]})")
        << QStringList{u"y"_s} << 0 << 0 << 0;
    QTest::newRow("links and notes whose recipe and tag are there")
        << envelope(R"({"serverMaxUsn":10,"recipeList":[)" + recipe + R"(],"tagList":[)" + tag +
                    R"(],"recipeTagLinkList":[)" + link("l", "r", "t") + R"(],"experienceList":[)" + note("e", "r") +
                    "]}")
        << QStringList{u"x"_s} << 1 << 1 << 0;
    QTest::newRow("links and notes naming what is not there")
        << envelope(R"({"serverMaxUsn":10,"recipeList":[)" + recipe + R"(],"tagList":[)" + tag +
                    R"(],"recipeTagLinkList":[)" + link("l1", "nope", "t") + "," + link("l2", "r", "nope") + "," +
                    link("l3", "r", "t") + R"(],"experienceList":[)" + note("e1", "nope") + "," + note("e2", "r") +
                    "]}")
        << QStringList{u"x"_s} << 1 << 1 << 3;
    QTest::newRow("a recipe listed and deleted takes its links and notes")
        << envelope(R"({"serverMaxUsn":10,"recipeList":[)" + recipe + R"(],"tagList":[)" + tag +
                    R"(],"recipeTagLinkList":[)" + link("l", "r", "t") + R"(],"experienceList":[)" + note("e", "r") +
                    R"(],"recipeDel":["r"]})")
        << QStringList{u"x"_s} << 0 << 0 << 0;
  }
  void deletedAndDanglingRows() {
    QFETCH(QByteArray, data);
    QFETCH(QStringList, tags);
    QFETCH(int, links);
    QFETCH(int, notes);
    QFETCH(int, skipped);
    ScriptedClient client;
    auto& [server, f, log] = client;
    server.answers = {{200, envelope(R"({"time":1,"serverMaxUsn":9})")}, {200, data}};
    QVERIFY2(runTask(f.controller().sync(true)), qPrintable(f.controller().syncStatus()));
    QCOMPARE(f.db().userDao().queryBean(77)->lastSyncUsn, qint64(10));
    QStringList stored;
    for (const auto& t : f.db().tagDao().queryAllTag().value_or(QList<TagInfo>())) stored << t.tagName;
    QCOMPARE(stored, tags);
    const auto count = [&](const char* table) {
      return f.db().connection().execAndGet(std::string("SELECT count(*) FROM ") + table).getInt();
    };
    QCOMPARE(count("recipe_tag_link"), links);
    QCOMPARE(count("experience"), notes);
    QCOMPARE(f.session->snacks(),
             skipped ? QStringList{QString::number(skipped) + u" 条数据无法读取，已跳过"_s} : QStringList{});
  }

  // A write the notebook refuses names the storage, not the network, and keeps nothing.
  void failedApplyNamesTheStorage() {
    ScriptedClient client;
    auto& [server, f, log] = client;
    f.db().exec(u"CREATE TRIGGER refuse BEFORE INSERT ON tag BEGIN SELECT RAISE(ABORT, 'refused'); END"_s);
    server.answers = {{200, envelope(R"({"time":1,"serverMaxUsn":9})")}, {200, envelope(manyTags() + "]}")}};
    QVERIFY(!runTask(f.controller().sync(true)));
    QCOMPARE(f.controller().syncStatus(), u"同步写入数据失败：存储出错"_s);
    QCOMPARE(f.db().userDao().queryBean(77)->lastSyncUsn, qint64(7));
    QVERIFY(f.db().tagDao().queryAllTag().value_or(QList<TagInfo>()).isEmpty());
  }

  void failures() {
    QFETCH(QByteArray, check);
    QFETCH(QByteArray, data);
    QFETCH(QString, status);
    QFETCH(int, calls);
    ScriptedClient client;
    auto& [server, f, log] = client;
    addRecipe(f.db(), u"x"_s);
    KVData::instance().setAllInventory(true);
    server.answers = {{200, check}, {200, data}};
    QVERIFY(!runTask(f.controller().sync(true)));
    QCOMPARE(server.received.size(), calls);
    QCOMPARE(f.controller().syncStatus(), status);
    QCOMPARE(f.controller().isSyncing(), false);
    QCOMPARE(f.controller().user()->lastSyncUsn, qint64(7));
    QCOMPARE(f.db().userDao().queryBean(77)->lastSyncUsn, qint64(7));
    QCOMPARE(f.db().userDao().queryBean(77)->isSyncing, qint64(0));
    // The check's usn is stored only by a pass that succeeds.
    QCOMPARE(f.controller().user()->serverMaxUsn, std::optional<qint64>(7));
    QCOMPARE(f.db().userDao().queryBean(77)->serverMaxUsn, std::optional<qint64>(7));
    QVERIFY(KVData::instance().allInventory());  // rolled back with the rest
    QVERIFY(!f.db().recipeDao().queryBean(u"r"_s));
    QVERIFY(!f.db().tagDao().queryBean(u"t"_s));
    QCOMPARE(f.db().recipeDao().queryAllBeanCount(), 1);  // only the one made here
  }

  // A usn or time no real account has: the pass stops with its own message and nothing
  // written; an edit made after it still gets a usn a pass sends, and the next pass with
  // sane answers sends every pending row.
  void outOfRangeAnswerRefused_data() {
    QTest::addColumn<QByteArray>("check");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("calls");
    const QByteArray check = envelope(R"({"time":1709784306123,"serverMaxUsn":9})");
    const QByteArray tag = R"({"uid":"t","usn":10,"updateTime":1,"tagName":"x","level":0,"index":"1"})";
    auto answer = [](const QByteArray& rows) { return envelope(R"({"serverMaxUsn":10,"tagList":[)" + rows + "]}"); };
    QTest::newRow("check usn 2^63-1") << envelope(R"({"time":1709784306123,"serverMaxUsn":9223372036854775807})")
                                      << QByteArray() << 1;
    QTest::newRow("check usn negative") << envelope(R"({"time":1709784306123,"serverMaxUsn":-5})") << QByteArray()
                                        << 1;
    QTest::newRow("check time 2^63-1") << envelope(R"({"time":9223372036854775807,"serverMaxUsn":9})") << QByteArray()
                                       << 1;
    QTest::newRow("answer usn 2^63-1") << check << envelope(R"({"serverMaxUsn":9223372036854775807})") << 2;
    QTest::newRow("answer usn just above the range")
        << check << envelope(R"({"serverMaxUsn":)" + QByteArray::number(SyncBounds::kMaxUsn + 1) + "}") << 2;
    QTest::newRow("row usn 2^63-1") << check
                                    << answer(tag + R"(,{"uid":"u","usn":9223372036854775807,"updateTime":1,)"
                                                    R"("tagName":"y","level":0,"index":"2"})")
                                    << 2;
    QTest::newRow("row updateTime 2^63-1")
        << check
        << answer(tag + R"(,{"uid":"u","usn":10,"updateTime":9223372036854775807,"tagName":"y","level":0,"index":"2"})")
        << 2;
    QTest::newRow("row updateTime -2^63")
        << check
        << answer(tag + R"(,{"uid":"u","usn":10,"updateTime":-9223372036854775808,"tagName":"y","level":0,"index":"2"})")
        << 2;
  }
  void outOfRangeAnswerRefused() {
    QFETCH(QByteArray, check);
    QFETCH(QByteArray, data);
    QFETCH(int, calls);
    ScriptedClient client;
    auto& [server, f, log] = client;
    const RecipeInfo before = addRecipe(f.db(), u"before"_s);
    server.answers = {{200, check}, {200, data}};
    QVERIFY(!runTask(f.controller().sync(true)));
    QCOMPARE(server.received.size(), calls);
    QCOMPARE(f.controller().syncStatus(), u"同步错误：服务器数据超出范围"_s);
    QVERIFY2(log->errors.contains(u"sync_answer_out_of_range"_s), qPrintable(log->lines.join(u'\n')));
    const auto row = f.db().userDao().queryBean(77);
    for (const UserInfo& user : {*f.controller().user(), UserInfo::tableData(*row)}) {
      QCOMPARE(user.lastSyncUsn, qint64(7));
      QCOMPARE(user.serverMaxUsn, std::optional<qint64>(7));
      QCOMPARE(user.lastSyncTime, std::optional<qint64>(1));
      QVERIFY(user.localMaxUsn <= SyncBounds::kMaxUsn);
    }
    QVERIFY(!f.db().tagDao().queryBean(u"t"_s));

    const RecipeInfo after = addRecipe(f.db(), u"after"_s);
    QVERIFY(after.usn > 7 && after.usn <= SyncBounds::kMaxUsn);
    server.received.clear();
    server.answers = {{200, envelope(R"({"time":1709784306123,"serverMaxUsn":9})")},
                      {200, envelope(R"({"serverMaxUsn":12})")}};
    QVERIFY2(runTask(f.controller().sync(true)), qPrintable(f.controller().syncStatus()));
    const OrderedJson sent = Json::parse(server.received[1].body)["data"]["recipeList"];
    QStringList uids;
    for (const auto& r : sent) uids << QString::fromStdString(r["uid"].get<std::string>());
    uids.sort();
    QStringList expected{before.uid, after.uid};
    expected.sort();
    QCOMPARE(uids, expected);
    QCOMPARE(f.controller().user()->lastSyncUsn, qint64(12));
  }

  // Answers a well-behaved server never gives: more bytes than the cap (declared or not)
  // and one that drips in forever. Each ends the pass as a transport failure, with its
  // reason in the log and nothing written.
  void hostileAnswerEndsThePass_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("reason");
    QTest::newRow("declared 4 GiB") << int(RawAnswerServer::Mode::declaredHuge) << u"answer larger than"_s;
    QTest::newRow("endless") << int(RawAnswerServer::Mode::endless) << u"answer larger than"_s;
    QTest::newRow("a byte every 100 ms") << int(RawAnswerServer::Mode::drip) << u"no complete answer within"_s;
  }
  void hostileAnswerEndsThePass() {
    QFETCH(int, mode);
    QFETCH(QString, reason);
    RawAnswerServer server;
    server.mode = RawAnswerServer::Mode(mode);
    server.hostilePath = u"/api/data/sync"_s;
    server.normal = [](const QString&) { return envelope(R"({"time":1709784306123,"serverMaxUsn":9})"); };
    const quint16 port = server.start();
    qputenv("SYNC_CLIENT_MAX_ANSWER_BYTES", QByteArray::number(1024 * 1024));
    qputenv("SYNC_CLIENT_TOTAL_TIMEOUT_MS", "1200");
    ClientFixture f(u"http://127.0.0.1:"_s + QString::number(port) + u"/v2/"_s);
    qunsetenv("SYNC_CLIENT_MAX_ANSWER_BYTES");
    qunsetenv("SYNC_CLIENT_TOTAL_TIMEOUT_MS");
    auto log = std::make_shared<RecordingLogger>();
    ILogger::registerInstance(log);
    signInScripted(f, 7, 8, 7);
    addRecipe(f.db(), u"mine"_s);
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!runTask(f.controller().sync(true)));
    QVERIFY2(clock.elapsed() < 30'000, "the pass must end by itself");  // not a speed check: a hang guard
    QVERIFY2(log->lines.join(u'\n').contains(reason), qPrintable(log->lines.join(u'\n')));
    QVERIFY(!f.controller().syncStatus().startsWith(u"上次同步："_s));
    // The cap stops the reading long before the server has sent its 64 MiB.
    if (server.mode != RawAnswerServer::Mode::drip) QVERIFY(server.sent < server.sendLimit);
    const auto row = f.db().userDao().queryBean(77);
    QCOMPARE(row->lastSyncUsn, qint64(7));
    QCOMPARE(row->serverMaxUsn, std::optional<qint64>(7));
    QCOMPARE(f.controller().isSyncing(), false);
  }

  // A first sync's answer arriving a few KB at a time is read as it comes: whole, it is
  // stored; cut short, broken in the middle, cut off by the connection or over the cap, the
  // pass fails with its error and nothing of it is written.
  void answerInPieces_data() {
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("closeAfter");
    QTest::addColumn<QString>("status");
    const QByteArray many = manyTags();
    const QByteArray whole = envelope(many + "]}");
    QTest::newRow("whole") << whole << qint64(-1) << QString();
    QTest::newRow("JSON cut short") << whole.left(whole.size() * 2 / 3) << qint64(-1) << u"同步错误：服务器的回答无法读取"_s;
    QTest::newRow("a broken row in the middle")
        << QByteArray(whole).insert(whole.indexOf(R"({"uid":"t1000")"), R"({"uid":"x",},)") << qint64(-1)
        << u"同步错误：服务器的回答无法读取"_s;
    QTest::newRow("connection closed early") << whole << qint64(whole.size() / 2) << u"网络请求异常（2）"_s;
    QTest::newRow("over the cap") << whole + QByteArray(200 * 1024, ' ') << qint64(-1) << u"网络请求异常（2）"_s;
  }
  void answerInPieces() {
    QFETCH(QByteArray, body);
    QFETCH(qint64, closeAfter);
    QFETCH(QString, status);
    RawAnswerServer server;
    server.mode = RawAnswerServer::Mode::pieces;
    server.pieces = body;
    server.pieceSize = 4000;
    server.closeAfter = closeAfter;
    server.hostilePath = u"/api/data/sync"_s;
    server.normal = [](const QString&) { return envelope(R"({"time":1709784306123,"serverMaxUsn":9})"); };
    const quint16 port = server.start();
    qputenv("SYNC_CLIENT_MAX_ANSWER_BYTES", QByteArray::number(300 * 1024));
    ClientFixture f(u"http://127.0.0.1:"_s + QString::number(port) + u"/v2/"_s);
    qunsetenv("SYNC_CLIENT_MAX_ANSWER_BYTES");
    auto log = std::make_shared<RecordingLogger>();
    ILogger::registerInstance(log);
    signInScripted(f, 7, 8, 7);
    addRecipe(f.db(), u"mine"_s);
    const bool ok = runTask(f.controller().sync(true));
    const auto row = f.db().userDao().queryBean(77);
    if (status.isEmpty()) {
      QVERIFY2(ok, qPrintable(f.controller().syncStatus() + u'\n' + log->lines.join(u'\n')));
      QCOMPARE(f.db().tagDao().queryAllTag().value_or(QList<TagInfo>()).size(), 2001);
      QCOMPARE(row->lastSyncUsn, qint64(10));
      return;
    }
    QVERIFY(!ok);
    QCOMPARE(f.controller().syncStatus(), status);
    QVERIFY(!f.db().tagDao().queryBean(u"t"_s));
    QVERIFY(!f.db().tagDao().queryBean(u"t0"_s));
    QCOMPARE(row->lastSyncUsn, qint64(7));
    QCOMPARE(row->serverMaxUsn, std::optional<qint64>(7));
    QCOMPARE(f.controller().isSyncing(), false);
  }

  // A received row over the text limits, or with a broken uid, is left out and logged; the
  // rest of the answer is stored and the pass goes on.
  void oversizedRowsAreLeftOut() {
    ScriptedServer server;
    ClientFixture f(u"http://127.0.0.1:"_s + QString::number(server.start()) + u"/v2/"_s);
    auto log = std::make_shared<RecordingLogger>();
    ILogger::registerInstance(log);
    signInScripted(f, 7, 8, 7);
    const auto recipe = [](const QString& uid, const QString& name) -> QString {
      return u"{\"uid\":\""_s + uid + u"\",\"usn\":10,\"updateTime\":1,\"stepType\":0,\"recipeName\":\""_s + name +
             u"\",\"createTime\":1,\"lastCheckTime\":1}"_s;
    };
    const QString data = u"{\"serverMaxUsn\":10,\"recipeList\":["_s + recipe(u"ok"_s, u"汤"_s) + u',' +
                         recipe(u"big"_s, QString(1001, u'汤')) + u',' + recipe(u"nul\\u0000uid"_s, u"粥"_s) +
                         u"],\"tagList\":[{\"uid\":\"t\",\"usn\":10,\"updateTime\":1,\"tagName\":\""_s +
                         QString(201, u'x') + u"\",\"level\":0,\"index\":\"a\"}]"_s +
                         u",\"experienceList\":[{\"uid\":\"e\",\"usn\":10,\"updateTime\":1,\"recipeId\":\"ok\",\"content\":\""_s +
                         QString(100001, u'x') + u"\",\"createTime\":1}]}"_s;
    server.answers = {{200, envelope(R"({"time":1,"serverMaxUsn":9})")}, {200, envelope(data.toUtf8())}};
    QVERIFY(runTask(f.controller().sync(true)));
    QVERIFY(f.db().recipeDao().queryBean(u"ok"_s));
    QVERIFY(!f.db().recipeDao().queryBean(u"big"_s));
    QCOMPARE(f.db().recipeDao().queryAllBeanCount(), 1);
    QVERIFY(!f.db().tagDao().queryBean(u"t"_s));
    QVERIFY(f.db().experienceDao().queryBeansByRecipeId(u"ok"_s).isEmpty());
    QStringList refused;
    for (const auto& line : log->lines) {
      if (line.startsWith(u"sync_row_refused"_s)) refused << line;
    }
    QCOMPARE(refused.size(), 4);
    QVERIFY2(refused[0].contains(u"recipe name has 1001 characters"_s) && refused[0].contains(u"(uid big)"_s),
             qPrintable(refused[0]));
    QVERIFY2(refused[1].contains(u"control character U+0000"_s), qPrintable(refused[1]));
    QCOMPARE(f.db().userDao().queryBean(77)->lastSyncUsn, qint64(10));
  }

  // The list row of a status against the rows of that status an answer brings: the newest
  // (stored whole seconds, then uid, then content) is stored whole, uid included; a stored row
  // that gave way keeps nothing unsent, and one that won over an older copy of its own uid goes
  // up again in a second round of the same pass.
  void listRowsFromTheServer_data() {
    // uid:seconds:content:usn, or empty for none; usn 10 is unsent and goes up as it is (the
    // request carries usn 10), 5 is synced.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("received");  // uid:milliseconds:content, ...
    QTest::addColumn<QString>("during");    // content the user stores while the answer comes
    QTest::addColumn<QString>("kept");      // uid:content after the pass
    QTest::addColumn<bool>("sentAgain");
    QTest::newRow("newer received") << u"mine:100:[1]:10"_s << u"theirs:200000:[2]"_s << QString()
                                    << u"theirs:[2]"_s << false;
    QTest::newRow("older received") << u"mine:300:[1]:10"_s << u"theirs:200000:[2]"_s << QString() << u"mine:[1]"_s
                                    << false;
    QTest::newRow("same second, greater uid received") << u"m:200:[1]:5"_s << u"z:200500:[2]"_s << QString()
                                                       << u"z:[2]"_s << false;
    QTest::newRow("same second, greater uid stored") << u"z:200:[1]:5"_s << u"m:200999:[2]"_s << QString()
                                                     << u"z:[1]"_s << false;
    QTest::newRow("same row") << u"mine:200:[1]:5"_s << u"mine:200000:[1]"_s << QString() << u"mine:[1]"_s << false;
    QTest::newRow("an older copy of its own uid") << u"mine:300:[1]:5"_s << u"mine:200000:[old]"_s << QString()
                                                  << u"mine:[1]"_s << true;
    QTest::newRow("a new device, three of one status")
        << QString() << u"a:100000:[a],b:300000:[b],c:200000:[c]"_s << QString() << u"b:[b]"_s << false;
    // The edit made meanwhile takes usn 11, the received copy's usn too: it gave way, and must
    // not be taken for the edit and lifted to go up.
    QTest::newRow("an edit meanwhile gives way to a newer copy of its uid")
        << u"mine:100:[1]:5"_s << u"mine:4102444800000:[far]"_s << u"[meanwhile]"_s << u"mine:[far]"_s << false;
  }
  void listRowsFromTheServer() {
    QFETCH(QString, stored);
    QFETCH(QString, received);
    QFETCH(QString, during);
    QFETCH(QString, kept);
    QFETCH(bool, sentAgain);
    ScriptedClient client;
    auto& [server, f, log] = client;
    auto& others = f.db().otherDao();
    if (!stored.isEmpty()) {
      const QStringList p = stored.split(u':');
      others.table().insert(OtherTableData{p[0], p[3].toLongLong(), MicroTime::fromSeconds(p[1].toLongLong()),
                                           OtherInfo::kMealTimes, p[2]});
    }
    OrderedJson rows = OrderedJson::array();
    for (const QString& row : received.split(u',')) {
      const QStringList p = row.split(u':');
      rows.push_back(OrderedJson{{"uid", p[0].toStdString()},
                                 {"usn", 11},
                                 {"updateTime", p[1].toLongLong()},
                                 {"status", OtherInfo::kMealTimes},
                                 {"content", p[2].toStdString()}});
    }
    server.answers = {{200, envelope(R"({"time":1709784306123,"serverMaxUsn":9})")},
                      {200, envelope(QByteArray(R"({"serverMaxUsn":12,"otherList":)") +
                                     QByteArray::fromStdString(rows.dump()) + "}")}};
    if (sentAgain)
      server.answers += {{200, envelope(R"({"time":1709784306124,"serverMaxUsn":12})")},
                         {200, envelope(R"({"serverMaxUsn":13})")}};
    server.onRequest = [&](const ScriptedServer::Received& r) {
      if (!during.isEmpty() && r.path.endsWith(u"/api/data/sync"_s) && server.received.size() == 2)
        others.updateOrNewMealTime(during);
    };
    QVERIFY2(runTask(f.controller().sync(true)), qPrintable(f.controller().syncStatus()));
    QVERIFY(f.controller().syncStatus().startsWith(u"上次同步："_s));
    QCOMPARE(server.received.size(), sentAgain ? 4 : 2);
    QCOMPARE(others.table().count(), 1);
    const auto row = *others.queryBeanByStatusTabData(OtherInfo::kMealTimes);
    QCOMPARE(row.uid + u':' + row.content, kept);
    QVERIFY2(!f.controller().isNeedSync(row.usn), qPrintable(QString::number(row.usn)));
    if (sentAgain) {
      const OrderedJson up = Json::parse(server.received[3].body)["data"]["otherList"];
      QCOMPARE(up.size(), size_t(1));
      QCOMPARE(QString::fromStdString(up[0]["uid"].get<std::string>() + ":" + up[0]["content"].get<std::string>()),
               kept);
      // It goes up as it was stored, its time unchanged.
      QCOMPARE(up[0]["updateTime"].get<qint64>(), qint64(300000));
    }
  }

  void pictureFailureStopsBeforeTheServer() {
    ScriptedServer server;
    ClientFixture f(u"http://127.0.0.1:"_s + QString::number(server.start()) + u"/v2/"_s);
    signInScripted(f, 0, 1, 0);
    IImageUploadDriver::registerInstance(std::make_shared<FailingImageDriver>());
    QVERIFY(!runTask(f.controller().sync(true)));
    QCOMPARE(f.controller().syncStatus(), u"图片上传失败"_s);
    QCOMPARE(server.received.size(), 0);
    ServiceRegistry::global().remove<IImageUploadDriver>({}, true);
  }

  void automaticPassObeysTheSwitch() {
    ScriptedServer server;
    ClientFixture f(u"http://127.0.0.1:"_s + QString::number(server.start()) + u"/v2/"_s);
    signInScripted(f, 0, 1, 0);
    KVData::instance().setIsAutoSync(false);
    QVERIFY(!runTask(f.controller().sync(false)));
    QCOMPARE(server.received.size(), 0);
    KVData::instance().setIsAutoSync(true);
  }

  void singleFlight() {
    ClientFixture f;
    f.server->setRecording(true);
    QVERIFY(runTask(f.session->registerTourist()));
    SyncDataGen::seed(f.db(), 2, 1);
    auto first = f.controller().sync(true);
    QVERIFY(f.controller().isSyncing());
    QVERIFY(!runTask(f.controller().sync(true)));
    for (int i = 0; i < 5; ++i) f.controller().startAutoSync();
    QVERIFY2(runTask(std::move(first)), qPrintable(f.controller().syncStatus()));
    QTest::qWait(50);  // time for a pass wrongly queued by the automatic starts to reach the server
    int checks = 0;
    for (const auto& r : f.server->recorded()) checks += r.path.endsWith(u"/checkSync"_s) ? 1 : 0;
    QCOMPARE(checks, 1);
    QCOMPARE(f.controller().isSyncing(), false);
  }

  void interruptedPassLosesNothing_data() {
    QTest::addColumn<QString>("endpoint");
    QTest::addColumn<int>("fault");
    for (const QString& e : {u"/api/data/checkSync"_s, u"/api/data/sync"_s}) {
      QTest::addRow("%s dropped", qPrintable(e)) << e << int(DevServer::Fault::dropConnection);
      QTest::addRow("%s 500", qPrintable(e)) << e << int(DevServer::Fault::status500);
      QTest::addRow("%s stalled", qPrintable(e)) << e << int(DevServer::Fault::stall);
    }
  }
  void interruptedPassLosesNothing() {
    QFETCH(QString, endpoint);
    QFETCH(int, fault);
    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    const qint64 account = *f.controller().userId();
    SyncDataGen::seed(f.db(), 4, 2);
    // The access manager resends a request once when a kept-alive connection drops before
    // any answer, so a dropped connection is a drop of both attempts.
    const auto kind = DevServer::Fault(fault);
    f.server->setFault(endpoint, kind, kind == DevServer::Fault::dropConnection ? 2 : 1);
    QVERIFY(!runTask(f.session->sync()));
    QCOMPARE(f.controller().isSyncing(), false);
    QVERIFY(!f.controller().syncStatus().startsWith(u"上次同步："_s));
    QCOMPARE(f.server->rowCount(account, u"recipeList"_s), qint64(0));
    QVERIFY(runTask(f.session->sync()));
    QCOMPARE(f.server->rowCount(account, u"recipeList"_s), qint64(4));
    QCOMPARE(f.server->rowCount(account, u"planList"_s), qint64(4));
    QCOMPARE(f.db().delDao().queryAll().size(), size_t(0));
    // Nothing is left unsent.
    QCOMPARE(f.controller().user()->lastSyncUsn, f.server->serverUsn(account));
    for (const auto& row : f.db().recipeDao().table().select()) QVERIFY(row.usn <= f.controller().lastSyncUsn());
  }

  // The account signs out, or another signs in, while the sync call is on its way: the
  // answer lands in no notebook, no user record takes its counters, and the pass fails.
  void accountChangeDuringTheCallWritesNothing_data() {
    QTest::addColumn<qint64>("next");  // who is signed in when the answer comes; 0: nobody
    QTest::newRow("another account") << qint64(78);
    QTest::newRow("signed out and in again") << qint64(77);
    QTest::newRow("signed out") << qint64(0);
  }
  void accountChangeDuringTheCallWritesNothing() {
    QFETCH(qint64, next);
    ScriptedClient client;
    auto& [server, f, log] = client;
    addRecipe(f.db(), u"mine"_s);
    const QString firstPath = f.db().path();
    server.answers = {
        {200, envelope(R"({"time":1709784306123,"serverMaxUsn":9})")},
        {200, envelope(R"({"serverMaxUsn":10,"tagList":[{"uid":"from-server","usn":10,"updateTime":1,)"
                       R"("tagName":"x","level":0,"index":"1"}]})")}};
    // The same account comes back with the counters it had; another starts afresh.
    const qint64 last = next == 77 ? 7 : 0;
    QString statusAfterChange;
    server.onRequest = [&](const ScriptedServer::Received& r) {
      if (!r.path.endsWith(u"/api/data/sync"_s)) return;
      runTask(f.controller().logout());
      if (next == 0) return;
      signInScripted(f, last, last + 1, last, next);
      statusAfterChange = UserController::instance()->syncStatus();
    };
    QVERIFY(!runTask(UserController::instance()->sync(true)));
    QCOMPARE(server.received.size(), 2);
    auto& users = *UserController::instance();
    if (next != 0) {
      QCOMPARE(users.userId(), std::optional<qint64>(next));
      QVERIFY(!f.db().tagDao().queryBean(u"from-server"_s));
      QCOMPARE(users.user()->lastSyncUsn, last);
      QCOMPARE(users.user()->serverMaxUsn, std::optional<qint64>(last));
      QCOMPARE(f.db().userDao().queryBean(next)->lastSyncUsn, last);
      QCOMPARE(users.syncStatus(), statusAfterChange);
      runTask(users.logout());
    } else {
      QVERIFY(!users.isLogin());
    }
    // 77's own notebook, read from its file.
    MyDatabase first(firstPath);
    QVERIFY(!first.tagDao().queryBean(u"from-server"_s));
    QCOMPARE(first.userDao().queryBean(77)->lastSyncUsn, qint64(7));
    first.close();
  }

  // A row written during the exchange whose usn is exactly the server's new highest is
  // raised above it, and the next pass sends it.
  void writeAtTheNewServerUsnIsRaised() {
    ScriptedClient client;
    auto& [server, f, log] = client;
    addRecipe(f.db(), u"before"_s);
    // The request goes out at usn 10, so a write meanwhile takes 11: the answer's highest.
    server.answers = {{200, envelope(R"({"time":1709784306123,"serverMaxUsn":9})")},
                      {200, envelope(R"({"serverMaxUsn":11})")}};
    std::optional<RecipeInfo> during;
    server.onRequest = [&](const ScriptedServer::Received& r) {
      if (r.path.endsWith(u"/api/data/sync"_s)) during = addRecipe(f.db(), u"during"_s);
    };
    QVERIFY(runTask(f.controller().sync(true)));
    QVERIFY(during);
    QCOMPARE(during->usn, qint64(11));
    QCOMPARE(f.controller().lastSyncUsn(), qint64(11));
    QVERIFY(f.db().recipeDao().queryBean(during->uid)->usn > 11);
    server.onRequest = nullptr;
    server.received.clear();
    server.answers = {{200, envelope(R"({"time":1709784306124,"serverMaxUsn":11})")},
                      {200, envelope(R"({"serverMaxUsn":13})")}};
    QVERIFY(runTask(f.controller().sync(true)));
    QCOMPARE(server.received.size(), 2);
    const OrderedJson sent = Json::parse(server.received[1].body)["data"]["recipeList"];
    QCOMPARE(sent.size(), size_t(1));
    QCOMPARE(QString::fromStdString(sent[0]["uid"].get<std::string>()), during->uid);
  }

  // A write made while the answer is on its way still reaches the server when another
  // device raised the server's usn past it meanwhile.
  void writeDuringExchangeReachesServer() {
    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    const qint64 account = *f.controller().userId();
    SyncDataGen::seed(f.db(), 2, 3);
    QVERIFY(runTask(f.session->sync()));
    addRecipe(f.db(), u"changed"_s);
    std::optional<RecipeInfo> during;
    f.server->onRequest = [&](const QString& path) {
      if (!path.endsWith(u"/api/data/sync"_s) || during) return;
      during = addRecipe(f.db(), u"during"_s);
      f.db().recipeDao().delBean(f.db().recipeDao().table().select().front().uid);
      f.server->raiseUsn(account, 50);
    };
    QVERIFY(runTask(f.session->sync()));
    QVERIFY(during);
    QVERIFY(!f.server->hasRow(account, u"recipeList"_s, during->uid));
    f.server->onRequest = nullptr;
    QVERIFY(runTask(f.session->sync()));
    QVERIFY(f.server->hasRow(account, u"recipeList"_s, during->uid));
    QCOMPARE(f.server->rowCount(account, u"recipeList"_s), qint64(3));  // 2 seeded, 2 added, 1 deleted
    QCOMPARE(f.db().delDao().queryAll().size(), size_t(0));
  }
};

QTEST_GUILESS_MAIN(TestSyncPass)
#include "tst_sync_pass.moc"
