/*
 * Exercises the synced record types along the paths their data takes: wire JSON to a receive
 * struct to the record and back, and record to table row and back. Golden strings pin the exact
 * wire text, and further tests cover sort order, default keys, display titles and how unreadable
 * input is treated. Factories such as newData take their usn from the installed FakeUsnSource and
 * the current time from TestEnv, which is why both are set up again before each test and results
 * can be compared with fixed numbers.
 */
#include "data/info/del_info.h"
#include "data/info/experience_info.h"
#include "data/info/meal_time_info.h"
#include "data/info/other_info.h"
#include "data/info/plan_condition_info.h"
#include "data/info/plan_info.h"
#include "data/info/recipe_tag_link_info.h"
#include "data/info/tag_info.h"

#include "fake_usn_source.h"
#include "test_env.h"

#include <QtTest>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
// JSON written with single quotes, so fixtures need no escapes.
QString js(const char16_t* text) { return QString::fromUtf16(text).replace(u'\'', u'"'); }
// Gives QCOMPARE plain text to compare, so a difference in key order fails a test just as a
// difference in value does.
QString dump(const OrderedJson& j) { return Json::dump(j); }

// Fills the fields directly instead of calling newData, so the test picks the uid and key itself.
// Leaving out the parent gives a tag with no parentId.
TagInfo tag(const QString& uid, qint64 level, const QString& index, const std::optional<QString>& parent = {}) {
  TagInfo t;
  t.uid = uid;
  t.level = level;
  t.index = index;
  t.parentId = parent;
  return t;
}

// Sets just what ordering needs. Weight, recipe, note and pictures stay unset, which planIsNull
// relies on for its entries without content.
PlanInfo entry(qint64 type, const QString& index, const QString& uid) {
  PlanInfo p;
  p.type = type;
  p.index = index;
  p.uid = uid;
  return p;
}
}  // namespace

// Qt Test calls init and cleanup around each test function and each data row, so a test may
// replace the usn source or change the environment without affecting the next one.
class TestSyncRecords : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() {
    m_env = std::make_unique<TestEnv>();
    // This 11 is the usn that later tests expect in new records and tombstones; change it and
    // those comparisons must change too.
    FakeUsnSource::install(11);
  }
  // Destroys the environment before the next init. Without this, init would construct the new one
  // while the old one still existed, as the assignment releases the old object last.
  void cleanup() { m_env.reset(); }

  // ---- golden wire JSON, key order included ----

  void goldenWire_data() {
    QTest::addColumn<QString>("in");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("out");
    // The input keys are shuffled on purpose: the output must follow the record's own key order,
    // not the order received.
    QTest::newRow("tag without parent")
        << js(u"{'level':0,'tagName':'汤','index':'100','uid':'t','usn':1,'updateTime':5}") << u"tag"_s
        << js(u"{'uid':'t','usn':1,'updateTime':5,'tagName':'汤','level':0,'index':'100'}");
    // A null parent is treated like a missing one and is left out of the output rather than
    // written as null.
    QTest::newRow("tag parent null")
        << js(u"{'uid':'t','usn':1,'updateTime':5,'tagName':'a','parentId':null,'level':1,'index':'1'}") << u"tag"_s
        << js(u"{'uid':'t','usn':1,'updateTime':5,'tagName':'a','level':1,'index':'1'}");
    QTest::newRow("link") << js(u"{'recipeId':'r','tagId':'g','uid':'l','usn':2,'updateTime':3}") << u"link"_s
                          << js(u"{'uid':'l','usn':2,'updateTime':3,'tagId':'g','recipeId':'r'}");
    QTest::newRow("note") << js(u"{'uid':'e','usn':2,'updateTime':3,'createTime':4,'recipeId':'r','content':'c','"
                                u"imageUris':'a@()#96axu1%b'}")
                          << u"note"_s
                          << js(u"{'uid':'e','usn':2,'updateTime':3,'content':'c','imageUris':'a@()#96axu1%b','"
                                u"recipeId':'r','createTime':4}");
    // An empty picture text becomes no pictures, so the key disappears. The content key, absent
    // from the input, is not added either.
    QTest::newRow("note empty pictures") << js(u"{'uid':'e','usn':2,'updateTime':3,'createTime':4,'imageUris':''}")
                                         << u"note"_s << js(u"{'uid':'e','usn':2,'updateTime':3,'createTime':4}");
    // A fraction in a whole-number field is cut, not refused or rounded: 1.7 is written as 1.
    QTest::newRow("other") << js(u"{'uid':'o','usn':1,'updateTime':2,'status':1.7}") << u"other"_s
                           << js(u"{'uid':'o','usn':1,'updateTime':2,'status':1}");
    // A decimal comma is understood on reading, but the weight is written with a point, so '1,5'
    // leaves as '1.5'.
    QTest::newRow("plan") << js(u"{'uid':'p','usn':1,'updateTime':2,'planTimeUtc':1709596800000,'type':1,'recipeId':'r'"
                                u",'weight':'1,5','index':'7'}")
                          << u"plan"_s
                          << js(u"{'uid':'p','usn':1,'updateTime':2,'planTimeUtc':1709596800000,'type':1,'recipeId':'r'"
                                u",'weight':'1.5','index':'7'}");
    // Weight text that is not a number is dropped without failing the record, and a missing index
    // is filled in as '0'.
    QTest::newRow("plan without index")
        << js(u"{'uid':'p','usn':1,'updateTime':2,'planTimeUtc':0,'type':2,'weight':'x'}") << u"plan"_s
        << js(u"{'uid':'p','usn':1,'updateTime':2,'planTimeUtc':0,'type':2,'index':'0'}");
    QTest::newRow("condition") << js(u"{'uid':'c','usn':1,'updateTime':2,'open':1,'repeat':0,'autoName':1,'count':2,'"
                                     u"combineType':1,'expression':'[]'}")
                               << u"condition"_s
                               << js(u"{'uid':'c','usn':1,'updateTime':2,'open':1,'repeat':0,'autoName':1,'count':2,'"
                                     u"combineType':1,'expression':'[]','index':'0'}");
  }
  void goldenWire() {
    QFETCH(QString, in);
    QFETCH(QString, kind);
    QFETCH(QString, out);
    const OrderedJson j = Json::parse(in);
    OrderedJson written;
    // Going through the record and not just the receive struct means both conversions are covered,
    // including the clean-up of values they do.
    if (kind == u"tag"_s) written = TagInfo::receive(TagReceive::fromJson(j)).toReceive().toJson();
    if (kind == u"link"_s) written = RecipeTagLinkInfo::receive(RecipeTagLinkReceive::fromJson(j)).toReceive().toJson();
    if (kind == u"note"_s) written = ExperienceInfo::receive(ExperienceReceive::fromJson(j)).toReceive().toJson();
    if (kind == u"other"_s) written = OtherInfo::receive(OtherReceive::fromJson(j)).toReceive().toJson();
    if (kind == u"plan"_s) written = PlanInfo::receive(PlanReceive::fromJson(j)).toReceive().toJson();
    // The empty lookup is enough here, because display names are not part of the wire form and
    // this expression has no terms.
    if (kind == u"condition"_s)
      written = PlanConditionInfo::receive(PlanConditionReceive::fromJson(j), {}).toReceive().toJson();
    QCOMPARE(dump(written), out);
  }

  void requiredAndWrongKind_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("json");
    // A tag must bring its index, unlike a plan or a condition, where a missing one becomes '0'.
    QTest::newRow("tag without index") << u"tag"_s << js(u"{'uid':'t','usn':1,'updateTime':5,'tagName':'a','level':0}");
    QTest::newRow("tag index a number") << u"tag"_s
                                        << js(u"{'uid':'t','usn':1,'updateTime':5,'tagName':'a','level':0,'index':1}");
    QTest::newRow("link without recipeId") << u"link"_s << js(u"{'uid':'l','usn':2,'updateTime':3,'tagId':'g'}");
    QTest::newRow("note without createTime") << u"note"_s << js(u"{'uid':'e','usn':2,'updateTime':3}");
    QTest::newRow("other without status") << u"other"_s << js(u"{'uid':'o','usn':1,'updateTime':2}");
    QTest::newRow("other usn a string") << u"other"_s << js(u"{'uid':'o','usn':'1','updateTime':2,'status':0}");
    QTest::newRow("plan type missing") << u"plan"_s << js(u"{'uid':'p','usn':1,'updateTime':2,'planTimeUtc':0}");
    // Weight travels as text, so even a sensible number such as 1.5 is refused when it is not
    // quoted.
    QTest::newRow("plan weight a number")
        << u"plan"_s << js(u"{'uid':'p','usn':1,'updateTime':2,'planTimeUtc':0,'type':1,'weight':1.5}");
    QTest::newRow("condition without open")
        << u"condition"_s
        << js(u"{'uid':'c','usn':1,'updateTime':2,'repeat':0,'autoName':1,'count':2,'combineType':1}");
    QTest::newRow("meal time without isShow") << u"meal"_s << js(u"{'planMealTimeName':'早餐','index':'1','usn':1}");
  }
  void requiredAndWrongKind() {
    QFETCH(QString, kind);
    QFETCH(QString, json);
    const OrderedJson j = Json::parse(json);
    // Each kind named in the table needs its own line here, since a row whose kind matches none
    // would run no check and still pass.
    if (kind == u"tag"_s) QVERIFY_THROWS_EXCEPTION(JsonTypeError, TagReceive::fromJson(j));
    if (kind == u"link"_s) QVERIFY_THROWS_EXCEPTION(JsonTypeError, RecipeTagLinkReceive::fromJson(j));
    if (kind == u"note"_s) QVERIFY_THROWS_EXCEPTION(JsonTypeError, ExperienceReceive::fromJson(j));
    if (kind == u"other"_s) QVERIFY_THROWS_EXCEPTION(JsonTypeError, OtherReceive::fromJson(j));
    if (kind == u"plan"_s) QVERIFY_THROWS_EXCEPTION(JsonTypeError, PlanReceive::fromJson(j));
    if (kind == u"condition"_s) QVERIFY_THROWS_EXCEPTION(JsonTypeError, PlanConditionReceive::fromJson(j));
    if (kind == u"meal"_s) QVERIFY_THROWS_EXCEPTION(JsonTypeError, MealTimeInfo::fromJson(j));
  }

  // ---- rows ----

  void rowRoundTrips() {
    TagInfo t = TagInfo::newData(u"汤"_s, u"100"_s, 1, u"p"_s);
    // Rows are compared, not records, so the test covers exactly what is stored. A field lost on
    // reading shows up as a difference in the second row.
    QCOMPARE(TagInfo::tableData(t.toTabData()).toTabData(), t.toTabData());
    const RecipeTagLinkInfo l = RecipeTagLinkInfo::newData(u"r"_s, u"g"_s);
    QCOMPARE(RecipeTagLinkInfo::tableData(l.toTabData()).toTabData(), l.toTabData());
    QCOMPARE(l.toString(), u"RecipeTagLinkInfo{recipeId: r, tagId: g}"_s);

    const ExperienceInfo none = ExperienceInfo::newData(u"r"_s, u"c"_s, QStringList());
    // An empty picture list is stored as no value, not as an empty text.
    QVERIFY(!none.toTabData().imageUris.has_value());
    const ExperienceInfo two = ExperienceInfo::newData(u"r"_s, u"c"_s, QStringList{u"a"_s, u"b"_s});
    // The pictures share one column, joined by the same separator the wire uses; the next check
    // splits them again.
    QCOMPARE(two.toTabData().imageUris, std::optional<QString>(u"a@()#96axu1%b"_s));
    QCOMPARE(ExperienceInfo::tableData(two.toTabData()).imageUris, two.imageUris);

    PlanInfo p = PlanInfo::addRecipeData(1709596800000, u"面"_s, u"午餐"_s, u"r"_s);
    p.weight = 1.5;
    p.image = QStringList{u"local_a"_s};
    const PlanTableData row = p.toTabData();
    QCOMPARE(row.weight, std::optional<QString>(u"1.5"_s));
    QCOMPARE(row.planTimeUtc, 1709596800000);
    QCOMPARE(PlanInfo::tableData(row).toTabData(), row);
    // A missing weight stays missing in the row. The ×1 seen in planWeightAndTitles is only a
    // matter of display.
    p.weight.reset();
    QVERIFY(!p.toTabData().weight.has_value());

    OtherInfo o = OtherInfo::create(OtherInfo::kShoppingList);
    // QCOMPARE treats a null and an empty QString as equal, so this accepts either. Read back, the
    // content is a present but empty text, not an absent one.
    QCOMPARE(o.toTabData().content, QString());
    QCOMPARE(OtherInfo::tableData(o.toTabData()).content, std::optional<QString>(u""_s));

    const DelInfo d = DelInfo::create(DelType::experience, u"x"_s);
    // The row holds the enum's number, here 7 for experience, together with the usn from init.
    QCOMPARE(d.toDelTableData().type, 7);
    QCOMPARE(d.toDelTableData().usn, 11);
    QCOMPARE(d.toDelTableData().delUid, u"x"_s);
  }

  void newRecordsNeedSignedInUser() {
    // Takes away the number that init installed. Each factory below must then throw instead of
    // returning a record without a valid usn.
    FakeUsnSource::install(std::nullopt);
    QVERIFY_THROWS_EXCEPTION(SessionStateError, TagInfo::newData(u"a"_s, u"1"_s, 0));
    QVERIFY_THROWS_EXCEPTION(SessionStateError, RecipeTagLinkInfo::newData(u"r"_s, u"t"_s));
    QVERIFY_THROWS_EXCEPTION(SessionStateError, ExperienceInfo::newData(u"r"_s, u"c"_s, std::nullopt));
    QVERIFY_THROWS_EXCEPTION(SessionStateError, DelInfo::create(DelType::recipe, u"x"_s));
    QVERIFY_THROWS_EXCEPTION(SessionStateError, OtherInfo::create(0));
    QVERIFY_THROWS_EXCEPTION(SessionStateError, PlanInfo::addNote(0, u"n"_s, std::nullopt));
    QVERIFY_THROWS_EXCEPTION(SessionStateError, PlanConditionInfo::newData(u"1"_s));
    QVERIFY_THROWS_EXCEPTION(SessionStateError, MealTimeInfo::newData(u"早餐"_s, {}));
  }

  // ---- notes ----

  void notesWithPastDateSortNewestFirst() {
    // A given date sets both createTime and updateTime: 1000 seconds become 1000000000
    // microseconds. Without a date, the environment's fixed time is used.
    const ExperienceInfo past = ExperienceInfo::newData(u"r"_s, u"old"_s, std::nullopt, MicroTime::fromSeconds(1000));
    QCOMPARE(past.createTime.us(), 1000000000);
    QCOMPARE(past.updateTime, past.createTime);
    const ExperienceInfo now = ExperienceInfo::newData(u"r"_s, u"new"_s, std::nullopt);
    QCOMPARE(now.createTime.us(), TestEnv::kDefaultNowUs);
    // The older note goes in first, so the expected result needs a real sort and not just the
    // input order kept.
    const auto list = ExperienceInfo::experienceTagDataList({past.toTabData(), now.toTabData()});
    QCOMPARE(list.first().content, std::optional<QString>(u"new"_s));
    ExperienceReceive one = past.toReceive();
    // Text without the separator is read as a list of one picture.
    one.imageUris = u"single"_s;
    QCOMPARE(ExperienceInfo::receive(one).imageUris, std::optional<QStringList>(QStringList{u"single"_s}));
  }

  void tombstoneCodes() {
    QCOMPARE(QString::fromLatin1(DelInfo::syncListKey(DelType::recipeTagLink)), u"recipeTagLinkDel"_s);
    // These numbers end up in stored tombstone rows, so renumbering the enum would change what
    // existing rows mean.
    QCOMPARE(static_cast<qint64>(DelType::inventory), 8);
  }

  // ---- tags ----

  void tagLastKey_data() {
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("next");
    QTest::newRow("none") << QStringList() << u"100"_s;
    // The next key is the largest one plus 100, with the fraction cut: 250.7 gives 350, where
    // rounding would give 351.
    QTest::newRow("fractions") << QStringList{u"100"_s, u"250.7"_s} << u"350"_s;
    // Negative keys do not pull the result down. Adding 100 to -1 would give 99, but the answer is
    // 100, as for an empty list.
    QTest::newRow("negative") << QStringList{u"-5"_s, u"-1"_s} << u"100"_s;
  }
  void tagLastKey() {
    QFETCH(QStringList, keys);
    QFETCH(QString, next);
    QList<TagInfo> tags;
    for (const auto& k : keys) tags << tag(k, 0, k);
    QCOMPARE(TagInfo::getLastSortIndex(tags), next);
  }

  void addSortSonTagOrdersNumerically() {
    TagInfo parent = tag(u"p"_s, 0, u"1"_s);
    parent.addSortSonTag(tag(u"a"_s, 1, u"10"_s, u"p"_s));
    parent.addSortSonTag(tag(u"b"_s, 1, u"20"_s, u"p"_s));
    // Added last but expected first. Compared as text, "9" would come after "10" and "20".
    parent.addSortSonTag(tag(u"c"_s, 1, u"9"_s, u"p"_s));
    QStringList order;
    for (const auto& t : *parent.sonTagList) order << *t.index;
    QCOMPARE(order, (QStringList{u"9"_s, u"10"_s, u"20"_s}));
  }

  void tagTreeOrder() {
    // Children stand before their parents and the top-level tags are out of order. Expected is
    // each parent followed by its children: A (100), then a2 (3) and a1 (5), and only then B
    // (200).
    QList<TagInfo> tags{tag(u"B"_s, 0, u"200"_s),
                        tag(u"a1"_s, 1, u"5"_s, u"A"_s),
                        tag(u"A"_s, 0, u"100"_s),
                        tag(u"a2"_s, 1, u"3"_s, u"A"_s),
                        tag(u"zero"_s, 0, u"0"_s),
                        tag(u"neg"_s, 0, u"-5"_s),
                        tag(u"orphan"_s, 1, u"7"_s, u"gone"_s)};
    const auto parentIndex = [&](const QString& id) -> std::optional<QString> {
      for (const auto& t : tags) {
        if (t.uid == id) return t.index;
      }
      return std::nullopt;
    };
    std::sort(tags.begin(), tags.end(),
              [&](const TagInfo& a, const TagInfo& b) { return TagInfo::planInfoCompare(a, b, parentIndex) < 0; });
    QStringList order;
    for (const auto& t : tags) order << t.uid;
    // Only a missing key (the orphan's parent) sorts first; "0" is 0, as after a renumbering.
    QCOMPARE(order, (QStringList{u"orphan"_s, u"neg"_s, u"zero"_s, u"A"_s, u"a2"_s, u"a1"_s, u"B"_s}));
  }

  void tagCopyValKeepsIdentity() {
    TagInfo a = tag(u"a"_s, 0, u"1"_s);
    a.usn = 3;
    TagInfo b = tag(u"b"_s, 1, u"9"_s, u"p"_s);
    b.tagName = u"名"_s;
    b.recipeCount = 4;
    // Copies the content, including name, parent and recipe count, while uid and usn stay those of
    // the receiver. Thus a remains the same record with new values.
    a.copyVal(b);
    QCOMPARE(a.uid, u"a"_s);
    QCOMPARE(a.usn, 3);
    QCOMPARE(a.tagName, u"名"_s);
    QCOMPARE(a.recipeCount, std::optional<qint64>(4));
    QCOMPARE(a.parentId, b.parentId);
  }

  // ---- plans ----

  void planCompareIsAConsistentOrder() {
    // Heads after every other entry, each kind in key order, whatever the input order.
    QList<PlanInfo> day{entry(PlanInfo::kTypeHead, u"300"_s, u"h2"_s), entry(PlanInfo::kTypeNote, u"5"_s, u"n"_s),
                        entry(PlanInfo::kTypeHead, u"100"_s, u"h1"_s), entry(PlanInfo::kTypeRecipe, u"50"_s, u"r"_s),
                        entry(PlanInfo::kTypeVoice, u"1"_s, u"v"_s)};
    for (const auto& a : day) {
      QCOMPARE(PlanInfo::planInfoCompare(a, a), 0);
      // Swapping the arguments must give the exact negative. std::sort needs a consistent order,
      // and a comparison that contradicts itself is undefined behaviour there.
      for (const auto& b : day) QCOMPARE(PlanInfo::planInfoCompare(a, b), -PlanInfo::planInfoCompare(b, a));
    }
    std::sort(day.begin(), day.end(), PlanInfo::Less());
    QStringList order;
    for (const auto& p : day) order << p.uid;
    QCOMPARE(order, (QStringList{u"v"_s, u"n"_s, u"r"_s, u"h1"_s, u"h2"_s}));
    // Sorts the same entries again from the opposite order; an equal result shows that the
    // starting order has no influence.
    std::reverse(day.begin(), day.end());
    std::sort(day.begin(), day.end(), PlanInfo::Less());
    QStringList again;
    for (const auto& p : day) again << p.uid;
    QCOMPARE(again, order);
  }

  void planWeightAndTitles() {
    // A whole weight keeps one decimal, and a large one is written out in full instead of with an
    // exponent.
    QCOMPARE(PlanInfo::weightText(2), u"2.0"_s);
    QCOMPARE(PlanInfo::weightText(2.5), u"2.5"_s);
    QCOMPARE(PlanInfo::weightText(100000), u"100000.0"_s);
    PlanInfo p;
    // An unset weight is shown as one portion.
    QCOMPARE(p.weightShow(), u"×1"_s);
    p.weight = 1.46;
    // Shown with one decimal at most: 1.46 rounds to 1.5, while 2.04 rounds to 2.0 and then loses
    // its zero.
    QCOMPARE(p.weightShow(), u"×1.5"_s);
    p.weight = 2.04;
    QCOMPARE(p.weightShow(), u"×2"_s);
    PlanInfo voice = entry(PlanInfo::kTypeVoice, u"1"_s, u"v"_s);
    voice.planTimeUtc = 1709596800000;  // 5 March 2024
    QCOMPARE(voice.sortShowTitle(), u"语音-05日 00:00"_s);
    // A recipe entry gets no title of this kind, in contrast to the voice entry above, whose title
    // is built from its date.
    QCOMPARE(entry(PlanInfo::kTypeRecipe, u"1"_s, u"r"_s).sortShowTitle(), QString());
  }

  void planNewEntries() {
    const PlanInfo r = PlanInfo::addRecipeData(1, u"n"_s, u"m"_s, u"id"_s);
    // The sort key is the current time in milliseconds, hence the division of the microsecond
    // clock by 1000. A head takes the key its caller passes.
    QCOMPARE(r.index, std::optional<QString>(QString::number(TestEnv::kDefaultNowUs / 1000)));
    QCOMPARE(r.usn, 11);
    const PlanInfo h = PlanInfo::addRecipeHead(1, u"100"_s, u"午餐"_s);
    QCOMPARE(h.type, PlanInfo::kTypeHead);
    QCOMPARE(h.index, std::optional<QString>(u"100"_s));
    PlanInfo target;
    target.uid = u"keep"_s;
    target.searchMatchingDegree = 9;
    // The target keeps its own uid and search score and takes over the rest checked here, so an
    // existing entry can be refilled without becoming another one.
    r.copyTo(target);
    QCOMPARE(target.uid, u"keep"_s);
    QCOMPARE(target.searchMatchingDegree, 9);
    QCOMPARE(target.recipeId, r.recipeId);
  }

  void planIsNull() {
    PlanInfo head = entry(PlanInfo::kTypeHead, u"1"_s, u"h"_s);
    PlanInfo note = entry(PlanInfo::kTypeNote, u"1"_s, u"n"_s);
    // Present but empty text and an empty picture list must count as nothing, just like unset
    // fields.
    note.note = u""_s;
    note.image = QStringList();
    QVERIFY(PlanInfo::isNull({}));
    QVERIFY(PlanInfo::isNull({head, note, entry(PlanInfo::kTypeRecipe, u"1"_s, u"r"_s)}));
    // A head counts as filled once its recipeList has an entry, even though the same bare recipe
    // entry counted as nothing on its own just above.
    head.recipeList = QList<PlanInfo>{entry(PlanInfo::kTypeRecipe, u"1"_s, u"r"_s)};
    QVERIFY(!PlanInfo::isNull({head}));
    note.image = QStringList{u"a"_s};
    QVERIFY(!PlanInfo::isNull({note}));
  }

  // ---- meal times ----

  void mealTimesKeepUnreadableEntries() {
    QVERIFY(MealTimeInfo::mealTimeJsonToList(u"[]"_s).isEmpty());
    // Broken text gives an empty list instead of an exception, unlike a rule's expression, which
    // throws.
    QVERIFY(MealTimeInfo::mealTimeJsonToList(u"{"_s).isEmpty());
    const QString text =
        js(u"[{'planMealTimeName':'早餐','isShow':true,'index':'1','usn':2.9},{'planMealTimeName':'午餐','index':'2','"
           u"usn':1},7,{'planMealTimeName':'晚餐','isShow':false,'index':'3','usn':1}]");
    // Two of the four entries cannot be read: the second lacks isShow and the third is a bare
    // number. They are kept aside as raw entries.
    KeptJsonList<MealTimeInfo> list = MealTimeInfo::mealTimeJsonToList(text);
    QCOMPARE(list.values().size(), 2);
    QCOMPARE(list.unreadableCount(), 2);
    QCOMPARE(list.values().first().usn, 2);
    // Written back unchanged and in place, even after an edit of the readable ones.
    QList<MealTimeInfo> values = list.values();
    // Index 1 counts readable entries only, so this is the fourth entry of the text, not the
    // second.
    values[1].isShow = true;
    list.setValues(values);
    QCOMPARE(list.toJsonText(),
             js(u"[{'planMealTimeName':'早餐','isShow':true,'index':'1','usn':2},{'planMealTimeName':'午餐','index':'2'"
                u",'usn':1},7,{'planMealTimeName':'晚餐','isShow':true,'index':'3','usn':1}]"));
    values.removeFirst();
    list.setValues(values);
    // One readable entry went away and the two unreadable ones stayed: four less one is three.
    QCOMPARE(list.entries().size(), 3);
    QVERIFY(!list.entries()[1].value.has_value());
  }

  void newMealTime() {
    MealTimeInfo a;
    a.index = u"3000000"_s;
    const MealTimeInfo m = MealTimeInfo::newData(u"夜宵"_s, {a});
    // A new meal time is placed 1000000 after the existing key, so 3000000 leads to 4000000.
    QCOMPARE(m.index, std::optional<QString>(u"4000000"_s));
    QVERIFY(m.isShow);
    QCOMPARE(m.usn, 11);
  }

  // ---- plan conditions ----

  void conditionExpression() {
    ConditionNameLookup names;
    // Knows a single tag. Any other uid gives no name, which stands for a tag that has since been
    // deleted.
    names.tagName = [](const QString& uid) -> std::optional<QString> {
      if (uid == u"t1"_s) return u"汤"_s;
      return std::nullopt;
    };
    names.conditionName = [](const QString&) -> std::optional<QString> { return u"规则"_s; };
    PlanConditionTableData row;
    row.index = u"5"_s;
    row.combineType = 2;
    // Kind 0 finds its name through tagName, kind 2 through conditionName, and kind 1 carries its
    // own text after two leading characters. The whole number 2.0 is accepted and written back as
    // 2.
    row.expression =
        js(u"[{'i':0,'s':'t1'},{'i':0,'s':'deleted'},{'i':1,'s':'02番茄'},{'i':1,'s':'01'},{'i':2.0,'s':'c'},"
           u"{'i':9,'s':'odd'}]");
    const PlanConditionInfo c = PlanConditionInfo::newTableData(row, names);
    QCOMPARE(c.combine(), CombineType::AND);
    // An unknown kind stays.
    QCOMPARE(c.expression.size(), 6);
    QCOMPARE(c.expression[5].i, 9);
    QCOMPARE(c.expression[0].showName, std::optional<QString>(u"汤"_s));
    // A term whose tag is gone only lacks a display name. It stays in the rule and is written
    // back, so the rule's meaning does not change.
    QVERIFY(!c.expression[1].showName.has_value());
    QCOMPARE(c.expression[2].showName, std::optional<QString>(u"番茄"_s));
    // Cutting the two leading characters from "01" leaves nothing, which gives a present but empty
    // name, not a missing one.
    QCOMPARE(c.expression[3].showName, std::optional<QString>(u""_s));
    QCOMPARE(c.expression[4].showName, std::optional<QString>(u"规则"_s));
    QCOMPARE(c.toTabData().expression,
             js(u"[{'i':0,'s':'t1'},{'i':0,'s':'deleted'},{'i':1,'s':'02番茄'},{'i':1,'s':'01'},{'i':2,'s':'c'},"
                u"{'i':9,'s':'odd'}]"));

    row.expression = u""_s;
    QCOMPARE(PlanConditionInfo::newTableData(row, names).toTabData().expression, std::optional<QString>(u"[]"_s));
    // A JSON object in place of the array gives a rule with no terms. Only text that fails to
    // parse or a bad term inside the array throws.
    row.expression = js(u"{'i':0,'s':'t1'}");
    QVERIFY(PlanConditionInfo::newTableData(row, names).expression.isEmpty());
  }

  // A term that cannot be read fails the whole rule: left out, the rule would match something
  // else (an AND rule without one of its terms matches more) and be stored so on its next save.
  void unreadableExpressionFailsTheRule_data() {
    QTest::addColumn<QString>("expression");
    QTest::newRow("not JSON") << u"[{"_s;
    QTest::newRow("kind as text") << js(u"[{'i':0,'s':'t1'},{'i':'0','s':'x'}]");
    // Stricter than the wire's whole-number fields, which cut fractions: 2.9 would turn into kind
    // 2 and point at a different sort of term.
    QTest::newRow("kind not whole") << js(u"[{'i':2.9,'s':'c'}]");
    QTest::newRow("no value") << js(u"[{'i':0}]");
    QTest::newRow("value a number") << js(u"[{'i':0,'s':3}]");
    QTest::newRow("term not an object") << js(u"[{'i':0,'s':'t1'},7]");
  }
  void unreadableExpressionFailsTheRule() {
    QFETCH(QString, expression);
    PlanConditionTableData row;
    row.expression = expression;
    // The same text must fail both from a stored row and from the wire, so neither way in can
    // admit a shortened rule.
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, PlanConditionInfo::newTableData(row, {}));
    PlanConditionReceive wire;
    wire.expression = expression;
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, PlanConditionInfo::receive(wire, {}));
  }

  void newConditionIsSwitchedOff() {
    const PlanConditionInfo c = PlanConditionInfo::newData(u"9"_s);
    QCOMPARE(c.isOpen, 0);
    QCOMPARE(c.isRepeat, 1);
    QCOMPARE(c.isAutoName, 1);
    QCOMPARE(c.count, 1);
    QVERIFY(c.expression.isEmpty());
    // Without a meal time the automatic name is just the count. With one, it is the meal time, a
    // bar and the count.
    QCOMPARE(c.autoNameText(), u"1"_s);
    PlanConditionInfo named = c;
    named.mealTimeName = u"午餐"_s;
    named.count = 3;
    QCOMPARE(named.autoNameText(), u"午餐 | 3"_s);
  }

private:
  std::unique_ptr<TestEnv> m_env;
};

// Runs with a QCoreApplication, so the tests need no display.
QTEST_GUILESS_MAIN(TestSyncRecords)
#include "tst_sync_records.moc"
