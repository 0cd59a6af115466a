/*
 * Pins down how a recipe record is read, written, copied and searched, and how its ingredient and
 * step lists behave. A record has a wire form and a table row form, and the tests compare these
 * with literal values or with the record they came from. List texts travel as JSON inside a JSON
 * string, so errors in them are checked apart from errors in the record around them. New recipes
 * take their usn from the fake source and their times from the fake clock, both set up before each
 * test.
 */
#include "data/info/food_info.h"
#include "data/info/recipe_file_info_v1.h"
#include "data/info/recipe_info.h"
#include "data/info/step_info.h"

#include "fake_usn_source.h"
#include "recipe_builder.h"
#include "run_task.h"
#include "test_env.h"

#include <QCoroTask>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Both steps can throw: the parser on broken JSON, fromJson on a missing or wrongly typed field.
RecipeReceive readWire(const QString& json) { return RecipeReceive::fromJson(Json::parse(json)); }
QString dump(const OrderedJson& j) { return Json::dump(j); }
// JSON written with single quotes, so fixtures need no escapes.
QString js(const char16_t* text) { return QString::fromUtf16(text).replace(u'\'', u'"'); }

// Gives a braced list its QList<FoodInfo> type, which streaming into a test data row needs.
QList<FoodInfo> foods(std::initializer_list<FoodInfo> list) { return QList<FoodInfo>(list); }
using namespace RecipeParts;

}  // namespace

class TestRecipeRecords : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Runs before each test function and data row. Tests that make a new recipe expect the usn 42
  // installed here, and a test that needs no signed-in user replaces the source itself.
  void init() {
    m_env = std::make_unique<TestEnv>();
    FakeUsnSource::install(42);
  }
  void cleanup() { m_env.reset(); }

  // ---- wire form ----

  void wireGolden() {
    // The arguments are creation time, uid, update time and usn. Microseconds go out as
    // milliseconds rounded down, not towards zero: 1000000500 gives 1000000, 2000999 gives 2000,
    // and -1 gives -1 instead of 0.
    RecipeInfo r(MicroTime::fromUs(1000000500), u"u1"_s, MicroTime::fromUs(-1), 7);
    r.lastCheckTime = MicroTime::fromUs(2000999);
    r.recipeName = u"番茄炒蛋"_s;
    r.coverUri = u"https://img.example.com/a.jpg"_s;
    r.people = u"×2"_s;
    r.stepText = u"[]"_s;
    // This field belongs to the record and its row but not to the wire, so the expected text below
    // has no key for it.
    r.fuzzySearch = u"never sent"_s;
    r.todoTime = MicroTime::fromUs(5000);
    r.foodList = foods({line(u"蛋"_s, u"2个"_s)});
    OrderedJson j = r.toReceive().toJson();
    const QString foodJson = Json::str(j["foodListJson"].get<std::string>());
    QCOMPARE(foodJson, js(u"[{'isGroup':false,'name':'蛋','proportion':'2个','isSelect':false}]"));
    // The list text was compared on its own above. A short mark takes its place, so the expected
    // record needs no quotes escaped inside a string while the position of the key is still
    // checked.
    j["foodListJson"] = "F";
    const QString expected =
        js(u"{'uid':'u1','usn':7,'updateTime':-1,'recipeName':'番茄炒蛋','coverNetPath':'https://img.example.com/"
           u"a.jpg','people':'×2','stepText':'[]','stepType':0,'foodListJson':'F','todoTime':5,'createTime':1000000,'"
           u"lastCheckTime':2000}");
    QCOMPARE(dump(j), expected);
  }

  void coverSentOnlyWhenWebAddress_data() {
    QTest::addColumn<QString>("cover");
    QTest::addColumn<bool>("sent");
    QTest::newRow("local picture") << u"local_abc.jpg"_s << false;
    QTest::newRow("https image") << u"https://img.example.com/p/a.jpg"_s << true;
    QTest::newRow("no dot") << u"abc"_s << false;
    QTest::newRow("bare host") << u"www.example.com"_s << true;
    // The address must match to its very end, so one line break after an otherwise good address is
    // enough to hold it back.
    QTest::newRow("trailing newline") << u"https://example.com/a\n"_s << false;
    QTest::newRow("ip host and port") << u"http://127.0.0.1:18480/store/a.jpg"_s << true;
    QTest::newRow("ipv6 host") << u"https://[::1]/a.jpg"_s << true;
  }
  void coverSentOnlyWhenWebAddress() {
    QFETCH(QString, cover);
    QFETCH(bool, sent);
    RecipeInfo r = RecipeInfo::newRecipe();
    r.coverUri = cover;
    const OrderedJson j = r.toReceive().toJson();
    // A cover that is not sent leaves the key out altogether; it is not written as null.
    QCOMPARE(j.contains("coverNetPath"), sent);
  }

  void emptyFoodListSentAsEmptyArrayStoredAsNull() {
    // The two forms differ for a record without ingredient lines: the wire carries the text "[]",
    // the row carries no text at all.
    RecipeInfo r(MicroTime::fromUs(0), u"u"_s, MicroTime::fromUs(0), 1);
    QCOMPARE(r.toReceive().foodListJson, std::optional<QString>(u"[]"_s));
    QVERIFY(!r.toRecipeTableData().foodListJson.has_value());
  }

  void wireReader_data() {
    QTest::addColumn<QString>("json");
    QTest::addColumn<QString>("expect");  // "ok:<usn>" or "error"
    // These fields are shared by most rows and lack stepType, so a row can add it or show that its
    // absence is an error. The usn of 7.9 must be cut to 7, not rounded to 8.
    const QString base = js(u"'uid':'a','usn':7.9,'updateTime':1,'createTime':2,'lastCheckTime':3");
    QTest::newRow("usn truncated") << u"{"_s + base + js(u",'stepType':0}") << u"ok:7"_s;
    QTest::newRow("no stepType") << u"{"_s + base + u"}"_s << u"error"_s;
    QTest::newRow("no createTime") << js(u"{'uid':'a','usn':1,'updateTime':1,'lastCheckTime':3,'stepType':0}")
                                   << u"error"_s;
    QTest::newRow("uid null")
        << js(u"{'uid':null,'usn':1,'updateTime':1,'createTime':2,'lastCheckTime':3,'stepType':0}") << u"error"_s;
    // An optional field may be missing, but a value of the wrong type is refused and not dropped.
    QTest::newRow("name a number") << u"{"_s + base + js(u",'stepType':0,'recipeName':5}") << u"error"_s;
    QTest::newRow("todoTime a string") << u"{"_s + base + js(u",'stepType':0,'todoTime':'1'}") << u"error"_s;
    QTest::newRow("unknown keys ignored") << u"{"_s + base + js(u",'stepType':0,'extra':[1]}") << u"ok:7"_s;
  }
  void wireReader() {
    QFETCH(QString, json);
    QFETCH(QString, expect);
    if (expect == u"error"_s) {
      // The JSON itself is well formed in these rows, so the error must come from reading the
      // fields.
      QVERIFY_THROWS_EXCEPTION(JsonTypeError, readWire(json));
    } else {
      QCOMPARE(u"ok:"_s + QString::number(readWire(json).usn), expect);
    }
  }

  void receiveRules() {
    OrderedJson obj = Json::parse(
        js(u"{'uid':'a','usn':1,'updateTime':1500,'createTime':2000,'lastCheckTime':3000,'stepType':0,'recipeName':'','"
           u"todoTime':null,'coverNetPath':'https://x.example.com/c.png','fuzzySearch':'f'}"));
    // The list texts are set as plain strings after parsing, which leaves their inner quotes to
    // the JSON library instead of the fixture.
    obj["foodListJson"] = js(u"[{'name':'a'},{'name':'b'}]").toStdString();
    obj["stepText"] = js(u"[{'description':'s','isCookFile':true}]").toStdString();
    const RecipeInfo r = RecipeInfo::receive(RecipeReceive::fromJson(obj));
    // An empty name gives no pinyin, while the named recipe at the end of this test must get one.
    QVERIFY(!r.recipeNamePingYin.has_value());
    QVERIFY(!r.todoTime.has_value());
    // Wire times are milliseconds and the record keeps microseconds: 1500 becomes 1500000.
    QCOMPARE(r.updateTime.us(), 1500000);
    QCOMPARE(r.coverUri, std::optional<QString>(u"https://x.example.com/c.png"_s));
    QCOMPARE(r.foodList->size(), 3);  // heading inserted before two plain lines
    QVERIFY(r.foodList->at(0).isGroup);
    QCOMPARE(r.foodList->at(0).name, std::optional<QString>(u"食材"_s));
    QCOMPARE(r.stepList->size(), 1);
    // The cook-file flag in the received step text is not taken over, even though it was true.
    QVERIFY(!r.stepList->at(0).isCookFile.has_value());
    QCOMPARE(r.fuzzySearch, std::optional<QString>(u"f"_s));
    // The wire record here carries no experiences or tags, and the lists stay absent instead of
    // becoming empty.
    QVERIFY(!r.expList.has_value());
    QVERIFY(!r.tagList.has_value());

    const RecipeInfo named = RecipeInfo::receive(readWire(
        js(u"{'uid':'a','usn':1,'updateTime':1,'createTime':2,'lastCheckTime':3,'stepType':0,'recipeName':'番茄'}")));
    QVERIFY(named.recipeNamePingYin.has_value());
    QVERIFY(!named.recipeNamePingYin->isEmpty());
  }

  void receiveBadListTexts() {
    const QString base = js(u"'uid':'a','usn':1,'updateTime':1,'createTime':2,'lastCheckTime':3,'stepType':0");
    // The outer record is valid and holds the broken text as an ordinary string, so the throw
    // comes from decoding the list in receive. A bad list fails the whole recipe instead of
    // arriving as an empty one.
    const QString badFood = u"{"_s + base + js(u",'foodListJson':'[{'}");
    const QString badStep = u"{"_s + base + js(u",'stepText':'[1]'}");
    QVERIFY_THROWS_EXCEPTION(JsonFormatError, RecipeInfo::receive(readWire(badFood)));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, RecipeInfo::receive(readWire(badStep)));
  }

  // ---- row form ----

  void rowRoundTrip() {
    RecipeInfo r(MicroTime::fromUs(1700000000123456), u"u1"_s, MicroTime::fromUs(1700000001999999), 9);
    r.recipeName = u"面"_s;
    r.recipeNamePingYin = u"mian"_s;
    r.fuzzySearch = u"fz"_s;
    r.origin = u"https://site.example.com/r/1"_s;
    r.foodList = foods({heading(u"主料"_s), line(u"面"_s, u"200g"_s)});
    r.stepList = QList<StepInfo>{StepInfo(u"local_1.jpg"_s, u"煮"_s)};
    // This text disagrees with stepList on purpose, to show that the list wins when the row is
    // made.
    r.stepText = u"stale"_s;
    // Making the row also changes the record: for stepType 0 its stepText is replaced by the
    // encoded list. The call therefore cannot be made on a const record.
    RecipeTableData row = r.toRecipeTableData();
    // stepType 0: the step text is re-encoded, in the record as well.
    const QString stepJson = js(u"[{'imageUri':'local_1.jpg','description':'煮'}]");
    QCOMPARE(row.stepText, std::optional<QString>(stepJson));
    QCOMPARE(r.stepText, row.stepText);
    QCOMPARE(row.fuzzySearch, std::optional<QString>(u"fz"_s));
    QCOMPARE(row.recipeNamePinyin, std::optional<QString>(u"mian"_s));

    // The table keeps whole seconds; fuzzySearch is never read back.
    row.updateTime = MicroTime::fromSeconds(row.updateTime.toRowSeconds());
    // Cutting the times by hand imitates storage: 1700000000123456 becomes 1700000000000000.
    // Without it the row would carry fractions that a stored row does not have.
    row.createTime = MicroTime::fromSeconds(row.createTime.toRowSeconds());
    row.lastCheckTime = MicroTime::fromSeconds(row.lastCheckTime.toRowSeconds());
    RecipeInfo back = RecipeInfo::tableData(row);
    QVERIFY(!back.fuzzySearch.has_value());
    QCOMPARE(back.createTime.us(), 1700000000000000);
    QCOMPARE(back.foodList->size(), 2);
    QCOMPARE(back.stepList->at(0).description, std::optional<QString>(u"煮"_s));
    QCOMPARE(back.origin, r.origin);
    RecipeTableData again = back.toRecipeTableData();
    // The record read back has no fuzzySearch, so the field is cleared in the first row before the
    // two are compared.
    row.fuzzySearch = std::nullopt;
    QCOMPARE(again, row);
  }

  void otherStepTypeKeepsText() {
    RecipeInfo r(MicroTime::fromUs(0), u"u"_s, MicroTime::fromUs(0), 1);
    // With a step type other than 0 the text is the content itself. The empty stepList must not
    // overwrite it, as it would for type 0.
    r.stepType = 3;
    r.stepText = u"rich"_s;
    r.stepList = QList<StepInfo>{};
    QCOMPARE(r.toRecipeTableData().stepText, std::optional<QString>(u"rich"_s));
  }

  void storedTwoLinesSentWithHeading() {
    RecipeTableData row;
    row.uid = u"u"_s;
    // Two lines without a heading are stored as they are. Reading the row puts a heading in front,
    // so the wire text starts with an entry the row never had.
    row.foodListJson = js(u"[{'isGroup':false,'name':'a'},{'isGroup':false,'name':'b'}]");
    const RecipeReceive wire = RecipeInfo::tableData(row).toReceive();
    const QString start = js(u"[{'isGroup':true,'name':'食材'");
    QVERIFY(wire.foodListJson->startsWith(start));
  }

  // ---- constructors and copies ----

  void newRecipeNeedsSignedInUser() {
    // Replaces the source from init with one that has no usn to give. Each way of making a new
    // recipe needs a usn and must throw instead of using a made-up number.
    FakeUsnSource::install(std::nullopt);
    QVERIFY_THROWS_EXCEPTION(SessionStateError, RecipeInfo::newRecipe());
    QVERIFY_THROWS_EXCEPTION(SessionStateError, RecipeInfo::v1Recipe(v1::Recipe{}));
    QVERIFY_THROWS_EXCEPTION(SessionStateError, RecipeInfo::formRecipeFileInfoV1(RecipeFileInfoV1{}));
  }

  void newRecipeWithoutSessionFailsWithTheSessionMessage() {
    // Here no source is registered at all, unlike the test above, where one exists but has no
    // value. The error is caught by hand because its message is checked as well as its type.
    ServiceRegistry::global().clear();
    try {
      RecipeInfo::newRecipe();
      // QFAIL returns from the test and throws nothing, so the handler below cannot swallow it.
      QFAIL("no error");
    } catch (const SessionStateError& e) {
      QCOMPARE(QString::fromUtf8(e.what()), u"session_next_usn_without_user"_s);
    }
  }

  void newRecipeDefaults() {
    const RecipeInfo r = RecipeInfo::newRecipe();
    QCOMPARE(r.usn, 42);
    // A UUID is 36 characters long as text, and the digit at index 14 is its version, so this
    // expects version 7.
    QCOMPARE(r.uid.size(), 36);
    QCOMPARE(r.uid.at(14), u'7');
    QCOMPARE(r.createTime.us(), TestEnv::kDefaultNowUs);
    QCOMPARE(r.lastCheckTime, r.createTime);
    QCOMPARE(r.updateTime, r.createTime);
    // The defaults are starter lines, not content: with two ingredient lines and one step present,
    // isNullRecipe must still answer true.
    QCOMPARE(r.foodList->size(), 2);
    QCOMPARE(r.stepList->size(), 1);
    QVERIFY(!r.expList.has_value());
    QVERIFY(r.isNullRecipe());
    // A servings value alone does not make the recipe count as filled in, but a description does.
    RecipeInfo withPeople = r;
    withPeople.people = u"3"_s;
    QVERIFY(withPeople.isNullRecipe());
    withPeople.recipeDescription = u"d"_s;
    QVERIFY(!withPeople.isNullRecipe());
  }

  void copiesCarryContent() {
    RecipeInfo src(MicroTime::fromUs(10), u"src"_s, MicroTime::fromUs(20), 5);
    src.recipeName = u"汤"_s;
    src.recipeNamePingYin = u"tang"_s;
    src.origin = u"https://o.example.com"_s;
    src.originUri = u"https://o.example.com"_s;
    src.isSelect = true;
    src.searchMatchingDegree = 3;
    src.lastCheckTime = MicroTime::fromUs(30);
    src.tagList = QList<TagInfo>{TagInfo()};

    // copy keeps the identity, the times, the match degree and the tags, but the selection mark
    // does not come along.
    const RecipeInfo c = src.copy();
    QCOMPARE(c.uid, u"src"_s);
    QCOMPARE(c.lastCheckTime.us(), 30);
    QCOMPARE(c.searchMatchingDegree, 3);
    QVERIFY(!c.isSelect);
    QCOMPARE(c.tagList->size(), 1);

    RecipeInfo other(MicroTime::fromUs(99), u"other"_s, MicroTime::fromUs(98), 1);
    other.isSelect = true;
    // fill writes from src into its argument, not the other way round. The target keeps its uid,
    // creation and update times and selection, while the name and the last check time come from
    // src.
    src.fill(other);
    QCOMPARE(other.uid, u"other"_s);
    QCOMPARE(other.createTime.us(), 99);
    QCOMPARE(other.updateTime.us(), 98);
    QVERIFY(other.isSelect);
    QCOMPARE(other.recipeName, src.recipeName);
    QCOMPARE(other.lastCheckTime.us(), 30);

    // The new recipe gets its own uid and the next usn. The name gains a prefix, the pinyin is
    // carried over unchanged, originUri stays, and origin and tags are dropped.
    const RecipeInfo n = src.copyNewRecipe();
    QCOMPARE(n.recipeName, std::optional<QString>(u"复制/汤"_s));
    QCOMPARE(n.recipeNamePingYin, std::optional<QString>(u"tang"_s));
    QVERIFY(n.uid != src.uid);
    QCOMPARE(n.usn, 42);
    QVERIFY(!n.origin.has_value());
    QCOMPARE(n.originUri, src.originUri);
    QVERIFY(!n.tagList.has_value());
  }

  void fromRecipeFileAndV1() {
    RecipeFileInfoV1 file;
    file.name = u"饼"_s;
    file.cover = u"img\\c.jpg"_s;
    file.foodList = QList<FoodFileInfoV1>{{true, u"A"_s, std::nullopt}, {false, u"b"_s, u"1"_s}};
    file.stepList = QList<StepFileInfoV1>{{u"t"_s, u"img\\s.jpg"_s}};
    // A recipe read from a file starts selected and keeps its picture references as written. Its
    // step is marked isCookFile.
    const RecipeInfo r = RecipeInfo::formRecipeFileInfoV1(file);
    QVERIFY(r.isSelect);
    QCOMPARE(r.coverUri, file.cover);
    QCOMPARE(r.foodList->size(), 2);
    QCOMPARE(r.stepList->at(0).isCookFile, std::optional<bool>(true));

    v1::Recipe old;
    old.name = u"旧"_s;
    // An empty cover text must become an absent cover, not an empty one.
    old.cover = u""_s;
    old.isTodo = true;
    old.createTime = MicroTime::fromUs(1);
    old.lastTime = MicroTime::fromUs(2);
    old.modifyDate = MicroTime::fromUs(3);
    const RecipeInfo v = RecipeInfo::v1Recipe(old);
    QVERIFY(!v.coverUri.has_value());
    QCOMPARE(v.todoTime->us(), TestEnv::kDefaultNowUs);
    QCOMPARE(v.updateTime.us(), 3);
    QCOMPARE(v.lastCheckTime.us(), 2);
    QVERIFY(v.foodList->isEmpty());
  }

  // ---- servings ----

  void servings_data() {
    QTest::addColumn<QString>("people");
    QTest::addColumn<bool>("isMul");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("planFactor");
    QTest::addColumn<bool>("notNull");
    QTest::newRow("times 2") << u"×2"_s << true << 2.0 << 2.0 << true;
    // For a division, factor is the divisor and isMul tells how to apply it. The plan factor does
    // not take the divisor over and stays 1.
    QTest::newRow("divide 3") << u"÷3"_s << false << 3.0 << 1.0 << true;
    // A comma is read as the decimal sign, so this gives 1.5 and not 1 or 15.
    QTest::newRow("decimal comma") << u"1,5"_s << true << 1.5 << 1.5 << true;
    QTest::newRow("not a number") << u"abc"_s << true << 1.0 << 1.0 << false;
    // The Latin letter is not the × sign: the text counts as filled in, yet the factor stays 1.
    // With a real × and an unreadable number, the next row counts as not filled in.
    QTest::newRow("latin x") << u"x5"_s << true << 1.0 << 1.0 << true;
    QTest::newRow("times unreadable") << u"×a"_s << true << 1.0 << 1.0 << false;
    QTest::newRow("empty") << u""_s << true << 1.0 << 1.0 << false;
  }
  void servings() {
    QFETCH(QString, people);
    QFETCH(bool, isMul);
    QFETCH(double, factor);
    QFETCH(double, planFactor);
    QFETCH(bool, notNull);
    RecipeInfo r;
    r.people = people;
    QCOMPARE(r.isPeopleMul(), isMul);
    QCOMPARE(r.peopleDouble(), factor);
    QCOMPARE(r.planPeopleDouble(), planFactor);
    QCOMPARE(RecipeInfo::isPeopleNotNullS(people), notNull);
  }

  void servingsAbsent() {
    // An absent value behaves like multiplying by 1, so callers can scale without checking for it
    // first.
    RecipeInfo r;
    QVERIFY(r.isPeopleMul());
    QCOMPARE(r.peopleDouble(), 1.0);
    QCOMPARE(r.planPeopleDouble(), 1.0);
    QVERIFY(!RecipeInfo::isPeopleNotNullS(std::nullopt));
  }

  // ---- queries ----

  void queries() {
    RecipeInfo r;
    QCOMPARE(r.recipeNameShow(), u"未命名"_s);
    QVERIFY(!r.hasCover());
    r.origin = u"not an address"_s;
    QVERIFY(!r.isOriginRecipe());
    r.origin = u"https://www.example.com/recipe?id=1"_s;
    QVERIFY(r.isOriginRecipe());
    r.recipeName = u"红烧肉"_s;
    r.foodList = foods({heading(u"主料"_s), line(u"五花肉"_s, u"500克"_s)});
    r.stepList = QList<StepInfo>{StepInfo(std::nullopt, u"焯水"_s)};
    // The list is absent by default, so it must be created before anything can be appended to it.
    r.expList = QList<ExperienceInfo>{};
    r.expList->append(ExperienceInfo());
    r.expList->last().content = u"火候"_s;
    TagInfo tag;
    tag.tagName = u"家常"_s;
    r.tagList = QList<TagInfo>{tag};
    // One word for each place that is searched, in this order: name, ingredient heading,
    // ingredient name, step text, experience and tag. Parts of a word match too, such as "五花" in
    // "五花肉".
    for (const auto& word : {u"烧"_s, u"主料"_s, u"五花"_s, u"焯"_s, u"火候"_s, u"家常"_s})
      QVERIFY2(r.containFood(word), qPrintable(word));
    QVERIFY(!r.containFood(u"500"_s));  // amounts are not searched
    const ShowRecipeInfo show = r.toShowRecipeInfo();
    QCOMPARE(show.name, u"红烧肉"_s);
    QCOMPARE(show.tags->size(), 1);
  }

  void newShowRecipe() {
    RecipeInfo::ShowArgs args;
    // The step text is decoded into stepList and not kept beside it. The ingredient list was not
    // given and stays absent, and the usn is 0, not the 42 the source would hand out.
    args.stepText = js(u"[{'description':'a'}]");
    const RecipeInfo r = RecipeInfo::newShowRecipe(u"id"_s, u"n"_s, u"p"_s, std::nullopt, args);
    QVERIFY(!r.foodList.has_value());
    QCOMPARE(r.stepList->size(), 1);
    QVERIFY(!r.stepText.has_value());
    QCOMPARE(r.usn, 0);
    QCOMPARE(r.createTime.us(), TestEnv::kDefaultNowUs);
  }

  // ---- ingredient lines ----

  void foodListText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expect");  // names joined by "|" with "#" for headings, or an error kind
    QTest::newRow("empty text") << u""_s << u""_s;
    QTest::newRow("empty array") << u"[]"_s << u""_s;
    // Valid JSON that is not an array reads as an empty list. Inside an array the reader is
    // strict, as the next row shows.
    QTest::newRow("object") << u"{}"_s << u""_s;
    QTest::newRow("number element") << u"[1]"_s << u"type"_s;
    QTest::newRow("invalid") << u"[{"_s << u"format"_s;
    QTest::newRow("isGroup a string") << js(u"[{'isGroup':'yes'}]") << u"type"_s;
    QTest::newRow("one line") << js(u"[{'name':'A'}]") << u"A"_s;
    // A heading is added only from two lines on, and only when the first is not a heading. The
    // single line above stays alone.
    QTest::newRow("two lines") << js(u"[{'name':'A'},{'name':'B'}]") << u"#食材|A|B"_s;
    QTest::newRow("heading first") << js(u"[{'isGroup':true,'name':'X'},{'name':'A'}]") << u"#X|A"_s;
    // null counts as a missing isGroup and so as false, whereas the string "yes" is a type error.
    QTest::newRow("isGroup null") << js(u"[{'isGroup':null,'name':'A'}]") << u"A"_s;
  }
  void foodListText() {
    QFETCH(QString, text);
    QFETCH(QString, expect);
    if (expect == u"type"_s) {
      QVERIFY_THROWS_EXCEPTION(JsonTypeError, FoodInfo::jsonToFoodList(text));
      return;
    }
    if (expect == u"format"_s) {
      QVERIFY_THROWS_EXCEPTION(JsonFormatError, FoodInfo::jsonToFoodList(text));
      return;
    }
    // Headings are marked with "#" and names joined with "|", so one text comparison covers the
    // number, order and kind of the lines.
    QStringList names;
    for (const auto& f : FoodInfo::jsonToFoodList(text))
      names << (f.isGroup ? u"#"_s : QString()) + f.name.value_or(QString());
    QCOMPARE(names.join(u'|'), expect);
  }

  void foodJsonForm() {
    FoodInfo f = line(u"盐"_s, std::nullopt);
    // The selection is written to JSON but not restored from it, so a list read back starts with
    // nothing selected. The absent amount leaves its key out.
    f.isSelect = true;
    const QString expected = js(u"{'isGroup':false,'name':'盐','isSelect':true}");
    QCOMPARE(dump(f.toJson()), expected);
    const FoodInfo back = FoodInfo::fromJson(f.toJson());
    QVERIFY(!back.isSelect);
    QVERIFY(f.key().startsWith(u"food_"_s));
    // A key must stay the same from call to call, and the name and amount of one line need
    // different keys.
    QCOMPARE(f.key(), f.key());
    QVERIFY(f.key() != f.proportionKey());
  }

  void foodIsNull_data() {
    QTest::addColumn<QList<FoodInfo>>("list");
    QTest::addColumn<bool>("isNull");
    QTest::addColumn<bool>("countNull");
    QTest::newRow("empty") << QList<FoodInfo>() << true << true;
    // The default lines count as nothing entered. A heading with a different name, as in the next
    // row, is enough to make the list count as filled in.
    QTest::newRow("default") << FoodInfo::defFoodList() << true << true;
    QTest::newRow("other heading name") << foods({heading(u"主料"_s), line(u""_s, u""_s)}) << false << true;
    QTest::newRow("blank lines") << foods({line(u""_s, std::nullopt), line(std::nullopt, u""_s)}) << true << true;
    // An amount has to contain a digit to count. "少许" has none, so the list is filled in but has
    // no counted amounts.
    QTest::newRow("heading and amount without digit")
        << foods({heading(u"A"_s), line(u"盐"_s, u"少许"_s)}) << false << true;
    QTest::newRow("trailing heading stays")
        << foods({heading(u"A"_s), line(u"x"_s, u"2个"_s), heading(u"B"_s), line(u"y"_s, u"适量"_s)}) << false << false;
    // A lone line without a heading is reported as having no counted amounts, even though "2个" has
    // a digit.
    QTest::newRow("single line with digit") << foods({line(u"x"_s, u"2个"_s)}) << false << true;
  }
  void foodIsNull() {
    QFETCH(QList<FoodInfo>, list);
    QFETCH(bool, isNull);
    QFETCH(bool, countNull);
    QCOMPARE(FoodInfo::isNull(list), isNull);
    QCOMPARE(FoodInfo::isListCountNull(list), countNull);
  }

  void listByHaveCount() {
    // The line for y has no digit in its amount and is dropped. Its heading B stays, although
    // nothing follows it any more.
    const auto kept = FoodInfo::getListByHaveCount(
        foods({heading(u"A"_s), line(u"x"_s, u"2个"_s), heading(u"B"_s), line(u"y"_s, u"适量"_s)}));
    QCOMPARE(kept.size(), 3);
    QCOMPARE(kept[0].name, std::optional<QString>(u"A"_s));
    QCOMPARE(kept[1].name, std::optional<QString>(u"x"_s));
    QCOMPARE(kept[2].name, std::optional<QString>(u"B"_s));
    const auto dropped =
        FoodInfo::getListByHaveCount(foods({heading(u"A"_s), heading(u"B"_s), line(u"y"_s, u"1杯"_s)}));
    QCOMPARE(dropped.size(), 2);
    QCOMPARE(dropped[0].name, std::optional<QString>(u"B"_s));
  }

  // ---- bulk ingredient text ----

  void bulkTextToList() {
    RecipeInfo r;
    // This line must be gone afterwards, because a text that is not empty replaces the list and
    // does not add to it.
    r.foodList = foods({line(u"old"_s, std::nullopt)});
    // Six lines give four entries: the blank line and the "#" without a name are skipped.
    r.supFoodTextToFoodList(u"#A\nb * 2\n\nc\n#\n a*b*3 "_s);
    QCOMPARE(r.foodList->size(), 4);
    QVERIFY(r.foodList->at(0).isGroup);
    QCOMPARE(r.foodList->at(0).name, std::optional<QString>(u"A"_s));
    // Name and amount are trimmed, so the text the editor writes ("b * 2") reads back as typed.
    QCOMPARE(r.foodList->at(1).name, std::optional<QString>(u"b"_s));
    QCOMPARE(r.foodList->at(1).proportion, std::optional<QString>(u"2"_s));
    QCOMPARE(r.foodList->at(2).name, std::optional<QString>(u"c"_s));
    QVERIFY(!r.foodList->at(2).proportion.has_value());
    QCOMPARE(r.foodList->at(3).name, std::optional<QString>(u"a*b"_s));  // split at the last "*"
    QCOMPARE(r.foodList->at(3).proportion, std::optional<QString>(u"3"_s));

    // A heading needs company: when the text gives a single line, a blank line is added so the
    // list has two entries.
    r.supFoodTextToFoodList(u"solo"_s);
    QCOMPARE(r.foodList->size(), 2);
    QCOMPARE(r.foodList->at(1).name, std::optional<QString>(u""_s));

    r.supFoodTextToFoodList(u""_s);
    QCOMPARE(r.foodList->size(), 2);  // an empty text changes nothing
  }

  void bulkTextFromList() {
    RecipeInfo r;
    // The padded line comes out trimmed, the blank line is left out, and the line without an
    // amount is written without a "*".
    r.foodList = foods({heading(u"A"_s), line(u" b "_s, u" 2 "_s), line(u""_s, u""_s), line(u"c"_s, std::nullopt)});
    QCOMPARE(r.toSupFoodText(), u"#A\nb * 2\nc\n"_s);
    // The texts are compared instead of the lists, since the blank line is lost on the first
    // writing and the lists differ by it.
    RecipeInfo back;
    back.supFoodTextToFoodList(r.toSupFoodText());
    QCOMPARE(back.toSupFoodText(), r.toSupFoodText());
    // An absent list must give an empty text as well, not a failure.
    RecipeInfo none;
    none.foodList.reset();
    QCOMPARE(none.toSupFoodText(), QString());
  }

  // ---- steps ----

  void stepLabelsAndLayout() {
    // The picture-only step at index 1 does not use up a number: it shows "2. ", and so does the
    // text step after it. Index 4 is one past the end and, like -1, gives an empty label.
    const QList<StepInfo> steps{StepInfo(std::nullopt, u"a"_s), StepInfo(u"p"_s, std::nullopt),
                                StepInfo(u"p"_s, u"b"_s), StepInfo()};
    QCOMPARE(StepInfo::getStepShowIndex(steps, 0), u"1. "_s);
    QCOMPARE(StepInfo::getStepShowIndex(steps, 1), u"2. "_s);
    QCOMPARE(StepInfo::getStepShowIndex(steps, 2), u"2. "_s);
    QCOMPARE(StepInfo::getStepShowIndex(steps, 4), QString());
    QCOMPARE(StepInfo::getStepShowIndex(steps, -1), QString());
    QCOMPARE(steps[0].stepShowContentType(), StepShowContentType::text);
    QCOMPARE(steps[1].stepShowContentType(), StepShowContentType::image);
    QCOMPARE(steps[2].stepShowContentType(), StepShowContentType::imageAndText);
    // A step with neither picture nor text is laid out as text.
    QCOMPARE(steps[3].stepShowContentType(), StepShowContentType::text);
    // Absent and empty fields are treated alike when deciding whether a step list holds anything.
    QVERIFY(StepInfo::isNull(QList<StepInfo>{StepInfo(), StepInfo(u""_s, u""_s)}));
    QVERIFY(!StepInfo::isNull(steps));
    QVERIFY(steps[0].key().startsWith(u"step_"_s));
  }

  void stepJsonDropsRecipeFileMark() {
    // The mark is written to JSON but ignored on reading, so it does not survive a trip through
    // stored text.
    const StepInfo s(u"local_a.jpg"_s, u"d"_s, true);
    const QString expected = js(u"{'imageUri':'local_a.jpg','description':'d','isCookFile':true}");
    QCOMPARE(dump(s.toJson()), expected);
    QVERIFY(!StepInfo::fromJson(s.toJson()).isCookFile.has_value());
  }

  // ---- recipe-file pictures ----

  void convertCookImage() {
    RecipeInfo r;
    // The cover is already a web address: it is only trimmed and never handed to the saver.
    r.coverUri = u" https://img.example.com/c.jpg "_s;
    r.stepList = QList<StepInfo>{StepInfo(u"img\\good.jpg"_s, u"1"_s), StepInfo(u"img\\bad.jpg"_s, u"2"_s),
                                 StepInfo(u"img\\..\\..\\etc\\passwd"_s, u"3"_s), StepInfo(std::nullopt, u"4"_s)};
    QStringList asked;
    // Stands in for the real picture saver and records which references it is asked for. Captures
    // of a coroutine lambda live in the lambda object, so it is kept as a named local until
    // runTask returns.
    auto saver = [&asked](const QString& ref, std::function<void()> onInvalid) -> QCoro::Task<std::optional<QString>> {
      asked << ref;
      if (ref.endsWith(u"bad.jpg"_s)) {
        onInvalid();
        co_return std::nullopt;
      }
      co_return u"local_new.jpg"_s;
    };
    const int invalid = runTask(r.convertCookImage(saver));
    // Two pictures count as invalid: the one the saver rejects through onInvalid and the one whose
    // path contains "..". The second never appears in asked, so it is refused before the saver
    // runs. The step without a picture is not counted.
    QCOMPARE(invalid, 2);
    QCOMPARE(asked, (QStringList{u"img\\good.jpg"_s, u"img\\bad.jpg"_s}));
    QCOMPARE(r.coverUri, std::optional<QString>(u"https://img.example.com/c.jpg"_s));
    QCOMPARE(r.stepList->at(0).imageUri, std::optional<QString>(u"local_new.jpg"_s));
    // An invalid picture is removed from its step, so no reference into the recipe file is left
    // behind.
    QVERIFY(!r.stepList->at(1).imageUri.has_value());
    QVERIFY(!r.stepList->at(2).imageUri.has_value());
    QVERIFY(!r.stepList->at(3).imageUri.has_value());
  }

private:
  std::unique_ptr<TestEnv> m_env;
};

// These tests need no window system, so this main creates a QCoreApplication. The class with
// Q_OBJECT is defined in this source file, which is why its moc output is included right below.
QTEST_GUILESS_MAIN(TestRecipeRecords)
#include "tst_recipe_records.moc"
