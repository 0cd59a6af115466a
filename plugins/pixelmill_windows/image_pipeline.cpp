#include "image_pipeline.h"

#include "image_metadata.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

#include <sys/stat.h>

namespace pixelmill_windows {

namespace {

// Closes a C file on every path.
struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// Deletes the metadata copy's temporary file whatever the outcome.
struct TempFileGuard {
  std::string path;
  ~TempFileGuard() {
    if (!path.empty()) std::remove(path.c_str());
  }
};

const char* extensionFor(int32_t format) {
  if (format == kFormatPng) return "png";
  if (format == kFormatWebp) return "webp";
  return "jpg";
}

bool copyMetadataInto(MetadataSet& metadata, const CompressOptions& options, ByteBuffer& output,
                      std::string& message) {
  if (metadata.empty()) return true;
  if (options.autoOrient || options.rotate != 0) ResetExifOrientation(metadata.exif);
  TempFileGuard temp{MakeTempPath(extensionFor(options.format))};
  if (temp.path.empty()) {
    message = "Failed to create temp path";
    return false;
  }
  if (!WriteFileBytes(temp.path, output, message)) return false;
  std::string metadataMessage;
  if (!WriteMetadataToFile(temp.path, metadata, metadataMessage)) return true;  // keep plain output
  ByteBuffer withMetadata;
  if (!ReadFileBytes(temp.path, withMetadata, message)) return false;
  output = std::move(withMetadata);
  return true;
}

// A JPEG that the size rule shrinks is decoded at the fewest eighths of its size that still
// cover the target (libjpeg scales while it decodes, for less work than decoding it whole and
// shrinking that), then scaled to the target that the whole picture gives. Only for calls
// that turn it by quarter turns; none when the rule keeps its size.
struct ScaledJpegDecode {
  unsigned int eighths = 0;
  TargetSize target{};
  TargetSize decoded{};  // the size the decode at `eighths` gives
};

std::optional<ScaledJpegDecode> planScaledJpegDecode(const ByteBuffer& input, int orientation,
                                                     const CompressOptions& options) {
  if (options.sampleSize > 1 || options.rotate % 90 != 0) return std::nullopt;
  int32_t width = 0;
  int32_t height = 0;
  std::string ignored;
  if (!ReadJpegSize(input, 1, width, height, ignored)) return std::nullopt;
  const bool turned = (orientation >= 5 && orientation <= 8) != (options.rotate % 180 != 0);
  const int32_t shownWidth = turned ? height : width;
  const int32_t shownHeight = turned ? width : height;
  const TargetSize target =
      ComputeTargetSize(shownWidth, shownHeight, options.minWidth, options.minHeight, 1);
  if (target.width >= shownWidth && target.height >= shownHeight) return std::nullopt;
  const unsigned int eighths = EighthsCovering(width, height, turned ? target.height : target.width,
                                               turned ? target.width : target.height);
  if (eighths >= 8) return std::nullopt;
  const auto scaledSide = [eighths](int32_t side) {
    return static_cast<int32_t>((int64_t{side} * eighths + 7) / 8);
  };
  return ScaledJpegDecode{eighths, target, {scaledSide(width), scaledSide(height)}};
}

// Decodes the whole picture, turns it upright, rotates, scales and encodes it.
bool transformAndEncode(const ByteBuffer& input, int orientation, const CompressOptions& options,
                        ByteBuffer& encoded, std::string& message) {
  // JPEG sources are opaque: where the output drops alpha, or keeps it only to mark corners
  // a free rotation leaves empty, three bytes a pixel give the same file as four.
  const bool freeRotation = options.rotate % 90 != 0;
  const bool withoutAlpha =
      options.format == kFormatJpeg || (options.format == kFormatWebp && !freeRotation);
  RgbaImage image;
  int32_t sourceFormat = kFormatUnknown;
  const std::optional<ScaledJpegDecode> scaled =
      DetectFormat(input) == kFormatJpeg ? planScaledJpegDecode(input, orientation, options)
                                         : std::nullopt;
  const bool upright = (orientation < 2 || orientation > 8) && options.rotate % 360 == 0;
  if (scaled && upright &&
      (scaled->decoded.width != scaled->target.width ||
       scaled->decoded.height != scaled->target.height)) {
    // Nothing to turn: the scaling follows the decoder row by row.
    RgbaImage resized;
    if (!DecodeJpegEighthsResized(input, scaled->eighths, withoutAlpha, scaled->target.width,
                                  scaled->target.height, resized, message)) {
      return false;
    }
    return EncodeImage(resized, options.format, options.quality, encoded, message);
  }
  if (scaled) {
    sourceFormat = kFormatJpeg;
    if (!DecodeJpegEighths(input, scaled->eighths, withoutAlpha, image, message)) return false;
  } else if (!DecodeImage(input, options.sampleSize, withoutAlpha, image, sourceFormat, message)) {
    return false;
  }

  if (!ApplyExifOrientation(image, orientation, message)) return false;
  if (!RotateImage(image, options.rotate, message)) return false;

  // The JPEG decoder has already applied the sample size by DCT scaling.
  const int32_t factor =
      sourceFormat == kFormatJpeg ? std::min(options.sampleSize, 1) : options.sampleSize;
  const TargetSize target = scaled ? scaled->target
                                   : ComputeTargetSize(image.width, image.height, options.minWidth,
                                                       options.minHeight, factor);
  if (target.width != image.width || target.height != image.height) {
    RgbaImage resized;
    if (!ResizeBilinear(image, target.width, target.height, resized, message)) return false;
    image = std::move(resized);
  }
  return EncodeImage(image, options.format, options.quality, encoded, message);
}

// True when the call keeps the decoded picture as it is: no turn, no rotation, no scaling.
bool keepsDecodedPicture(int32_t width, int32_t height, int orientation,
                         const CompressOptions& options) {
  if (orientation >= 2 && orientation <= 8) return false;
  if (options.rotate % 360 != 0) return false;
  // A JPEG source is already scaled by the decoder, so only the size rule can scale further.
  const TargetSize target = ComputeTargetSize(width, height, options.minWidth, options.minHeight,
                                              std::min(options.sampleSize, 1));
  return target.width == width && target.height == height;
}

bool compressUnguarded(const ByteBuffer& input, const std::string& sourcePath,
                       const CompressOptions& options, ByteBuffer& output, std::string& message) {
  MetadataSet metadata;
  bool haveMetadata = false;
  if (options.keepMetadata || options.autoOrient) {
    std::string metadataMessage;
    haveMetadata = sourcePath.empty() ? ReadMetadataFromMemory(input, metadata, metadataMessage)
                                      : ReadMetadataFromFile(sourcePath, metadata, metadataMessage);
  }
  const int orientation =
      options.autoOrient && haveMetadata ? ReadExifOrientation(metadata.exif) : 1;

  ByteBuffer encoded;
  const int32_t sourceFormat = input.empty() ? kFormatUnknown : DetectFormat(input);
  int32_t width = 0;
  int32_t height = 0;
  std::string sizeMessage;
  if (sourceFormat == kFormatJpeg && options.format == kFormatJpeg &&
      ReadJpegSize(input, options.sampleSize, width, height, sizeMessage) &&
      keepsDecodedPicture(width, height, orientation, options)) {
    // JPEG to JPEG unchanged: rows go from decoder to encoder without a whole-picture buffer.
    if (!TranscodeJpeg(input, options.sampleSize, options.quality, encoded, message)) return false;
  } else if (!transformAndEncode(input, orientation, options, encoded, message)) {
    return false;
  }
  output = std::move(encoded);

  if (options.keepMetadata && haveMetadata)
    return copyMetadataInto(metadata, options, output, message);
  return true;
}

}  // namespace

unsigned int EighthsCovering(int32_t width, int32_t height, int32_t targetWidth,
                             int32_t targetHeight) {
  for (unsigned int m = 1; m < 8; ++m) {
    // libjpeg's scaled size: each side times m/8, rounded up.
    const int64_t w = (int64_t{width} * m + 7) / 8;
    const int64_t h = (int64_t{height} * m + 7) / 8;
    if (w >= targetWidth && h >= targetHeight) return m;
  }
  return 8;
}

bool CompressImage(const ByteBuffer& input, const std::string& sourcePath,
                   const CompressOptions& options, ByteBuffer& output, std::string& message) {
  try {
    return compressUnguarded(input, sourcePath, options, output, message);
  } catch (const std::bad_alloc&) {
    // A picture whose buffers cannot be had fails the call instead of the host.
    message = kImageTooLarge;
  } catch (const std::length_error&) {
    message = kImageTooLarge;
  }
  return false;
}

bool CompressFileToTarget(const ByteBuffer& input, const std::string& sourcePath,
                          const CompressOptions& options, std::string& message) {
  ByteBuffer output;
  if (!CompressImage(input, sourcePath, options, output, message)) return false;
  return WriteFileBytes(options.targetPath, output, message);
}

bool ReadFileBytes(const std::string& path, ByteBuffer& bytes, std::string& message) {
  FilePtr file(std::fopen(path.c_str(), "rb"));
  // A folder opens for reading here, unlike on other systems; it is no file to read.
  struct stat info {};
  if (file && (fstat(fileno(file.get()), &info) != 0 || S_ISDIR(info.st_mode))) file.reset();
  if (!file) {
    message = "Failed to open file: " + path;
    return false;
  }
  // Sizes are signed 32-bit positions: a file of 2 GiB or more has no usable size.
  long size = -1;
  if (std::fseek(file.get(), 0, SEEK_END) == 0) size = std::ftell(file.get());
  if (size <= 0 || size > INT32_MAX) {
    message = "Empty file: " + path;
    return false;
  }
  std::rewind(file.get());
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    message = "Failed to read file: " + path;
    return false;
  }
  if (std::fread(bytes.data(), 1, bytes.size(), file.get()) != bytes.size()) {
    bytes.clear();
    message = "Failed to read file: " + path;
    return false;
  }
  return true;
}

bool WriteFileBytes(const std::string& path, const ByteBuffer& bytes, std::string& message) {
  FILE* raw = path.empty() ? nullptr : std::fopen(path.c_str(), "wb");
  if (raw == nullptr) {
    message = "Failed to write file: " + path;
    return false;
  }
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), raw) == bytes.size();
  // A write that only fails when the buffer is flushed must not pass as success.
  const bool closed = std::fclose(raw) == 0;
  if (!written || !closed) {
    message = "Failed to write file: " + path;
    return false;
  }
  return true;
}

}  // namespace pixelmill_windows
