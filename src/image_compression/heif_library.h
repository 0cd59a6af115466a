#pragma once

#include <libheif/heif.h>

#include <memory>

// libheif, opened at the first HEIF picture instead of at every start: the library and the
// codecs under it (x265, libde265, dav1d, aom) are a good part of what a start would map,
// and only a HEIF picture needs them. Opened by its fixed name through the system's library
// search, never from a path of outside input, and kept loaded to the end.
class HeifLibrary {
public:
  // The program's copy, opened at the first call (from any thread); null when the library
  // or one of its functions is missing.
  static const HeifLibrary* shared();
  // Opens the library of that name; null when it or one of the functions is missing.
  static std::unique_ptr<HeifLibrary> open(const char* soname);

  decltype(&heif_context_alloc) contextAlloc = nullptr;
  decltype(&heif_context_free) contextFree = nullptr;
  decltype(&heif_context_read_from_memory_without_copy) readFromMemoryWithoutCopy = nullptr;
  decltype(&heif_context_get_primary_image_handle) primaryImageHandle = nullptr;
  decltype(&heif_image_handle_release) imageHandleRelease = nullptr;
  decltype(&heif_image_handle_get_width) imageHandleWidth = nullptr;
  decltype(&heif_image_handle_get_height) imageHandleHeight = nullptr;
  decltype(&heif_decode_image) decodeImage = nullptr;
  decltype(&heif_image_release) imageRelease = nullptr;

private:
  HeifLibrary() = default;
};
