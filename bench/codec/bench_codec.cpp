// Generated 12-megapixel photos compressed to WebP (quality 80) and JPEG (quality 85) by
// the codec plug-in, loaded and called like the host does, and by cwebp and cjpeg on the
// same files. Each benchmark reports both sides' wall and CPU times, output sizes and the
// ratios plug-in / tool (below 1: the plug-in is faster); its label says what each side
// does. The plug-in's time includes its EXIF read (for autoOrient), which the tools do
// not do; exif_read_ms shows that step alone. PIXELMILL_PLUGIN=<path> loads another build
// of the plug-in, for before/after comparisons.

#include "bench_smoke.h"
#include "image_metadata.h"
#include "image_pipeline.h"

#include <sl_codec.h>
#include <sl_plugin_api.h>

#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <sys/resource.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace pixelmill_windows;

namespace {

// Loads the plug-in library and forwards calls to its "pixelmill" handler.
class PluginHost {
public:
  PluginHost() {
    m_api.version = 1;
    m_api.set_message_handler = [](SlPluginRegistrar* r, const char*, SlMessageHandler h, void* u) {
      auto* self = static_cast<PluginHost*>(r->host_data);
      self->m_handler = h;
      self->m_userData = u;
    };
    m_api.send_message = [](SlPluginRegistrar*, const char*, const uint8_t*, size_t, SlReplyFn, void*) {};
    m_api.add_window_delegate = [](SlPluginRegistrar*, SlWindowDelegate, void*) { return 0; };
    m_api.keep_plugin = [](SlPluginRegistrar*, void*, void (*)(void*)) {};  // kept until exit
    m_registrar.api = &m_api;
    m_registrar.host_data = this;
    const char* path = std::getenv("PIXELMILL_PLUGIN");
    void* lib = dlopen(path != nullptr && *path != '\0' ? path : PIXELMILL_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    if (lib == nullptr) throw std::runtime_error(dlerror());
    auto fn = reinterpret_cast<void (*)(SlPluginRegistrar*)>(dlsym(lib, "PixelmillWindowsPluginRegisterWithRegistrar"));
    if (fn == nullptr) throw std::runtime_error("no registration export");
    fn(&m_registrar);
  }

  sl::MethodReply call(const std::string& method, sl::Value args) {
    const sl::Bytes message = sl::encodeMethodCall({method, std::move(args)});
    sl::Bytes reply;
    m_handler(
        message.data(), message.size(),
        [](const uint8_t* d, size_t n, void* ctx) { static_cast<sl::Bytes*>(ctx)->assign(d, d + n); }, &reply,
        m_userData);
    return sl::decodeReply(reply);
  }

private:
  SlHostApi m_api{};
  SlPluginRegistrar m_registrar{};
  SlMessageHandler m_handler = nullptr;
  void* m_userData = nullptr;
};

PluginHost& host() {
  static PluginHost instance;
  return instance;
}

// A photo-like picture: smooth light, texture and hard edges, different for each seed.
RgbaImage makePhoto(int width, int height, uint32_t seed) {
  RgbaImage image;
  std::string message;
  if (!AllocateImage(image, width, height, message)) throw std::runtime_error(message);
  uint32_t state = seed;
  for (int y = 0; y < height; ++y) {
    uint8_t* p = image.row(y);
    for (int x = 0; x < width; ++x, p += 4) {
      state = state * 1664525u + 1013904223u;
      const int grain = static_cast<int>(state >> 28) - 8;
      const double light = 0.5 + 0.5 * std::sin((x + seed * 37) / 340.0) * std::cos(y / 410.0);
      const bool tile = ((x / 250) + (y / 250) + seed) % 3 == 0;
      const auto channel = [&](double base) {
        return static_cast<uint8_t>(std::clamp(base * light + grain + (tile ? 40 : 0), 0.0, 255.0));
      };
      p[0] = channel(230 - (x * 60) / width);
      p[1] = channel(120 + (y * 90) / height);
      p[2] = channel(60 + ((x + y) % 512) / 4);
      p[3] = 255;
    }
  }
  return image;
}

bool toolAvailable(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The same photos as JPEG (what a camera gives), written once into a private folder; the
// turned set is the same files stored sideways with EXIF orientation 6.
struct PhotoSet {
  fs::path folder;
  std::vector<fs::path> jpegs;
  std::vector<fs::path> turned;

  PhotoSet() {
    std::string pattern = (fs::temp_directory_path() / "bench_codec_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no temporary folder");
    folder = pattern;
    for (uint32_t seed = 1; seed <= 3; ++seed) {
      ByteBuffer bytes;
      std::string message;
      if (!EncodeJpeg(makePhoto(benchSize(4000, 800), benchSize(3000, 600), seed), 92, bytes, message)) throw std::runtime_error(message);
      const fs::path path = folder / ("photo" + std::to_string(seed) + ".jpg");
      if (!WriteFileBytes(path.string(), bytes, message)) throw std::runtime_error(message);
      jpegs.push_back(path);
      const fs::path sideways = folder / ("turned" + std::to_string(seed) + ".jpg");
      if (!WriteFileBytes(sideways.string(), bytes, message)) throw std::runtime_error(message);
      Exiv2::ExifData exif;
      exif["Exif.Image.Orientation"] = uint16_t{6};
      if (!WriteMetadataToFile(sideways.string(), MetadataSet{exif, {}, {}}, message)) {
        throw std::runtime_error(message);
      }
      turned.push_back(sideways);
    }
  }
  ~PhotoSet() { fs::remove_all(folder); }
};

PhotoSet& photos() {
  static PhotoSet set;
  return set;
}

using Clock = std::chrono::steady_clock;
double seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// CPU time, so that a shell pipeline's two processes on two cores count in full and a
// busy machine disturbs the comparison less than wall time would.
double ownCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}
double childCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  const auto sec = [](const timeval& tv) {
    return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) / 1e6;
  };
  return sec(usage.ru_utime) + sec(usage.ru_stime);
}

// One benchmark case: the plug-in's call and the tool's command on the same photos.
struct Case {
  int format;
  int quality;
  bool turned;   // the sideways photos, which the plug-in turns upright
  int minWidth;  // far above the photos: no scaling
  int minHeight;
  const char* tool;         // nullptr: plug-in only
  std::string toolCommand;  // printf pattern of source and target
  std::string sides;        // what each side does, for the label
};

// Times the plug-in (as the benchmark's own time) and the tool on every photo.
void compareWithTool(benchmark::State& state, const Case& c) {
  const bool haveTool = c.tool != nullptr && toolAvailable(c.tool);
  PhotoSet& set = photos();
  const std::vector<fs::path>& inputs = c.turned ? set.turned : set.jpegs;
  // The plug-in's EXIF read alone, outside the timed calls.
  double exifRead = 0;
  for (const fs::path& photo : inputs) {
    MetadataSet metadata;
    std::string message;
    const auto t0 = Clock::now();
    ReadMetadataFromFile(photo.string(), metadata, message);
    exifRead += seconds(t0, Clock::now());
  }
  double pluginTime = 0;
  double toolTime = 0;
  double pluginCpu = 0;
  double toolCpu = 0;
  double pluginBytes = 0;
  double toolBytes = 0;
  const std::string ext = c.format == kFormatWebp ? ".webp" : ".jpg";
  for (auto _ : state) {
    double iteration = 0;
    for (const fs::path& photo : inputs) {
      const fs::path ours = set.folder / ("ours" + ext);
      const fs::path theirs = set.folder / ("theirs" + ext);
      const double c0 = ownCpuSeconds();
      const auto t0 = Clock::now();
      // The program's call, with autoOrient on and no metadata kept.
      const sl::MethodReply reply =
          host().call("compressWithFileAndGetFile", sl::ValueList{photo.string(), c.minWidth, c.minHeight, c.quality,
                                                                  ours.string(), 0, true, c.format, false, 1, 1});
      const auto t1 = Clock::now();
      pluginCpu += ownCpuSeconds() - c0;
      if (!reply.isSuccess()) {
        state.SkipWithError(reply.errorMessage.value_or("plug-in failed").c_str());
        return;
      }
      iteration += seconds(t0, t1);
      pluginBytes += static_cast<double>(fs::file_size(ours));
      if (haveTool) {
        char command[2048];
        std::snprintf(command, sizeof command, c.toolCommand.c_str(), photo.c_str(), theirs.c_str());
        const double c2 = childCpuSeconds();
        const auto t2 = Clock::now();
        if (std::system(command) != 0) {
          state.SkipWithError(c.tool);
          return;
        }
        toolTime += seconds(t2, Clock::now());
        toolCpu += childCpuSeconds() - c2;
        toolBytes += static_cast<double>(fs::file_size(theirs));
      }
    }
    pluginTime += iteration;
    state.SetIterationTime(iteration);
  }
  const double runs = static_cast<double>(state.iterations() * inputs.size());
  state.counters["plugin_ms"] = pluginTime * 1000 / runs;
  state.counters["plugin_cpu_ms"] = pluginCpu * 1000 / runs;
  state.counters["plugin_kb"] = pluginBytes / 1024 / runs;
  state.counters["exif_read_ms"] = exifRead * 1000 / static_cast<double>(inputs.size());
  if (haveTool) {
    state.counters["tool_ms"] = toolTime * 1000 / runs;
    state.counters["tool_cpu_ms"] = toolCpu * 1000 / runs;
    state.counters["tool_kb"] = toolBytes / 1024 / runs;
    state.counters["wall_ratio"] = pluginTime / toolTime;
    state.counters["cpu_ratio"] = pluginCpu / toolCpu;
    state.SetLabel(c.sides);
  } else {
    state.SetLabel(c.sides + (c.tool == nullptr ? "" : " [tool not installed: plug-in only]"));
  }
}

void BM_WebpQuality80(benchmark::State& state) {
  compareWithTool(state, {kFormatWebp, 80, false, 100000, 100000, "cwebp", "cwebp -quiet -q 80 '%s' -o '%s'",
                          "plug-in: EXIF read, decode, WebP q80, file | cwebp -q 80 (decode, encode)"});
}

// The upload's settings: the 4000 x 3000 photos scaled to 2560 x 1920 and WebP q80, the
// plug-in's part of the compression queue (bench/compression) against cwebp's own scaling.
void BM_WebpQuality80Upload(benchmark::State& state) {
  compareWithTool(state, {kFormatWebp, 80, false, 2560, 1920, "cwebp",
                          "cwebp -quiet -q 80 -resize 2560 1920 '%s' -o '%s'",
                          "plug-in: EXIF read, decode at the scale needed, scale to 2560x1920, WebP q80, file | "
                          "cwebp -q 80 -resize 2560 1920"});
}

// cjpeg cannot read JPEG, so its side decodes with djpeg first: the same work as ours.
void BM_JpegQuality85(benchmark::State& state) {
  compareWithTool(state,
                  {kFormatJpeg, 85, false, 100000, 100000, "cjpeg", "djpeg '%s' | cjpeg -quality 85 -outfile '%s'",
                   "plug-in: EXIF read, decode, JPEG q85, file | djpeg | cjpeg -quality 85 "
                   "(two processes)"});
}

// Sideways photos: the plug-in turns the whole picture upright before encoding. No tool
// turns and re-encodes in one go, so the tool side is the same djpeg | cjpeg without the
// turn: the ratio shows what turning costs on top.
void BM_JpegQuality85Turned(benchmark::State& state) {
  compareWithTool(state,
                  {kFormatJpeg, 85, true, 100000, 100000, "cjpeg", "djpeg '%s' | cjpeg -quality 85 -outfile '%s'",
                   "plug-in: EXIF read, decode, turn 90, JPEG q85, file | djpeg | cjpeg "
                   "-quality 85 (no turn)"});
}

// The program's usual bounds 1920 x 1080: the 4000 x 3000 photos are scaled to 1920 x 1440.
void BM_JpegQuality85ProgramBounds(benchmark::State& state) {
  compareWithTool(state, {kFormatJpeg, 85, false, 1920, 1080, nullptr, "",
                          "plug-in only: EXIF read, decode, scale to 1920x1440, JPEG q85, file"});
}

}  // namespace

BENCHMARK(BM_WebpQuality80)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_WebpQuality80Upload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_JpegQuality85)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_JpegQuality85Turned)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_JpegQuality85ProgramBounds)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

BENCHMARK_MAIN();
