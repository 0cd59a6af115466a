#include "image_pipeline.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>
#include <thread>

#include <jerror.h>
#include <jpeglib.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo's colour-space extensions are required"
#endif

namespace pixelmill_windows {

namespace {

// libjpeg's error manager whose exit jumps back to the calling step. One manager may serve
// a decoder and an encoder at once; it notes which of the two failed.
struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
  bool encoderFailed;
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
  auto* manager = reinterpret_cast<JpegErrorManager*>(cinfo->err);
  manager->encoderFailed = cinfo->is_decompressor == FALSE;
  std::longjmp(manager->jump, 1);
}

// A source that ends before its image data is a failed decode, not a picture padded with
// grey; other warnings are ignored and nothing is printed.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) jpegErrorExit(cinfo);
}

void jpegOutputMessage(j_common_ptr) {}

void installJpegErrors(JpegErrorManager& manager) {
  jpeg_std_error(&manager.pub);
  manager.encoderFailed = false;
  manager.pub.error_exit = jpegErrorExit;
  manager.pub.emit_message = jpegEmitMessage;
  manager.pub.output_message = jpegOutputMessage;
}

// Rows handed to libjpeg per call: at least its largest row group, so that it writes
// straight into the rows given instead of through a spare row.
constexpr JDIMENSION kJpegRowBatch = 16;

// Reads the header and sets the decoder up for output at `sampleSize` as RGB or RGBA, or,
// with `eighths` from 1 to 8, at that many eighths of the stored size.
// Refused pictures return false with their message; library errors jump to the caller.
bool prepareJpegDecode(jpeg_decompress_struct& cinfo, const ByteBuffer& bytes, int32_t sampleSize,
                       bool withoutAlpha, std::string& message, unsigned int eighths = 0) {
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);

  const unsigned int denom = sampleSize >= 8 ? 8 : sampleSize >= 4 ? 4 : sampleSize >= 2 ? 2 : 1;
  cinfo.scale_num = 1;
  cinfo.scale_denom = denom;
  if (eighths >= 1 && eighths <= 8) {
    cinfo.scale_num = eighths;
    cinfo.scale_denom = 8;
  }
  // The library's own choice of output is grey or RGB for pictures we accept, CMYK and
  // unknown spaces for the rest.
  if (cinfo.out_color_space != JCS_GRAYSCALE && cinfo.out_color_space != JCS_RGB) {
    message = "Unsupported JPEG components";
    return false;
  }
  // The library expands grey and converts YCbCr straight into RGB, or RGBA with opaque alpha.
  cinfo.out_color_space = withoutAlpha ? JCS_RGB : JCS_EXT_RGBA;
  // Progressive pictures keep a whole-image coefficient buffer inside the library: bound
  // it like our own buffers so a forged header cannot claim gigabytes.
  cinfo.mem->max_memory_to_use = static_cast<long>(maxImageBytes());
  if (!CheckDecodeLimits(cinfo.image_width, cinfo.image_height, message)) return false;
  jpeg_calc_output_dimensions(&cinfo);
  return CheckImageSize(cinfo.output_width, cinfo.output_height, message);
}

// The encoder settings of every JPEG output: the library's defaults at `quality`, from
// RGB rows or RGBX rows whose fourth byte is ignored.
void prepareJpegEncode(jpeg_compress_struct& cinfo, JDIMENSION width, JDIMENSION height,
                       int32_t channels, int32_t quality) {
  cinfo.image_width = width;
  cinfo.image_height = height;
  cinfo.input_components = channels == 3 ? 3 : 4;
  cinfo.in_color_space = channels == 3 ? JCS_RGB : JCS_EXT_RGBX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
}

// A libjpeg destination writing into a byte buffer owned by the caller's frame. libjpeg's
// own memory destination frees its buffer when it grows but hands the new one out only at
// the end, so after an error mid-way its last buffer is lost and the first freed twice.
struct BufferDestination {
  jpeg_destination_mgr pub;
  ByteBuffer* bytes;
};

constexpr size_t kFirstOutputBytes = size_t{1} << 16;

void initBufferDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<BufferDestination*>(cinfo->dest);
  bool failed = false;
  try {
    dest->bytes->resize(kFirstOutputBytes);
  } catch (...) {
    failed = true;
  }
  // The error jump must not leave a catch block, which would skip its clean-up.
  if (failed) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
  dest->pub.next_output_byte = dest->bytes->data();
  dest->pub.free_in_buffer = dest->bytes->size();
}

// Called when the buffer is full: doubles it.
boolean growBufferDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<BufferDestination*>(cinfo->dest);
  const size_t used = dest->bytes->size();
  bool failed = false;
  try {
    dest->bytes->resize(used * 2);
  } catch (...) {
    failed = true;
  }
  if (failed) ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 10);
  dest->pub.next_output_byte = dest->bytes->data() + used;
  dest->pub.free_in_buffer = dest->bytes->size() - used;
  return TRUE;
}

void termBufferDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<BufferDestination*>(cinfo->dest);
  dest->bytes->resize(dest->bytes->size() - dest->pub.free_in_buffer);
}

// Points the encoder at `bytes`; the destination lives in the encoder's permanent pool.
void setBufferDestination(jpeg_compress_struct& cinfo, ByteBuffer& bytes) {
  auto* dest = static_cast<BufferDestination*>((*cinfo.mem->alloc_small)(
      reinterpret_cast<j_common_ptr>(&cinfo), JPOOL_PERMANENT, sizeof(BufferDestination)));
  dest->pub.init_destination = initBufferDestination;
  dest->pub.empty_output_buffer = growBufferDestination;
  dest->pub.term_destination = termBufferDestination;
  dest->bytes = &bytes;
  cinfo.dest = &dest->pub;
}

int32_t detectFormat(const ByteBuffer& b) {
  const size_t n = b.size();
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xD8) return kFormatJpeg;
  if (n >= 8 && b[0] == 0x89 && b[1] == 0x50 && b[2] == 0x4E && b[3] == 0x47) return kFormatPng;
  if (n < 12) return kFormatUnknown;
  if (std::memcmp(b.data(), "RIFF", 4) == 0 && std::memcmp(b.data() + 8, "WEBP", 4) == 0) {
    return kFormatWebp;
  }
  if (std::memcmp(b.data() + 4, "ftyp", 4) == 0) return kFormatHeif;
  return kFormatUnknown;
}

bool decodePng(const ByteBuffer& bytes, RgbaImage& image, std::string& message) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, bytes.data(), bytes.size())) {
    png_image_free(&png);
    message = "PNG read header failed";
    return false;
  }
  png.format = PNG_FORMAT_RGBA;
  if (!CheckDecodeLimits(png.width, png.height, message) ||
      !AllocateImage(image, png.width, png.height, message)) {
    png_image_free(&png);
    return false;
  }
  const bool ok = png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) != 0;
  png_image_free(&png);
  if (!ok) {
    image = RgbaImage();
    message = "PNG decode failed";
  }
  return ok;
}

bool decodeWebp(const ByteBuffer& bytes, RgbaImage& image, std::string& message) {
  int width = 0;
  int height = 0;
  if (!WebPGetInfo(bytes.data(), bytes.size(), &width, &height)) {
    message = "WebP header parse failed";
    return false;
  }
  if (!CheckDecodeLimits(width, height, message) || !AllocateImage(image, width, height, message))
    return false;
  // Decoding straight into our buffer avoids a second full-size copy.
  if (WebPDecodeRGBAInto(bytes.data(), bytes.size(), image.pixels.data(), image.pixels.size(),
                         static_cast<int>(image.stride())) == nullptr) {
    image = RgbaImage();
    message = "WebP decode failed";
    return false;
  }
  return true;
}

bool encodePng(const RgbaImage& image, ByteBuffer& output, std::string& message) {
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  // The pipeline keeps alpha for PNG output, whose files are therefore always RGBA.
  png.format = image.channels == 3 ? PNG_FORMAT_RGB : PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  bool ok =
      png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr) != 0;
  if (ok) {
    output.resize(size);
    ok = png_image_write_to_memory(&png, output.data(), &size, 0, image.pixels.data(), 0,
                                   nullptr) != 0;
    output.resize(ok ? size : 0);
  }
  png_image_free(&png);
  if (!ok) message = "PNG encode failed";
  return ok;
}

bool encodeWebp(const RgbaImage& image, int32_t quality, ByteBuffer& output, std::string& message) {
  // The settings of the library's one-call lossy encoder, with its second thread on: the
  // file is the same, the picture is done sooner.
  WebPConfig config;
  WebPPicture picture;
  if (!WebPConfigPreset(&config, WEBP_PRESET_DEFAULT, static_cast<float>(quality)) ||
      !WebPPictureInit(&picture)) {
    message = "WebP encode failed";
    return false;
  }
  config.lossless = 0;
  config.thread_level = 1;
  picture.use_argb = 0;
  picture.width = image.width;
  picture.height = image.height;
  WebPMemoryWriter writer;
  WebPMemoryWriterInit(&writer);
  picture.writer = WebPMemoryWrite;
  picture.custom_ptr = &writer;
  // RGB input gives the same file as opaque RGBA, without the alpha plane's work.
  const auto import = image.channels == 3 ? WebPPictureImportRGB : WebPPictureImportRGBA;
  const bool ok = import(&picture, image.pixels.data(), static_cast<int>(image.stride())) != 0 &&
                  WebPEncode(&config, &picture) != 0;
  WebPPictureFree(&picture);
  if (!ok || writer.size == 0) {
    WebPMemoryWriterClear(&writer);
    message = "WebP encode failed";
    return false;
  }
  try {
    output.assign(writer.mem, writer.mem + writer.size);
  } catch (...) {
    WebPMemoryWriterClear(&writer);
    throw;
  }
  WebPMemoryWriterClear(&writer);
  return true;
}

}  // namespace

int32_t DetectFormat(const ByteBuffer& bytes) { return detectFormat(bytes); }

bool DecodeImage(const ByteBuffer& bytes, int32_t sampleSize, bool withoutAlpha, RgbaImage& image,
                 int32_t& format, std::string& message) {
  if (bytes.empty()) {
    message = "Empty input";
    return false;
  }
  format = detectFormat(bytes);
  switch (format) {
  case kFormatJpeg: return DecodeJpeg(bytes, sampleSize, withoutAlpha, image, message);
  case kFormatPng: return decodePng(bytes, image, message);
  case kFormatWebp: return decodeWebp(bytes, image, message);
  case kFormatHeif: message = "HEIC not supported"; return false;
  default: message = "Unknown image format"; return false;
  }
}

namespace {

// Told of a picture's rows while it is decoded. Neither call may throw: the decoder's
// error jump must not be left by an exception.
class JpegRowWatcher {
public:
  // The first `rows` rows of `image` are written; their pixels no longer change.
  virtual void decoded(const RgbaImage& image, int32_t rows) noexcept = 0;
  // The decode failed: called before the picture is released.
  virtual void failed() noexcept = 0;

protected:
  ~JpegRowWatcher() = default;
};

// Reads the header and, given a picture, decodes into it. Nothing with a destructor lives
// in this frame between setjmp and the last library call, so the jump back skips no clean-up.
bool readJpeg(const ByteBuffer& bytes, int32_t sampleSize, bool withoutAlpha, RgbaImage* image,
              int32_t& width, int32_t& height, std::string& message, unsigned int eighths = 0,
              JpegRowWatcher* watcher = nullptr) {
  jpeg_decompress_struct cinfo;
  JpegErrorManager errors;
  cinfo.err = &errors.pub;
  installJpegErrors(errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    if (watcher != nullptr) watcher->failed();
    if (image != nullptr) *image = RgbaImage();
    message = "JPEG decode failed";
    return false;
  }
  jpeg_create_decompress(&cinfo);
  if (!prepareJpegDecode(cinfo, bytes, sampleSize, withoutAlpha, message, eighths)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  width = static_cast<int32_t>(cinfo.output_width);
  height = static_cast<int32_t>(cinfo.output_height);
  if (image == nullptr) {
    jpeg_destroy_decompress(&cinfo);
    return true;
  }
  if (!AllocateImage(*image, width, height, message, withoutAlpha ? 3 : 4)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  JSAMPROW rows[kJpegRowBatch];
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION first = cinfo.output_scanline;
    const JDIMENSION count = std::min(kJpegRowBatch, cinfo.output_height - first);
    for (JDIMENSION i = 0; i < count; ++i) rows[i] = image->row(static_cast<int32_t>(first + i));
    jpeg_read_scanlines(&cinfo, rows, count);
    if (watcher != nullptr) watcher->decoded(*image, static_cast<int32_t>(cinfo.output_scanline));
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

}  // namespace

bool DecodeJpeg(const ByteBuffer& bytes, int32_t sampleSize, bool withoutAlpha, RgbaImage& image,
                std::string& message) {
  int32_t width = 0;
  int32_t height = 0;
  return readJpeg(bytes, sampleSize, withoutAlpha, &image, width, height, message);
}

bool ReadJpegSize(const ByteBuffer& bytes, int32_t sampleSize, int32_t& width, int32_t& height,
                  std::string& message) {
  return readJpeg(bytes, sampleSize, true, nullptr, width, height, message);
}

bool DecodeJpegEighths(const ByteBuffer& bytes, unsigned int eighths, bool withoutAlpha,
                       RgbaImage& image, std::string& message) {
  int32_t width = 0;
  int32_t height = 0;
  return readJpeg(bytes, 1, withoutAlpha, &image, width, height, message, eighths);
}

namespace {

// Scales the rows the decoder has written on a thread of its own, waiting for more as it
// catches up. Where no thread can be had, the decoder's thread scales them itself.
class ScalingWatcher final : public JpegRowWatcher {
public:
  explicit ScalingWatcher(RgbaImage& out) : m_out(out) {}
  ScalingWatcher(const ScalingWatcher&) = delete;
  ScalingWatcher& operator=(const ScalingWatcher&) = delete;
  ~ScalingWatcher() { stop(); }

  void decoded(const RgbaImage& image, int32_t rows) noexcept override {
    if (m_failed) return;
    if (!m_scaler) {
      try {
        m_scaler.emplace(image, m_out);
      } catch (...) {
        m_failed = true;
        return;
      }
      try {
        m_thread = std::thread([this] { scaleAll(); });
      } catch (...) {
        m_inline = true;
      }
    }
    if (m_inline) {
      scaleReady(rows);
      return;
    }
    {
      const std::lock_guard lock(m_lock);
      m_rows = rows;
    }
    m_changed.notify_one();
  }

  void failed() noexcept override { stop(); }

  // After a decode that succeeded: every row scaled, or false when scaling could not start.
  bool finish() noexcept {
    if (m_thread.joinable()) m_thread.join();
    return !m_failed;
  }

private:
  void scaleAll() {
    for (int32_t y = 0; y < m_out.height; ++y) {
      const int32_t needed = m_scaler->lowerSourceRow(y);
      {
        std::unique_lock lock(m_lock);
        m_changed.wait(lock, [&] { return m_stopped || m_rows > needed; });
        if (m_stopped) return;
      }
      m_scaler->scaleRow(y);
    }
  }

  void scaleReady(int32_t rows) {
    while (m_next < m_out.height && m_scaler->lowerSourceRow(m_next) < rows) m_scaler->scaleRow(m_next++);
  }

  void stop() noexcept {
    {
      const std::lock_guard lock(m_lock);
      m_stopped = true;
    }
    m_changed.notify_one();
    if (m_thread.joinable()) m_thread.join();
  }

  RgbaImage& m_out;
  std::optional<BilinearScaler> m_scaler;
  std::thread m_thread;
  bool m_inline = false;
  bool m_failed = false;
  int32_t m_next = 0;  // the next row to scale inline
  std::mutex m_lock;
  std::condition_variable m_changed;
  int32_t m_rows = 0;  // rows decoded, guarded by m_lock
  bool m_stopped = false;
};

}  // namespace

bool DecodeJpegEighthsResized(const ByteBuffer& bytes, unsigned int eighths, bool withoutAlpha,
                              int32_t newWidth, int32_t newHeight, RgbaImage& out,
                              std::string& message) {
  RgbaImage scaled;
  if (!AllocateImage(scaled, newWidth, newHeight, message, withoutAlpha ? 3 : 4)) return false;
  RgbaImage image;
  int32_t width = 0;
  int32_t height = 0;
  ScalingWatcher watcher(scaled);
  if (!readJpeg(bytes, 1, withoutAlpha, &image, width, height, message, eighths, &watcher)) {
    return false;
  }
  if (!watcher.finish()) {
    message = kImageTooLarge;
    return false;
  }
  out = std::move(scaled);
  return true;
}

namespace {

// The library's part of TranscodeJpeg: one error manager for both ends, and the output
// buffer in the caller's frame so that it is freed however this ends.
bool transcodeJpeg(const ByteBuffer& bytes, int32_t sampleSize, int32_t quality,
                   ByteBuffer& encoded, std::string& message) {
  jpeg_decompress_struct input;
  jpeg_compress_struct output;
  std::memset(&output, 0, sizeof output);  // destroying it before it is created is then a no-op
  JpegErrorManager errors;
  input.err = &errors.pub;
  output.err = &errors.pub;
  installJpegErrors(errors);
  if (setjmp(errors.jump)) {
    message = errors.encoderFailed ? "JPEG encode failed" : "JPEG decode failed";
    jpeg_destroy_compress(&output);
    jpeg_destroy_decompress(&input);
    return false;
  }
  jpeg_create_decompress(&input);
  if (!prepareJpegDecode(input, bytes, sampleSize, true, message)) {
    jpeg_destroy_decompress(&input);
    return false;
  }
  jpeg_start_decompress(&input);
  jpeg_create_compress(&output);
  setBufferDestination(output, encoded);
  prepareJpegEncode(output, input.output_width, input.output_height, 3, quality);
  jpeg_start_compress(&output, TRUE);
  // A few rows at a time, from the decoder's image pool (freed with it).
  JSAMPARRAY rows = (*input.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&input), JPOOL_IMAGE,
                                               input.output_width * 3, kJpegRowBatch);
  while (input.output_scanline < input.output_height) {
    const JDIMENSION count = jpeg_read_scanlines(&input, rows, kJpegRowBatch);
    jpeg_write_scanlines(&output, rows, count);
  }
  // Decoding ends first, as when the whole picture is decoded before encoding.
  jpeg_finish_decompress(&input);
  jpeg_finish_compress(&output);
  jpeg_destroy_compress(&output);
  jpeg_destroy_decompress(&input);
  return true;
}

}  // namespace

bool TranscodeJpeg(const ByteBuffer& bytes, int32_t sampleSize, int32_t quality, ByteBuffer& output,
                   std::string& message) {
  ByteBuffer encoded;
  if (!transcodeJpeg(bytes, sampleSize, quality, encoded, message)) return false;
  output = std::move(encoded);
  return true;
}

bool EncodeImage(const RgbaImage& image, int32_t format, int32_t quality, ByteBuffer& output,
                 std::string& message) {
  switch (format) {
  case kFormatJpeg: return EncodeJpeg(image, quality, output, message);
  case kFormatPng: return encodePng(image, output, message);
  case kFormatHeif: message = "HEIC not supported"; return false;
  case kFormatWebp: return encodeWebp(image, quality, output, message);
  default: message = "Unsupported output format"; return false;
  }
}

namespace {

// The library's part of EncodeJpeg. The output buffer lives in the caller's frame so that
// it is freed however this ends.
bool compressJpeg(const RgbaImage& image, int32_t quality, ByteBuffer& encoded) {
  jpeg_compress_struct cinfo;
  JpegErrorManager errors;
  cinfo.err = &errors.pub;
  installJpegErrors(errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  setBufferDestination(cinfo, encoded);
  prepareJpegEncode(cinfo, static_cast<JDIMENSION>(image.width),
                    static_cast<JDIMENSION>(image.height), image.channels, quality);
  jpeg_start_compress(&cinfo, TRUE);
  JSAMPROW rows[kJpegRowBatch];
  while (cinfo.next_scanline < cinfo.image_height) {
    const JDIMENSION first = cinfo.next_scanline;
    const JDIMENSION count = std::min(kJpegRowBatch, cinfo.image_height - first);
    for (JDIMENSION i = 0; i < count; ++i) {
      rows[i] = const_cast<uint8_t*>(image.row(static_cast<int32_t>(first + i)));
    }
    jpeg_write_scanlines(&cinfo, rows, count);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool EncodeJpeg(const RgbaImage& image, int32_t quality, ByteBuffer& output, std::string& message) {
  ByteBuffer encoded;
  if (!compressJpeg(image, quality, encoded)) {
    message = "JPEG encode failed";
    return false;
  }
  output = std::move(encoded);
  return true;
}

}  // namespace pixelmill_windows
