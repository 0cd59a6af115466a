// Saving a recipe file of 2,000 recipes (each with a cover picture, 8 ingredient lines and 6
// steps) from the file's recipe list page: the page state's save, with its picture copies,
// one transaction and the session's recipe holder, as the program runs it. Reports the time
// per recipe and how far the save raised this process's peak resident memory above what it
// held before (peak_growth_mb), and what it held after (kept_mb: the new rows in the lists).
// The file's unpacked folder is made once; each run saves it into a fresh notebook.
#include "bench_notebook.h"
#include "bench_smoke.h"
#include "bench_user_folders.h"
#include "resident_memory.h"

#include "controller/session_holders.h"
#include "data/db/daos.h"
#include "functionality/image/disk_image_image_manager.h"
#include "functionality/share/cb_file_help.h"
#include "pager/cb/cb_recipe_list_page_state.h"
#include "sync/usn_source.h"
#include "functionality/share/cook_file_saver.h"

#include <QBuffer>
#include <QCoroTask>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <benchmark/benchmark.h>


using namespace Qt::StringLiterals;

namespace {

class CountingUsn : public IUsnSource {
public:
  qint64 nextUsn() override { return ++m_usn; }

private:
  qint64 m_usn = 1;
};

// A small JPEG of noise, different per seed.
QByteArray jpeg(quint32 seed) {
  QRandomGenerator rng(seed);
  QImage noise(96, 96, QImage::Format_RGB32);
  for (int y = 0; y < noise.height(); ++y) {
    auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
    for (int x = 0; x < noise.width(); ++x) line[x] = rng.generate() | 0xff000000u;
  }
  QByteArray out;
  QBuffer buffer(&out);
  buffer.open(QIODevice::WriteOnly);
  noise.save(&buffer, "JPEG", 85);
  return out;
}

struct Fixture {
  BenchUserFolders folders;  // the program's services, user "1"
  CookFileContent content;
  int recipes = benchSize(2000, 20);

  Fixture() {
    IUsnSource::registerInstance(std::make_shared<CountingUsn>());
    DiskImageImageManager::Ports hooks = DiskImageImageManager::Ports::defaults();
    hooks.enqueue = [](QString) -> QCoro::Task<void> { co_return; };  // no compression queue here
    hooks.currentUid = [] { return u"1"_s; };
    IDiskImageManager::registerInstance(std::make_shared<DiskImageImageManager>(hooks));
    // The file, written as a share of the user's recipes writes it, then opened.
    QList<RecipeInfo> list;
    for (int i = 0; i < recipes; ++i) {
      const QString picture = u"cover%1.jpg"_s.arg(i);
      QFile f(BenchUserFolders::imagePath() + picture);
      f.open(QIODevice::WriteOnly);
      f.write(jpeg(quint32(i)));
      RecipeInfo r = RecipeInfo::newRecipe();
      r.recipeName = u"菜谱 %1 Recipe"_s.arg(i);
      r.recipeDescription = u"一道家常菜，做法简单。"_s.repeated(4);
      r.coverUri = u"local_"_s + picture;
      QList<FoodInfo> food{FoodInfo(true, u"食材"_s, std::nullopt)};
      for (int k = 0; k < 7; ++k) food << FoodInfo(false, u"食材 %1"_s.arg(k), u"%1 g"_s.arg(50 * (k + 1)));
      r.foodList = food;
      QList<StepInfo> steps;
      for (int k = 0; k < 6; ++k) steps << StepInfo(std::nullopt, u"第 %1 步：切好，下锅，翻炒到熟。"_s.arg(k + 1));
      r.stepList = steps;
      list << r;
    }
    const auto file = QCoro::waitFor(CBFileHelp::shareRecipeList(list));
    content = CBFileHelp::readCookFile(*file);
  }
  ~Fixture() { CBFileHelp::removeOpenFolder(content.folder); }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

// A fresh notebook with the session's holders loaded, as the list page finds them.
struct Notebook : BenchNotebook {
  std::unique_ptr<SessionHolders> holders;

  Notebook() {
    holders = std::make_unique<SessionHolders>(context());
    holders->loadAll();
    holders->forEachHolder([](auto& holder) { QCoro::waitFor(holder.loader().whenLoaded()); });
  }
};

void BM_SaveRecipeFileFromTheListPage(benchmark::State& state) {
  Fixture& f = fixture();
  double growth = 0, kept = 0, ms = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Notebook notebook;
    QList<RecipeInfo> entries;
    entries.reserve(f.content.recipes.size());
    for (const auto& entry : f.content.recipes) entries << RecipeInfo::formRecipeFileInfoV1(entry);
    CookFileSaver saver;
    auto page = std::make_unique<CBRecipeListPageState>();
    page->setProperty("saver", QVariant::fromValue(&saver));
    page->setRecipes(&notebook.holders->recipes);
    page->setPictureFolder(f.content.pictureFolder());
    page->setRecipeList(entries);
    entries.clear();
    QSignalSpy saved(page.get(), &CBRecipeListPageState::saved);
    QSignalSpy failed(page.get(), &CBRecipeListPageState::saveFailed);
    resetPeak();
    const double before = residentMb().first;
    state.ResumeTiming();

    QElapsedTimer took;
    took.start();
    page->save();
    while (saved.isEmpty() && failed.isEmpty()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    ms += double(took.nsecsElapsed()) / 1e6;

    state.PauseTiming();
    const auto [now, peak] = residentMb();
    growth += peak - before;
    kept += now - before;
    if (!failed.isEmpty()) {
      state.SkipWithError(QString(u"the save failed: "_s + failed.first().first().toString()).toStdString().c_str());
      break;
    }
    if (notebook.db->recipeDao().queryAllBeanCount() != f.recipes) {
      state.SkipWithError("not every recipe was stored");
      break;
    }
    page.reset();
    state.ResumeTiming();
  }
  const double runs = double(state.iterations());
  state.counters["recipes"] = f.recipes;
  state.counters["ms_per_recipe"] = runs > 0 ? ms / (runs * f.recipes) : 0;
  state.counters["peak_growth_mb"] = runs > 0 ? growth / runs : 0;
  state.counters["kept_mb"] = runs > 0 ? kept / runs : 0;
}

}  // namespace

BENCHMARK(BM_SaveRecipeFileFromTheListPage)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
