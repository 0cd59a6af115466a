/*
 * Keeps the dynamic loader calls out of the header, whose open() template uses them.
 */
#include "base/util/fixed_library.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace fixed_library {

void* Resolver::symbol(const char* name) const { return dlsym(m_handle, name); }

// RTLD_NOW makes unresolved functions fail here, not at a later call.
void* openHandle(const char* soname) { return dlopen(soname, RTLD_NOW | RTLD_LOCAL); }

void closeHandle(void* handle) { dlclose(handle); }

void throwMissing(const char* what, const char* soname) {
  throw std::runtime_error(std::string(what) + " (" + soname + ") could not be loaded");
}

}  // namespace fixed_library
