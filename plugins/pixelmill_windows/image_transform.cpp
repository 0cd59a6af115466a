/*
 * Turns, flips, samples and scales 8-bit RGB or RGBA pictures in memory, and bounds the buffers
 * those steps may allocate. Flips and half turns rearrange pixels in place; quarter turns,
 * free-angle rotation and resizing fill a separate picture obtained from AllocateImage, which runs
 * CheckImageSize before it touches memory. The rotations move their result into the caller's
 * picture only once it is complete. The one piece of shared state is the atomic byte bound that
 * CheckImageSize reads.
 */
#include "image_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <new>
#include <type_traits>
#include <utility>

namespace pixelmill_windows {

namespace {

constexpr size_t kDefaultMaxImageBytes = size_t{1} << 30;  // 1 GiB: 268 million pixels
// Atomic so that one thread may change the bound while others check sizes against it.
std::atomic<size_t> g_maxImageBytes{kDefaultMaxImageBytes};

// Adding a half before truncating rounds to nearest: 87.5 becomes 88. The range tests come first
// because converting a float that does not fit a byte is undefined.
inline uint8_t clampToByte(float v) {
  if (v < 0.0f) return 0;
  if (v > 255.0f) return 255;
  return static_cast<uint8_t>(v + 0.5f);
}

// Calls `work` with the pixel size as a compile-time constant, so that per-pixel loops
// copy fixed-size pixels.
template <typename Work> void withPixelSize(int32_t channels, Work work) {
  // The argument's type carries the number, so a generic lambda can use it as a template argument.
  // AllocateImage stores only 3 or 4 as the channel count, hence the plain else.
  if (channels == 3) {
    work(std::integral_constant<size_t, 3>{});
  } else {
    work(std::integral_constant<size_t, 4>{});
  }
}

// Reverses the order of `count` pixels in place.
template <size_t N> void reversePixels(uint8_t* pixels, size_t count) {
  // With a count of 0, the unsigned `count - 1` below would wrap to a huge offset.
  if (count < 2) return;
  // The two pointers close in from the ends; with five pixels 0 and 4 swap, then 1 and 3, and the
  // middle one stays.
  for (uint8_t *left = pixels, *right = pixels + (count - 1) * N; left < right;
       left += N, right -= N) {
    uint8_t held[N];
    std::memcpy(held, left, N);
    std::memcpy(left, right, N);
    std::memcpy(right, held, N);
  }
}

// Turns by 180 degrees in place: the last pixel becomes the first.
void rotateHalfTurn(RgbaImage& image) {
  // Rows are packed without padding, so the picture is one run of width × height pixels. Reversing
  // that run sends pixel (x, y) to (w-1-x, h-1-y), which is the half turn.
  withPixelSize(image.channels, [&](auto n) {
    reversePixels<n>(image.pixels.data(),
                     static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
  });
}

// Turns by a quarter, 90 degrees clockwise or 270, into a new picture. Output rows are
// written in order and read as source columns, tile by tile so the columns stay in the cache.
template <size_t N> void turnQuarter(const RgbaImage& src, bool clockwise, RgbaImage& out) {
  // `out` must already measure src.height by src.width with N channels. Each tile touches at most
  // 32 source rows and revisits them for each of its output rows before moving on.
  constexpr int32_t kTile = 32;
  const int32_t w = src.width;
  const int32_t h = src.height;
  // Offsets rather than pointers: the step past the last source row is never read, but a
  // pointer there would lie outside the buffer.
  const auto step = static_cast<ptrdiff_t>(src.stride()) * (clockwise ? -1 : 1);
  const uint8_t* base = src.pixels.data();
  for (int32_t ny0 = 0; ny0 < w; ny0 += kTile) {
    const int32_t ny1 = std::min(w, ny0 + kTile);
    for (int32_t nx0 = 0; nx0 < h; nx0 += kTile) {
      const int32_t nx1 = std::min(h, nx0 + kTile);
      for (int32_t ny = ny0; ny < ny1; ++ny) {
        // Output (nx, ny) comes from source column ny (clockwise) or w-1-ny, row h-1-nx or nx.
        const int32_t sx = clockwise ? ny : w - 1 - ny;
        // For a clockwise turn of a 3 × 2 source, output (0, 0) reads column 0 of row 1, the
        // bottom left corner, and output (1, 0) reads the top left corner.
        const int32_t sy = clockwise ? h - 1 - nx0 : nx0;
        auto offset = static_cast<ptrdiff_t>(src.row(sy) - base) +
                      static_cast<ptrdiff_t>(sx) * static_cast<ptrdiff_t>(N);
        uint8_t* dst = out.row(ny) + static_cast<size_t>(nx0) * N;
        for (int32_t nx = nx0; nx < nx1; ++nx, dst += N, offset += step) {
          std::memcpy(dst, base + offset, N);
        }
      }
    }
  }
}

// Turns `image` by 90, 180 or 270 degrees clockwise; only the quarter turns need a new buffer.
bool rotateRightAngle(RgbaImage& image, int angle, std::string& message) {
  if (angle == 180) {
    rotateHalfTurn(image);
    return true;
  }
  RgbaImage out;
  // The sides swap. The result is built apart from `image`, so a refused allocation leaves the
  // original untouched.
  if (!AllocateImage(out, image.height, image.width, message, image.channels)) return false;
  // Any angle other than 90 or 180 is turned as 270; the callers pass only those three.
  withPixelSize(image.channels, [&](auto n) { turnQuarter<n>(image, angle == 90, out); });
  image = std::move(out);
  return true;
}

}  // namespace

size_t maxImageBytes() { return g_maxImageBytes.load(); }

void setMaxImageBytes(size_t bytes) {
  g_maxImageBytes = bytes == 0 ? kDefaultMaxImageBytes : bytes;
}

// The side tests run first, so the casts to unsigned see only positive values. A size exactly at
// the bound passes: by default 16384 × 16384 × 4 is 1,073,741,824 bytes and is accepted, while one
// more column is refused.
bool CheckImageSize(int64_t width, int64_t height, std::string& message) {
  // Each side is below 2^31, so the product of the three factors fits in 64 bits.
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int32_t>::max() ||
      height > std::numeric_limits<int32_t>::max() ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u > maxImageBytes()) {
    message = kImageTooLarge;
    return false;
  }
  return true;
}

// Both limits matter: 12000 × 12000 passes the side test but has far too many pixels, 12000 × 3495
// (41,940,000) passes, and 12000 × 3496 (41,952,000) does not. These limits are fixed and do not
// follow setMaxImageBytes.
bool CheckDecodeLimits(int64_t width, int64_t height, std::string& message) {
  constexpr int64_t kMaxSide = 12000;
  constexpr int64_t kMaxPixels = 41943040;
  if (width <= 0 || height <= 0 || width > kMaxSide || height > kMaxSide ||
      width * height > kMaxPixels) {
    message = kImageTooLarge;
    return false;
  }
  return true;
}

bool AllocateImage(RgbaImage& image, int64_t width, int64_t height, std::string& message,
                   int32_t channels) {
  // Drops the old contents at once, so `image` must not be the picture a step still reads from.
  // The size fields are set only after the buffer exists, so a failed call leaves an empty picture
  // of size 0 × 0.
  image = RgbaImage();
  if (!CheckImageSize(width, height, message)) return false;
  const int32_t pixelSize = channels == 3 ? 3 : 4;
  try {
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) *
                        static_cast<size_t>(pixelSize));
  } catch (const std::bad_alloc&) {
    message = kImageTooLarge;
    return false;
  }
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  image.channels = pixelSize;
  return true;
}

void FlipHorizontal(RgbaImage& image) {
  withPixelSize(image.channels, [&](auto n) {
    for (int32_t y = 0; y < image.height; ++y) {
      reversePixels<n>(image.row(y), static_cast<size_t>(image.width));
    }
  });
}

// Swaps whole rows from the outside inwards; the middle row of an odd height stays. With height 0
// `bottom` starts at -1 and the loop does not run.
void FlipVertical(RgbaImage& image) {
  const size_t stride = image.stride();
  for (int32_t top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(image.row(top), image.row(top) + stride, image.row(bottom));
  }
}

// Orientation 1 and values outside 2 to 8 leave the picture as it is and count as success.
bool ApplyExifOrientation(RgbaImage& image, int orientation, std::string& message) {
  switch (orientation) {
  case 2: FlipHorizontal(image); return true;
  case 3: rotateHalfTurn(image); return true;
  case 4: FlipVertical(image); return true;
  case 5:
  case 7:
    // Mirroring and then turning swaps the axes: for 5, output (nx, ny) is source (ny, nx); for 7
    // it is source (w-1-ny, h-1-nx). The mirroring is done before the turn allocates, so the
    // picture stays mirrored if the turn fails.
    FlipHorizontal(image);
    return rotateRightAngle(image, orientation == 5 ? 270 : 90, message);
  case 6: return rotateRightAngle(image, 90, message);
  case 8: return rotateRightAngle(image, 270, message);
  default: return true;
  }
}

void SampleBilinear(const RgbaImage& image, float x, float y, uint8_t* pixel) {
  const float fx0 = std::floor(x);
  const float fy0 = std::floor(y);
  // Both neighbours must exist, so the last column and row count as outside: at width 4, x = 2.9
  // blends columns 2 and 3, while x = 3.0 gives zeros. The negated tests also catch NaN, and all
  // of them must precede the integer casts. The sums use double because a large float can absorb
  // the added 1.
  if (!(fx0 >= 0.0f) || !(fy0 >= 0.0f) || static_cast<double>(fx0) + 1 >= image.width ||
      static_cast<double>(fy0) + 1 >= image.height) {
    std::memset(pixel, 0, static_cast<size_t>(image.channels));
    return;
  }
  const auto x0 = static_cast<int32_t>(fx0);
  const auto y0 = static_cast<int32_t>(fy0);
  const float fx = x - fx0;
  const float fy = y - fy0;
  const auto n = static_cast<size_t>(image.channels);
  const uint8_t* p00 = image.row(y0) + static_cast<size_t>(x0) * n;
  const uint8_t* p10 = p00 + n;
  const uint8_t* p01 = image.row(y0 + 1) + static_cast<size_t>(x0) * n;
  const uint8_t* p11 = p01 + n;
  // Blends along x in both rows, then between the rows. With 100 and 200 above, 50 and 50 below,
  // fx 0.25 and fy 0.5, top is 125, bottom is 50 and the result is 87.5, stored as 88.
  for (size_t c = 0; c < n; ++c) {
    const float top = p00[c] + (static_cast<float>(p10[c]) - p00[c]) * fx;
    const float bottom = p01[c] + (static_cast<float>(p11[c]) - p01[c]) * fx;
    pixel[c] = clampToByte(top + (bottom - top) * fy);
  }
}

bool RotateImage(RgbaImage& image, int32_t degrees, std::string& message) {
  // The remainder keeps the sign, so -90 stays -90 and then becomes 270; 450 becomes 90.
  int angle = degrees % 360;
  if (angle < 0) angle += 360;
  if (angle == 0) return true;
  // Right angles move pixels exactly, without the blending and the lost border samples of the
  // general path.
  if (angle == 90 || angle == 180 || angle == 270) return rotateRightAngle(image, angle, message);

  const float a = static_cast<float>(angle) * 3.1415927f / 180.0f;
  const float c = std::cos(a);
  const float s = std::sin(a);
  const auto w = static_cast<float>(image.width);
  const auto h = static_cast<float>(image.height);
  // The size of the box around the turned picture: 100 × 50 at 30 degrees needs 25 + 86.6 by 43.3
  // + 50, so 112 × 94.
  const float newWidthF = std::ceil(std::fabs(h * s) + std::fabs(w * c));
  const float newHeightF = std::ceil(std::fabs(h * c) + std::fabs(w * s));
  // Checked as reals: a turned picture can be larger than any 32-bit size.
  if (!(newWidthF < 2147483648.0f) || !(newHeightF < 2147483648.0f)) {
    message = kImageTooLarge;
    return false;
  }
  const int64_t newWidth = std::max<int64_t>(1, static_cast<int64_t>(newWidthF));
  const int64_t newHeight = std::max<int64_t>(1, static_cast<int64_t>(newHeightF));
  RgbaImage out;
  if (!AllocateImage(out, newWidth, newHeight, message, image.channels)) return false;
  // Centres are in pixel coordinates, where the first pixel is 0: a width of 5 has its centre at
  // 2, a width of 4 at 1.5.
  const float cx = (w - 1) / 2;
  const float cy = (h - 1) / 2;
  const float ncx = static_cast<float>(newWidth - 1) / 2;
  const float ncy = static_cast<float>(newHeight - 1) / 2;
  // Works backwards from each output pixel to its source point, so the result has no holes. The
  // signs make positive angles clockwise, matching rotateRightAngle. Corners that fall outside the
  // source get zeros from SampleBilinear: transparent in RGBA, black in RGB.
  for (int32_t y = 0; y < out.height; ++y) {
    uint8_t* row = out.row(y);
    const float u = static_cast<float>(y) - ncy;
    for (int32_t x = 0; x < out.width; ++x) {
      const float v = static_cast<float>(x) - ncx;
      SampleBilinear(image, v * c + u * s + cx, u * c - v * s + cy,
                     row + static_cast<size_t>(x) * static_cast<size_t>(out.channels));
    }
  }
  image = std::move(out);
  return true;
}

TargetSize ComputeTargetSize(int32_t width, int32_t height, int32_t minWidth, int32_t minHeight,
                             int32_t factor) {
  // A minimum below 1 counts as 1, which also rules out dividing by zero.
  const double rw = static_cast<double>(width) / std::max(minWidth, 1);
  const double rh = static_cast<double>(height) / std::max(minHeight, 1);
  // The smaller ratio keeps both sides at or above their minimum: 4000 × 3000 with minimums 1920 ×
  // 1080 gives ratios 2.08 and 2.78, hence 1920 × 1440. A scale below 1 is raised to 1, so nothing
  // is enlarged.
  double scale = std::min(rw, rh);
  if (!(scale > 1.0)) scale = 1.0;
  // A factor can only shrink further, even below the minimums: factor 4 turns the same 4000 × 3000
  // into 1000 × 750.
  if (factor > 1) scale = std::max(static_cast<double>(factor), scale);
  const auto side = [scale](int32_t v) {
    return static_cast<int32_t>(std::max(1.0, std::round(static_cast<double>(v) / scale)));
  };
  return {side(width), side(height)};
}

BilinearScaler::BilinearScaler(const RgbaImage& source, RgbaImage& out)
    : m_source(source), m_out(out),
      m_sy(static_cast<float>(source.height) / static_cast<float>(out.height)) {
  // Column positions and weights are the same for every row.
  const auto n = static_cast<size_t>(source.channels);
  const float sx = static_cast<float>(source.width) / static_cast<float>(out.width);
  m_columns.resize(static_cast<size_t>(out.width));
  for (int32_t x = 0; x < out.width; ++x) {
    // Lines up pixel centres: from width 4 to 2, output 0 lands at 0.5 and blends columns 0 and 1
    // equally. From 2 to 4 it lands at -0.25, where both neighbours clamp to column 0 and the edge
    // colour repeats. The stored positions are byte offsets, already multiplied by the channel
    // count.
    const float fx = (static_cast<float>(x) + 0.5f) * sx - 0.5f;
    const float x0 = std::floor(fx);
    const auto ix = static_cast<int64_t>(x0);
    const int64_t last = source.width - 1;
    m_columns[static_cast<size_t>(x)] = {
        static_cast<size_t>(std::clamp<int64_t>(ix, 0, last)) * n,
        static_cast<size_t>(std::clamp<int64_t>(ix + 1, 0, last)) * n, fx - x0};
  }
}

// Must compute fy exactly as scaleRow does, or a caller waiting for this row could let scaleRow
// read one that is not there yet. From 100 rows to 50, output row 0 needs source row 1 and output
// row 49 needs row 99.
int32_t BilinearScaler::lowerSourceRow(int32_t y) const {
  const float fy = (static_cast<float>(y) + 0.5f) * m_sy - 0.5f;
  const auto iy = static_cast<int64_t>(std::floor(fy));
  return static_cast<int32_t>(std::clamp<int64_t>(iy + 1, 0, m_source.height - 1));
}

// Reads two source rows and writes only output row y, so rows do not depend on each other. At the
// top and bottom edges the clamps can make both source rows the same.
void BilinearScaler::scaleRow(int32_t y) {
  const float fy = (static_cast<float>(y) + 0.5f) * m_sy - 0.5f;
  const float y0 = std::floor(fy);
  const auto iy = static_cast<int64_t>(y0);
  const float wy = fy - y0;
  const int64_t last = m_source.height - 1;
  const uint8_t* upper = m_source.row(static_cast<int32_t>(std::clamp<int64_t>(iy, 0, last)));
  const uint8_t* lower = m_source.row(static_cast<int32_t>(std::clamp<int64_t>(iy + 1, 0, last)));
  uint8_t* dst = m_out.row(y);
  withPixelSize(m_source.channels, [&](auto pixelSize) {
    for (const Column& col : m_columns) {
      for (size_t c = 0; c < pixelSize; ++c) {
        const float ul = upper[col.left + c];
        const float ur = upper[col.right + c];
        const float ll = lower[col.left + c];
        const float lr = lower[col.right + c];
        const float top = ul + (ur - ul) * col.weight;
        const float bottom = ll + (lr - ll) * col.weight;
        *dst++ = clampToByte(top + (bottom - top) * wy);
      }
    }
  });
}

// `out` must be a different picture from `image`, since AllocateImage empties it first. Each
// output pixel blends at most four source pixels however strong the reduction: from width 8 to 2,
// only columns 1, 2, 5 and 6 are read.
bool ResizeBilinear(const RgbaImage& image, int32_t newWidth, int32_t newHeight, RgbaImage& out,
                    std::string& message) {
  if (!AllocateImage(out, newWidth, newHeight, message, image.channels)) return false;
  BilinearScaler scaler(image, out);
  for (int32_t y = 0; y < newHeight; ++y) scaler.scaleRow(y);
  return true;
}

}  // namespace pixelmill_windows
