/*
 * Checks how a meal plan proposal is drawn from plan rules over a run of days, and how its picks
 * are edited afterwards. Most tests let GeneratorWorld store meal times, tagged recipes and rules
 * and load the holders, then run a fresh PlanConditionToPlanState with a fixed seed. The proposal
 * becomes a short text in render, and matches compares it with a pattern, so a test can state a
 * rule without knowing which recipe chance picked. The narrowing of candidates for one slot is
 * tested apart on hand-made days, against expected letters and a second, literal implementation.
 */
#include "controller/plan_condition_to_plan_state.h"
#include "fake_plan_condition_source.h"
#include "holder_fixture.h"
#include "plan_fill_literal.h"
#include "run_task.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Milliseconds in a day; the day keys used below are whole multiples of it.
constexpr qint64 kDay = 86400000;

// Uid and name are the same text, so a pick reads the same whether a test compares names (render)
// or uids (uids).
RecipeInfo recipe(const QString& uid) {
  RecipeInfo r;
  r.uid = uid;
  r.recipeName = uid;
  return r;
}

// One recipe per character, in the order given and with repeats kept, so "fbag" gives f, b, a, g.
QList<RecipeInfo> recipes(const QString& letters) {
  QList<RecipeInfo> out;
  for (const QChar c : letters) out << recipe(QString(c));
  return out;
}

// Days joined by " / "; a day's meals by ";" as "name:" and its fills joined by ","; a slot
// as its picks' names. A day without meals is "-".
QString render(const QList<DayFillConditionInfo>& days) {
  // A meal with two slots holding a and b gives "L:a,b", and one slot holding three picks gives
  // "L:aaa". A slot without picks adds an empty string, so its meal shows as "L:", which stays
  // distinct from the "-" of a day without meals.
  QStringList out;
  for (const auto& day : days) {
    QStringList meals;
    for (const auto& meal : day.mealTimeFillConditionList) {
      QStringList fills;
      for (const auto& slot : meal.fillConditionList) {
        QString picks;
        for (const auto& r : slot.pickList) picks += r.recipeName.value_or(u"?"_s);
        fills << picks;
      }
      meals << meal.groupMealTimeName + u":"_s + fills.join(u',');
    }
    out << (meals.isEmpty() ? u"-"_s : meals.join(u';'));
  }
  return out.join(u" / "_s);
}

// Upper-case letters of the pattern stand for recipes, distinct letters for distinct ones;
// "{..}" holds recipes in any order; every other character stands for itself.
bool matches(const QString& pattern, const QString& actual, QString* why) {
  // Maps a pattern letter to the character it stood for first. Meal names pass through here too:
  // in "L:X,Y;D:Z" the L simply binds to L. They cannot clash with picks, because the tests name
  // recipes in lower case.
  QHash<QChar, QChar> bound;
  qsizetype j = 0;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar p = pattern[i];
    if (p == u'{') {
      // A group compares as many characters as stand between the braces, both sides sorted, so
      // "{ab}" accepts "ab" and "ba". If the actual text is too short, mid returns what is left
      // and the comparison fails. Setting i to the closing brace lets the loop step past it.
      const qsizetype close = pattern.indexOf(u'}', i);
      QString want = pattern.mid(i + 1, close - i - 1);
      QString got = actual.mid(j, want.size());
      std::sort(want.begin(), want.end());
      std::sort(got.begin(), got.end());
      // The comma operator stores the reason first and then returns false; the other failing
      // returns here work the same way.
      if (want != got) return *why = u"group "_s + want + u" vs "_s + got, false;
      j += want.size();
      i = close;
      continue;
    }
    if (j >= actual.size()) return *why = u"too short"_s, false;
    const QChar a = actual[j++];
    if (p.isUpper()) {
      if (bound.contains(p)) {
        if (bound[p] != a) return *why = QString(p) + u" is "_s + bound[p] + u", not "_s + a, false;
      } else {
        // A new letter must not take a character another letter already has. Without this check
        // "L:X / L:Y" would accept the same recipe on both days.
        for (auto it = bound.cbegin(); it != bound.cend(); ++it)
          if (it.value() == a) return *why = QString(p) + u" and "_s + it.key() + u" both "_s + a, false;
        bound.insert(p, a);
      }
    } else if (p != a) {
      return *why = u"at "_s + QString::number(j - 1), false;
    }
  }
  // The pattern is used up, so characters left in the actual text are extra picks, slots or days.
  if (j != actual.size()) return *why = u"too long"_s, false;
  return true;
}

// Each rule "meal/count/recipes" is switched on and matches the recipes of a tag of its own.
struct GeneratorWorld {
  // The states made by generate read rules through a pointer to this fixture's holder, so the
  // world has to outlive them.
  HolderFixture f;
  QHash<QString, RecipeInfo> byName;

  explicit GeneratorWorld(const QStringList& mealTimes, const QStringList& rules) {
    QStringList meals;
    for (int i = 0; i < mealTimes.size(); ++i)
      meals << uR"({"planMealTimeName":"%1","isShow":true,"index":"%2","usn":1})"_s.arg(mealTimes[i]).arg((i + 1) * 1000000);
    f.db->otherDao().updateOrNewMealTime(u"["_s + meals.join(u',') + u"]"_s);
    for (int i = 0; i < rules.size(); ++i) {
      // Empty parts are kept by split: "L/2/" gives an empty recipe part, hence a tag without
      // recipes, and "/1/a" gives an empty meal name, stored below as no meal time.
      const QStringList parts = rules[i].split(u'/');
      const TagInfo tag = f.addTag(u"t"_s + QString::number(i), QString::number((i + 1) * 1000000));
      for (const QChar c : parts[2]) {
        // A letter used by several rules is stored once and linked to each rule's tag. Two recipes
        // of the same name would look alike in the rendered text and hide a repeat.
        if (!byName.contains(QString(c))) byName.insert(QString(c), f.addRecipe(QString(c)));
        f.link(byName[QString(c)].uid, tag.uid);
      }
      PlanConditionInfo r = PlanConditionInfo::newData(QString::number((i + 1) * 1000000));
      r.isOpen = 1;
      r.mealTimeName = parts[0].isEmpty() ? std::nullopt : std::optional<QString>(parts[0]);
      r.count = parts[1].toLongLong();
      r.expression = {{0, tag.uid, {}}};
      f.db->planConditionDao().addBean(r);
    }
    // The rows were written past the holders, so they are loaded only now, once everything is
    // stored.
    f.h->tags.load();
    f.h->mealTimes.load();
    f.h->planConditions.load();
  }

  // Each call builds a new state and runs its load to the end, so results for different seeds
  // share nothing but the stored rules.
  std::unique_ptr<PlanConditionToPlanState> generate(int days, quint32 seed) {
    QList<qint64> keys;
    // Consecutive days, starting 20000 days after the epoch.
    for (int d = 0; d < days; ++d) keys << (20000 + d) * kDay;
    auto state = std::make_unique<PlanConditionToPlanState>(
        std::make_unique<HolderPlanConditionSource>(&f.h->planConditions), keys, seed);
    runTask(state->load());
    return state;
  }
};

// Three days of two meals; the middle day's first meal has two fills. Picks: a in the slot
// being filled, b in the other slot of its meal, c in the day's other meal, d the next day, e
// the previous day.
QList<DayFillConditionInfo> aroundTheMiddleDay() {
  // Day 1 ends up as meal 0 with slots a and b, and meal 1 with slot c. Day 2 holds d in meal 1
  // and day 0 holds e in meal 0; the other slots stay empty.
  QList<DayFillConditionInfo> days(3);
  for (int d = 0; d < 3; ++d) {
    days[d].dayDate = d * kDay;
    days[d].mealTimeFillConditionList.resize(2);
    for (auto& meal : days[d].mealTimeFillConditionList) meal.fillConditionList.resize(1);
  }
  days[1].mealTimeFillConditionList[0].fillConditionList.resize(2);
  days[1].mealTimeFillConditionList[0].fillConditionList[0].pickList = recipes(u"a"_s);
  days[1].mealTimeFillConditionList[0].fillConditionList[1].pickList = recipes(u"b"_s);
  days[1].mealTimeFillConditionList[1].fillConditionList[0].pickList = recipes(u"c"_s);
  days[2].mealTimeFillConditionList[1].fillConditionList[0].pickList = recipes(u"d"_s);
  days[0].mealTimeFillConditionList[0].fillConditionList[0].pickList = recipes(u"e"_s);
  return days;
}

QStringList uids(const QList<RecipeInfo>& list) {
  QStringList out;
  for (const auto& r : list) out << r.uid;
  return out;
}

}  // namespace

// Qt Test runs the private slots as tests and takes the rows of a test from the slot with the same
// name and "_data". Every test builds its own data, so none depends on another having run.
class TestPlanGenerator : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void proposal_data();
  void proposal();
  void sameSeedSameProposal();
  void oneMoreAvoidsNearestFirst_data();
  void oneMoreAvoidsNearestFirst();
  void narrowingEqualsTheLiteralForm();
  void nestedCycleEnds();
  void failingQueryFailsLoad();
  void previewEditsPicks();
};

void TestPlanGenerator::proposal_data() {
  QTest::addColumn<int>("days");
  QTest::addColumn<QStringList>("mealTimes");
  QTest::addColumn<QStringList>("rules");
  QTest::addColumn<QString>("expected");
  const QStringList lunch{u"L"_s};
  QTest::newRow("count 3 of one candidate: it three times a day")
      << 2 << lunch << QStringList{u"L/3/a"_s} << u"L:aaa / L:aaa"_s;
  QTest::newRow("count 2 of two candidates: both each day")
      << 2 << lunch << QStringList{u"L/2/ab"_s} << u"L:{ab} / L:{ab}"_s;
  // Two rules for L give two slots. X, Y and Z must differ, so the three slots of the day use up
  // all of a, b and c.
  QTest::newRow("one meal's conditions differ, another meal gets the last")
      << 1 << QStringList{u"L"_s, u"D"_s} << QStringList{u"L/1/abc"_s, u"L/1/abc"_s, u"D/1/abc"_s}
      << u"L:X,Y;D:Z"_s;
  QTest::newRow("three days of three candidates: all different")
      << 3 << lunch << QStringList{u"L/1/abc"_s} << u"L:X / L:Y / L:Z"_s;
  // Using X again demands that day four equals day one, whichever recipe that was; Y or Z there
  // would fail.
  QTest::newRow("a fourth day repeats the first")
      << 4 << lunch << QStringList{u"L/1/abc"_s} << u"L:X / L:Y / L:Z / L:X"_s;
  QTest::newRow("count 0: a slot without picks") << 2 << lunch << QStringList{u"L/0/a"_s} << u"L: / L:"_s;
  QTest::newRow("no meal time: no slot") << 2 << lunch << QStringList{u"/1/a"_s} << u"- / -"_s;
  QTest::newRow("a meal name not in the list comes after the list's")
      << 1 << lunch << QStringList{u"Odd/1/a"_s, u"L/1/b"_s} << u"L:b;Odd:a"_s;
  QTest::newRow("nothing matches: the slot stays empty") << 2 << lunch << QStringList{u"L/2/"_s} << u"L: / L:"_s;
  QTest::newRow("no condition: empty days") << 2 << lunch << QStringList{} << u"- / -"_s;
}

void TestPlanGenerator::proposal() {
  QFETCH(int, days);
  QFETCH(QStringList, mealTimes);
  QFETCH(QStringList, rules);
  QFETCH(QString, expected);
  GeneratorWorld world(mealTimes, rules);
  // Several seeds, as the rules must hold whatever the random choice.
  for (quint32 seed = 1; seed <= 8; ++seed) {
    const auto state = world.generate(days, seed);
    const QString actual = render(state->dayFillConditionList());
    QString why;
    QVERIFY2(matches(expected, actual, &why), qPrintable(actual + u" ("_s + why + u")"_s));
    // A day without meals still has its date, so the number of dates equals the number of days
    // asked for.
    QCOMPARE(state->dateList().size(), days);
  }
}

void TestPlanGenerator::sameSeedSameProposal() {
  GeneratorWorld world({u"L"_s, u"D"_s}, {u"L/2/abcdefgh"_s, u"D/1/abcdefgh"_s});
  const QString first = render(world.generate(5, 42)->dayFillConditionList());
  QCOMPARE(render(world.generate(5, 42)->dayFillConditionList()), first);
  // Guards against a seed that is ignored, which would pass the check above. With eight candidates
  // over five days, six seeds giving one and the same proposal is not a plausible accident.
  QSet<QString> seen;
  for (quint32 seed = 1; seed <= 6; ++seed) seen.insert(render(world.generate(5, seed)->dayFillConditionList()));
  QVERIFY2(seen.size() > 1, "different seeds gave one proposal");
}

void TestPlanGenerator::oneMoreAvoidsNearestFirst_data() {
  QTest::addColumn<QString>("candidates");
  QTest::addColumn<QString>("left");
  QTest::newRow("one no scope holds") << u"abcdef"_s << u"f"_s;
  QTest::newRow("the previous day comes last") << u"abcde"_s << u"e"_s;
  QTest::newRow("then the next day") << u"abcd"_s << u"d"_s;
  QTest::newRow("then the day") << u"abc"_s << u"c"_s;
  QTest::newRow("then the meal") << u"ab"_s << u"b"_s;
  QTest::newRow("the slot's own pick when nothing else") << u"a"_s << u"a"_s;
  // Here a and b are held by the slot and its meal, while f and g are held nowhere. Both remain,
  // in the order they were offered.
  QTest::newRow("ties keep candidate order") << u"fbag"_s << u"fg"_s;
}

void TestPlanGenerator::oneMoreAvoidsNearestFirst() {
  QFETCH(QString, candidates);
  QFETCH(QString, left);
  const QList<DayFillConditionInfo> days = aroundTheMiddleDay();
  // Day 1, meal 0, slot 0: the slot that holds a. Seen from there "abcde" leaves e, since a, b, c
  // and d are held nearer than the previous day's pick.
  const FillSlotAt at{1, 0, 0};
  const QList<RecipeInfo> offered = recipes(candidates);
  QCOMPARE(uids(plan_fill::getCanChooseRecipe(days, at, offered)).join(QString()), left);
  QCOMPARE(uids(plan_fill_literal::getCanChooseRecipe(offered, plan_fill_literal::createPriorityRecipeList(days, at)))
               .join(QString()),
           left);
}

void TestPlanGenerator::narrowingEqualsTheLiteralForm() {
  const QString pool = u"abcdefgh"_s;
  for (quint32 seed = 0; seed < 200; ++seed) {
    QRandomGenerator random(seed);
    // Both ends are included: bounded(n) gives 0 to n - 1, so pick(1, 6) gives 1 to 6.
    const auto pick = [&](int lo, int hi) { return lo + int(random.bounded(quint32(hi - lo + 1))); };
    QList<DayFillConditionInfo> days(pick(1, 6));
    const int meals = pick(1, 3);
    for (auto& day : days) {
      day.mealTimeFillConditionList.resize(meals);
      for (auto& meal : day.mealTimeFillConditionList) {
        meal.fillConditionList.resize(pick(1, 3));
        for (auto& slot : meal.fillConditionList) {
          const int n = pick(0, 3);
          for (int i = 0; i < n; ++i) slot.pickList << recipe(pool.at(pick(0, 7)));
        }
      }
    }
    // Drawn with repetition, so the candidate list may hold the same recipe more than once, and
    // both forms must treat such duplicates alike.
    QList<RecipeInfo> candidates;
    const int n = pick(1, 8);
    for (int i = 0; i < n; ++i) candidates << recipe(pool.at(pick(0, 7)));
    for (int d = 0; d < days.size(); ++d)
      for (int m = 0; m < meals; ++m)
        for (int s = 0; s < days[d].mealTimeFillConditionList[m].fillConditionList.size(); ++s) {
          const FillSlotAt at{d, m, s};
          const auto fast = uids(plan_fill::getCanChooseRecipe(days, at, candidates));
          const auto literal = uids(plan_fill_literal::getCanChooseRecipe(
              candidates, plan_fill_literal::createPriorityRecipeList(days, at)));
          // The seed in the message is enough to build the failing days again, as all the random
          // values come from it.
          QVERIFY2(fast == literal, qPrintable(u"seed %1 slot %2/%3/%4: %5 vs %6"_s.arg(seed).arg(d).arg(m).arg(s).arg(
                                                   fast.join(QString()), literal.join(QString()))));
        }
  }
}

void TestPlanGenerator::nestedCycleEnds() {
  GeneratorWorld world({u"L"_s}, {u"L/1/a"_s});
  // A reference into the held list. The load further down reads the rules anew, so it must not be
  // used after that.
  PlanConditionInfo& first = world.f.h->planConditions.planConditionInfoList().first();
  PlanConditionInfo second = PlanConditionInfo::newData(u"9000000"_s);
  second.isOpen = 1;
  second.mealTimeName = u"L"_s;
  second.expression = {{2, first.uid, {}}};
  world.f.db->planConditionDao().addBean(second);
  // Closes the ring: the second rule already names the first, and now the first names the second
  // beside its own tag term.
  first.expression << ConditionTag{2, second.uid, {}};
  world.f.db->planConditionDao().updateBean(first);
  world.f.h->planConditions.load();
  const auto state = world.generate(1, 3);
  // Both rules are open for L, so there are two slots, and each reaches recipe a through the first
  // rule's tag.
  QCOMPARE(render(state->dayFillConditionList()), u"L:a,a"_s);
}

void TestPlanGenerator::failingQueryFailsLoad() {
  auto source = std::make_unique<FakePlanConditionSource>();
  // Ownership moves into the state below; this plain pointer stays usable because the state lives
  // until the test ends.
  FakePlanConditionSource* fake = source.get();
  for (const QString& uid : {u"one"_s, u"two"_s, u"three"_s}) {
    PlanConditionInfo r;
    r.uid = uid;
    r.isOpen = 1;
    r.mealTimeName = u"L"_s;
    fake->rules << r;
    fake->matches.insert(uid, recipes(u"ab"_s));
  }
  // Set after the loop, when the list holds all three rules.
  fake->groups = {{u"L"_s, fake->rules}};
  fake->failOn = u"two"_s;
  PlanConditionToPlanState state(std::move(source), {kDay}, 1);
  QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(state.load()));
  // One after another: the third is never asked once the second failed.
  QCOMPARE(fake->asked, (QStringList{u"one"_s, u"two"_s}));
  QVERIFY(state.dayFillConditionList().isEmpty());
}

void TestPlanGenerator::previewEditsPicks() {
  // Slot 0 has the candidates a and b with one pick; slot 1 belongs to a rule that matches
  // nothing.
  GeneratorWorld world({u"L"_s}, {u"L/1/ab"_s, u"L/1/"_s});
  const auto state = world.generate(1, 5);
  QVERIFY(state->addOneRecipe({0, 0, 0}));
  QCOMPARE(state->dayFillConditionList()[0].mealTimeFillConditionList[0].fillConditionList[0].pickList.size(), 2);
  // Without candidates, and beyond the proposal, nothing changes.
  QVERIFY(!state->addOneRecipe({0, 0, 1}));
  QVERIFY(!state->addOneRecipe({3, 0, 0}));
  QVERIFY(state->removeRecipe({0, 0, 0}, 0));
  QVERIFY(!state->removeRecipe({0, 0, 0}, 5));
  // One pick, plus the one added, less the one removed; the refused calls between changed nothing.
  QCOMPARE(state->dayFillConditionList()[0].mealTimeFillConditionList[0].fillConditionList[0].pickList.size(), 1);
}

QTEST_GUILESS_MAIN(TestPlanGenerator)
#include "tst_plan_generator.moc"
