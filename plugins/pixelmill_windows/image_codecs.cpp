#include "image_pipeline.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
#include <webp/decode.h>
#include <webp/encode.h>

#ifndef JCS_EXTENSIONS
#error "libjpeg-turbo's colour-space extensions are required"
#endif

namespace pixelmill_windows {

namespace {

// libjpeg's error manager whose exit jumps back to the calling step.
struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

[[noreturn]] void jpegErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->jump, 1);
}

// A source that ends before its image data is a failed decode, not a picture padded with
// grey; other warnings are ignored and nothing is printed.
void jpegEmitMessage(j_common_ptr cinfo, int level) {
  if (level < 0 && cinfo->err->msg_code == JWRN_JPEG_EOF) jpegErrorExit(cinfo);
}

void jpegOutputMessage(j_common_ptr) {}

void installJpegErrors(JpegErrorManager& manager) {
  jpeg_std_error(&manager.pub);
  manager.pub.error_exit = jpegErrorExit;
  manager.pub.emit_message = jpegEmitMessage;
  manager.pub.output_message = jpegOutputMessage;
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
  if (!AllocateImage(image, png.width, png.height, message)) {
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
  if (!AllocateImage(image, width, height, message)) return false;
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
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  bool ok = png_image_write_to_memory(&png, nullptr, &size, 0, image.pixels.data(), 0, nullptr) != 0;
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
  uint8_t* encoded = nullptr;
  const size_t size = WebPEncodeRGBA(image.pixels.data(), image.width, image.height,
                                     static_cast<int>(image.stride()),
                                     static_cast<float>(quality), &encoded);
  if (encoded == nullptr || size == 0) {
    WebPFree(encoded);
    message = "WebP encode failed";
    return false;
  }
  try {
    output.assign(encoded, encoded + size);
  } catch (...) {
    WebPFree(encoded);
    throw;
  }
  WebPFree(encoded);
  return true;
}

}  // namespace

bool DecodeImage(const ByteBuffer& bytes, int32_t sampleSize, RgbaImage& image, int32_t& format,
                 std::string& message) {
  if (bytes.empty()) {
    message = "Empty input";
    return false;
  }
  format = detectFormat(bytes);
  switch (format) {
  case kFormatJpeg: return DecodeJpeg(bytes, sampleSize, image, message);
  case kFormatPng: return decodePng(bytes, image, message);
  case kFormatWebp: return decodeWebp(bytes, image, message);
  case kFormatHeif: message = "HEIC not supported"; return false;
  default: message = "Unknown image format"; return false;
  }
}

bool DecodeJpeg(const ByteBuffer& bytes, int32_t sampleSize, RgbaImage& image,
                std::string& message) {
  // Nothing with a destructor lives in this frame between setjmp and the last library
  // call, so the jump back skips no clean-up.
  jpeg_decompress_struct cinfo;
  JpegErrorManager errors;
  cinfo.err = &errors.pub;
  installJpegErrors(errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_decompress(&cinfo);
    image = RgbaImage();
    message = "JPEG decode failed";
    return false;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&cinfo, TRUE);

  const unsigned int denom = sampleSize >= 8 ? 8 : sampleSize >= 4 ? 4 : sampleSize >= 2 ? 2 : 1;
  cinfo.scale_num = 1;
  cinfo.scale_denom = denom;
  // The library's own choice of output is grey or RGB for pictures we accept, CMYK and
  // unknown spaces for the rest.
  if (cinfo.out_color_space != JCS_GRAYSCALE && cinfo.out_color_space != JCS_RGB) {
    jpeg_destroy_decompress(&cinfo);
    message = "Unsupported JPEG components";
    return false;
  }
  // The library expands grey and converts YCbCr straight into RGBA with opaque alpha.
  cinfo.out_color_space = JCS_EXT_RGBA;
  // Progressive pictures keep a whole-image coefficient buffer inside the library: bound
  // it like our own buffers so a forged header cannot claim gigabytes.
  cinfo.mem->max_memory_to_use = static_cast<long>(maxImageBytes());
  jpeg_calc_output_dimensions(&cinfo);
  if (!AllocateImage(image, cinfo.output_width, cinfo.output_height, message)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_start_decompress(&cinfo);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = image.row(static_cast<int32_t>(cinfo.output_scanline));
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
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

// The library's part of EncodeJpeg. The memory destination lives in the caller's frame so
// that its value is well defined after the jump back from an error.
bool compressJpeg(const RgbaImage& image, int32_t quality, unsigned char** buffer,
                  unsigned long* size) {
  jpeg_compress_struct cinfo;
  JpegErrorManager errors;
  cinfo.err = &errors.pub;
  installJpegErrors(errors);
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, buffer, size);
  cinfo.image_width = static_cast<JDIMENSION>(image.width);
  cinfo.image_height = static_cast<JDIMENSION>(image.height);
  // RGBX input drops the alpha byte exactly as converting each row to RGB would.
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_RGBX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality < 1 ? 1 : quality > 100 ? 100 : quality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<uint8_t*>(image.row(static_cast<int32_t>(cinfo.next_scanline)));
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

}  // namespace

bool EncodeJpeg(const RgbaImage& image, int32_t quality, ByteBuffer& output, std::string& message) {
  unsigned char* buffer = nullptr;  // allocated by the library's memory destination
  unsigned long size = 0;
  bool ok = compressJpeg(image, quality, &buffer, &size);
  if (!ok) {
    message = "JPEG encode failed";
  } else {
    try {
      output.assign(buffer, buffer + size);
    } catch (...) {
      ok = false;
      message = kImageTooLarge;
    }
  }
  std::free(buffer);
  return ok;
}

}  // namespace pixelmill_windows
