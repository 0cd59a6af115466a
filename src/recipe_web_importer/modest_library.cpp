#include "recipe_web_importer/modest_library.h"

#include <dlfcn.h>

#include <stdexcept>

namespace {

// The library's ABI name.
constexpr char kSoname[] = "libmodest.so.0";

}  // namespace

std::unique_ptr<ModestLibrary> ModestLibrary::open(const char* soname) {
  // Local: its symbols stay out of the program's global scope.
  void* handle = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!handle) return nullptr;
  std::unique_ptr<ModestLibrary> library(new ModestLibrary);
  bool complete = true;
#define SL_MODEST_RESOLVE(name) \
  library->name = reinterpret_cast<decltype(&::name)>(dlsym(handle, #name)); \
  complete = complete && library->name != nullptr;
  SL_MODEST_FUNCTIONS(SL_MODEST_RESOLVE)
#undef SL_MODEST_RESOLVE
  if (!complete) {
    dlclose(handle);
    return nullptr;
  }
  // Never closed: each thread's parser lives until the thread ends.
  return library;
}

const ModestLibrary& ModestLibrary::required() {
  static const std::unique_ptr<ModestLibrary> library = open(kSoname);
  if (!library) throw std::runtime_error("the HTML parser library (libmodest.so.0) could not be loaded");
  return *library;
}
