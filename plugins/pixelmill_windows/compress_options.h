#pragma once
// The settings of one compress call, read from the channel's positional argument list.

#include <cstdint>
#include <string>

namespace pixelmill_windows {

// Output (and detected input) format codes.
enum FormatCode : int32_t {
  kFormatJpeg = 0,
  kFormatPng = 1,
  kFormatHeif = 2,
  kFormatWebp = 3,
  kFormatUnknown = 99,
};

struct CompressOptions {
  int32_t minWidth = 1920;
  int32_t minHeight = 1080;
  int32_t quality = 95;
  int32_t rotate = 0;
  bool autoOrient = true;
  int32_t format = kFormatJpeg;
  bool keepMetadata = false;
  int32_t sampleSize = 1;
  std::string targetPath;
};

}  // namespace pixelmill_windows
