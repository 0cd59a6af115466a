#pragma once
// The codec plug-in's one operation: decode, turn upright, rotate, scale down, encode and
// optionally carry the source's metadata over. Every step reports failure as false with
// one English message; nothing here throws to its caller.

#include "compress_options.h"
#include "rgba_image.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pixelmill_windows {

using ByteBuffer = std::vector<uint8_t>;

// The whole pipeline. An empty source path reads the metadata from the input bytes.
bool CompressImage(const ByteBuffer& input, const std::string& sourcePath,
                   const CompressOptions& options, ByteBuffer& output, std::string& message);
// CompressImage, then the result written to options.targetPath.
bool CompressFileToTarget(const ByteBuffer& input, const std::string& sourcePath,
                          const CompressOptions& options, std::string& message);

bool ReadFileBytes(const std::string& path, ByteBuffer& bytes, std::string& message);
bool WriteFileBytes(const std::string& path, const ByteBuffer& bytes, std::string& message);

// Decoding. `format` receives the detected format code. With `withoutAlpha` a JPEG source
// (always opaque) decodes to RGB; PNG and WebP sources always decode to RGBA.
int32_t DetectFormat(const ByteBuffer& bytes);
bool DecodeImage(const ByteBuffer& bytes, int32_t sampleSize, bool withoutAlpha, RgbaImage& image,
                 int32_t& format, std::string& message);
bool DecodeJpeg(const ByteBuffer& bytes, int32_t sampleSize, bool withoutAlpha, RgbaImage& image,
                std::string& message);
// The size DecodeJpeg would give; false, with DecodeJpeg's message, when the header cannot
// be read or the picture is refused.
bool ReadJpegSize(const ByteBuffer& bytes, int32_t sampleSize, int32_t& width, int32_t& height,
                  std::string& message);
// DecodeJpeg at `eighths` (1 to 8) eighths of the stored size, each side rounded up.
bool DecodeJpegEighths(const ByteBuffer& bytes, unsigned int eighths, bool withoutAlpha,
                       RgbaImage& image, std::string& message);
// The fewest eighths of a stored width × height (1 to 8) whose decode is still at least
// `target` in both sides; 8 when none less is.
unsigned int EighthsCovering(int32_t width, int32_t height, int32_t targetWidth,
                             int32_t targetHeight);
// DecodeJpeg then EncodeJpeg with the same results, but row by row without holding the
// whole picture: for calls that neither turn nor scale it.
bool TranscodeJpeg(const ByteBuffer& bytes, int32_t sampleSize, int32_t quality, ByteBuffer& output,
                   std::string& message);

// Encoding. PNG output is always RGBA.
bool EncodeImage(const RgbaImage& image, int32_t format, int32_t quality, ByteBuffer& output,
                 std::string& message);
bool EncodeJpeg(const RgbaImage& image, int32_t quality, ByteBuffer& output, std::string& message);

// Pixel steps; each works on the picture in place (turning by a quarter swaps in a new buffer).
bool ApplyExifOrientation(RgbaImage& image, int orientation, std::string& message);
void FlipHorizontal(RgbaImage& image);
void FlipVertical(RgbaImage& image);
bool RotateImage(RgbaImage& image, int32_t degrees, std::string& message);
// One pixel (of the picture's channels) at a fractional point; transparent black outside
// the usable area.
void SampleBilinear(const RgbaImage& image, float x, float y, uint8_t* pixel);
struct TargetSize {
  int32_t width;
  int32_t height;
};
TargetSize ComputeTargetSize(int32_t width, int32_t height, int32_t minWidth, int32_t minHeight,
                             int32_t factor);
// A new picture of the same layout.
bool ResizeBilinear(const RgbaImage& image, int32_t newWidth, int32_t newHeight, RgbaImage& out,
                    std::string& message);
// ResizeBilinear one output row at a time, for a caller that makes rows as soon as the source
// rows they read exist. `out` is already allocated at the new size in the source's layout;
// both pictures must outlive the scaler.
class BilinearScaler {
public:
  BilinearScaler(const RgbaImage& source, RgbaImage& out);
  // The last source row that output row y reads.
  [[nodiscard]] int32_t lowerSourceRow(int32_t y) const;
  void scaleRow(int32_t y);

private:
  struct Column {
    size_t left;
    size_t right;
    float weight;
  };
  const RgbaImage& m_source;
  RgbaImage& m_out;
  float m_sy;
  std::vector<Column> m_columns;
};
// DecodeJpegEighths, then ResizeBilinear to newWidth × newHeight, with the same result; the
// scaling runs on a second thread behind the decoder, row by row as the rows it reads are
// decoded, so the two overlap.
bool DecodeJpegEighthsResized(const ByteBuffer& bytes, unsigned int eighths, bool withoutAlpha,
                              int32_t newWidth, int32_t newHeight, RgbaImage& out,
                              std::string& message);

}  // namespace pixelmill_windows
