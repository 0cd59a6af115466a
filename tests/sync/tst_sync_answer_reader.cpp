// The sync answer read as a stream gives what reading the parsed tree gives, and fails as
// it does.
#include "client_fixture.h"
#include "sync_data_gen.h"

#include "base/task/worker_pools.h"
#include "data/db/daos.h"
#include "sync/ready_rows.h"
#include "sync/sync_answer_reader.h"
#include "sync/sync_bounds.h"
#include "sync/sync_help.h"

#include <QThreadPool>
#include <QtTest>

#include <future>

#include <utility>
#include <vector>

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

// Fed in pieces as a download gives them, cut anywhere (inside keys, texts, escapes, UTF-8
// sequences and numbers), with rows read a few at a time on the pool: every way gives the
// same, or the first way that differs is named.
QString viaChunks(const QByteArray& body) {
  const QString whole = describe([&] { return SyncAnswerReader::readInChunks(body, size_t(body.size()), 1); });
  for (const size_t chunk : {size_t(1), size_t(2), size_t(7), size_t(64), size_t(4096)}) {
    for (const size_t rowsPerJob : {size_t(1), size_t(3)}) {
      const QString got = describe([&] { return SyncAnswerReader::readInChunks(body, chunk, rowsPerJob); });
      if (got != whole)
        return u"pieces of %1, %2 rows a job: %3"_s.arg(QString::number(chunk), QString::number(rowsPerJob), got);
    }
  }
  return whole;
}

// Rows for the quick reader of flat rows: texts, escapes, UTF-8, numbers, literals, spacing
// (kept out of the test class, whose body moc reads).
std::vector<std::pair<const char*, QByteArray>> flatRowShapes() {
  std::vector<std::pair<const char*, QByteArray>> rows;
  const auto tagWith = [](const QByteArray& name, const QByteArray& more = {}) -> QByteArray {
    return QByteArray(R"({"code":0,"data":{"tagList":[{"uid":"t","usn":10,"updateTime":1,"tagName":)") + name +
           R"(,"level":0,"index":"1")" + more + "}]}}";
  };
  rows.push_back({"short escapes", tagWith(R"("a\"b\\c\/d\n\t\r\b\f")")});
  rows.push_back({"escape by code point", tagWith(R"("\u00e9\ud83c\udf45")")});
  rows.push_back({"lone surrogate escape", tagWith(R"("\ud83c")")});
  rows.push_back({"unknown escape", tagWith(R"("a\x")")});
  rows.push_back({"UTF-8 of every length", tagWith("\"\xc3\xa9\xe7\x9b\x90\xf0\x9f\x8d\x85\"")});
  rows.push_back({"overlong UTF-8", tagWith("\"\xc0\x80\"")});
  rows.push_back({"UTF-8 of a surrogate", tagWith("\"\xed\xa0\x80\"")});
  rows.push_back({"UTF-8 above the last code point", tagWith("\"\xf4\x90\x80\x80\"")});
  rows.push_back({"UTF-8 cut short", tagWith("\"\xe7\x9b\"")});
  rows.push_back({"raw control in a text", tagWith("\"a\tb\"")});
  rows.push_back({"DEL in a text", tagWith("\"a\x7f\"")});
  rows.push_back({"a key given twice", tagWith(R"("x")", R"(,"tagName":"y")")});
  rows.push_back({"negative level", tagWith(R"("x")", R"(,"level":-3)")});
  rows.push_back({"minus zero", tagWith(R"("x")", R"(,"level":-0)")});
  rows.push_back({"leading zero", tagWith(R"("x")", R"(,"level":01)")});
  rows.push_back({"fraction", tagWith(R"("x")", R"(,"level":1.5)")});
  rows.push_back({"exponent", tagWith(R"("x")", R"(,"level":1e2)")});
  rows.push_back({"18 digits", tagWith(R"("x")", R"(,"usn":999999999999999999)")});
  rows.push_back({"19 digits", tagWith(R"("x")", R"(,"usn":9223372036854775807)")});
  rows.push_back({"20 digits", tagWith(R"("x")", R"(,"usn":18446744073709551615)")});
  rows.push_back({"below the least 64-bit number", tagWith(R"("x")", R"(,"usn":-9223372036854775809)")});
  rows.push_back({"literals", tagWith(R"(null)", R"(,"extra":true,"more":false)")});
  rows.push_back({"a literal cut short", tagWith(R"(nul)")});
  rows.push_back({"a literal run on", tagWith(R"(nullx)")});
  rows.push_back({"a number run on", tagWith(R"("x")", R"(,"level":1x)")});
  rows.push_back({"a nested value", tagWith(R"("x")", R"(,"extra":[1,{"a":null}])")});
  rows.push_back({"spaces inside a row",
                  QByteArray("{\"code\":0,\"data\":{\"tagList\":[ {\r\n \"uid\" :\t\"t\" , \"usn\":10,\"updateTime\":1,"
                             "\"tagName\":\"x\",\"level\":0,\"index\":\"1\" } ]}}")});
  rows.push_back({"an empty row", QByteArray(R"({"code":0,"data":{"tagList":[{}]}})")});
  rows.push_back({"a key that is not a text", QByteArray(R"({"code":0,"data":{"tagList":[{1:2}]}})")});
  return rows;
}

const QByteArray kTag = R"({"uid":"t","usn":10,"updateTime":1,"tagName":"x","level":0,"index":"1"})";

// Read with the large lists' rows made ready for their tables: the error's kind, or the
// code. The rows themselves are compared by what they store.
QString outcomeOf(const std::function<Result<SyncReceiveDbInfo>()>& read) {
  try {
    const auto r = read();
    return u"code "_s + QString::number(r.code) + (r.data ? u" with data"_s : u""_s);
  } catch (const JsonFormatError&) {
    return u"format error"_s;
  } catch (const JsonTypeError&) {
    return u"type error"_s;
  }
}

Result<SyncReceiveDbInfo> readTree(const QByteArray& body) {
  return Result<SyncReceiveDbInfo>::fromJson(Json::parse(body),
                                             [](const OrderedJson& v) { return SyncReceiveDbInfo::fromJson(v); });
}

// Every synced table's rows, in order, each value with its stored type and exact bytes.
QStringList storedRows(MyDatabase& db) {
  QStringList out;
  for (const char* table :
       {"recipe", "tag", "recipe_tag_link", "experience", "plan", "plan_condition", "inventory", "other"}) {
    SQLite::Statement st(db.connection(), std::string("SELECT * FROM \"") + table + "\" ORDER BY rowid");
    while (st.executeStep()) {
      QString row = QString::fromLatin1(table) + u':';
      for (int i = 0; i < st.getColumnCount(); ++i) {
        const SQLite::Column c = st.getColumn(i);
        const std::string bytes = c.isNull() ? std::string() : c.getString();
        row += u' ' + QString::number(c.getType()) + u'=' + QString::fromLatin1(QByteArray::fromStdString(bytes).toHex());
      }
      out << row;
    }
  }
  return out;
}

// The seeded answer with rows of every list kind that carry what a text can hold: escapes of
// every kind, surrogate pairs, characters of every UTF-8 length, NUL, empty and null fields,
// list texts in the written form and not, and a recipe over the text bounds. Each hand-made
// row starts from a seeded one, so that it has every field its list needs.
QByteArray variedAnswer(const SyncReceiveDbInfo& seeded) {
  OrderedJson data = seeded.toJson();
  data["serverMaxUsn"] = 99;
  const auto like = [&data](const char* list, int n, const std::function<void(OrderedJson&)>& edit) {
    OrderedJson row = data[list].at(0);
    row["uid"] = std::string("hand-") + list + std::to_string(n);
    edit(row);
    data[list].push_back(row);
  };
  like("recipeList", 0, [](OrderedJson& r) {
    r["recipeName"] = "@ESCAPES@";
    r["recipeDescription"] = "";
    r["people"] = "a@NUL@b";
    r["fuzzySearch"] = "\xf0\x9f\x8d\x85 \xe7\x9b\x90 \xc3\xa9";
    r["coverNetPath"] = nullptr;
    r["origin"] = "";
    r["todoTime"] = nullptr;
    // Not in the written form (spaces): written again.
    r["stepText"] = R"([ {"description" : "@INNER@"} ])";
    r["foodListJson"] = R"([{"isGroup":false,"name":"\u76d0 @INNER@","proportion":"1 g","isSelect":false}])";
  });
  like("recipeList", 1, [](OrderedJson& r) { r["recipeName"] = std::string(1001, 'n'); });
  like("recipeList", 2, [](OrderedJson& r) {
    r["stepType"] = 1;
    r["stepText"] = R"([{"description":"@INNER@"}])";
    r["foodListJson"] = "";
    r["recipeName"] = nullptr;
  });
  like("recipeList", 3, [](OrderedJson& r) {
    // In the written form: stored as it came.
    r["stepText"] = "[{\"description\":\"\xf0\x9f\x8d\x85\\n\\\"x\\\"\"}]";
    r["foodListJson"] = "[]";
  });
  like("tagList", 0, [](OrderedJson& r) {
    r["tagName"] = "@ESCAPES@";
    r["parentId"] = nullptr;
  });
  like("planList", 0, [](OrderedJson& r) {
    r["note"] = "";
    r["recipeName"] = "@ESCAPES@";
    r["image"] = nullptr;
  });
  like("inventoryList", 0, [](OrderedJson& r) {
    r["name"] = "@ESCAPES@";
    r["weight"] = 1.5;
    r["ratio"] = 0.25;
    r["remark"] = nullptr;
  });
  like("experienceList", 0, [](OrderedJson& r) {
    r["content"] = "@ESCAPES@ a@NUL@b";
    r["imageUris"] = nullptr;
  });
  like("recipeTagLinkList", 0, [](OrderedJson&) {});
  QByteArray body = Json::dump(OrderedJson{{"code", 0}, {"msg", "ok"}, {"data", data}}).toUtf8();
  body.replace("@ESCAPES@", R"(\u00e9\ud83c\udf45 \"q\" \\ \/ \b\f\n\r\t \u2028 \uFFFF)");
  // Inside a list's JSON text: escapes of the outer text that keep the inner one valid, and
  // escapes of the inner text.
  body.replace("@INNER@", R"(\u00e9\/ \\u00e9\\ud83c\\udf45 \\\"q\\\" \\\\ \\/ \\n \\u0000 \\u2028)");
  body.replace("@NUL@", R"(\u0000)");
  return body;
}

// A good recipe r1, then r2 with `field` (a key and its value) inserted before its step type
// (kept out of the test class, whose body moc reads).
QByteArray answerWithBrokenRecipe(const QByteArray& field) {
  const QByteArray recipe = R"({"uid":"r1","usn":1,"updateTime":1,"stepType":0,"createTime":1,"lastCheckTime":1})";
  return R"({"code":0,"data":{"recipeList":[)" + recipe + "," +
         QByteArray(recipe).replace("r1", "r2").replace(R"("stepType")", QByteArray(field + R"(,"stepType")")) + "]}}";
}

// Fields that make a received recipe unreadable (kept out of the test class, whose body moc
// reads).
std::vector<std::pair<const char*, QByteArray>> brokenRecipeFields() {
  return {
      {"steps not JSON", R"("stepText":"[x")"},
      {"ingredients a list of numbers", R"("foodListJson":"[1,2,3]")"},
      {"ingredients not JSON", R"("foodListJson":"{oops")"},
      {"ingredients a number", R"("foodListJson":"5")"},
      {"ingredients an object", "\"foodListJson\":\"{\\\"name\\\":\\\"egg\\\"}\""},
      {"ingredients a text", "\"foodListJson\":\"\\\"egg\\\"\""},
      {"ingredients nested deep", R"("foodListJson":")" + QByteArray(100000, '[') + QByteArray(100000, ']') + '"'},
      {"steps an object", "\"stepText\":\"{\\\"description\\\":\\\"boil\\\"}\""},
      {"a name that is a number", R"("recipeName":5)"},
  };
}

// Answers' data with rows inside and outside the sync bounds (kept out of the test class,
// whose body moc reads).
struct BoundsShape {
  const char* name;
  QByteArray data;
  const char* outOfRange;  // the field named, or none
};
std::vector<BoundsShape> boundsShapes() {
  const QByteArray recipe =
      R"({"uid":"r","usn":1,"updateTime":1,"stepType":0,"createTime":1,"lastCheckTime":1,"todoTime":1})";
  const QByteArray far = "253402300800000";
  const auto with = [&recipe](const char* from, const QByteArray& to) { return QByteArray(recipe).replace(from, to); };
  return {
      {"in range", R"("recipeList":[)" + recipe + "]", nullptr},
      {"a later row's usn", R"("recipeList":[)" + recipe + "," + with(R"("usn":1)", R"("usn":-1)") + "]",
       "recipeList[1].usn"},
      {"a recipe's to-do time", R"("recipeList":[)" + with(R"("todoTime":1)", R"("todoTime":)" + far) + "]",
       "recipeList[0].todoTime"},
      {"a later list's row first in the answer",
       R"("planList":[{"uid":"p","usn":1,"updateTime":)" + far + R"(,"planTimeUtc":1,"type":0}],"recipeList":[)" +
           with(R"("createTime":1)", R"("createTime":)" + far) + "]",
       "recipeList[0].createTime"},
      {"a tag and a rule",
       R"("planConditionList":[{"uid":"c","usn":-5,"updateTime":1,"open":1,"repeat":0,"autoName":0,"count":1,)"
       R"("combineType":0}],"tagList":[{"uid":"t","usn":-1,"updateTime":1,"tagName":"x","level":0,"index":"1"}])",
       "tagList[0].usn"},
  };
}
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
    QCOMPARE(viaChunks(body), stream);
    QVERIFY(stream.contains(u"\"recipeList\":[{"_s));

    // Cut short anywhere, it is refused as text that is not JSON.
    for (const qsizetype cut : {qsizetype(1), body.size() / 3, body.size() / 2, body.size() - 1}) {
      QCOMPARE(viaStream(body.left(cut)), u"format error"_s);
      QCOMPARE(viaChunks(body.left(cut)), u"format error"_s);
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
    // Rows read by the quick reader of flat rows, or handed on to the general parser: each
    // must come out, or be refused, as the tree gives it.
    for (const auto& [name, body] : flatRowShapes()) QTest::newRow(name) << body;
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
    QTest::newRow("spaces only") << QByteArray(" \n ");
    QTest::newRow("a key left open") << QByteArray("{\"code\":0,\"da");
    QTest::newRow("a row that is a word") << QByteArray(R"({"code":0,"data":{"tagList":[null]}})");
    QTest::newRow("a row of two words") << QByteArray(R"({"code":0,"data":{"tagList":[tru e]}})");
  }
  void shapesReadAsTheTree() {
    QFETCH(QByteArray, body);
    const QString tree = viaTree(body);
    QCOMPARE(viaStream(body), tree);
    QCOMPARE(viaChunks(body), tree);
    // With the rows made ready for their tables, the same answers are refused.
    const QString outcome = outcomeOf([&] { return readTree(body); });
    QCOMPARE(outcomeOf([&] { return SyncAnswerReader::read(body, SyncAnswerReader::Form::ready); }), outcome);
    QCOMPARE(outcomeOf([&] { return SyncAnswerReader::readInChunks(body, 3, 1, SyncAnswerReader::Form::ready); }),
             outcome);
  }

  // Rows made ready as the answer is read store, byte for byte, what the received records
  // store through the program's own writes of records, and make the pass reload and check
  // alike.
  void readyRowsStoreWhatRecordsStore() {
    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    SyncDataGen::seed(f.db(), 40, 7);
    const SyncReceiveInfo request = SyncHelp::createSyncReceiveInfo(*f.controller().user(), f.db(), false);
    for (const auto& list : {request.data.recipeList->size(), request.data.tagList->size(),
                             request.data.planList->size(), request.data.inventoryList->size(),
                             request.data.experienceList->size(), request.data.recipeTagLinkList->size()})
      QVERIFY(list > 0);
    const QByteArray body = variedAnswer(request.data);
    const auto records = readTree(body);
    QVERIFY(records.data && records.data->recipeList && !records.data->ready);

    // The records' own way in: each received record through its data access object.
    MyDatabase plain(u":memory:"_s);
    plain.transaction([&] {
      const auto each = [](const auto& list, auto& dao, auto make) {
        for (const auto& wire : *list) {
          auto record = make(wire);
          if (!ReadyRows::refusalOf(record)) dao.updateBean(record, false);
        }
      };
      const SyncReceiveDbInfo& a = *records.data;
      each(a.planList, plain.planDao(), [](const PlanReceive& w) { return PlanInfo::receive(w); });
      each(a.inventoryList, plain.inventoryDao(), [](const InventoryReceive& w) { return InventoryInfo::receive(w); });
      each(a.recipeList, plain.recipeDao(), [](const RecipeReceive& w) { return RecipeInfo::receive(w); });
      each(a.experienceList, plain.experienceDao(),
           [](const ExperienceReceive& w) { return ExperienceInfo::receive(w); });
      each(a.tagList, plain.tagDao(), [](const TagReceive& w) { return TagInfo::receive(w); });
      SyncReceiveDbInfo rest;
      rest.planConditionList = a.planConditionList;
      rest.otherList = a.otherList;
      SyncHelp::writeReceiveInfo(plain, rest);
      each(a.recipeTagLinkList, plain.recipeTagLinkTableDao(),
           [](const RecipeTagLinkReceive& w) { return RecipeTagLinkInfo::receive(w); });
    });
    const QStringList expected = storedRows(plain);
    QVERIFY(expected.size() > 40);
    QVERIFY(std::none_of(expected.begin(), expected.end(), [](const QString& row) {
      return row.contains(QString::fromLatin1(QByteArray("hand-recipeList1").toHex()));
    }));

    MyDatabase viaRecords(u":memory:"_s);
    viaRecords.transaction([&] { SyncHelp::writeReceiveInfo(viaRecords, *records.data); });
    QCOMPARE(storedRows(viaRecords), expected);

    for (const auto& [chunk, rowsPerJob] : {std::pair<size_t, size_t>(size_t(body.size()), 256), {7, 3}, {1, 1}}) {
      const auto ready = SyncAnswerReader::readInChunks(body, chunk, rowsPerJob, SyncAnswerReader::Form::ready);
      QVERIFY(ready.data && ready.data->ready && !ready.data->recipeList && ready.data->otherList);
      QCOMPARE(ready.data->ready->of(ReadyRows::List::recipe)->count, size_t(records.data->recipeList->size()));
      MyDatabase viaReady(u":memory:"_s);
      viaReady.transaction([&] { SyncHelp::writeReceiveInfo(viaReady, *ready.data); });
      QCOMPARE(storedRows(viaReady), expected);
      QCOMPARE(AppControllerUpdateInfo(*ready.data).holderNames(), AppControllerUpdateInfo(*records.data).holderNames());
      QCOMPARE(SyncBounds::firstOutOfRange(*ready.data), std::nullopt);
    }
  }

  // A row that cannot be read (a field of the wrong kind) or cannot become a table row (a
  // list text that is not a list of entries) is left out and counted in every form, and the
  // rest is stored: one such row stopped every later sync, and a list of the wrong shape
  // replaced the stored ingredients or steps with nothing.
  void unreadableRowIsLeftOutAndCounted_data() {
    QTest::addColumn<QByteArray>("field");
    for (const auto& [name, field] : brokenRecipeFields()) QTest::newRow(name) << field;
  }
  void unreadableRowIsLeftOutAndCounted() {
    QFETCH(QByteArray, field);
    AppTestEnv env;
    const QByteArray body = answerWithBrokenRecipe(field);
    const auto records = readTree(body);
    const auto streamed = SyncAnswerReader::readInChunks(body, 4, 1, SyncAnswerReader::Form::records);
    const auto ready = SyncAnswerReader::readInChunks(body, 4, 1, SyncAnswerReader::Form::ready);
    QVERIFY(records.data && streamed.data && ready.data);
    for (const SyncReceiveDbInfo* answer : {&*records.data, &*streamed.data, &*ready.data}) {
      MyDatabase db(u":memory:"_s);
      // r2 as stored before: its lists stay as they were.
      RecipeInfo stored(MicroTime::fromSeconds(1), u"r2"_s, MicroTime::fromSeconds(1), 1);
      stored.foodList = QList<FoodInfo>{FoodInfo(false, u"肉"_s, u"500 g"_s)};
      stored.stepList = QList<StepInfo>{StepInfo(std::nullopt, u"炖"_s)};
      db.recipeDao().updateBean(stored, false);
      QCOMPARE(SyncHelp::writeReceiveInfo(db, *answer).leftOut, size_t(1));
      QVERIFY(db.recipeDao().queryBean(u"r1"_s));
      const auto kept = db.recipeDao().queryBean(u"r2"_s);
      QVERIFY(kept);
      QCOMPARE(kept->foodList.value_or(QList<FoodInfo>()).size(), 1);
      QCOMPARE(kept->stepList.value_or(QList<StepInfo>()).size(), 1);
      QCOMPARE(kept->stepList->first().description, std::optional<QString>(u"炖"_s));
    }
  }

  // Rows handed to a pool that has not read them yet make the stream full once they hold a
  // few MB (the download then waits); it takes more again as the pool reads them, and the
  // answer comes out whole.
  void streamIsFullWhileThePoolLags() {
    WorkerPools::ComputePool& pool = WorkerPools::compute();
    std::promise<void> release;
    const std::shared_future<void> released = release.get_future().share();
    for (int i = 0; i < pool.maxThreadCount(); ++i) WorkerPools::start(pool, [released] { released.wait(); });
    const QByteArray row = QByteArray(kTag).replace("\"x\"", QByteArray('"' + QByteArray(1000, 'n') + '"'));
    QByteArray body = R"({"code":0,"data":{"serverMaxUsn":9,"tagList":[)" + row;
    for (int i = 1; i < 6000; ++i) body += ',' + row;
    body += "]}}";
    SyncAnswerReader::Stream stream(SyncAnswerReader::kRowsPerJob, SyncAnswerReader::Form::ready);
    qsizetype fedWhenFull = -1;
    for (qsizetype at = 0; at < body.size(); at += 65536) {
      stream.feed(body.constData() + at, size_t(std::min<qsizetype>(65536, body.size() - at)));
      if (fedWhenFull < 0 && stream.full()) fedWhenFull = at;
    }
    release.set_value();
    QVERIFY(fedWhenFull > 3 * 1024 * 1024 && fedWhenFull < 5 * 1024 * 1024);
    QTRY_VERIFY(!stream.full());
    const auto answer = stream.finish();
    QVERIFY(answer.data && answer.data->ready);
    QCOMPARE(answer.data->ready->of(ReadyRows::List::tag)->count, size_t(6000));
  }

  // A row outside the sync bounds is named as the records name it, first list first.
  void readyRowsCheckedAsRecords_data() {
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QByteArray>("outOfRange");  // empty: none
    for (const BoundsShape& shape : boundsShapes())
      QTest::newRow(shape.name) << shape.data << QByteArray(shape.outOfRange);
  }
  void readyRowsCheckedAsRecords() {
    QFETCH(QByteArray, data);
    QFETCH(QByteArray, outOfRange);
    const auto expected = outOfRange.isEmpty() ? std::nullopt : std::optional<std::string>(outOfRange.toStdString());
    const QByteArray body = R"({"code":0,"data":{"serverMaxUsn":9,)" + data + "}}";
    const auto records = readTree(body);
    const auto ready = SyncAnswerReader::readInChunks(body, 5, 1, SyncAnswerReader::Form::ready);
    QVERIFY(ready.data && ready.data->ready);
    QCOMPARE(SyncBounds::firstOutOfRange(*records.data), expected);
    QCOMPARE(SyncBounds::firstOutOfRange(*ready.data), expected);
    QCOMPARE(AppControllerUpdateInfo(*ready.data).holderNames(), AppControllerUpdateInfo(*records.data).holderNames());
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
