// The sync answer read as a stream gives what reading the parsed tree gives, and fails as
// it does.
#include "client_fixture.h"
#include "sync_data_gen.h"

#include "controller/sync_help.h"
#include "data/info/sync_answer_reader.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// The envelope read as JSON text, or the error's kind.
QString describe(const std::function<Result<SyncReceiveDbInfo>()>& read) {
  try {
    const auto r = read();
    OrderedJson out{{"code", r.code}, {"msg", r.msg ? r.msg->toStdString() : std::string("-")}};
    if (r.data) out["data"] = r.data->toJson();
    return Json::dump(out);
  } catch (const JsonFormatError&) {
    return u"format error"_s;
  } catch (const JsonTypeError&) {
    return u"type error"_s;
  }
}

// What reading the whole tree gives.
QString viaTree(const QByteArray& body) {
  return describe([&] {
    return Result<SyncReceiveDbInfo>::fromJson(Json::parse(body),
                                               [](const OrderedJson& v) { return SyncReceiveDbInfo::fromJson(v); });
  });
}

QString viaStream(const QByteArray& body) {
  return describe([&] { return SyncAnswerReader::read(body); });
}

// With the rows found first and read apart on the pool, as large answers are.
QString viaRowsApart(const QByteArray& body) {
  return describe([&] { return SyncAnswerReader::readWithRowsApartFrom(body, 0); });
}

const QByteArray kTag = R"({"uid":"t","usn":10,"updateTime":1,"tagName":"x","level":0,"index":"1"})";
}  // namespace

class TestSyncAnswerReader : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A real first-sync answer of a seeded notebook, every kind of row in it, read both ways.
  void seededAnswerReadsAsTheTree() {
    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    SyncDataGen::seed(f.db(), 40, 7);
    const SyncReceiveInfo request = SyncHelp::createSyncReceiveInfo(*f.controller().user(), f.db(), false);
    OrderedJson data = request.data.toJson();
    data["serverMaxUsn"] = 99;
    const OrderedJson answer{{"code", 0}, {"msg", "ok"}, {"data", data}};
    const QByteArray body = Json::dump(answer).toUtf8();
    QVERIFY(request.data.recipeList && request.data.recipeList->size() == 40);
    QVERIFY(request.data.otherList && !request.data.otherList->isEmpty());
    const QString stream = viaStream(body);
    QCOMPARE(stream, viaTree(body));
    QCOMPARE(viaRowsApart(body), stream);
    QVERIFY(stream.contains(u"\"recipeList\":[{"_s));

    // Cut short anywhere, it is refused as text that is not JSON.
    for (const qsizetype cut : {qsizetype(1), body.size() / 3, body.size() / 2, body.size() - 1}) {
      QCOMPARE(viaStream(body.left(cut)), u"format error"_s);
      QCOMPARE(viaRowsApart(body.left(cut)), u"format error"_s);
    }
  }

  void shapesReadAsTheTree_data() {
    QTest::addColumn<QByteArray>("body");
    const QByteArray tag = kTag;
    QTest::newRow("rows and deletions") << QByteArray(R"({"code":0,"msg":"ok","data":{"serverMaxUsn":9,"tagList":[)" +
                                                      tag + "," + tag + R"(],"recipeDel":["a","b"],"allInventory":1}})");
    QTest::newRow("data first, code last") << QByteArray(R"({"data":{"tagList":[)" + tag + R"(]},"msg":null,"code":0})");
    QTest::newRow("null and empty lists") << QByteArray(R"({"code":0,"data":{"recipeList":null,"tagList":[]}})");
    QTest::newRow("no data") << QByteArray(R"({"code":3,"msg":"busy"})");
    QTest::newRow("null data") << QByteArray(R"({"code":0,"data":null})");
    QTest::newRow("unknown keys with nested values")
        << QByteArray(R"({"x":{"y":[1,{"z":[]}]},"code":0,"data":{"q":[[{}]],"tagList":[)" + tag +
                      R"(],"w":{"tagList":5}}})");
    QTest::newRow("unknown row fields nested") << QByteArray(
        R"({"code":0,"data":{"tagList":[{"uid":"t","usn":1,"updateTime":1,"tagName":"x","level":0,"index":"1","extra":{"a":[1,[2]]}}]}})");
    QTest::newRow("a list given twice keeps the last")
        << QByteArray(R"({"code":0,"data":{"tagList":[)" + tag + R"(],"tagList":[]}})");
    QTest::newRow("a list then null") << QByteArray(R"({"code":0,"data":{"tagList":[)" + tag + R"(],"tagList":null}})");
    QTest::newRow("data given twice keeps the last")
        << QByteArray(R"({"code":0,"data":{"tagList":[)" + tag + R"(]},"data":{"recipeDel":["r"]}})");
    QTest::newRow("data object then null") << QByteArray(R"({"code":0,"data":{"tagList":[)" + tag + R"(]},"data":null})");
    // What finding the rows before reading them must follow: escapes, brackets in texts,
    // spaces, a "data" key at another depth.
    QTest::newRow("escaped key names a list")
        << QByteArray(R"({"code":0,"data":{"tag\u004cist":[)" + tag + R"(],"\u0074agList":[]}})");
    QTest::newRow("brackets and quotes inside texts") << QByteArray(
        "{\"code\":0,\"msg\":\"]}\",\"data\":{\"tagList\":[{\"uid\":\"t\",\"usn\":1,\"updateTime\":1,"
        "\"tagName\":\"a]}\\\"[{\\\\\",\"level\":0,\"index\":\"1\"}]}}");
    QTest::newRow("spaces everywhere") << QByteArray(" {\n \"code\" : 0 ,\t\"data\" : { \"tagList\" : [ " + tag +
                                                     " ,\r\n " + tag + " ] } } ");
    QTest::newRow("a data key at another depth")
        << QByteArray(R"({"x":{"data":{"tagList":[1]}},"code":0,"data":{"tagList":[)" + tag + R"(]}})");
    QTest::newRow("a failing row in a list given again")
        << QByteArray(R"({"code":0,"data":{"tagList":[1],"tagList":[)" + tag + R"(]}})");
    QTest::newRow("a failing row in data given again")
        << QByteArray(R"({"code":0,"data":{"tagList":[1]},"data":{"tagList":[)" + tag + R"(]}})");
    QTest::newRow("broken text after a failing row")
        << QByteArray(R"({"code":0,"data":{"tagList":[1,)" + tag + R"(,{"uid":}]}})");
    QTest::newRow("trailing comma in a list") << QByteArray(R"({"code":0,"data":{"tagList":[)" + tag + R"(,]}})");
    QTest::newRow("a row with a stray bracket") << QByteArray(R"({"code":0,"data":{"tagList":[{"uid":"t"]}]}})");
    QTest::newRow("two rows without a comma") << QByteArray(R"({"code":0,"data":{"tagList":[)" + tag + tag + R"(]}})");
    QTest::newRow("a list left open") << QByteArray(R"({"code":0,"data":{"tagList":[)" + tag + R"(}})");
    QTest::newRow("invalid UTF-8 in a row") << QByteArray(R"({"code":0,"data":{"tagList":[{"uid":")"
                                                          "\xff"
                                                          R"("}]}})");
    // Failures.
    QTest::newRow("a row that is not a record") << QByteArray(R"({"code":0,"data":{"tagList":[)" + tag + R"(,1]}})");
    QTest::newRow("a row missing a field") << QByteArray(R"({"code":0,"data":{"tagList":[{"uid":"t"}]}})");
    QTest::newRow("a list that is not a list") << QByteArray(R"({"code":0,"data":{"recipeList":{}}})");
    QTest::newRow("a deletion that is not a text") << QByteArray(R"({"code":0,"data":{"planDel":[1]}})");
    QTest::newRow("usn as text") << QByteArray(R"({"code":0,"data":{"serverMaxUsn":"9"}})");
    QTest::newRow("usn over 64 bits") << QByteArray(R"({"code":0,"data":{"serverMaxUsn":18446744073709551616}})");
    QTest::newRow("data not an object") << QByteArray(R"({"code":0,"data":[1]})");
    QTest::newRow("no code") << QByteArray(R"({"msg":"ok","data":{}})");
    QTest::newRow("code as text") << QByteArray(R"({"code":"0","data":{}})");
    QTest::newRow("msg a number") << QByteArray(R"({"code":0,"msg":5,"data":{}})");
    QTest::newRow("bad envelope beats bad rows") << QByteArray(R"({"code":"x","data":{"tagList":[1]}})");
    QTest::newRow("answer a list") << QByteArray(R"([{"code":0}])");
    QTest::newRow("answer a number") << QByteArray("0");
    QTest::newRow("trailing bytes") << QByteArray(R"({"code":0,"data":{}} x)");
    QTest::newRow("two documents") << QByteArray(R"({"code":0}{"code":1})");
    QTest::newRow("broken text inside a row") << QByteArray(R"({"code":0,"data":{"tagList":[{"uid":"t",]}})");
    QTest::newRow("invalid UTF-8") << QByteArray("{\"code\":0,\"msg\":\"\xff\"}");
    QTest::newRow("empty") << QByteArray();
  }
  void shapesReadAsTheTree() {
    QFETCH(QByteArray, body);
    const QString tree = viaTree(body);
    QCOMPARE(viaStream(body), tree);
    QCOMPARE(viaRowsApart(body), tree);
  }

  // As the client has always read an ended session (the envelope before its data): the code
  // counts even when the data could not be read.
  void sessionEndedIgnoresItsData() {
    QCOMPARE(viaStream(R"({"code":120,"msg":"gone","data":{"tagList":[1],"serverMaxUsn":"x"}})"),
             uR"({"code":120,"msg":"gone"})"_s);
    QCOMPARE(viaStream(R"({"code":"120","data":{}})"), u"type error"_s);
  }
};

QTEST_GUILESS_MAIN(TestSyncAnswerReader)
#include "tst_sync_answer_reader.moc"
