#pragma once
// A decoded picture as 8-bit RGBA (or, where nothing needs alpha, RGB) rows from top to
// bottom, and the guarded allocation every pixel step uses.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace pixelmill_windows {

// Leaves new bytes uninitialised: every step writes each pixel it allocates, and zeroing
// a picture-sized buffer first would cost a full extra pass over memory.
template <typename T> struct UninitialisedAllocator : std::allocator<T> {
  template <typename U> struct rebind { using other = UninitialisedAllocator<U>; };
  UninitialisedAllocator() = default;
  template <typename U> UninitialisedAllocator(const UninitialisedAllocator<U>&) noexcept {}
  template <typename U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
  template <typename U, typename... Args> void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
};

struct RgbaImage {
  int32_t width = 0;
  int32_t height = 0;
  int32_t channels = 4;  // 4: RGBA; 3: RGB, for opaque pictures whose output drops alpha anyway
  std::vector<uint8_t, UninitialisedAllocator<uint8_t>> pixels;

  [[nodiscard]] size_t stride() const {
    return static_cast<size_t>(width) * static_cast<size_t>(channels);
  }
  [[nodiscard]] uint8_t* row(int32_t y) {
    return pixels.data() + static_cast<size_t>(y) * stride();
  }
  [[nodiscard]] const uint8_t* row(int32_t y) const {
    return pixels.data() + static_cast<size_t>(y) * stride();
  }
};

// Message of a picture whose buffer is too large to compute or to allocate.
inline constexpr const char* kImageTooLarge = "Image too large";

// The largest RGBA buffer a step may allocate. Sizes come from untrusted headers, and
// Linux over-commits memory, so a failed allocation alone would not protect the host.
size_t maxImageBytes();
// Tests and the fuzzer lower the bound to keep runs small; 0 restores the default.
void setMaxImageBytes(size_t bytes);

// False, with kImageTooLarge in `message`, when a side is not positive or the picture's RGBA
// size overflows or exceeds the bound. The bound is counted in RGBA bytes whatever the
// layout, so a picture is accepted or refused the same way on every path.
bool CheckImageSize(int64_t width, int64_t height, std::string& message);
// The largest picture the program accepts: 12,000 pixels a side, 41,943,040 pixels in all.
// False, with kImageTooLarge in `message`, for a source header beyond it; checked before
// any pixel buffer exists (the product is computed in 64 bits).
bool CheckDecodeLimits(int64_t width, int64_t height, std::string& message);
// Sizes `image` to width × height pixels of `channels` bytes (3 or 4), contents undefined.
// False, with kImageTooLarge in `message`, when CheckImageSize refuses the size or the
// buffer cannot be allocated.
bool AllocateImage(RgbaImage& image, int64_t width, int64_t height, std::string& message,
                   int32_t channels = 4);

}  // namespace pixelmill_windows
