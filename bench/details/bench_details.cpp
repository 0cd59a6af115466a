// The recipe detail page from init to its first frame: a recipe of 40 ingredient lines, 60
// steps with pictures and 30 records among 10,000 recipes, against the same page with the
// recipe links off (no names matched in its texts), and against the least page that shows
// the same: a plain Column of the same texts and pictures at the sizes the page shows them,
// in the same run.

#include "bench_smoke.h"
#include "card_world.h"
#include "pager/details/details_logic.h"
#include "qml_page_harness.h"
#include "ratio_reporter.h"

#include "base/file/app_file_manager.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QQmlContext>
#include <QQuickItem>
#include <QQuickWindow>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

// Everything the timed pages read, built once and shared by all three benchmarks. The constructor
// fills the database first, then loads the state holders, and only at the end hands the session to
// the harness, so a page loaded through it finds the big recipe ready under uid.
struct World {
  QmlPageHarness harness;
  CardWorld w;
  QString uid;
  World() {
    const int recipes = benchSize(10000, 300);
    const QStringList ids = w.addRecipes(recipes, u"菜谱"_s);
    RecipeInfo r = RecipeInfo::newRecipe();
    r.recipeName = u"大菜"_s;
    r.recipeDescription = u"用菜谱1和菜谱22做底，再加菜谱333。"_s;
    QList<FoodInfo> lines{FoodInfo(true, u"食材"_s, std::nullopt)};
    // The numbers run from 0 to 273 in steps of 7, so they stay below the 300 recipes of a smoke
    // run too.
    for (int i = 0; i < 40; ++i) lines << FoodInfo(false, u"菜谱"_s + QString::number(i * 7), QString::number(i + 1) + u" g"_s);
    r.foodList = lines;
    QList<StepInfo> steps;
    for (int i = 0; i < 60; ++i) {
      const QString name = u"local_step"_s + QString::number(i) + u".jpg"_s;
      // Even steps get a 320 x 240 picture and odd ones 240 x 320, so both orientations have to be
      // fitted into the step's frame.
      QImage picture(i % 2 ? 240 : 320, i % 2 ? 320 : 240, QImage::Format_RGB32);
      // The hue must stay below 360: step 15 gives 345, step 16 wraps from 368 to 8. No two of the
      // 60 steps share a hue.
      picture.fill(QColor::fromHsv((i * 23) % 360, 120, 220));
      if (const auto path = PathExtension::localPath(name)) {
        // QImage::save does not create missing folders.
        QDir().mkpath(QFileInfo(*path).path());
        picture.save(*path, "JPG", 80);
      }
      steps << StepInfo(name, u"第"_s + QString::number(i + 1) + u"步：把菜谱"_s + QString::number(i) + u"切好，小火慢炖。"_s);
    }
    r.stepList = steps;
    w.db->recipeDao().addBean(r);
    for (int i = 0; i < 30; ++i)
      w.h->recipes.addExpFromData(ExperienceInfo::newData(r.uid, u"做了一次菜谱"_s + QString::number(i), std::nullopt));
    // The recipe was written straight through the DAO, so the holders are loaded after that write.
    w.h->loadAll();
    uid = r.uid;
    harness.provide<SessionParts>(std::make_shared<WorldSession>(w));
  }
};

// A pointer rather than a static object, so that main can destroy the world while the
// QGuiApplication still exists.
std::unique_ptr<World> g_world;
// The first call builds the whole world, which is slow; main makes it before any benchmark runs.
// It needs a live QGuiApplication.
World& world() {
  if (!g_world) g_world = std::make_unique<World>();
  return *g_world;
}

// Loads the page, waits for the recipe and its step placement, draws the first frame.
std::unique_ptr<QObject> firstFrame(bool linking) {
  auto& wd = world();
  // Made as the page stack makes it: in the window before it completes.
  auto page = wd.harness.loadInWindow(u"pager/details/DetailsPage.qml"_s,
                              {{u"recipeId"_s, wd.uid}, {u"linkRecipes"_s, linking}});
  auto* item = qobject_cast<QQuickItem*>(page.get());
  // Also taken when loading failed and page is null; the caller checks the result.
  if (!item) return page;
  item->window()->resize(1280, 900);
  item->setSize(QSizeF(1280, 900));
  auto* logic = page->property("logic").value<DetailsLogic*>();
  while (logic->pagerState() == 0 || logic->stepPagerState() == 0) QCoreApplication::processEvents();
  // grabWindow renders the scene and returns the image, so the frame is finished when it comes
  // back.
  benchmark::DoNotOptimize(item->window()->grabWindow());
  return page;
}

// The floor: the page's texts and step pictures in one plain Column, loaded and sized as the
// page is.
const QByteArray kPlainColumn = R"(
import QtQuick
Flickable {
    id: root
    property var texts: []
    property var steps: []
    property real pictureWidth: 300
    property real pictureHeight: 225
    contentWidth: width
    contentHeight: column.height
    clip: true
    Column {
        id: column
        width: root.width
        Repeater {
            model: root.texts
            delegate: Text { required property string modelData; width: column.width; text: modelData; wrapMode: Text.Wrap; font.pixelSize: 16 }
        }
        Repeater {
            model: root.steps
            delegate: Column {
                required property var modelData
                Text { width: column.width; text: modelData.text; wrapMode: Text.Wrap; font.pixelSize: 16 }
                Image {
                    width: root.pictureWidth
                    height: root.pictureHeight
                    sourceSize: Qt.size(width, height)
                    asynchronous: true
                    fillMode: Image.PreserveAspectCrop
                    source: modelData.picture
                }
            }
        }
    }
}
)";

// What the floor shows, read from a loaded page: its texts, its step pictures' addresses and
// the size it shows them at.
struct PlainContent {
  QVariantList texts;
  QVariantList steps;
  QSizeF picture;
};
// Filled once by main from the warm-up page and only read by the benchmarks after that.
PlainContent g_plain;

// Appends to g_plain, so a second call would double the plain column's content.
void readPlainContent(QObject* page) {
  auto* logic = page->property("logic").value<DetailsLogic*>();
  // A row can hold two ingredients side by side; each becomes a text of its own, and an empty
  // right half adds none.
  for (const auto& f : logic->foodModel()->rows()) {
    g_plain.texts << QString(f.name + u' ' + f.amount);
    if (!f.rightName.isEmpty()) g_plain.texts << QString(f.rightName + u' ' + f.rightAmount);
  }
  for (const auto& r : logic->recordModel()->rows()) g_plain.texts << r.text;
  for (const auto& step : logic->stepModel()->rows())
    g_plain.steps << QVariantMap{{u"text"_s, QString(step.label + step.text)}, {u"picture"_s, step.picture}};
  // One picture's size stands for all of them: the plain column gives each step picture this width
  // and height.
  if (auto* picture = page->findChild<QQuickItem*>(u"stepPicture"_s))
    g_plain.picture = QSizeF(picture->width(), picture->height());
}

std::unique_ptr<QObject> plainFirstFrame() {
  auto& wd = world();
  auto view = wd.harness.loadTextInWindow(kPlainColumn, {{u"texts"_s, g_plain.texts},
                                                 {u"steps"_s, g_plain.steps},
                                                 {u"pictureWidth"_s, g_plain.picture.width()},
                                                 {u"pictureHeight"_s, g_plain.picture.height()}});
  auto* item = qobject_cast<QQuickItem*>(view.get());
  if (!item) return view;
  item->window()->resize(1280, 900);
  item->setSize(QSizeF(1280, 900));
  // There is no logic to wait for here, so one pass of the event loop comes before the grab.
  QCoreApplication::processEvents();
  benchmark::DoNotOptimize(item->window()->grabWindow());
  return view;
}

void plainFirstFrameBench(benchmark::State& state) {
  for (auto _ : state) {
    auto view = plainFirstFrame();
    if (!view) {
      state.SkipWithError("the plain column did not load");
      return;
    }
    // Destroying the view and settling stay outside the timing, so an iteration covers loading,
    // layout and the grabbed frame only.
    state.PauseTiming();
    view.reset();
    world().harness.settle();
    state.ResumeTiming();
  }
}

// Registered twice, with linking on and off, so both figures come from the same steps and differ
// only in the page's linkRecipes property.
void firstFrameBench(benchmark::State& state, bool linking) {
  for (auto _ : state) {
    auto page = firstFrame(linking);
    state.PauseTiming();
    page.reset();
    world().harness.settle();
    state.ResumeTiming();
  }
}

}  // namespace

int main(int argc, char** argv) {
  QmlPageHarness::setModelTester(false);
  // Must be set before the QGuiApplication is made, which picks its platform plug-in on
  // construction.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  {
    // This untimed load builds the world, proves that the page works and supplies the plain
    // column's content. The block ends the page's life before the first benchmark starts.
    auto page = firstFrame(true);
    auto* logic = page ? page->property("logic").value<DetailsLogic*>() : nullptr;
    // firstFrame stops waiting at any state other than 0, so the state is checked here: only 1
    // counts as loaded.
    if (!logic || logic->pagerState() != 1) {
      std::fprintf(stderr, "the detail page did not load:\n%s\n", qPrintable(world().harness.problems().join(u'\n')));
      return 1;
    }
    std::fprintf(stderr, "detail page: %d steps, %d records, %lld other names\n", logic->stepModel()->count(),
                 logic->recordModel()->count(), static_cast<long long>(logic->otherRecipeNames().size()));
    readPlainContent(page.get());
  }
  // The names are also the keys by which the times are looked up after the run, so both places
  // must change together.
  benchmark::RegisterBenchmark("details/first_frame", firstFrameBench, true)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peer/details_first_frame_no_links", firstFrameBench, false)->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("peer/plain_column_first_frame", plainFirstFrameBench)->Unit(benchmark::kMillisecond);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double linked = reporter.times["details/first_frame"];
  // Here plain is the same page without links; the plain column's time is floor.
  const double plain = reporter.times["peer/details_first_frame_no_links"];
  const double floor = reporter.times["peer/plain_column_first_frame"];
  // The check avoids dividing by zero when there is no time for that benchmark, for example
  // because a filter left it out.
  if (plain > 0) std::printf("first frame: with links / without: %.2f\n", linked / plain);
  // With the page at 120 ms and the column at 50 ms this prints 2.40 and 120 ms, within both
  // targets.
  if (floor > 0)
    std::printf("first frame: page / plain column: %.2f (target <= 3), page %.0f ms (target <= 150)\n", linked / floor,
                linked);
  std::fflush(stdout);
  benchmark::Shutdown();
  // Releases the pages' harness and the database before app goes out of scope; left to static
  // destruction, they would outlive it.
  g_world.reset();
  return 0;
}
