#pragma once

#include <memory>

// A system library opened at its first use instead of at every start: by its fixed ABI name
// through the system's library search (never a path of outside input), local (its symbols stay
// out of the program's global scope), and kept loaded to the end (libraries keep per-thread
// state until each thread ends). A library's class lists its functions in an X-macro; each
// member is the library's function of that name, typed by its header (SL_FIXED_LIBRARY_MEMBER).
namespace fixed_library {

// Finds the functions of one opened library; complete() once every one asked for was there.
class Resolver {
public:
  explicit Resolver(void* handle) : m_handle(handle) {}
  template <typename Function> void operator()(Function& out, const char* name) {
    out = reinterpret_cast<Function>(symbol(name));
    m_complete = m_complete && out != nullptr;
  }
  [[nodiscard]] bool complete() const { return m_complete; }

private:
  void* symbol(const char* name) const;
  void* m_handle;
  bool m_complete = true;
};

void* openHandle(const char* soname);
void closeHandle(void* handle);
// Throws the error of a library that could not be loaded.
[[noreturn]] void throwMissing(const char* what, const char* soname);

// Opens soname and fills `library` through fill(library, resolver); null when the library or
// one of its functions is missing.
template <typename Library, typename Fill>
std::unique_ptr<Library> open(const char* soname, std::unique_ptr<Library> library, Fill fill) {
  void* handle = openHandle(soname);
  if (!handle) return nullptr;
  Resolver resolve(handle);
  fill(*library, resolve);
  if (!resolve.complete()) {
    closeHandle(handle);
    return nullptr;
  }
  return library;
}

// The library, or the error that it could not be loaded.
template <typename Library> const Library& required(const Library* library, const char* what, const char* soname) {
  if (!library) throwMissing(what, soname);
  return *library;
}

}  // namespace fixed_library

#define SL_FIXED_LIBRARY_MEMBER(name) decltype(&::name) name = nullptr;
#define SL_FIXED_LIBRARY_RESOLVE(name) resolve(library.name, #name);
