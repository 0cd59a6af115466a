#include "base/zip/zip_library.h"

namespace {

// The library's ABI name; a new major version would change the functions used here.
static_assert(LIBZIP_VERSION_MAJOR == 1, "the loader opens libzip.so.4");
constexpr char kSoname[] = "libzip.so.4";

}  // namespace

std::unique_ptr<ZipLibrary> ZipLibrary::open(const char* soname) {
  return fixed_library::open(
      soname, std::unique_ptr<ZipLibrary>(new ZipLibrary),
      [](ZipLibrary& library, fixed_library::Resolver& resolve) { SL_ZIP_FUNCTIONS(SL_FIXED_LIBRARY_RESOLVE) });
}

const ZipLibrary& ZipLibrary::required() {
  static const std::unique_ptr<ZipLibrary> library = open(kSoname);
  return fixed_library::required(library.get(), "the archive library", kSoname);
}
