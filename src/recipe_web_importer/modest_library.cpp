/*
 * Opens the HTML parser at run time and resolves the functions listed in SL_MODEST_FUNCTIONS.
 */
#include "recipe_web_importer/modest_library.h"

namespace {

// The library's ABI name.
constexpr char kSoname[] = "libmodest.so.0";

}  // namespace

std::unique_ptr<ModestLibrary> ModestLibrary::open(const char* soname) {
  return fixed_library::open(
      soname, std::unique_ptr<ModestLibrary>(new ModestLibrary),
      [](ModestLibrary& library, fixed_library::Resolver& resolve) { SL_MODEST_FUNCTIONS(SL_FIXED_LIBRARY_RESOLVE) });
}

const ModestLibrary& ModestLibrary::required() {
  // Set once even when threads race; a null from a failed open is kept, so later calls do not
  // retry.
  static const std::unique_ptr<ModestLibrary> library = open(kSoname);
  return fixed_library::required(library.get(), "the HTML parser library", kSoname);
}
