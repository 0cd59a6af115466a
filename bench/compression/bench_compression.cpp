// 50 generated 12-megapixel photos through the whole compression queue to upload assets
// (WebP quality 80, long side 2560, the codec plug-in loaded by the host and called over
// its channel), against `cwebp -q 80 -resize` on the same files, one after another (the
// queue compresses one picture at a time). Each side reports pictures per second; "ratio"
// is queue / cwebp (above 1: the queue is faster), "time_ratio" the queue's time over
// cwebp's (the figure held to 1.15 at most), "output_size_ratio" the queue's files over
// cwebp's (the same quality and effort on both sides give about 1). The queue's figure
// includes what cwebp does not do: validating every source, digests, the analysis of source
// and output, and the task store writes.

#include "base/task/malloc_arenas.h"
#include "bench_smoke.h"
#include "app/app_services.h"
#include "base/channel/binary_messenger.h"
#include "image_compression/compression_exceptions.h"
#include "image_compression/default_image_compression_plugin.h"
#include "image_compression/image_file_validator.h"
#include "plugin_host.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QCoroTask>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QLibrary>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>

using namespace Qt::StringLiterals;

namespace {
const int kPictures = benchSize(50, 2);
const int kWidth = benchSize(4000, 800);
const int kHeight = benchSize(3000, 600);

QTemporaryDir& workDir() {
  static QTemporaryDir dir;
  return dir;
}

// Photo-like content: smooth light with texture, so encoders do real work.
QStringList photos() {
  static QStringList files;
  if (!files.isEmpty()) return files;
  QDir().mkpath(workDir().path() + u"/src"_s);
  for (int i = 0; i < kPictures; ++i) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    QRandomGenerator rng(quint32(i + 1));
    for (int y = 0; y < kHeight; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      for (int x = 0; x < kWidth; ++x) {
        const double v = std::sin((x + i * 37) / 180.0) * std::cos((y - i * 11) / 140.0);
        const int n = int(rng.bounded(24));
        line[x] = qRgb(std::clamp(int(128 + 90 * v) + n, 0, 255), std::clamp(int(110 + 70 * v) + n / 2, 0, 255),
                       std::clamp(int(90 - 60 * v) + n, 0, 255));
      }
    }
    const QString path = workDir().path() + u"/src/photo%1.jpg"_s.arg(i, 2, 10, QLatin1Char('0'));
    QImageWriter writer(path, "jpeg");
    writer.setQuality(90);
    writer.write(image);
    files << path;
  }
  return files;
}

double folderBytes(const QString& folder) {
  double total = 0;
  for (const QFileInfo& f : QDir(folder).entryInfoList({u"*.webp"_s}, QDir::Files)) total += double(f.size());
  return total;
}

// The machine's load while the figures were taken (the three averages of /proc/loadavg).
std::string loadAverage() {
  QFile f(u"/proc/loadavg"_s);
  if (!f.open(QIODevice::ReadOnly)) return "unknown";
  return f.readLine().split(' ').mid(0, 3).join(' ').toStdString();
}

PluginHost& host() {
  static PluginHost* h = [] {
    auto* host = new PluginHost();
    host->start();
    QLibrary lib(QString::fromUtf8(PIXELMILL_PLUGIN_PATH));
    auto fn = reinterpret_cast<PluginHost::RegisterFn>(lib.resolve("PixelmillWindowsPluginRegisterWithRegistrar"));
    if (!fn || !host->registerPlugin(u"pixelmill_windows"_s, fn)) qFatal("codec plug-in not loaded");
    PixelmillWindows::registerWith(*host);
    return host;
  }();
  return *h;
}

QCoro::Task<int> prepareAll(DefaultImageCompressionPlugin* plugin, QList<CompressionUploadRequest> requests,
                            QString out, QString* error) {
  try {
    auto prepare =
        plugin->prepareUploadAssets(requests, {}, CompressionUploadOptions::uploadProfile(), out, [] { return true; });
    const auto assets = co_await std::move(prepare);
    int compressed = 0;
    for (const auto& a : assets) compressed += a.isPassthrough ? 0 : 1;
    co_return compressed;
  } catch (const std::exception& e) {
    *error = QString::fromUtf8(e.what());
  }
  co_return -1;
}

// cwebp over every photo, one after another: the time, measured next to each figure of the
// queue so that both see the same load.
double peerSeconds(const QStringList& files) {
  QElapsedTimer peer;
  peer.start();
  QDir().mkpath(workDir().path() + u"/cwebp"_s);
  for (const auto& f : files) {
    QProcess p;
    p.start(u"cwebp"_s, {u"-quiet"_s, u"-q"_s, u"80"_s, u"-resize"_s, u"2560"_s, u"1920"_s, f, u"-o"_s,
                         workDir().path() + u"/cwebp/"_s + QFileInfo(f).baseName() + u".webp"_s});
    p.waitForFinished(-1);
  }
  return double(peer.nsecsElapsed()) / 1e9;
}

// Argument 1: the queue was resumed when the session started, as the program runs it
// (ImageCompressionTaskManager::init), so the first pictures compress while later ones are
// still being checked and queued. 0: a new engine whose queue stays paused until the
// preparation has queued every picture.
void BM_QueueToUploadAssets(benchmark::State& state) {
  const bool sessionStarted = state.range(0) == 1;
  const QStringList files = photos();
  host();
  static int run = 0;
  double queueSeconds = 0;
  double queueBytes = 0;
  for (auto _ : state) {
    const QString folder = workDir().path() + u"/store%1"_s.arg(run);
    const QString out = workDir().path() + u"/out%1"_s.arg(run++);
    ImageFileValidator::instance().forgetForTests();  // every run validates afresh
    QList<CompressionUploadRequest> requests;
    for (const auto& f : files) requests.append({f, QFileInfo(f).fileName()});
    QElapsedTimer timer;
    timer.start();
    auto plugin = DefaultImageCompressionPlugin::create(u"bench+1:client_webp_v1"_s, folder);
    if (sessionStarted) plugin->recoverAndResume(true);
    QString error;
    const int compressed = QCoro::waitFor(prepareAll(plugin.get(), requests, out, &error));
    queueSeconds = double(timer.nsecsElapsed()) / 1e9;
    if (compressed != kPictures)
      state.SkipWithError(QString(u"not all pictures compressed: "_s + error).toStdString().c_str());
    state.SetIterationTime(queueSeconds);
    queueBytes = folderBytes(out);
  }
  // The peer on the same files.
  const double peerTime = peerSeconds(files);
  const double peerBytes = folderBytes(workDir().path() + u"/cwebp"_s);
  state.counters["queue_pictures_per_s"] = kPictures / queueSeconds;
  state.counters["cwebp_pictures_per_s"] = kPictures / peerTime;
  state.counters["ratio"] = (kPictures / queueSeconds) / (kPictures / peerTime);
  state.counters["time_ratio"] = queueSeconds / peerTime;
  // The same settings on both sides should give files of about the same size.
  state.counters["output_size_ratio"] = peerBytes > 0 ? queueBytes / peerBytes : 0;
  std::printf("compression queue of %d pictures, %s: %.2fx the time of cwebp one after another (target <= 1.15x); "
              "output %.2f MB against cwebp's %.2f MB; load %s\n",
              kPictures, sessionStarted ? "queue running since the session started" : "queue paused until all are queued",
              queueSeconds / peerTime, queueBytes / 1e6, peerBytes / 1e6, loadAverage().c_str());
}
BENCHMARK(BM_QueueToUploadAssets)
    ->ArgName("session_started")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
}  // namespace

int main(int argc, char** argv) {
  // Measured with the program's allocator settings.
  tuneMalloc();
  QCoreApplication app(argc, argv);
  AppServices services;  // the validator the queue uses
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (PluginHost* h = &host()) h->shutdown();
  return 0;
}
