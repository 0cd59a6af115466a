/*
 * Feeds hand-written version-1 records through the conversion to the current form and pins the
 * results, including which bad input throws and which is quietly dropped. A recipe goes from a
 * JSON map to SyncRecipe, then by toDbInfo() to DbRecipe, then by toV2Data() to a current recipe
 * with its notes. Shopping entries, the signing of requests and the answers of the version-1 user
 * call are checked on their own, the last against a scripted local server. Every test starts with
 * a new environment and a new usn source.
 */
#include "data/info/buy_todo_info.h"
#include "recipe_db_v1_to_v2/v1_help.h"
#include "recipe_db_v1_to_v2/v1_recipe_extension.h"
#include "recipe_db_v1_to_v2/v1_records.h"
#include "recipe_db_v1_to_v2/v1_sync_api.h"

#include "../sync/scripted_server.h"
#include "fake_usn_source.h"
#include "run_task.h"
#include "app_test_env.h"

#include <QCryptographicHash>
#include <QNetworkAccessManager>
#include <QTest>
#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {
// Gives a record that converts without error, which tests then spoil one key at a time. The times
// are milliseconds written as text, and an empty experience leaves its key out altogether instead
// of storing an empty text.
OrderedJson recipeMap(const QString& content, const QString& experience = QString()) {
  OrderedJson m = OrderedJson::object();
  m["recipe_name"] = "Soup";
  m["content"] = content.toStdString();
  if (!experience.isEmpty()) m["experience"] = experience.toStdString();
  m["last_time"] = "1700000000000";
  m["create_time"] = "1600000000000";
  m["last_modify_date"] = "1700000001000";
  m["cake_size"] = "20cm";
  m["netId"] = 7;
  return m;
}
}  // namespace

class TestV1Records : public QObject {
  Q_OBJECT
  std::unique_ptr<AppTestEnv> m_env;

private slots:
  // Qt Test calls this before every test function and every data row, so no row sees files or
  // counters left by another.
  void init() {
    m_env = std::make_unique<AppTestEnv>();
    IUsnSource::registerInstance(std::make_shared<FakeUsnSource>());
  }
  void cleanup() { m_env.reset(); }

  void content_data() {
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("foods");  // "-" for unset
    QTest::addColumn<QString>("steps");
    QTest::addColumn<bool>("fails");
    QTest::newRow("empty") << QString() << u"-"_s << u"-"_s << false;
    QTest::newRow("empty object") << u"{}"_s << u"-"_s << u"-"_s << false;
    // Plain text is split only when the separator gives exactly two parts, foods and then steps.
    // One part or three leave both unset and raise no error.
    QTest::newRow("plain two parts") << u"A,8231509,B"_s << u"A"_s << u"B"_s << false;
    QTest::newRow("plain three parts") << u"A,8231509,B,8231509,C"_s << u"-"_s << u"-"_s << false;
    QTest::newRow("plain no separator") << u"just text"_s << u"-"_s << u"-"_s << false;
    // Groups are flattened into one list: a header row with isGroup true, followed by that group's
    // foods, so two groups of one food each give four rows. The expected text is compared exactly,
    // so the order of the keys counts too.
    QTest::newRow("structured")
        << uR"({"foodGroupList":[{"groupName":"G1","isFood":true,"foodList":[{"name":"salt","proportion":"1g"}]},)"
           uR"({"groupName":"G2","foodList":[{"name":"egg","proportion":"2"}]}],)"
           uR"("markStepList":[{"imageDiskPath":"a.jpg","imageNetPath":null,"description":"boil"}]})"_s
        << uR"([{"isGroup":true,"name":"G1","proportion":null},{"isGroup":false,"name":"salt","proportion":"1g"},)"
           uR"({"isGroup":true,"name":"G2","proportion":null},{"isGroup":false,"name":"egg","proportion":"2"}])"_s
        << uR"([{"imageNetPath":null,"imageDiskPath":"a.jpg","description":"boil"}])"_s << false;
    QTest::newRow("group without foods") << uR"({"foodGroupList":[{"groupName":"G"}]})"_s
                                         << uR"([{"isGroup":true,"name":"G","proportion":null}])"_s << u"-"_s << false;
    // Text that starts out as JSON but has the wrong shape is an error; it does not fall back to
    // the plain form.
    QTest::newRow("empty group element") << uR"({"foodGroupList":[{}]})"_s << u""_s << u""_s << true;
    QTest::newRow("element not an object") << uR"({"foodGroupList":[3]})"_s << u""_s << u""_s << true;
    QTest::newRow("wrong kind") << uR"({"foodGroupList":{}})"_s << u""_s << u""_s << true;
    QTest::newRow("malformed json") << uR"({"foodGroupList":)"_s << u""_s << u""_s << true;
  }
  void content() {
    QFETCH(QString, content);
    QFETCH(QString, foods);
    QFETCH(QString, steps);
    QFETCH(bool, fails);
    // Reading the map does not look inside the content, so even the failing rows get through here
    // and throw only in toDbInfo().
    const auto sync = v1::SyncRecipe::fromMap(recipeMap(content));
    QVERIFY(sync);
    if (fails) {
      QVERIFY_THROWS_EXCEPTION(std::exception, sync->toDbInfo());
      return;
    }
    const v1::DbRecipe db = sync->toDbInfo();
    // The dash stands for an unset value, which keeps it apart from an empty text.
    QCOMPARE(db.foodListJson.value_or(u"-"_s), foods);
    QCOMPARE(db.stepListJson.value_or(u"-"_s), steps);
    QCOMPARE(db.recipeName, std::optional(u"Soup"_s));
    QCOMPARE(db.netId, std::optional<qint64>(7));
    QCOMPARE(db.createTime->toWireMs(), 1600000000000);
  }

  // Errors come at two stages: a value of the wrong kind throws while the map is read, while a bad
  // or missing time is found only by toDbInfo(). An empty map is no error but gives no recipe, and
  // an explicit null counts as unset.
  void readerRules() {
    QVERIFY(!v1::SyncRecipe::fromMap(OrderedJson::object()));
    OrderedJson m = recipeMap(QString());
    m["is_todo"] = "yes";
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, v1::SyncRecipe::fromMap(m));
    OrderedJson n = recipeMap(QString());
    n["people"] = nullptr;
    QVERIFY(!v1::SyncRecipe::fromMap(n)->people);
    OrderedJson t = recipeMap(QString());
    t["create_time"] = "soon";
    QVERIFY_THROWS_EXCEPTION(v1::V1ConvertError, v1::SyncRecipe::fromMap(t)->toDbInfo());
    t.erase("create_time");
    QVERIFY_THROWS_EXCEPTION(v1::V1ConvertError, v1::SyncRecipe::fromMap(t)->toDbInfo());
  }

  void experiences() {
    const QString notes =
        uR"({"syncExperienceList":[{"date":1650000000000,"content":"good","imageList":[{"netPath":"n1.jpg"},)"
        uR"({"netPath":"https://img.example.org/x.jpg"},{"netPath":"gone.jpg"}]}]})"_s;
    const v1::DbRecipe db = v1::SyncRecipe::fromMap(recipeMap(QString(), notes))->toDbInfo();
    QCOMPARE(db.experienceList->size(), 1);
    QCOMPARE(db.experienceList->at(0).images->size(), 3);
    // An experience without its list is an error, unlike an empty content object, which just
    // leaves foods and steps unset.
    QVERIFY_THROWS_EXCEPTION(v1::V1ConvertError, v1::SyncRecipe::fromMap(recipeMap(QString(), u"{}"_s))->toDbInfo());

    // The second argument names the pictures that were really copied, and it decides which bare
    // names may become local ones.
    const auto migrated = V1RecipeExtension::toV2Data(db, {u"n1.jpg"_s});
    QCOMPARE(migrated.notes.size(), 1);
    // The note must point at the uid of the recipe made in the same call, as the two are stored
    // separately.
    QCOMPARE(migrated.notes.at(0).recipeId, std::optional(migrated.recipe.uid));
    QCOMPARE(migrated.notes.at(0).content, std::optional(u"good"_s));
    // The copied picture becomes local, the address stays, the missing one is dropped.
    QCOMPARE(migrated.notes.at(0).imageUris,
             std::optional(QStringList{u"local_n1.jpg"_s, u"https://img.example.org/x.jpg"_s}));
  }

  void toCurrentRecipe() {
    const QString content =
        uR"({"foodGroupList":[{"groupName":"G1","foodList":[{"name":"salt","proportion":"1g"}]}],)"
        uR"("markStepList":[{"imageDiskPath":"/old/docs/img/s1.jpg","description":"boil"},)"
        uR"({"imageNetPath":"https://img.example.org/s2.jpg","description":"serve"},{"imageDiskPath":"../x","description":"x"}]})"_s;
    OrderedJson m = recipeMap(content);
    m["cover_net_path"] = "cover.jpg";
    m["is_todo"] = true;
    const v1::DbRecipe db = v1::SyncRecipe::fromMap(m)->toDbInfo();
    const auto migrated = V1RecipeExtension::toV2Data(db, {u"s1.jpg"_s, u"cover.jpg"_s});
    const RecipeInfo& r = migrated.recipe;
    QCOMPARE(r.recipeName, std::optional(u"Soup"_s));
    QCOMPARE(r.coverUri, std::optional(u"local_cover.jpg"_s));
    QVERIFY(r.todoTime);
    QCOMPARE(r.createTime.toWireMs(), 1600000000000);
    // One group with one food gives two rows, the header first.
    QCOMPARE(r.foodList->size(), 2);
    QVERIFY(r.foodList->at(0).isGroup);
    QCOMPARE(r.foodList->at(1).proportion, std::optional(u"1g"_s));
    QCOMPARE(r.stepList->size(), 3);
    QCOMPARE(r.stepList->at(0).imageUri, std::optional(u"local_s1.jpg"_s));
    QCOMPARE(r.stepList->at(1).imageUri, std::optional(u"https://img.example.org/s2.jpg"_s));
    QVERIFY(!r.stepList->at(2).imageUri);
    // A cover that was not copied is dropped, never kept as a bare name.
    QVERIFY(!V1RecipeExtension::toV2Data(db, {}).recipe.coverUri);
  }

  void developerDump() {
    // Of the four elements only the real recipe survives. The empty object, the number and the
    // text are passed over without stopping the rest, whereas a top level that is not an array
    // throws.
    const QByteArray dump = "[" + Json::dump(recipeMap(u"A,8231509,B"_s)).toUtf8() + ", {}, 3, \"text\"]";
    const QList<RecipeInfo> recipes = V1Help::convertDump(dump);
    QCOMPARE(recipes.size(), 1);
    QCOMPARE(recipes.first().recipeName, std::optional(u"Soup"_s));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, V1Help::convertDump("{\"a\":1}"));
  }

  void textForm() {
    v1::DbRecipe r;
    // Uses an empty record, so a label must be printed even when its value is unset; people is the
    // field that has no line at all.
    const QStringList lines = r.toText().split(u'\n');
    QCOMPARE(lines.size(), 19);
    QVERIFY(lines.contains(u"recipeName:"_s));
    QVERIFY(!r.toText().contains(u"people"_s));
  }

  void shoppingList() {
    // Six entries: a full single food, a single food without data, the unknown type 3, a full
    // recipe group, a group without data, and an empty object. Entries 0, 1, 3 and 4 become
    // results 0 to 3.
    const QString text =
        uR"({"buyTodoList":[{"type":2,"singFoodInfo":{"isDone":true,"name":"milk","proportion":"1L"}},)"
        uR"({"type":2},{"type":3},{"type":1,"todoRecipeInfo":{"isDone":true,"recipeId":5,"recipeNetId":9,"name":"Soup",)"
        uR"("dPic":"a","nPic":"b","color":255,"todoFoodList":[{"name":"egg"},{}]}},{"type":1},{}]})"_s;
    const v1::BuyTodoListV1 list = v1::BuyTodoListV1::fromMap(Json::parse(text));
    QCOMPARE(list.buyTodoList->size(), 6);
    // Maps version-1 recipe ids to new uids: the group's recipeId 5 becomes "uid-5", while the
    // group without data gets an empty text.
    const QHash<qint64, QString> ids{{5, u"uid-5"_s}};
    QList<BuyTodoInfo> out;
    for (const auto& e : *list.buyTodoList)
      if (auto v2 = e->toV2(ids)) out << *v2;
    QCOMPARE(out.size(), 4);  // type 3 and the empty entry give nothing
    QCOMPARE(out[0].singFoodInfo->name, std::optional(u"milk"_s));
    QVERIFY(out[0].singFoodInfo->isDone);
    // Missing details become empty texts, not unset values, so the entry still converts.
    QCOMPARE(out[1].singFoodInfo->name, std::optional(u""_s));
    QCOMPARE(out[1].singFoodInfo->proportion, std::optional(u""_s));
    QCOMPARE(out[2].todoRecipeInfo->recipeId, std::optional(u"uid-5"_s));
    QCOMPARE(out[2].todoRecipeInfo->color, std::optional<qint64>(255));
    QCOMPARE(out[2].todoRecipeInfo->todoFoodList->size(), 2);
    QCOMPARE(out[2].todoRecipeInfo->todoFoodList->at(1).name, std::optional(u""_s));
    QCOMPARE(out[3].todoRecipeInfo->recipeId, std::optional(u""_s));

    // Written back with every key in order, unset ones as null; read again the same.
    const OrderedJson written = list.toMap();
    const auto& group = written["buyTodoList"][3]["todoRecipeInfo"];
    QCOMPARE(QString::fromStdString(group.begin().key()), u"isDone"_s);
    QVERIFY(written["buyTodoList"][1]["singFoodInfo"].is_null());
    // Compares the dumped text, so a key that was lost, added or moved would show, not only a
    // changed value.
    QCOMPARE(Json::dump(v1::BuyTodoListV1::fromMap(written).toMap()), Json::dump(written));
    QVERIFY(!v1::BuyTodoListV1::fromMap(OrderedJson::object()).buyTodoList);
  }

  void sign() {
    const QString salt = u"0123456789abcdefghijk"_s;
    // The user id 12 is joined with the time after its last three digits are cut, so 1700000000123
    // contributes 1700000000.
    QCOMPARE(v1::V1SyncApi::signedText(12, u"1700000000123"_s), u"121700000000"_s);
    const QString hex = QString::fromLatin1(
        QCryptographicHash::hash(u"1217000000000123456789abcdefghijk"_s.toUtf8(), QCryptographicHash::Md5).toHex());
    const auto sign = v1::V1SyncApi::generateMd5(u"121700000000"_s, salt);
    QCOMPARE(sign->size(), 31);
    // The 32 hex digits are turned round and one is lost: the 15 digits from index 17 come first,
    // then the first 16, and the digit at index 16 is left out. That makes 31.
    QCOMPARE(*sign, hex.mid(17) + hex.left(16));
    // Golden vector, fixed so a change of the form shows.
    QCOMPARE(*sign, u"d88305183c9e1ed0d21efd44f9168df"_s);
    QVERIFY(!v1::V1SyncApi::generateMd5(QString(), salt));
  }

  // A failed or odd answer must end as an empty result, not as an exception. The last row has a
  // usable body, so it shows that status 500 alone is enough to reject it.
  void getUser_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("id");  // -1: empty result
    QTest::newRow("user") << 200 << QByteArray(R"({"code":0,"msg":"ok","data":{"id":12,"uid":"u"}})") << qint64(12);
    QTest::newRow("null data") << 200 << QByteArray(R"({"code":0,"data":null})") << qint64(-1);
    QTest::newRow("array data") << 200 << QByteArray(R"({"code":0,"data":[{"id":1}]})") << qint64(-1);
    QTest::newRow("number data") << 200 << QByteArray(R"({"code":0,"data":5})") << qint64(-1);
    QTest::newRow("empty body") << 200 << QByteArray() << qint64(-1);
    QTest::newRow("not json") << 200 << QByteArray("<html>") << qint64(-1);
    QTest::newRow("server error") << 500 << QByteArray(R"({"code":0,"data":{"id":12}})") << qint64(-1);
  }
  void getUser() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(qint64, id);
    ScriptedServer server;
    const quint16 port = server.start();
    server.answers << ScriptedServer::Answer{status, body};
    QNetworkAccessManager manager;
    const QString salt = u"0123456789abcdefghijk"_s;
    v1::V1SyncApi api(&manager, u"http://127.0.0.1:"_s + QString::number(port), salt);
    const auto user = runTask(api.getUser(12));
    // A missing user and a user without an id both become -1, so one column covers every failing
    // row.
    QCOMPARE(user ? user->id.value_or(-1) : qint64(-1), id);
    // One request even when the answer is bad: the call does not try again.
    QCOMPARE(server.received.size(), 1);
    const auto& got = server.received.first();
    QCOMPARE(got.path, u"/api/user/getUser"_s);
    QCOMPARE(ScriptedServer::formNames(got.body), (QStringList{u"userId"_s, u"date"_s, u"sign"_s}));
    // The salt itself never goes over the wire.
    QVERIFY(!got.body.contains(salt.toUtf8()));
  }

  void userAndEnvelope() {
    const auto info = v1::RestfulInfo::fromMap(Json::parse(
        uR"({"code":0,"msg":"ok","data":{"id":3,"uid":"u3","oauthList":[{"oauthType":1,"oauthId":"x","credential":"c"},{}]}})"_s));
    // The data is a variant, so the pointer is null unless the object was really read as a user.
    const auto* user = std::get_if<v1::User>(&info.data);
    QVERIFY(user);
    QCOMPARE(user->id, std::optional<qint64>(3));
    const OrderedJson back = user->toMap();
    QVERIFY(back["oauthList"].is_array());
    QCOMPARE(QString::fromStdString(back["oauthList"][0].begin().key()), u"oauthType"_s);
    // The empty second entry is kept as an object, so the positions in the list do not shift when
    // it is written back.
    QVERIFY(back["oauthList"][1].is_object());
    QVERIFY(back["name"].is_null());
    const auto nullData = v1::RestfulInfo::fromMap(Json::parse(uR"({"code":0,"data":null})"_s));
    QVERIFY(std::holds_alternative<std::monostate>(nullData.data));
    // The envelope itself throws on a number, while getUser() above turns the same kind of body
    // into an empty result.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, v1::RestfulInfo::fromMap(Json::parse(uR"({"code":0,"data":4})"_s)));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, v1::RestfulInfo::fromMap(OrderedJson::object()));
  }
};

QTEST_GUILESS_MAIN(TestV1Records)
#include "tst_v1_records.moc"
