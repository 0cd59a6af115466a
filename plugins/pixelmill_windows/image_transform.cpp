#include "image_pipeline.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace pixelmill_windows {

namespace {

constexpr size_t kDefaultMaxImageBytes = size_t{1} << 30;  // 1 GiB: 268 million pixels
std::atomic<size_t> g_maxImageBytes{kDefaultMaxImageBytes};

inline uint8_t clampToByte(float v) {
  if (v < 0.0f) return 0;
  if (v > 255.0f) return 255;
  return static_cast<uint8_t>(v + 0.5f);
}

// Turns by a right angle (90, 180 or 270 degrees clockwise).
bool rotateRightAngle(const RgbaImage& src, int angle, RgbaImage& out, std::string& message) {
  const int32_t w = src.width;
  const int32_t h = src.height;
  const bool swap = angle != 180;
  if (!AllocateImage(out, swap ? h : w, swap ? w : h, message)) return false;
  for (int32_t y = 0; y < h; ++y) {
    const uint32_t* in = reinterpret_cast<const uint32_t*>(src.row(y));
    for (int32_t x = 0; x < w; ++x) {
      int32_t nx = 0;
      int32_t ny = 0;
      if (angle == 90) {
        nx = h - 1 - y;
        ny = x;
      } else if (angle == 180) {
        nx = w - 1 - x;
        ny = h - 1 - y;
      } else {
        nx = y;
        ny = w - 1 - x;
      }
      std::memcpy(out.row(ny) + static_cast<size_t>(nx) * 4, in + x, 4);
    }
  }
  return true;
}

bool copyImage(const RgbaImage& src, RgbaImage& out, std::string& message) {
  if (!AllocateImage(out, src.width, src.height, message)) return false;
  std::memcpy(out.pixels.data(), src.pixels.data(), src.pixels.size());
  return true;
}

}  // namespace

size_t maxImageBytes() { return g_maxImageBytes.load(); }

void setMaxImageBytes(size_t bytes) { g_maxImageBytes = bytes == 0 ? kDefaultMaxImageBytes : bytes; }

bool AllocateImage(RgbaImage& image, int64_t width, int64_t height, std::string& message) {
  image = RgbaImage();
  // Each side is below 2^31, so the product of the three factors fits in 64 bits.
  if (width <= 0 || height <= 0 || width > std::numeric_limits<int32_t>::max() ||
      height > std::numeric_limits<int32_t>::max() ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 4u > maxImageBytes()) {
    message = kImageTooLarge;
    return false;
  }
  try {
    image.pixels.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u);
  } catch (const std::bad_alloc&) {
    message = kImageTooLarge;
    return false;
  }
  image.width = static_cast<int32_t>(width);
  image.height = static_cast<int32_t>(height);
  return true;
}

void FlipHorizontal(RgbaImage& image) {
  for (int32_t y = 0; y < image.height; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(image.row(y));
    std::reverse(row, row + image.width);
  }
}

void FlipVertical(RgbaImage& image) {
  const size_t stride = image.stride();
  for (int32_t top = 0, bottom = image.height - 1; top < bottom; ++top, --bottom) {
    std::swap_ranges(image.row(top), image.row(top) + stride, image.row(bottom));
  }
}

bool ApplyExifOrientation(const RgbaImage& image, int orientation, RgbaImage& out,
                          std::string& message) {
  switch (orientation) {
  case 2:
    if (!copyImage(image, out, message)) return false;
    FlipHorizontal(out);
    return true;
  case 3: return rotateRightAngle(image, 180, out, message);
  case 4:
    if (!copyImage(image, out, message)) return false;
    FlipVertical(out);
    return true;
  case 5:
  case 7: {
    RgbaImage mirrored;
    if (!copyImage(image, mirrored, message)) return false;
    FlipHorizontal(mirrored);
    return rotateRightAngle(mirrored, orientation == 5 ? 270 : 90, out, message);
  }
  case 6: return rotateRightAngle(image, 90, out, message);
  case 8: return rotateRightAngle(image, 270, out, message);
  default: return copyImage(image, out, message);
  }
}

void SampleBilinear(const RgbaImage& image, float x, float y, uint8_t* pixel) {
  const float fx0 = std::floor(x);
  const float fy0 = std::floor(y);
  if (!(fx0 >= 0.0f) || !(fy0 >= 0.0f) || static_cast<double>(fx0) + 1 >= image.width ||
      static_cast<double>(fy0) + 1 >= image.height) {
    std::memset(pixel, 0, 4);
    return;
  }
  const auto x0 = static_cast<int32_t>(fx0);
  const auto y0 = static_cast<int32_t>(fy0);
  const float fx = x - fx0;
  const float fy = y - fy0;
  const uint8_t* p00 = image.row(y0) + static_cast<size_t>(x0) * 4;
  const uint8_t* p10 = p00 + 4;
  const uint8_t* p01 = image.row(y0 + 1) + static_cast<size_t>(x0) * 4;
  const uint8_t* p11 = p01 + 4;
  for (int c = 0; c < 4; ++c) {
    const float top = p00[c] + (static_cast<float>(p10[c]) - p00[c]) * fx;
    const float bottom = p01[c] + (static_cast<float>(p11[c]) - p01[c]) * fx;
    pixel[c] = clampToByte(top + (bottom - top) * fy);
  }
}

bool RotateImage(const RgbaImage& image, int32_t degrees, RgbaImage& out, std::string& message) {
  int angle = degrees % 360;
  if (angle < 0) angle += 360;
  if (angle == 0) return copyImage(image, out, message);
  if (angle == 90 || angle == 180 || angle == 270) return rotateRightAngle(image, angle, out, message);

  const float a = static_cast<float>(angle) * 3.1415927f / 180.0f;
  const float c = std::cos(a);
  const float s = std::sin(a);
  const auto w = static_cast<float>(image.width);
  const auto h = static_cast<float>(image.height);
  const float newWidthF = std::ceil(std::fabs(h * s) + std::fabs(w * c));
  const float newHeightF = std::ceil(std::fabs(h * c) + std::fabs(w * s));
  // Checked as reals: a turned picture can be larger than any 32-bit size.
  if (!(newWidthF < 2147483648.0f) || !(newHeightF < 2147483648.0f)) {
    message = kImageTooLarge;
    return false;
  }
  const int64_t newWidth = std::max<int64_t>(1, static_cast<int64_t>(newWidthF));
  const int64_t newHeight = std::max<int64_t>(1, static_cast<int64_t>(newHeightF));
  if (!AllocateImage(out, newWidth, newHeight, message)) return false;
  const float cx = (w - 1) / 2;
  const float cy = (h - 1) / 2;
  const float ncx = static_cast<float>(newWidth - 1) / 2;
  const float ncy = static_cast<float>(newHeight - 1) / 2;
  for (int32_t y = 0; y < out.height; ++y) {
    uint8_t* row = out.row(y);
    const float u = static_cast<float>(y) - ncy;
    for (int32_t x = 0; x < out.width; ++x) {
      const float v = static_cast<float>(x) - ncx;
      SampleBilinear(image, v * c + u * s + cx, u * c - v * s + cy, row + static_cast<size_t>(x) * 4);
    }
  }
  return true;
}

TargetSize ComputeTargetSize(int32_t width, int32_t height, int32_t minWidth, int32_t minHeight,
                             int32_t factor) {
  const double rw = static_cast<double>(width) / std::max(minWidth, 1);
  const double rh = static_cast<double>(height) / std::max(minHeight, 1);
  double scale = std::min(rw, rh);
  if (!(scale > 1.0)) scale = 1.0;
  if (factor > 1) scale = std::max(static_cast<double>(factor), scale);
  const auto side = [scale](int32_t v) {
    return static_cast<int32_t>(std::max(1.0, std::round(static_cast<double>(v) / scale)));
  };
  return {side(width), side(height)};
}

bool ResizeBilinear(const RgbaImage& image, int32_t newWidth, int32_t newHeight, RgbaImage& out,
                    std::string& message) {
  if (!AllocateImage(out, newWidth, newHeight, message)) return false;
  const float sx = static_cast<float>(image.width) / static_cast<float>(newWidth);
  const float sy = static_cast<float>(image.height) / static_cast<float>(newHeight);

  // Column positions and weights are the same for every row.
  struct Column {
    size_t left;
    size_t right;
    float weight;
  };
  std::vector<Column> columns(static_cast<size_t>(newWidth));
  for (int32_t x = 0; x < newWidth; ++x) {
    const float fx = (static_cast<float>(x) + 0.5f) * sx - 0.5f;
    const float x0 = std::floor(fx);
    const auto ix = static_cast<int64_t>(x0);
    const int64_t last = image.width - 1;
    columns[static_cast<size_t>(x)] = {static_cast<size_t>(std::clamp<int64_t>(ix, 0, last)) * 4,
                                       static_cast<size_t>(std::clamp<int64_t>(ix + 1, 0, last)) * 4,
                                       fx - x0};
  }
  for (int32_t y = 0; y < newHeight; ++y) {
    const float fy = (static_cast<float>(y) + 0.5f) * sy - 0.5f;
    const float y0 = std::floor(fy);
    const auto iy = static_cast<int64_t>(y0);
    const float wy = fy - y0;
    const int64_t last = image.height - 1;
    const uint8_t* upper = image.row(static_cast<int32_t>(std::clamp<int64_t>(iy, 0, last)));
    const uint8_t* lower = image.row(static_cast<int32_t>(std::clamp<int64_t>(iy + 1, 0, last)));
    uint8_t* dst = out.row(y);
    for (const Column& col : columns) {
      for (int c = 0; c < 4; ++c) {
        const float ul = upper[col.left + c];
        const float ur = upper[col.right + c];
        const float ll = lower[col.left + c];
        const float lr = lower[col.right + c];
        const float top = ul + (ur - ul) * col.weight;
        const float bottom = ll + (lr - ll) * col.weight;
        *dst++ = clampToByte(top + (bottom - top) * wy);
      }
    }
  }
  return true;
}

}  // namespace pixelmill_windows
