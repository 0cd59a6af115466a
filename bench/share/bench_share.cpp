// Recipe files and share pictures. A recipe file of a recipe with 20 pictures of about
// 500 KiB is written and read back, against the same pictures zipped and unzipped with
// libzip directly; a share picture of a recipe with 30 lines and 15 steps is drawn, against
// PNG-encoding a blank page of the same size as RGBA. The ratios and the picture's file size
// are printed at the end.
#include "base/file/app_file_manager.h"
#include "base/service/service_registry.h"
#include "base/time/clock.h"
#include "functionality/share/cb_file_help.h"
#include "functionality/share/share_draw.h"
#include "sync/usn_source.h"

#include <QBuffer>
#include <QCoroTask>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include "bench_user_folders.h"
#include "ratio_reporter.h"

#include <benchmark/benchmark.h>

#include <zip.h>

#include <iostream>
#include <map>

using namespace Qt::StringLiterals;

namespace {

// drawnRecipe reads references up to index 12, so this must stay at 13 or more.
constexpr int kPictures = 20;

// Gives the same number on every call, so it needs no stored state.
class OneUsn : public IUsnSource {
public:
  qint64 nextUsn() override { return 1; }
};

// Runs the event loop until the task ends, so an application object must exist by then.
template <typename T> T await(QCoro::Task<T>&& task) { return QCoro::waitFor(std::move(task)); }

// A user with 20 noise JPEGs of about 500 KiB each.
struct Fixture {
  // Declared first, so the folders exist before the constructor body asks for the image path and
  // go away after the other members.
  BenchUserFolders folders;  // the program's services, user "1"
  QStringList references;
  RecipeInfo recipe;

  Fixture() {
    auto& files = AppFileManager::instance();
    IUsnSource::registerInstance(std::make_shared<OneUsn>());
    // The fixed seed gives the same pixels in each run. Noise hardly compresses, which keeps a 520
    // x 520 JPEG large and leaves the zip little to gain.
    QRandomGenerator rng(7);
    QImage noise(520, 520, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y) {
      auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
      for (int x = 0; x < noise.width(); ++x) line[x] = rng.generate() | 0xff000000u;
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    noise.save(&buffer, "JPEG", 92);
    recipe = RecipeInfo(MicroTime::fromSeconds(1), u"r"_s, MicroTime::fromSeconds(1), 1);
    recipe.recipeName = u"二十张图"_s;
    QList<StepInfo> steps;
    for (int i = 0; i < kPictures; ++i) {
      const QString name = QString::number(i) + u".jpg"_s;
      QFile f(files.imagePath() + name);
      f.open(QIODevice::WriteOnly);
      f.write(jpeg);
      // The reference local_0.jpg belongs to the file 0.jpg; the same JPEG bytes are stored under
      // each name.
      references << u"local_"_s + name;
      steps << StepInfo(references.last(), u"第"_s + QString::number(i + 1) + u"步"_s);
    }
    // The cover is also the first step's picture, so the recipe has 21 references to 20 files.
    recipe.coverUri = references.first();
    recipe.stepList = steps;
  }
};

// Built at the first call, which the benchmarks make before their timed loops, so writing the
// pictures is not measured.
Fixture& fixture() {
  static Fixture f;
  return f;
}

void BM_RecipeFileWriteRead(benchmark::State& state) {
  auto& fx = fixture();
  for (auto _ : state) {
    const auto file = await(CBFileHelp::shareRecipe(fx.recipe));
    const CookFileContent content = CBFileHelp::readCookFile(*file);
    benchmark::DoNotOptimize(content.recipes.size());
    // Deleting the unpacked files is left out of the time here and in the peer, so the ratio
    // compares only writing and reading.
    state.PauseTiming();
    CBFileHelp::removeOpenFolder(content.folder);
    state.ResumeTiming();
  }
}

// The peer: the same pictures and a small document zipped and unzipped with libzip alone.
void BM_PlainZipWriteRead(benchmark::State& state) {
  auto& fx = fixture();
  const QString path = AppFileManager::instance().temporaryPath() + u"/plain.zip"_s;
  const QString out = AppFileManager::instance().temporaryPath() + u"/plain_out"_s;
  // Must outlive zip_close: the source made from it keeps a pointer and does not copy the bytes.
  const QByteArray doc(2048, 'x');
  for (auto _ : state) {
    int error = 0;
    // ZIP_TRUNCATE empties the archive left by the iteration before, so each one writes the full
    // set.
    zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    zip_file_add(za, "data.json", zip_source_buffer(za, doc.constData(), doc.size(), 0), 0);
    for (const auto& ref : fx.references) {
      const QString file = *PathExtension::localPath(ref);
      // mid(6) cuts off "local_", so local_0.jpg is stored as img/0.jpg. The length -1 means up to
      // the end of the file.
      zip_file_add(za, (u"img/"_s + ref.mid(6)).toUtf8().constData(),
                   zip_source_file(za, QFile::encodeName(file).constData(), 0, -1), 0);
    }
    // The adds above only queue their sources; the pictures are read, compressed and written here.
    zip_close(za);
    za = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    // Needed in each iteration, since the folder is removed at the end of the one before.
    QDir().mkpath(out + u"/img"_s);
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (zip_int64_t i = 0; i < zip_get_num_entries(za, 0); ++i) {
      QFile target(out + u'/' + QString::fromUtf8(zip_get_name(za, i, 0)));
      target.open(QIODevice::WriteOnly);
      zip_file_t* f = zip_fopen_index(za, i, 0);
      zip_int64_t n = 0;
      while ((n = zip_fread(f, buffer.data(), buffer.size())) > 0) target.write(buffer.constData(), n);
      zip_fclose(f);
    }
    // The archive was only read, so it is let go without a write.
    zip_discard(za);
    state.PauseTiming();
    QDir(out).removeRecursively();
    state.ResumeTiming();
  }
}

RecipeInfo drawnRecipe() {
  RecipeInfo r(MicroTime::fromSeconds(1), u"d"_s, MicroTime::fromSeconds(1), 1);
  r.recipeName = u"红烧肉 Braised pork belly"_s;
  r.recipeDescription = QString(u"肥而不腻，入口即化。"_s).repeated(6);
  QList<FoodInfo> foods{FoodInfo(true, u"主料"_s, std::nullopt)};
  for (int i = 0; i < 30; ++i) {
    // The second heading comes before the sixteenth ingredient, giving two groups of 15 and 32
    // entries in all.
    if (i == 15) foods << FoodInfo(true, u"调料"_s, std::nullopt);
    foods << FoodInfo(false, u"食材"_s + QString::number(i + 1), QString::number(10 * (i + 1)) + u"克"_s);
  }
  r.foodList = foods;
  QList<StepInfo> steps;
  for (int i = 0; i < 15; ++i) {
    // Steps 0, 3, 6, 9 and 12 carry a picture, five of the fifteen.
    steps << StepInfo(i % 3 == 0 ? std::optional<QString>(fixture().references[i]) : std::nullopt,
                      QString(u"把材料处理好，小火慢炖二十分钟。"_s).repeated(3));
  }
  r.stepList = steps;
  return r;
}

// These carry the last drawn picture's height and size to the blank page peer and to main; they
// stay 0 when the drawing benchmark is filtered out.
int g_drawnHeight = 0;
qsizetype g_drawnBytes = 0;

void BM_DrawRecipeImage(benchmark::State& state) {
  // The services must be registered before ShareDraw is made.
  fixture();
  const RecipeInfo recipe = drawnRecipe();
  ShareDraw draw;
  for (auto _ : state) {
    const QByteArray png = await(draw.drawRecipeImage(recipe));
    benchmark::DoNotOptimize(png.size());
    state.PauseTiming();
    // The height is known only by decoding the PNG, which is kept out of the time.
    g_drawnHeight = QImage::fromData(png).height();
    g_drawnBytes = png.size();
    state.ResumeTiming();
  }
}

// The peer: PNG-encoding a blank white page of the same size as RGBA (compression 6).
void BM_EncodeBlankPage(benchmark::State& state) {
  // At least one pixel high, because a height of 0 would give a null image with nothing to encode.
  QImage page(ShareDraw::kRecipeWidth, std::max(g_drawnHeight, 1), QImage::Format_ARGB32_Premultiplied);
  page.fill(Qt::white);
  for (auto _ : state) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    writer.setCompression(6);
    writer.write(page.convertToFormat(QImage::Format_RGBA8888));
    benchmark::DoNotOptimize(bytes.size());
  }
}

// Benchmarks run in the order registered here, so the drawing must stay before the blank page that
// takes its height. Iterations(5) also becomes part of each name, and main looks the times up with
// that ending.
BENCHMARK(BM_RecipeFileWriteRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PlainZipWriteRead)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_DrawRecipeImage)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_EncodeBlankPage)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  // Must come before the application object, which chooses its platform when constructed; a
  // platform set by the caller is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto ratio = [&](const char* ours, const char* peer, const char* label) {
    const auto a = reporter.times.find(std::string(ours) + "/iterations:5");
    const auto b = reporter.times.find(std::string(peer) + "/iterations:5");
    // A pair prints nothing when a filter left one side out, and a peer time of 0 is never divided
    // by. With 6 ms against 5 ms the line shows 1.2x.
    if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
      std::cout << label << ": " << a->second << " ms, " << a->second / b->second << "x the peer\n";
  };
  ratio("BM_RecipeFileWriteRead", "BM_PlainZipWriteRead", "recipe file write + read (20 x ~500 KiB) vs plain libzip");
  ratio("BM_DrawRecipeImage", "BM_EncodeBlankPage",
        "share picture (30 lines, 15 steps) vs PNG of a blank page (aim: within 1.3x)");
  std::cout << "share picture size: 1200 x " << g_drawnHeight << ", file " << double(g_drawnBytes) / 1e6
            << " MB (aim: within 1.3x the peer's time, a file of sensible size for sharing)\n";
  benchmark::Shutdown();
  return 0;
}
