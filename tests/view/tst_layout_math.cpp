// Grid sizes of recipe cards, grouping of tag lists and the date strip's pages: the pure
// arithmetic the components lay themselves out by.

#include "view/widget/date/weekly_date_pages.h"
#include "view/widget/recipe_list/recipe_grid_list_style.h"
#include "view/widget/tag/tag_list_data.h"

#include <QFont>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// The name doubles as uid, so names within one list should differ. Children are built by the same
// function with no children and no count of their own. A tag without children leaves sonTagList
// unassigned instead of giving it an empty list.
TagInfo tag(const QString& name, const QStringList& children = {}, std::optional<qint64> count = std::nullopt) {
  TagInfo t;
  t.uid = name;
  t.tagName = name;
  t.recipeCount = count;
  if (!children.isEmpty()) {
    QList<TagInfo> sons;
    for (const QString& child : children) sons.append(tag(child));
    t.sonTagList = sons;
  }
  return t;
}
// Reduces a list to its tag names in order, so a group can be compared with a plain QStringList.
QStringList names(const QList<TagInfo>& tags) {
  QStringList out;
  for (const TagInfo& t : tags) out.append(t.tagName);
  return out;
}
}  // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data only supplies rows,
// and the slot of the same name without the suffix runs once per row.
class TestLayoutMath : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The size column holds the integer that the test casts to GridItemSize: 0 small, 1 medium, 2
  // big. Each expected width is the full width divided by a whole number of columns, so the cards
  // fill the row without a gap.
  void itemWidthFormType_data() {
    QTest::addColumn<double>("windowWidth");
    QTest::addColumn<double>("width");
    QTest::addColumn<int>("size");
    QTest::addColumn<double>("itemWidth");
    QTest::newRow("wide medium 800 → 4 columns") << 1000.0 << 800.0 << 1 << 200.0;
    QTest::newRow("narrow small 560 → 6 columns") << 600.0 << 560.0 << 0 << 560.0 / 6;
    QTest::newRow("wide big 100: rounds to 0, one column") << 1000.0 << 100.0 << 2 << 100.0;
    // 480 split into widths of 120 means 4 columns.
    QTest::newRow("720 is narrow") << 720.0 << 480.0 << 1 << 120.0;
    // round(200 / 150) = 1 but a narrow limit would not matter; 5 columns of small in 750
    QTest::newRow("wide small 750 → 5") << 1000.0 << 750.0 << 0 << 150.0;
  }
  void itemWidthFormType() {
    QFETCH(double, windowWidth);
    QFETCH(double, width);
    QFETCH(int, size);
    QFETCH(double, itemWidth);
    // QCOMPARE compares doubles with a relative tolerance, so 560 / 6 need not match to the last
    // bit.
    QCOMPARE(RecipeGridListStyle::itemWidthFormType(static_cast<GridItemSize>(size), width, windowWidth), itemWidth);
  }

  // With 80 per column, 320 has room for 4, although cards 20 wide would ask for 16.
  void columnCountLimits() {
    // A count stored for a wider window is held to what the present width allows.
    QCOMPARE(RecipeGridListStyle::columnCountFormItemWidth(320, 20, 1000), 4);
    // Zero and negative counts are raised to 1, so a later division by the count stays defined.
    QCOMPARE(RecipeGridListStyle::columnCountLimit(0, 800, 1000), 1);
    QCOMPARE(RecipeGridListStyle::columnCountLimit(-3, 800, 1000), 1);
    QCOMPARE(RecipeGridListStyle::columnMaxCount(800, 1000), 10);
    // 10 / 80 rounds to 0, and the maximum too is held at 1 or more.
    QCOMPARE(RecipeGridListStyle::columnMaxCount(10, 1000), 1);
    // Halves round away from zero: 360 / 80 = 4.5 → 5.
    QCOMPARE(RecipeGridListStyle::columnMaxCount(360, 1000), 5);
  }

  void textImageGridItemStyle() {
    QFont medium;
    medium.setPixelSize(16);
    QFont small;
    small.setPixelSize(14);
    // 800 / 200 gives 4 columns of 200. The picture is 8 narrower than its column, 192, and its
    // height is 0.96 of that, 184.32.
    const TextImageGridItemStyle style = TextImageGridItemStyle::make(800, 200, 1000, medium, small);
    QCOMPARE(style.count, 4);
    QCOMPARE(style.imageSize.width(), 192.0);
    QVERIFY(qFuzzyCompare(style.imageSize.height(), 184.32));
    QCOMPARE(style.width, 200.0);
    // The text's share of the height depends on the metrics of the font in use, so only a lower
    // bound is checked.
    QVERIFY(style.height > 184.32 + 6);
    QCOMPARE(style.ratio, style.width / style.height);
    QVERIFY(style.toString().startsWith(u"TextImageGridItemStyle{height: "_s));
    QVERIFY(style.toString().contains(u", count: 4, ratio: "_s));

    // Picture height 184.32 ≤ 200 on a wide window: the name uses title-small; a larger text
    // scale makes the name line, and so the card, taller.
    const TextImageGridItemStyle scaled = TextImageGridItemStyle::make(800, 200, 1000, medium, small, 2.0);
    QVERIFY(scaled.height > style.height);
    QVERIFY(!TextImageGridItemStyle::nameIsTitleMedium(1000, 184.32));
    QVERIFY(TextImageGridItemStyle::nameIsTitleMedium(1000, 201));
    // The height limit is lower on a narrow window: 121 is enough at 600, while 184.32 is not at
    // 1000.
    QVERIFY(TextImageGridItemStyle::nameIsTitleMedium(600, 121));

    // A card more than twice the space still gives one column.
    QCOMPARE(TextImageGridItemStyle::make(100, 260, 1000, medium, small).count, 1);
  }

  // Childless neighbours share one group and a tag with children gets its own. C therefore splits
  // the list into A and B, then C, then D; D does not rejoin the first group, so the order of the
  // input is kept. getTagListCount has to agree with the size of getTagListData.
  void tagGrouping() {
    const QList<TagInfo> tags{tag(u"A"_s), tag(u"B"_s), tag(u"C"_s, {u"C1"_s, u"C2"_s}), tag(u"D"_s)};
    const QList<TagShowWidgetInfo> groups = tag_list_data::getTagListData(tags);
    QCOMPARE(groups.size(), 3);
    QCOMPARE(groups[0].groupType, TagShowWidgetType::tags);
    QCOMPARE(names(groups[0].tagList), QStringList({u"A"_s, u"B"_s}));
    QCOMPARE(groups[1].groupType, TagShowWidgetType::tagAndSon);
    QCOMPARE(groups[1].parentTag->tagName, u"C"_s);
    QCOMPARE(names(groups[2].tagList), QStringList({u"D"_s}));
    QCOMPARE(tag_list_data::getTagListCount(tags), 3);

    // With no parent to end the run, the tags collected so far must still come out as a group.
    QCOMPARE(tag_list_data::getTagListData({tag(u"A"_s), tag(u"B"_s)}).size(), 1);
    QCOMPARE(tag_list_data::getTagListCount({tag(u"A"_s), tag(u"B"_s)}), 1);
    QVERIFY(tag_list_data::getTagListData({}).isEmpty());
    QCOMPARE(tag_list_data::getTagListCount({}), 0);
    // Two parents in a row, then childless tags: each parent alone, the run after them one group.
    const QList<TagInfo> parents{tag(u"P"_s, {u"x"_s}), tag(u"Q"_s, {u"y"_s}), tag(u"E"_s), tag(u"F"_s)};
    QCOMPARE(tag_list_data::getTagListData(parents).size(), 3);
    QCOMPARE(tag_list_data::getTagListCount(parents), 3);
  }

  void countShown_data() {
    QTest::addColumn<QString>("countText");
    QTest::addColumn<int>("override");  // -1 none, 0 false, 1 true
    QTest::addColumn<bool>("preference");
    QTest::addColumn<bool>("shown");
    QTest::newRow("real count") << u"5"_s << -1 << true << true;
    QTest::newRow("never counted") << u"null"_s << -1 << true << false;
    // The override is on here and in the next row, yet a zero or empty count stays hidden: the
    // text is decisive before override or preference.
    QTest::newRow("zero") << u"0"_s << 1 << true << false;
    QTest::newRow("empty") << QString() << 1 << true << false;
    QTest::newRow("preference off") << u"5"_s << -1 << false << false;
    QTest::newRow("override on beats preference") << u"5"_s << 1 << false << true;
    QTest::newRow("override off") << u"5"_s << 0 << true << false;
  }
  void countShown() {
    QFETCH(QString, countText);
    QFETCH(int, override);
    QFETCH(bool, preference);
    QFETCH(bool, shown);
    // Maps -1 to no override, 1 to true and 0 to false. The explicit optional type is needed
    // because nullopt and a plain bool have no common type.
    const std::optional<bool> isShowCount = override < 0 ? std::nullopt : std::optional<bool>(override == 1);
    QCOMPARE(tag_list_data::isCountShown(countText, isShowCount, preference), shown);
  }

  void tagTexts() {
    // This is the same text that the "never counted" row above expects to be hidden.
    QCOMPARE(tag_list_data::countText(tag(u"A"_s)), u"null"_s);
    QCOMPARE(tag_list_data::countText(tag(u"A"_s, {}, 3)), u"3"_s);
    // Both results fit the available width less 80 with a floor of 100: 150 leaves 70, raised to
    // 100, and 500 leaves 420. A width given explicitly comes back as it is.
    QCOMPARE(tag_list_data::nameMaxWidth(std::nullopt, 150), 100.0);
    QCOMPARE(tag_list_data::nameMaxWidth(std::nullopt, 500), 420.0);
    QCOMPARE(tag_list_data::nameMaxWidth(110.0, 500), 110.0);
  }

  // Today on a Monday and on a Sunday; selected days around it: the opening page always
  // holds the selected day.
  void datePages_data() {
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("page");
    const QDate monday(2026, 12, 14);
    const QDate sunday(2026, 12, 20);
    // Page 5200 starts on the Monday of today's week and spans 14 days, here 14 to 27 December.
    // Offset 13 is its last day and 14 opens page 5201; -14 is the first day of page 5199 and -15
    // falls on 5198.
    QTest::newRow("Monday, today") << monday << 0 << 5200;
    QTest::newRow("Monday, -6") << monday << -6 << 5199;
    QTest::newRow("Monday, -7") << monday << -7 << 5199;
    QTest::newRow("Monday, +13") << monday << 13 << 5200;
    QTest::newRow("Monday, +14") << monday << 14 << 5201;
    QTest::newRow("Monday, -14") << monday << -14 << 5199;
    QTest::newRow("Monday, -15") << monday << -15 << 5198;
    QTest::newRow("Sunday, today") << sunday << 0 << 5200;
    // Sunday the 20th lies six days into the same page, so -6 still reaches its first day and -7
    // leaves it. At the other end +13 is already on the next page.
    QTest::newRow("Sunday, -6") << sunday << -6 << 5200;
    QTest::newRow("Sunday, -7") << sunday << -7 << 5199;
    QTest::newRow("Sunday, +13") << sunday << 13 << 5201;
    QTest::newRow("Sunday, +14") << sunday << 14 << 5201;
    QTest::newRow("Sunday, -21") << sunday << -21 << 5198;
  }
  void datePages() {
    QFETCH(QDate, today);
    QFETCH(int, offset);
    QFETCH(int, page);
    const QDate selected = today.addDays(offset);
    const int opening = weekly_date_pages::initialPage(today, selected);
    QCOMPARE(opening, page);
    // Checks the page's actual days as well as its number, so initialPage and pageDays cannot
    // drift apart.
    QVERIFY(weekly_date_pages::pageDays(today, opening).contains(selected));
    QCOMPARE(weekly_date_pages::pageStart(today, opening).dayOfWeek(), 1);
  }

  void stripHeight() {
    // Scale 0.8 shrinks the cell to 32, but 1.5 does not enlarge it beyond 40.
    QCOMPARE(weekly_date_pages::cellHeight(1.5), 40.0);
    QCOMPARE(weekly_date_pages::cellHeight(0.8), 32.0);
    QCOMPARE(weekly_date_pages::stripHeight(1.0), 15.0 + 15.0 + 80.0);
    // From a Thursday the page still begins on that week's Monday, and the page before it starts
    // 14 days earlier, across the month boundary.
    QCOMPARE(weekly_date_pages::pageStart(QDate(2026, 12, 17), 5200), QDate(2026, 12, 14));
    QCOMPARE(weekly_date_pages::pageStart(QDate(2026, 12, 17), 5199), QDate(2026, 11, 30));
  }
};

// Creates the application object before the tests run, which QFont relies on in a GUI build.
QTEST_MAIN(TestLayoutMath)
#include "tst_layout_math.moc"
