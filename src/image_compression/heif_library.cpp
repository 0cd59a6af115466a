#include "image_compression/heif_library.h"

#include <dlfcn.h>

namespace {

// The library's ABI name; a new major version would change the functions used here.
static_assert(LIBHEIF_NUMERIC_VERSION >> 24 == 1, "the loader opens libheif.so.1");
constexpr char kSoname[] = "libheif.so.1";

template <typename Function> bool resolve(void* handle, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(handle, name));
  return out != nullptr;
}

}  // namespace

std::unique_ptr<HeifLibrary> HeifLibrary::open(const char* soname) {
  // Local: the codecs' symbols stay out of the program's global scope.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  std::unique_ptr<HeifLibrary> library(new HeifLibrary);
  const bool complete = resolve(handle, "heif_context_alloc", library->contextAlloc) &&
                        resolve(handle, "heif_context_free", library->contextFree) &&
                        resolve(handle, "heif_context_read_from_memory_without_copy",
                                library->readFromMemoryWithoutCopy) &&
                        resolve(handle, "heif_context_get_primary_image_handle", library->primaryImageHandle) &&
                        resolve(handle, "heif_image_handle_release", library->imageHandleRelease) &&
                        resolve(handle, "heif_image_handle_get_width", library->imageHandleWidth) &&
                        resolve(handle, "heif_image_handle_get_height", library->imageHandleHeight) &&
                        resolve(handle, "heif_decode_image", library->decodeImage) &&
                        resolve(handle, "heif_image_release", library->imageRelease);
  if (!complete) {
    dlclose(handle);
    return nullptr;
  }
  // Never closed: decoders may keep threads or state of their own until the process ends.
  return library;
}

const HeifLibrary* HeifLibrary::shared() {
  static const std::unique_ptr<HeifLibrary> library = open(kSoname);
  return library.get();
}
