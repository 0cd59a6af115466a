// 300 recipe covers shown at 120 × 80 from 12-megapixel JPEG files: through the picture
// provider (decoded reduced to the shown size on its worker) against a full decode followed
// by a scale, the way a plain image view would do it. Reports the time of the 300 and the
// largest decoded image each side holds at once, plus the process's peak resident size.

#include "app/image/my_image_info.h"
#include "../bench_smoke.h"
#include "../bench_user_folders.h"
#include "view/image/savorlark_image_provider.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QQuickTextureFactory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

const int kCovers = benchSize(300, 12);
constexpr int kFiles = 6;  // distinct photos, shown in turn
const QSize kShown(120, 80);

struct Fixture {
  BenchUserFolders folders;
  QStringList references;

  Fixture() {
    for (int i = 0; i < kFiles; ++i) {
      // A 4000 × 3000 photo-like picture: gradients and shapes, so JPEG has work to do.
      QImage photo(4000, 3000, QImage::Format_RGB32);
      QPainter p(&photo);
      QLinearGradient g(0, 0, 4000, 3000);
      g.setColorAt(0, QColor::fromHsv((i * 50) % 360, 180, 220));
      g.setColorAt(1, QColor::fromHsv((i * 50 + 120) % 360, 200, 90));
      p.fillRect(photo.rect(), g);
      for (int k = 0; k < 400; ++k) {
        p.setBrush(QColor::fromHsv((k * 37 + i * 11) % 360, 150, 200));
        p.drawEllipse((k * 397) % 4000, (k * 211) % 3000, 60 + k % 200, 40 + k % 150);
      }
      p.end();
      const QString name = u"cover"_s + QString::number(i) + u".jpg"_s;
      photo.save(AppFileManager::instance().imagePath() + name, "JPG", 90);
      references << u"local_"_s + name;
    }
  }
};

Fixture& fixture() {
  static Fixture f;
  return f;
}

long peakRssKb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

void BM_Provider(benchmark::State& state) {
  Fixture& f = fixture();
  SavorlarkImageProvider provider;
  qint64 largest = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCovers; ++i) {
      const MyImageInfo info = MyImageInfo::userImage(f.references[i % kFiles], kShown.width(), kShown.height());
      const QString id = info.source().mid(QStringLiteral("image://savorlark/").size());
      std::unique_ptr<QQuickImageResponse> response(provider.requestImageResponse(id, kShown));
      QEventLoop loop;
      QObject::connect(response.get(), &QQuickImageResponse::finished, &loop, &QEventLoop::quit);
      loop.exec();
      std::unique_ptr<QQuickTextureFactory> texture(response->textureFactory());
      const QImage image = texture->image();
      largest = std::max<qint64>(largest, image.sizeInBytes());
      benchmark::DoNotOptimize(image.constBits());
    }
  }
  state.counters["covers"] = kCovers;
  state.counters["largest_decoded_KiB"] = static_cast<double>(largest) / 1024.0;
  state.counters["peak_rss_MiB"] = static_cast<double>(peakRssKb()) / 1024.0;
}

void BM_FullDecodeThenScale(benchmark::State& state) {
  Fixture& f = fixture();
  qint64 largest = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCovers; ++i) {
      const QString file = AppFileManager::instance().imagePath() + f.references[i % kFiles].mid(6);
      QImageReader reader(file);
      reader.setAutoTransform(true);
      const QImage full = reader.read();
      largest = std::max<qint64>(largest, full.sizeInBytes());
      const QImage shown = full.scaled(kShown, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      benchmark::DoNotOptimize(shown.constBits());
    }
  }
  state.counters["covers"] = kCovers;
  state.counters["largest_decoded_KiB"] = static_cast<double>(largest) / 1024.0;
  state.counters["peak_rss_MiB"] = static_cast<double>(peakRssKb()) / 1024.0;
}

// The provider runs first, so its peak resident size is not raised by the full decodes.
BENCHMARK(BM_Provider)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FullDecodeThenScale)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  fixture();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
