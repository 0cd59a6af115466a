#include "functionality/share/share_palette.h"

#include "base/task/worker_pools.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <png.h>

namespace {

constexpr QRgb kWhite = 0xffffffffu;
// Colours are counted and matched at 5 bits a channel.
constexpr int kBins = 1 << 15;
// Rows dithered as one: the bands run at once, each carrying its own error.
constexpr int kBandRows = 256;
constexpr std::size_t kCountJobs = 8;

// The pixel as shown over the white page (the page's pixels are premultiplied).
inline QRgb overWhite(QRgb p) {
  const int add = 255 - qAlpha(p);
  if (add == 0) return p;
  return qRgb(qRed(p) + add, qGreen(p) + add, qBlue(p) + add);
}

inline int binOf(int r, int g, int b) { return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3); }

// A few hundred colours by value, for the count of a page's own colours and for their look-up.
class SmallColourSet {
public:
  static constexpr std::size_t kMax = 256;
  // False once the set would hold more than kMax colours (the colour is then not added).
  bool add(QRgb c) {
    std::size_t i = slotOf(c);
    while (m_keys[i] != 0 && m_keys[i] != c) i = (i + 1) % kSlots;
    if (m_keys[i] == c) return true;
    if (m_colours.size() == kMax) return false;
    m_keys[i] = c;
    m_index[i] = static_cast<uchar>(m_colours.size());
    m_colours.push_back(c);
    return true;
  }
  // The index of a colour known to be in the set.
  uchar indexOf(QRgb c) const {
    std::size_t i = slotOf(c);
    while (m_keys[i] != c) i = (i + 1) % kSlots;
    return m_index[i];
  }
  const std::vector<QRgb>& colours() const { return m_colours; }

private:
  static constexpr std::size_t kSlots = 1024;
  static std::size_t slotOf(QRgb c) { return (c * 2654435761u) >> 22; }
  // 0 marks a free slot: every colour here is opaque, so none is 0.
  std::array<QRgb, kSlots> m_keys{};
  std::array<uchar, kSlots> m_index{};
  std::vector<QRgb> m_colours;
};

struct Bin {
  quint64 count = 0;
  quint64 r = 0;
  quint64 g = 0;
  quint64 b = 0;
};

// What one share of the rows holds: colours by bin (white apart), and its own colours while
// there are few.
struct Counts {
  std::vector<Bin> bins = std::vector<Bin>(kBins);
  quint64 white = 0;
  SmallColourSet own;
  bool many = false;
};

void count(const QImage& page, int from, int to, Counts& into) {
  const int w = page.width();
  for (int y = from; y < to; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
    int x = 0;
    while (x < w) {
      const QRgb raw = line[x];
      int run = 1;
      while (x + run < w && line[x + run] == raw) ++run;
      x += run;
      const QRgb c = overWhite(raw);
      if (!into.many && !into.own.add(c)) into.many = true;
      if (c == kWhite) {
        into.white += static_cast<quint64>(run);
        continue;
      }
      Bin& bin = into.bins[static_cast<std::size_t>(binOf(qRed(c), qGreen(c), qBlue(c)))];
      bin.count += static_cast<quint64>(run);
      bin.r += static_cast<quint64>(qRed(c)) * static_cast<quint64>(run);
      bin.g += static_cast<quint64>(qGreen(c)) * static_cast<quint64>(run);
      bin.b += static_cast<quint64>(qBlue(c)) * static_cast<quint64>(run);
    }
  }
}

// A box of bins for the median cut.
struct Box {
  std::size_t from = 0;
  std::size_t to = 0;
  quint64 count = 0;
  int axis = 0;
  int extent = 0;
};

struct Entry {
  int key = 0;  // the bin, 5 bits a channel
  const Bin* bin = nullptr;
};

int channelOf(int key, int axis) { return (key >> (10 - 5 * axis)) & 31; }

void measure(Box& box, const std::vector<Entry>& entries) {
  std::array<int, 3> low{31, 31, 31};
  std::array<int, 3> high{0, 0, 0};
  box.count = 0;
  for (std::size_t i = box.from; i < box.to; ++i) {
    box.count += entries[i].bin->count;
    for (int a = 0; a < 3; ++a) {
      low[a] = std::min(low[a], channelOf(entries[i].key, a));
      high[a] = std::max(high[a], channelOf(entries[i].key, a));
    }
  }
  box.axis = 0;
  for (int a = 1; a < 3; ++a)
    if (high[a] - low[a] > high[box.axis] - low[box.axis]) box.axis = a;
  box.extent = high[box.axis] - low[box.axis];
}

// Up to `colours` colours for the binned pixels: the box whose pixels are most and spread
// widest is cut at its median until there are enough (the widest alone for the last
// quarter); each box gives its pixels' mean.
std::vector<QRgb> medianCut(const std::vector<Bin>& bins, std::size_t colours) {
  std::vector<Entry> entries;
  for (int key = 0; key < kBins; ++key)
    if (bins[static_cast<std::size_t>(key)].count > 0) entries.push_back({key, &bins[static_cast<std::size_t>(key)]});
  std::vector<QRgb> out;
  if (entries.empty() || colours == 0) return out;
  std::vector<Box> boxes{Box{0, entries.size()}};
  measure(boxes.front(), entries);
  while (boxes.size() < colours) {
    // The last quarter of the cuts goes by spread alone: colours of a few pixels (the footer's
    // icon) kept their own look only so.
    const bool bySpread = boxes.size() * 4 >= colours * 3;
    const auto score = [bySpread](const Box& box) {
      const quint64 spread = static_cast<quint64>(box.extent + 1);
      return bySpread ? spread : box.count * spread;
    };
    Box* widest = nullptr;
    for (Box& box : boxes) {
      if (box.to - box.from < 2) continue;
      if (!widest || score(box) > score(*widest)) widest = &box;
    }
    if (!widest) break;
    const int axis = widest->axis;
    std::sort(entries.begin() + static_cast<std::ptrdiff_t>(widest->from),
              entries.begin() + static_cast<std::ptrdiff_t>(widest->to),
              [axis](const Entry& a, const Entry& b) { return channelOf(a.key, axis) < channelOf(b.key, axis); });
    quint64 seen = 0;
    std::size_t cut = widest->from + 1;
    for (std::size_t i = widest->from; i + 1 < widest->to; ++i) {
      seen += entries[i].bin->count;
      cut = i + 1;
      if (seen * 2 >= widest->count) break;
    }
    Box upper{cut, widest->to};
    widest->to = cut;
    measure(*widest, entries);
    measure(upper, entries);
    boxes.push_back(upper);
  }
  for (const Box& box : boxes) {
    quint64 r = 0;
    quint64 g = 0;
    quint64 b = 0;
    for (std::size_t i = box.from; i < box.to; ++i) {
      r += entries[i].bin->r;
      g += entries[i].bin->g;
      b += entries[i].bin->b;
    }
    const quint64 n = box.count;
    out.push_back(qRgb(int((r + n / 2) / n), int((g + n / 2) / n), int((b + n / 2) / n)));
  }
  return out;
}

inline int distanceOf(QRgb a, int r, int g, int b) {
  const int dr = qRed(a) - r;
  const int dg = qGreen(a) - g;
  const int db = qBlue(a) - b;
  return 2 * dr * dr + 4 * dg * dg + 3 * db * db;
}

// The palette colours nearest to each bin's middle, from which a pixel of the bin takes the
// one nearest to itself: the middle alone sent pure white to a light grey of its bin, and the
// error then turned whole white stretches grey.
constexpr std::size_t kCandidates = 4;
using Candidates = std::array<uchar, kCandidates>;

std::vector<Candidates> nearestByBin(const QList<QRgb>& palette) {
  std::vector<Candidates> nearest(kBins);
  WorkerPools::runAtOnce(WorkerPools::compute(), kCountJobs, [&](std::size_t job) {
    const std::size_t share = kBins / kCountJobs;
    for (std::size_t key = job * share; key < (job + 1) * share; ++key) {
      const int k = static_cast<int>(key);
      const int r = channelOf(k, 0) * 8 + 4;
      const int g = channelOf(k, 1) * 8 + 4;
      const int b = channelOf(k, 2) * 8 + 4;
      std::array<std::pair<int, int>, kCandidates> best;
      best.fill({INT32_MAX, 0});
      for (int i = 0; i < palette.size(); ++i) {
        const int distance = distanceOf(palette[i], r, g, b);
        if (distance >= best.back().first) continue;
        std::size_t at = kCandidates - 1;
        while (at > 0 && best[at - 1].first > distance) {
          best[at] = best[at - 1];
          --at;
        }
        best[at] = {distance, i};
      }
      for (std::size_t c = 0; c < kCandidates; ++c)
        nearest[key][c] = static_cast<uchar>(best[c].first == INT32_MAX ? best[0].second : best[c].second);
    }
  });
  return nearest;
}

// Floyd-Steinberg over the rows [from, to): each pixel takes the palette colour nearest to it
// plus the error its neighbours passed on (in sixteenths). A white pixel stays white and
// drops what it was passed: the error of a photo's edge would grey the page around it.
void dither(const QImage& page, QImage& out, int from, int to, const QList<QRgb>& palette,
            const std::vector<Candidates>& nearest, int whiteIndex) {
  const int w = page.width();
  std::vector<std::array<int, 3>> here(static_cast<std::size_t>(w) + 2);
  std::vector<std::array<int, 3>> below(static_cast<std::size_t>(w) + 2);
  for (int y = from; y < to; ++y) {
    const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
    uchar* target = out.scanLine(y);
    std::fill(below.begin(), below.end(), std::array<int, 3>{0, 0, 0});
    for (int x = 0; x < w; ++x) {
      const QRgb c = overWhite(line[x]);
      if (c == kWhite && whiteIndex >= 0) {
        target[x] = static_cast<uchar>(whiteIndex);
        continue;
      }
      const std::array<int, 3>& passed = here[static_cast<std::size_t>(x) + 1];
      const int r = std::clamp(qRed(c) + (passed[0] + 8) / 16, 0, 255);
      const int g = std::clamp(qGreen(c) + (passed[1] + 8) / 16, 0, 255);
      const int b = std::clamp(qBlue(c) + (passed[2] + 8) / 16, 0, 255);
      uchar index = 0;
      int closest = INT32_MAX;
      for (const uchar candidate : nearest[static_cast<std::size_t>(binOf(r, g, b))]) {
        const int distance = distanceOf(palette[candidate], r, g, b);
        if (distance < closest) {
          closest = distance;
          index = candidate;
        }
      }
      if (whiteIndex >= 0 && distanceOf(kWhite, r, g, b) < closest) index = static_cast<uchar>(whiteIndex);
      target[x] = index;
      const QRgb chosen = palette[index];
      const std::array<int, 3> error{r - qRed(chosen), g - qGreen(chosen), b - qBlue(chosen)};
      for (std::size_t a = 0; a < 3; ++a) {
        here[static_cast<std::size_t>(x) + 2][a] += error[a] * 7;
        below[static_cast<std::size_t>(x)][a] += error[a] * 3;
        below[static_cast<std::size_t>(x) + 1][a] += error[a] * 5;
        below[static_cast<std::size_t>(x) + 2][a] += error[a];
      }
    }
    std::swap(here, below);
  }
}

}  // namespace

QImage SharePalette::indexed(const QImage& source) {
  if (source.isNull()) return {};
  const QImage page = source.format() == QImage::Format_ARGB32_Premultiplied || source.format() == QImage::Format_RGB32
                          ? source
                          : source.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  if (page.isNull()) return {};
  const int h = page.height();
  const std::size_t jobs = std::min<std::size_t>(kCountJobs, static_cast<std::size_t>(h));
  std::vector<Counts> counts(jobs);
  const auto rowsOf = [h](std::size_t job, std::size_t of) {
    return std::pair(static_cast<int>(static_cast<qint64>(h) * static_cast<qint64>(job) / static_cast<qint64>(of)),
                     static_cast<int>(static_cast<qint64>(h) * static_cast<qint64>(job + 1) / static_cast<qint64>(of)));
  };
  WorkerPools::runAtOnce(WorkerPools::compute(), jobs, [&](std::size_t job) {
    const auto [from, to] = rowsOf(job, jobs);
    count(page, from, to, counts[job]);
  });

  QImage out(page.width(), h, QImage::Format_Indexed8);
  if (out.isNull()) return {};
  // The page's own colours, when there are few enough: kept exactly.
  SmallColourSet own;
  bool many = false;
  for (const Counts& c : counts) {
    many = many || c.many;
    for (QRgb colour : c.own.colours()) many = many || !own.add(colour);
  }
  if (!many) {
    out.setColorTable(QList<QRgb>(own.colours().begin(), own.colours().end()));
    WorkerPools::runAtOnce(WorkerPools::compute(), jobs, [&](std::size_t job) {
      const auto [from, to] = rowsOf(job, jobs);
      for (int y = from; y < to; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(page.constScanLine(y));
        uchar* target = out.scanLine(y);
        QRgb last = 0;
        uchar index = 0;
        for (int x = 0; x < page.width(); ++x) {
          if (line[x] != last || x == 0) {
            last = line[x];
            index = own.indexOf(overWhite(last));
          }
          target[x] = index;
        }
      }
    });
    return out;
  }

  std::vector<Bin> bins(kBins);
  quint64 white = 0;
  for (const Counts& c : counts) {
    white += c.white;
    for (std::size_t i = 0; i < bins.size(); ++i) {
      bins[i].count += c.bins[i].count;
      bins[i].r += c.bins[i].r;
      bins[i].g += c.bins[i].g;
      bins[i].b += c.bins[i].b;
    }
  }
  counts.clear();
  // The page's white is a colour of its own, so that the page stays white around the text.
  QList<QRgb> palette;
  if (white > 0) palette << kWhite;
  for (QRgb colour : medianCut(bins, static_cast<std::size_t>(256 - palette.size()))) palette << colour;
  out.setColorTable(palette);
  const std::vector<Candidates> nearest = nearestByBin(palette);
  const int whiteIndex = white > 0 ? 0 : -1;
  const std::size_t bands = static_cast<std::size_t>((h + kBandRows - 1) / kBandRows);
  WorkerPools::runAtOnce(WorkerPools::compute(), bands, [&](std::size_t band) {
    const int from = static_cast<int>(band) * kBandRows;
    dither(page, out, from, std::min(h, from + kBandRows), palette, nearest, whiteIndex);
  });
  return out;
}

std::optional<QByteArray> SharePalette::png(const QImage& indexed) {
  if (indexed.isNull() || indexed.format() != QImage::Format_Indexed8 || indexed.colorCount() == 0 ||
      indexed.colorCount() > 256)
    return std::nullopt;
  std::vector<png_byte> colours;
  for (QRgb c : indexed.colorTable()) {
    colours.push_back(static_cast<png_byte>(qRed(c)));
    colours.push_back(static_cast<png_byte>(qGreen(c)));
    colours.push_back(static_cast<png_byte>(qBlue(c)));
  }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(indexed.width());
  image.height = static_cast<png_uint_32>(indexed.height());
  image.format = PNG_FORMAT_RGB_COLORMAP;
  image.colormap_entries = static_cast<png_uint_32>(indexed.colorCount());
  // Room for the worst case, so that the picture is compressed once.
  png_alloc_size_t size = PNG_IMAGE_PNG_SIZE_MAX(image);
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, indexed.constBits(),
                                 static_cast<png_int_32>(indexed.bytesPerLine()), colours.data())) {
    png_image_free(&image);
    return std::nullopt;
  }
  bytes.truncate(static_cast<qsizetype>(size));
  return bytes;
}
