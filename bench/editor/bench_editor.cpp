// The recipe editor's writes on a recipe of 40 ingredient lines and 60 picture steps: the
// partial save of the step list and the full save, against one plain UPDATE of the same row
// with the same step JSON, in the same run; and one keystroke in the step text of that recipe
// (the document read back into steps and compared with the recipe's).

#include "bench_smoke.h"
#include "card_world.h"
#include "qml_page_harness.h"
#include "ratio_reporter.h"

#include "app/navigation/app_page.h"
#include "pager/edit_recipe/edit_recipe_logic.h"
#include "view/widget/step/step_document.h"
#include "view/services/page_ports.h"

#include <QGuiApplication>
#include <QTextCursor>
#include <QTextDocument>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

struct World {
  QmlPageHarness harness;
  CardWorld w;
  const PagePorts pagePorts;
  EditRecipeLogic logic;
  QTextDocument document;
  QString stepJson;

  World() {
    w.addRecipes(benchSize(2000, 100), u"菜谱"_s);
    RecipeInfo r = RecipeInfo::newRecipe();
    r.recipeName = u"大菜"_s;
    QList<FoodInfo> lines{FoodInfo(true, u"食材"_s, std::nullopt)};
    for (int i = 0; i < 40; ++i) lines << FoodInfo(false, u"食材"_s + QString::number(i), QString::number(i + 1) + u" g"_s);
    r.foodList = lines;
    QList<StepInfo> steps;
    for (int i = 0; i < 60; ++i)
      steps << StepInfo(u"local_step"_s + QString::number(i) + u".jpg"_s,
                        u"第"_s + QString::number(i + 1) + u"步：切好，小火慢炖二十分钟，再收汁。"_s);
    r.stepList = steps;
    w.db->recipeDao().addBean(r);
    w.h->loadAll();
    QVariantMap arguments = AppPage::editRecipeParameters(1);
    arguments.insert(u"recipeInfo"_s, QVariant::fromValue(*w.h->recipes.getRecipe(r.uid, true)));
    logic.setProperty("pagePorts", QVariant::fromValue(const_cast<PagePorts*>(&pagePorts)));
    logic.setRecipes(&w.h->recipes);
    logic.setRouteArguments(arguments);
    logic.start();
    stepJson = StepInfo::stepListToJson(steps);
    step_document::writeToTextDocument(document, step_document::stepToDocument(steps));
  }
  QString uid() const { return logic.state()->recipeInfo.uid; }
};

std::unique_ptr<World> g_world;
World& world() {
  if (!g_world) g_world = std::make_unique<World>();
  return *g_world;
}

void partialSave(benchmark::State& state) {
  auto& wd = world();
  for (auto _ : state) wd.logic.autoSaveUpdateRecipeFields({RecipeFieldUpdateType::stepList});
}

void fullSave(benchmark::State& state) {
  auto& wd = world();
  for (auto _ : state) benchmark::DoNotOptimize(wd.logic.autoSaveUpdateRecipe());
}

// The floor: the same row's step JSON written by one bound UPDATE.
void plainUpdate(benchmark::State& state) {
  auto& wd = world();
  SQLite::Statement update(wd.w.db->connection(), "UPDATE recipe SET step_text = ?, usn = usn + 1 WHERE uid = ?");
  const std::string json = wd.stepJson.toStdString();
  const std::string uid = wd.uid().toStdString();
  for (auto _ : state) {
    update.bind(1, json);
    update.bind(2, uid);
    update.exec();
    update.reset();
  }
}

// One character typed into a step's text: the document read back, compared and marked.
void textModeKeystroke(benchmark::State& state) {
  auto& wd = world();
  int n = 0;
  for (auto _ : state) {
    QTextCursor cursor(&wd.document);
    cursor.setPosition(3 + (n++ % 50));
    cursor.insertText(u"a"_s);
    wd.logic.applyDocumentSteps(step_document::documentToStep(step_document::readFromTextDocument(wd.document)));
  }
}

}  // namespace

int main(int argc, char** argv) {
  QmlPageHarness::setModelTester(false);
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  if (!world().logic.ready()) {
    std::fprintf(stderr, "the editor did not open its recipe\n");
    return 1;
  }
  benchmark::RegisterBenchmark("editor/partial_save_step_list", partialSave)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("editor/full_save", fullSave)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("peer/plain_update_step_json", plainUpdate)->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark("editor/text_mode_keystroke_60_steps", textModeKeystroke)->Unit(benchmark::kMicrosecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double plain = reporter.times["peer/plain_update_step_json"];
  if (plain > 0) {
    std::printf("partial save / plain update: %.2f\n", reporter.times["editor/partial_save_step_list"] / plain);
    std::printf("full save / plain update: %.2f\n", reporter.times["editor/full_save"] / plain);
  }
  std::fflush(stdout);
  benchmark::Shutdown();
  g_world.reset();
  return 0;
}
