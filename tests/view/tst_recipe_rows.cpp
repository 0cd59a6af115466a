// What the lines under recipe cards, the recipe rows and the plan-day overview show.

#include "base/util/date_util.h"
#include "view/widget/recipe_list/recipe_rows.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace recipe_rows;

namespace {
// Only the food names vary between recipes; the other values are the same for every line.
RecipeInfo recipeWith(const QStringList& foods) {
  RecipeInfo r;
  r.recipeName = u"Stew"_s;
  QList<FoodInfo> lines;
  for (const QString& f : foods) lines.append(FoodInfo(false, f, u"1"_s));
  r.foodList = lines;
  return r;
}

// A meal time carries its dishes inside its own recipeList, so a day is a list of heads, not a
// flat list of dishes.
PlanInfo head(const QString& meal, QList<PlanInfo> recipes) {
  PlanInfo p;
  p.type = PlanInfo::kTypeHead;
  p.mealTimeName = meal;
  p.recipeList = std::move(recipes);
  return p;
}

// The name is optional so that a missing name and an empty one can both be tested.
PlanInfo dish(const std::optional<QString>& name) {
  PlanInfo p;
  p.type = PlanInfo::kTypeRecipe;
  p.recipeName = name;
  return p;
}
}  // namespace

class TestRecipeRows : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // When there is a recipe, it holds egg and tomato; the rows vary the filter and whether the
  // recipe exists.
  void foodBottom_data() {
    QTest::addColumn<QStringList>("filter");
    QTest::addColumn<bool>("hasRecipe");
    QTest::addColumn<QStringList>("expected");
    const QStringList none;
    // Beef drops out because the recipe lacks it, and the second egg because it was already
    // listed; what is left keeps the filter's order.
    QTest::newRow("filter order, each once")
        << QStringList{u"egg"_s, u"beef"_s, u"egg"_s, u"tomato"_s} << true << QStringList{u"egg"_s, u"tomato"_s};
    QTest::newRow("nothing used") << QStringList{u"beef"_s} << true << none;
    QTest::newRow("no recipe") << QStringList{u"egg"_s} << false << none;
    QTest::newRow("empty filter") << none << true << none;
  }
  void foodBottom() {
    QFETCH(QStringList, filter);
    QFETCH(bool, hasRecipe);
    QFETCH(QStringList, expected);
    const std::optional<RecipeInfo> recipe =
        hasRecipe ? std::optional(recipeWith({u"egg"_s, u"tomato"_s})) : std::nullopt;
    QCOMPARE(foodBottomNames(filter, recipe), expected);
  }

  void tagBottom_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("expected");
    QTest::newRow("two spaces apart") << QStringList{u"家常"_s, u"川菜"_s} << u"家常  川菜"_s;
    // The two spaces go only between names that are shown, so a lone name has none before or after
    // it.
    QTest::newRow("empty names left out") << QStringList{QString(), u"汤"_s, QString()} << u"汤"_s;
    QTest::newRow("all empty: nothing") << QStringList{QString(), QString()} << QString();
    QTest::newRow("no tags") << QStringList{} << QString();
  }
  void tagBottom() {
    QFETCH(QStringList, names);
    QFETCH(QString, expected);
    QCOMPARE(tagBottomText(names), expected);
    QList<TagInfo> tags;
    for (const QString& n : names) {
      TagInfo t;
      t.tagName = n;
      tags << t;
    }
    // The overload for tags must agree with the one for names on every row; a missing tag list
    // gives the same empty text as an empty one.
    QCOMPARE(tagBottomText(std::optional(tags)), expected);
    QCOMPARE(tagBottomText(std::optional<QList<TagInfo>>()), QString());
  }

  void timeLines() {
    // The two times lie three days and 25 hours back (86400000 + 3600000 ms), so they fall on
    // different days whatever the hour of the run.
    const qint64 starred = QDateTime::currentMSecsSinceEpoch() - 3 * 86400000LL;
    const qint64 checked = QDateTime::currentMSecsSinceEpoch() - 86400000LL - 3600000LL;
    const QString starDay = date_util::formatDateToDay(date_util::milDateTime(starred));
    const QString checkDay = date_util::formatDateToDay(date_util::milDateTime(checked));
    // If both days read the same, the checks below could not tell which of the two times was used.
    QVERIFY(starDay != checkDay);
    // A recipe without a star time shows an empty line in the star layout.
    QCOMPARE(timeLine(RecipeSunTitleShowType::todoTime, std::nullopt, checked), QString());
    QCOMPARE(timeLine(RecipeSunTitleShowType::todoTime, starred, checked), starDay);
    QCOMPARE(timeLine(RecipeSunTitleShowType::updateTime, starred, checked), checkDay);
    QCOMPARE(timeLine(RecipeSunTitleShowType::tagAndUpdate, std::nullopt, checked), checkDay);
    QCOMPARE(timeLine(RecipeSunTitleShowType::tag, starred, checked), QString());
  }

  void dayPlan() {
    // Only nameless recipes: the day counts as empty.
    QVERIFY(dayPlanLines({head(u"早餐"_s, {dish(std::nullopt), dish(QString())})}).isEmpty());
    QVERIFY(dayPlanLines({}).isEmpty());

    PlanInfo note;
    note.type = PlanInfo::kTypeNote;
    note.note = u"buy rice"_s;
    // Lunch has no recipes and gives no line, and neither does the note. Dinner has only a
    // nameless dish but keeps its heading and an empty line, because other meals of the day have
    // named dishes.
    const QList<DayPlanLine> lines = dayPlanLines({head(u"早餐"_s, {dish(u"粥"_s), dish(u"蛋"_s)}),
                                                   head(u"午餐"_s, {}),  // a meal time without recipes
                                                   note, head(u"晚餐"_s, {dish(std::nullopt)})});
    QStringList texts;
    QList<double> gaps;
    for (const auto& l : lines) {
      // The "#" marks meal time lines, so one list of texts also checks which lines are headings.
      texts << (l.isMealTime ? u"#"_s : QString()) + l.text;
      gaps << l.gapBelow;
    }
    // The last text is empty: it is dinner's nameless dish.
    QCOMPARE(texts, QStringList({u"#早餐"_s, u"粥"_s, u"蛋"_s, u"#晚餐"_s, QString()}));
    // 12 below the last recipe before a meal time, else 4.
    QCOMPARE(gaps, QList<double>({0, 4, 12, 0, 4}));
  }
};

QTEST_GUILESS_MAIN(TestRecipeRows)
#include "tst_recipe_rows.moc"
