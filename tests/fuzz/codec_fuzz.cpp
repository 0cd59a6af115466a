// libFuzzer entry for the codec plug-in's pipeline: any bytes, as a picture sent by
// "compressWithList", must end in success or an error message, never a crash or a leak.

#include "image_pipeline.h"

#include <exiv2/exiv2.hpp>

#include <cstddef>
#include <cstdint>

using namespace pixelmill_windows;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // Small pictures are enough to reach every decoder path and keep each run fast.
  setMaxImageBytes(size_t{64} << 20);
  Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const ByteBuffer input(data, data + size);
  // Options vary with the input so every encoder, the sample sizes and odd rotations run.
  CompressOptions options;
  options.minWidth = 64;
  options.minHeight = 64;
  options.quality = 60;
  options.format = size % 3 == 2 ? int32_t{kFormatWebp} : static_cast<int32_t>(size % 3);
  options.sampleSize = static_cast<int32_t>(size % 5);
  options.rotate = size % 7 == 3 ? 30 : 0;
  options.keepMetadata = size % 2 == 0;
  ByteBuffer output;
  std::string message;
  const bool ok = CompressImage(input, std::string(), options, output, message);
  if (ok == output.empty()) __builtin_trap();  // success always carries bytes
  if (!ok && message.empty()) __builtin_trap();  // a failure always says why
  return 0;
}
