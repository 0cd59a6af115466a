/*
 * Checks how plain records are read from JSON and written back, and how display records build
 * their texts. Most tests parse a short literal with the helpers below, run the record's fromJson,
 * and compare either the fields or the dumped toJson; bad input has to end in a particular
 * exception type. A dump is compared as exact text, so member order and the choice between null
 * and omission are part of what is checked. The startup report test also depends on the clock of
 * the environment that is rebuilt around each test run.
 */
#include "data/info/home_card_info.h"
#include "data/info/ios_widget_info.h"
#include "data/info/no_state_config_info.h"
#include "data/info/recipe_info.h"
#include "data/info/search_condition_tag_info.h"
#include "data/info/search_result_info.h"
#include "data/info/share_file_info.h"
#include "data/info/show_update_info.h"
#include "data/info/startup_error_report.h"
#include "data/info/update_info.h"

#include "test_env.h"

#include <QCoroTask>
#include <QSysInfo>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Every single quote turns into a double quote, which keeps the JSON literals readable without
// escapes. A literal passed here therefore cannot hold an apostrophe as data.
QString js(const char16_t* text) { return QString::fromUtf16(text).replace(u'\'', u'"'); }
OrderedJson obj(const QString& text) { return Json::parse(text); }
QString dump(const OrderedJson& j) { return Json::dump(j); }
}  // namespace

class TestConfigFileDisplayRecords : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Qt Test calls init and cleanup around each data row as well, so a clock changed in one run
  // does not carry over to the next.
  void init() { m_env = std::make_unique<TestEnv>(); }
  void cleanup() { m_env.reset(); }

  // ---- configuration ----

  void noStateConfig() {
    const NoStateConfigInfo empty = NoStateConfigInfo::fromJson(OrderedJson::object());
    QVERIFY(!empty.privacyInfo && !empty.recipeWebImporter);
    // Absent members are left out entirely, not written as null.
    QCOMPARE(dump(empty.toJson()), u"{}"_s);
    const QString full =
        js(u"{'privacyInfo':{'updateTime':1700000000000},'recipeWebImporter':{'enabled':true,'manifestVersion':3.0,'"
           u"rules':{'version':2,'url':'https://r.example.com/"
           u"p.zip','sha256':'ab','size':10},'options':{'downloadTimeoutSeconds':0}}}");
    const NoStateConfigInfo c = NoStateConfigInfo::fromJson(obj(full));
    // The literal holds 3.0, so a whole number written as a floating value must still be accepted
    // for an integer field.
    QCOMPARE(c.recipeWebImporter->manifestVersion, std::optional<qint64>(3));
    QVERIFY(!c.recipeWebImporter->options->fallbackToBuiltinRules);
    // The full round trip keeps order and values, including the zero timeout; the one change is
    // that 3.0 comes back as the integer 3.
    QCOMPARE(dump(c.toJson()), QString(full).replace(u"3.0"_s, u"3"_s));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             NoStateConfigInfo::fromJson(obj(js(u"{'recipeWebImporter':{'enabled':'yes'}}"))));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, NoStateConfigInfo::fromJson(obj(js(u"{'privacyInfo':[]}"))));
  }

  void updateInfoWritesOnlyWhatItRead() {
    // The fraction is cut, not rounded: 57.9 gives 57. The unknown member is lost on writing.
    const UpdateInfo u = UpdateInfo::fromJson(obj(js(u"{'title':'新版本','code':57.9,'unknown':1}")));
    QCOMPARE(dump(u.toJson()), js(u"{'title':'新版本','code':57}"));
  }

  void updateLog_data() {
    QTest::addColumn<QString>("json");
    // The word "format" accepts a JsonFormatError with any message; other texts must match the
    // message exactly.
    QTest::addColumn<QString>("expect");  // build number, or the error text
    // Version and content are present in each row so that the build number alone decides the
    // outcome.
    const QString base = u"'version':'2.0','content':'c',"_s;
    QTest::newRow("legacy code") << u"{"_s + base + u"'code':57}"_s << u"57"_s;
    // The text '57' and the number 57 are compared by value, so they do not conflict.
    QTest::newRow("text and number agree") << u"{"_s + base + u"'introducedBuild':'57','code':57}"_s << u"57"_s;
    QTest::newRow("conflict") << u"{"_s + base + u"'introducedBuild':58,'code':57}"_s
                              << u"Conflicting introducedBuild and legacy code values"_s;
    QTest::newRow("missing") << u"{"_s + base + u"'introducedBuild':null}"_s << u"Missing introducedBuild"_s;
    QTest::newRow("fraction") << u"{"_s + base + u"'introducedBuild':12.5}"_s << u"format"_s;
    QTest::newRow("not a number") << u"{"_s + base + u"'introducedBuild':'abc'}"_s << u"format"_s;
  }
  void updateLog() {
    QFETCH(QString, json);
    QFETCH(QString, expect);
    const OrderedJson j = obj(QString(json).replace(u'\'', u'"'));
    try {
      const ShowUpdateInfo info = ShowUpdateInfo::fromJson(j);
      // This also guards the error rows: if parsing wrongly succeeds, the number cannot equal the
      // expected text. In the other direction, a numeric row that throws compares its message with
      // "57" and fails.
      QCOMPARE(QString::number(info.introducedBuild), expect);
    } catch (const JsonFormatError& e) {
      if (expect != u"format"_s) QCOMPARE(QString::fromUtf8(e.what()), expect);
    }
  }

  void updateLogKindsAndWriter() {
    // A missing version is a type error, whereas a bad build number in updateLog is a format
    // error.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, ShowUpdateInfo::fromJson(obj(js(u"{'content':'c','code':1}"))));
    QVERIFY_THROWS_EXCEPTION(JsonTypeError,
                             ShowUpdateInfo::fromJson(obj(js(u"{'version':'1','content':'c','code':1,'main':1}"))));
    const ShowUpdateInfo info = ShowUpdateInfo::fromJson(obj(js(u"{'version':'1','content':'c','code':7}")));
    // The legacy code 7 is written as introducedBuild and code itself disappears. Unlike
    // UpdateInfo, empty members are written as null here.
    QCOMPARE(dump(info.toJson()), js(u"{'version':'1','introducedBuild':7,'time':null,'content':'c','main':null}"));
  }

  // ---- recipe files ----

  void shareFileReading() {
    const ShareFileInfo onlyType = ShareFileInfo::fromJson(obj(js(u"{'type':0}")));
    QVERIFY(!onlyType.recipeListV1);
    // The list is valid but type is missing, and type is required. Below, a food entry likewise
    // needs isGroup, while its name may be absent.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, ShareFileInfo::fromJson(obj(js(u"{'recipeListV1':[]}"))));
    QVERIFY_THROWS_EXCEPTION(
        JsonTypeError, ShareFileInfo::fromJson(obj(js(u"{'type':0,'recipeListV1':[{'foodList':[{'name':'a'}]}]}"))));
    const ShareFileInfo f =
        ShareFileInfo::fromJson(obj(js(u"{'type':0,'recipeListV1':[{'foodList':[{'isGroup':false}]}]}")));
    QVERIFY(!f.recipeListV1->at(0).foodList->at(0).isGroup);
    QVERIFY(!f.recipeListV1->at(0).foodList->at(0).name);
  }

  void pictureReferences_data() {
    QTest::addColumn<QString>("cover");
    // A accepted local path is expected with a backslash, whichever slash it came with; a web
    // address stays unchanged, upper case included.
    QTest::addColumn<QString>("read");  // "none" for no picture
    QTest::newRow("forward slash") << u"img/abc.jpg"_s << u"img\\abc.jpg"_s;
    QTest::newRow("archive form") << u"img\\abc.jpg"_s << u"img\\abc.jpg"_s;
    QTest::newRow("web address") << u"HTTPS://img.example.com/a/b.jpg"_s << u"HTTPS://img.example.com/a/b.jpg"_s;
    QTest::newRow("comma becomes a separator") << u"img/a,b.jpg"_s << u"none"_s;
    QTest::newRow("parent folder") << u"img/../../x.jpg"_s << u"none"_s;
    QTest::newRow("parent in archive form") << u"img\\..\\x.jpg"_s << u"none"_s;
    QTest::newRow("root") << u"/etc/passwd"_s << u"none"_s;
    QTest::newRow("drive") << u"C:\\x.jpg"_s << u"none"_s;
    QTest::newRow("outside the folder") << u"abc.jpg"_s << u"none"_s;
    QTest::newRow("folder only") << u"img/"_s << u"none"_s;
  }
  void pictureReferences() {
    QFETCH(QString, cover);
    QFETCH(QString, read);
    OrderedJson doc = obj(js(u"{'type':0,'recipeListV1':[{'stepList':[{'text':'t'}]}]}"));
    // The reference is set on the parsed document, so its backslashes need no JSON escaping. Cover
    // and step image get the same value because both must follow the same rule.
    doc["recipeListV1"][0]["cover"] = cover.toStdString();
    doc["recipeListV1"][0]["stepList"][0]["image"] = cover.toStdString();
    const ShareFileInfo f = ShareFileInfo::fromJson(doc);
    const auto expected = read == u"none"_s ? std::optional<QString>() : std::optional<QString>(read);
    QCOMPARE(f.recipeListV1->at(0).cover, expected);
    QCOMPARE(f.recipeListV1->at(0).stepList->at(0).image, expected);
  }

  void recipeToFileAndBack() {
    RecipeInfo r;
    r.recipeName = u"饼"_s;
    r.people = u"×2"_s;
    r.foodList = FoodInfo::defFoodList();
    r.stepList = QList<StepInfo>{StepInfo()};
    QStringList asked;
    // Stands in for the code that stores a picture: it records each real reference and returns its
    // archive path, so c.jpg becomes img\c.jpg. The captured reference lives in the closure, not
    // in the coroutine frame, so both add and asked must outlive the awaited task.
    auto add = [&asked](const std::optional<QString>& ref) -> QCoro::Task<std::optional<QString>> {
      if (!ref || ref->isEmpty()) co_return std::nullopt;
      asked << *ref;
      co_return u"img\\"_s + *ref;
    };
    // Despite its name, the call goes from recipe to file record. The default food list and the
    // blank step leave no trace in the output.
    RecipeFileInfoV1 empty = QCoro::waitFor(RecipeFileInfoV1::recipeFileInfoV1ToRecipe(r, add));
    QCOMPARE(dump(empty.toJson()), js(u"{'name':'饼','people':'×2'}"));

    r.coverUri = u"c.jpg"_s;
    r.foodList = QList<FoodInfo>{FoodInfo(true, u"A"_s, std::nullopt), FoodInfo(false, u"b"_s, u"1"_s)};
    r.stepList = QList<StepInfo>{StepInfo(u"s1.jpg"_s, u"one"_s), StepInfo(std::nullopt, u"two"_s)};
    const RecipeFileInfoV1 file = QCoro::waitFor(RecipeFileInfoV1::recipeFileInfoV1ToRecipe(r, add));
    // The cover is requested before the step pictures, and the step without a picture adds
    // nothing.
    QCOMPARE(asked, (QStringList{u"c.jpg"_s, u"s1.jpg"_s}));
    ShareFileInfo share;
    share.recipeListV1 = QList<RecipeFileInfoV1>{file};
    const ShareFileInfo back = ShareFileInfo::fromJson(share.toJson());
    QCOMPARE(back, share);
    QCOMPARE(back.recipeListV1->at(0).stepList->at(0).image, std::optional<QString>(u"img\\s1.jpg"_s));
    QCOMPARE(RecipeFilePicture::fileName(u"img\\s1.jpg"_s), std::optional<QString>(u"s1.jpg"_s));
  }

  // ---- display records ----

  void startupErrorReport() {
    // The angle brackets mark which parts of the report went through redaction; a missing value
    // gives an empty string.
    const auto redact = [](const std::optional<QString>& v, int max) {
      return v ? u"<"_s + v->left(max) + u">"_s : QString();
    };
    const std::runtime_error error("boom");
    StartupErrorReport r = StartupErrorReport::fromException(3, u"2.0.0"_s, u"57"_s, error, std::nullopt, redact);
    // 2024-03-07T04:05:06.123456Z: a non-zero microsecond part gives six fraction digits.
    QCOMPARE(r.fileName, u"savorlark_startup_error_20240307040506123456.txt"_s);
    const QStringList lines = r.text.split(u'\n');
    QCOMPARE(lines.size(), 10);
    QCOMPARE(lines[0], u"Savorlark startup error report"_s);
    // The prefix stops before the last digit of the day because the local date can be the 6th or
    // the 7th, depending on the time zone.
    QVERIFY(lines[1].startsWith(u"Occurred at: 2024-03-0"_s));
    QVERIFY(lines[1].endsWith(u".123456"_s));
    QCOMPARE(lines[2], u"App version: 2.0.0 (57)"_s);
    QCOMPARE(lines[3], u"App launch session: 3"_s);
    QCOMPARE(lines[4], u"Platform: <"_s + QSysInfo::kernelType() + u"> "_s + StartupErrorReport::platformVersion());
    QVERIFY(!lines[4].contains(u"windows"_s));
    QCOMPARE(lines[5], u"Error type: std::runtime_error"_s);
    QCOMPARE(lines[6], u"Error: <boom>"_s);
    QCOMPARE(lines[7], QString());
    QCOMPARE(lines[8], u"Stack trace:"_s);
    // Without a stack trace the report still ends with a line break after the heading, which gives
    // this empty tenth line.
    QCOMPARE(lines[9], QString());

    // The same second with no microsecond part: the file name then carries three fraction digits
    // instead of six.
    m_env->clock().setUs(1709784306000000);
    r = StartupErrorReport::fromException(3, u"2.0.0"_s, u"57"_s, error, u"trace"_s, redact);
    QCOMPARE(r.fileName, u"savorlark_startup_error_20240307040506000.txt"_s);
    QVERIFY(r.text.endsWith(u"\n<trace>"_s));
  }

  void searchTerms_data() {
    QTest::addColumn<QString>("term");
    QTest::addColumn<int>("type");
    QTest::newRow("title") << u"03鸡蛋"_s << int(RecipeSearchType::title);
    QTest::newRow("food") << u"02番茄"_s << int(RecipeSearchType::food);
    QTest::newRow("unknown code") << u"05abc"_s << int(RecipeSearchType::all);
    QTest::newRow("short") << u"0"_s << int(RecipeSearchType::all);
  }
  void searchTerms() {
    QFETCH(QString, term);
    QFETCH(int, type);
    QCOMPARE(int(SearchConditionTagInfo::getRecipeSearchType(term)), type);
    // The first two characters are the type code, so "03鸡蛋" leaves "鸡蛋" and toString must put "03"
    // back. An unknown code such as 05 falls to all and cannot be restored, hence the condition
    // below.
    const SearchConditionTagInfo tagInfo{static_cast<RecipeSearchType>(type), term.mid(2)};
    if (type != int(RecipeSearchType::all)) QCOMPARE(tagInfo.toString(), term);
  }

  void smallDisplayRecords() {
    HomeCardInfo card{HomeCardType::star_recipe, 2};
    // A stored value of 2 counts as hidden; switching the card on stores 1.
    QVERIFY(!card.isShow());
    card.setIsShow(true);
    QCOMPARE(card.show, 1);
    QCOMPARE(card.name(), u"星标菜谱"_s);

    IosWidgetInfo heading{u"1"_s, std::nullopt, u"1709740800"_s, std::nullopt};
    QCOMPARE(dump(heading.toJson()), js(u"{'type':'1','day':'1709740800'}"));
    // A missing proportion is written as null here, while the heading above drops its absent
    // members.
    QCOMPARE(dump(TodoIosWidgetInfo{u"蛋"_s, std::nullopt}.toJson()), js(u"{'name':'蛋','proportion':null}"));

    SearchResultInfo drawer;
    drawer.listType = SearchListType::SEARCH;
    QCOMPARE(drawer.showTitle(), u"搜索:"_s);
    drawer.listType = SearchListType::SELECT_INVENTORY;
    drawer.inventoryShowName = u"全部"_s;
    QCOMPARE(drawer.showTitle(), u"库存:全部"_s);
    // The inventory name from the previous step is still set, so this also shows that listType
    // alone picks the field used in the title.
    drawer.listType = SearchListType::TAG;
    drawer.tag = TagInfo();
    drawer.tag->tagName = u"汤"_s;
    QCOMPARE(drawer.showTitle(), u"分类:汤"_s);
  }

private:
  std::unique_ptr<TestEnv> m_env;
};

// Supplies a QCoreApplication without a GUI, which is enough for the event loop that
// QCoro::waitFor may need.
QTEST_GUILESS_MAIN(TestConfigFileDisplayRecords)
#include "tst_config_file_display_records.moc"
