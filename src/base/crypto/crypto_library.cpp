#include "base/crypto/crypto_library.h"

namespace {

// The library's ABI name; a new major version would change the functions used here.
static_assert(OPENSSL_VERSION_MAJOR == 3, "the loader opens libcrypto.so.3");
constexpr char kSoname[] = "libcrypto.so.3";

}  // namespace

std::unique_ptr<CryptoLibrary> CryptoLibrary::open(const char* soname) {
  return fixed_library::open(
      soname, std::unique_ptr<CryptoLibrary>(new CryptoLibrary),
      [](CryptoLibrary& library, fixed_library::Resolver& resolve) { SL_CRYPTO_FUNCTIONS(SL_FIXED_LIBRARY_RESOLVE) });
}

const CryptoLibrary& CryptoLibrary::required() {
  static const std::unique_ptr<CryptoLibrary> library = open(kSoname);
  return fixed_library::required(library.get(), "the cryptography library", kSoname);
}
