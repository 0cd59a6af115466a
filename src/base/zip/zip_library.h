#pragma once

#include <zip.h>

#include "base/util/fixed_library.h"

#include <memory>

// libzip, opened at its first use instead of at every start (a fixed library:
// base/util/fixed_library.h): only recipe files, Markdown archives and diagnostic bundles need
// it, and linked it would load libcrypto with it before the first frame.
class ZipLibrary {
public:
  // The program's copy, opened at the first call (from any thread); throws when the library or
  // one of its functions is missing.
  static const ZipLibrary& required();
  // Opens the library of that name; null when it or one of the functions is missing.
  static std::unique_ptr<ZipLibrary> open(const char* soname);

#define SL_ZIP_FUNCTIONS(X) \
  X(zip_close) \
  X(zip_dir_add) \
  X(zip_discard) \
  X(zip_error_fini) \
  X(zip_error_init_with_code) \
  X(zip_error_strerror) \
  X(zip_fclose) \
  X(zip_file_add) \
  X(zip_file_get_external_attributes) \
  X(zip_file_set_external_attributes) \
  X(zip_file_set_mtime) \
  X(zip_file_strerror) \
  X(zip_fopen_index) \
  X(zip_fread) \
  X(zip_get_num_entries) \
  X(zip_open) \
  X(zip_source_buffer) \
  X(zip_source_file) \
  X(zip_source_free) \
  X(zip_stat_index) \
  X(zip_stat_init) \
  X(zip_strerror)
  SL_ZIP_FUNCTIONS(SL_FIXED_LIBRARY_MEMBER)

private:
  ZipLibrary() = default;
};

// The program's libzip (ZipLibrary::required()).
inline const ZipLibrary& libzip() { return ZipLibrary::required(); }
