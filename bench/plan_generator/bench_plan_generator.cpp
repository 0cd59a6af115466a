// Filling a proposal: 30 days, 20 rules in 4 meal times with counts 1 to 3, candidates from
// 10,000 recipes in 200 tags (50 a tag, each rule two tags), with the one-pass narrowing
// against the literal form that builds every avoid-set and removes them in turn for each
// pick. Prints the ratio. Over a notebook database of the same sizes (five of the rules
// nested in another), the whole `load` with its queries through the rule holder, and the
// conditions page's opening checks of the 20 ticked rules.
#include "bench_smoke.h"
#include "card_world.h"
#include "fake_plan_condition_source.h"
#include "pager/plan_condition/plan_condition_logic.h"
#include "qml_page_harness.h"
#include "plan_fill_literal.h"
#include "ratio_reporter.h"

#include <QGuiApplication>
#include <QCoroTask>

#include <benchmark/benchmark.h>

#include <iostream>

using namespace Qt::StringLiterals;

namespace {

struct World {
  QList<MealTimeAllConditionInfo> groups;
  ConditionRecipeMap candidates;
  QList<DayFillConditionInfo> empty;

  World() {
    const int recipes = benchSize(10000, 400);
    const int tags = benchSize(200, 8);
    const int perTag = recipes / tags;
    const int days = benchSize(30, 4);
    QList<QList<RecipeInfo>> byTag(tags);
    for (int r = 0; r < recipes; ++r) {
      RecipeInfo info;
      info.uid = u"r"_s + QString::number(r);
      byTag[r / perTag] << info;
    }
    const QStringList meals{u"早"_s, u"中"_s, u"晚"_s, u"夜"_s};
    for (const QString& meal : meals) groups.append({meal, {}});
    for (int c = 0; c < 20; ++c) {
      PlanConditionInfo rule;
      rule.uid = u"c"_s + QString::number(c);
      rule.isOpen = 1;
      rule.mealTimeName = meals[c % 4];
      rule.count = 1 + c % 3;
      groups[c % 4].conditions << rule;
      candidates.insert(rule.uid, byTag[(2 * c) % tags] + byTag[(2 * c + 1) % tags]);
    }
    for (int d = 0; d < days; ++d) {
      DayFillConditionInfo day;
      day.dayDate = qint64(d) * 86400000;
      for (int m = 0; m < groups.size(); ++m)
        day.mealTimeFillConditionList << MealTimeFillConditionInfo::createByMealTimeAllConditionInfo(d, m, groups[m]);
      empty << day;
    }
  }

  template <typename Pick> int fill(Pick pick) const {
    QList<DayFillConditionInfo> days = empty;
    int picks = 0;
    for (int d = 0; d < days.size(); ++d)
      for (int m = 0; m < days[d].mealTimeFillConditionList.size(); ++m)
        for (int s = 0; s < days[d].mealTimeFillConditionList[m].fillConditionList.size(); ++s) {
          const auto count = days[d].mealTimeFillConditionList[m].fillConditionList[s].conditionInfo.count;
          for (qint64 i = 0; i < count; ++i, ++picks) pick(days, FillSlotAt{d, m, s});
        }
    return picks;
  }
};

const World& world() {
  static const World w;
  return w;
}

void BM_FillOnePass(benchmark::State& state) {
  const World& w = world();
  QRandomGenerator random(1);
  for (auto _ : state) {
    const int picks = w.fill([&](QList<DayFillConditionInfo>& days, FillSlotAt at) {
      plan_fill::addOneRecipe(days, at, w.candidates, random);
    });
    benchmark::DoNotOptimize(picks);
  }
}
BENCHMARK(BM_FillOnePass)->Unit(benchmark::kMillisecond);

void BM_FillLiteral(benchmark::State& state) {
  const World& w = world();
  QRandomGenerator random(1);
  for (auto _ : state) {
    const int picks = w.fill([&](QList<DayFillConditionInfo>& days, FillSlotAt at) {
      auto& slot = days[at.day].mealTimeFillConditionList[at.meal].fillConditionList[at.slot];
      const QList<RecipeInfo>& offered = w.candidates[slot.conditionInfo.uid];
      const QList<RecipeInfo> left =
          plan_fill_literal::getCanChooseRecipe(offered, plan_fill_literal::createPriorityRecipeList(days, at));
      slot.pickList << left.at(int(random.bounded(quint32(left.size()))));
    });
    benchmark::DoNotOptimize(picks);
  }
}
BENCHMARK(BM_FillLiteral)->Unit(benchmark::kMillisecond);

// The whole run through a source that answers at once: the queries, the layout and the fill.
void BM_LoadThroughSource(benchmark::State& state) {
  const World& w = world();
  QList<qint64> keys;
  for (const auto& day : w.empty) keys << day.dayDate;
  for (auto _ : state) {
    auto source = std::make_unique<FakePlanConditionSource>();
    for (const auto& g : w.groups) source->rules << g.conditions;
    source->groups = w.groups;
    for (auto it = w.candidates.cbegin(); it != w.candidates.cend(); ++it) source->matches.insert(it.key(), it.value());
    PlanConditionToPlanState run(std::move(source), keys, 1);
    QCoro::waitFor(run.load());
    benchmark::DoNotOptimize(run.dayFillConditionList().size());
  }
}
BENCHMARK(BM_LoadThroughSource)->Unit(benchmark::kMillisecond);

// The same sizes as a notebook: recipes, tags and links in its database, the rules stored
// through the holder, rules 15..19 each also taking rule 0 as a nested term.
struct Notebook {
  // The program's folders and services that the holders use.
  QmlPageHarness harness;
  CardWorld w;
  QList<qint64> days;
  Notebook() {
    const int recipes = benchSize(10000, 400);
    const int tags = benchSize(200, 8);
    const QStringList ids = w.addRecipes(recipes, u"菜谱"_s);
    QStringList tagUids;
    for (int t = 0; t < tags; ++t) tagUids << w.addTag(u"分类"_s + QString::number(t)).uid;
    w.db->transaction([&] {
      for (int r = 0; r < recipes; ++r) {
        RecipeTagLinkInfo link = RecipeTagLinkInfo::newData(ids.at(r), tagUids.at(r * tags / recipes));
        w.db->recipeTagLinkTableDao().addBean(link, false);
      }
    });
    w.h->mealTimes.addDefMealTime();
    w.h->mealTimes.addMealTime(u"夜"_s);
    const QStringList meals{u"早"_s, u"中"_s, u"晚"_s, u"夜"_s};
    QString first;
    for (int c = 0; c < 20; ++c) {
      PlanConditionInfo rule = PlanConditionInfo::newData(QString::number(c));
      rule.isOpen = 1;
      rule.name = u"规则"_s + QString::number(c);
      rule.mealTimeName = meals.at(c % 4);
      rule.count = 1 + c % 3;
      rule.expression = {{0, tagUids.at((2 * c) % tags), {}}, {0, tagUids.at((2 * c + 1) % tags), {}}};
      if (c >= 15) rule.expression << ConditionTag{2, first, {}};
      w.db->planConditionDao().addBean(rule);
      if (c == 0) first = rule.uid;
    }
    w.h->loadAll();
    for (int d = 0; d < benchSize(30, 4); ++d) days << qint64(d + 1) * 86400000;
  }
};

Notebook& notebook() {
  static Notebook n;
  return n;
}

void BM_LoadWithQueries(benchmark::State& state) {
  Notebook& n = notebook();
  for (auto _ : state) {
    PlanConditionToPlanState run(std::make_unique<HolderPlanConditionSource>(&n.w.h->planConditions), n.days, 1);
    QCoro::waitFor(run.load());
    benchmark::DoNotOptimize(run.dayFillConditionList().size());
  }
}
BENCHMARK(BM_LoadWithQueries)->Unit(benchmark::kMillisecond);

void BM_ConditionsPageOpeningChecks(benchmark::State& state) {
  Notebook& n = notebook();
  PlanConditionLogic logic;
  logic.setPlanConditions(&n.w.h->planConditions);
  for (auto _ : state) {
    logic.onInit();
    benchmark::DoNotOptimize(logic.rows()->rowCount());
  }
}
BENCHMARK(BM_ConditionsPageOpeningChecks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QmlPageHarness::setModelTester(false);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double fast = reporter.times["BM_FillOnePass"];
  const double literal = reporter.times["BM_FillLiteral"];
  if (fast > 0) std::cout << "literal / one-pass fill: " << literal / fast << "x\n";
  benchmark::Shutdown();
  return 0;
}
