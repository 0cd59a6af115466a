#pragma once

#include <openssl/evp.h>
#include <openssl/rand.h>

#include "base/util/fixed_library.h"

#include <memory>

// OpenSSL's libcrypto, opened at its first use instead of at every start (a fixed library:
// base/util/fixed_library.h): nothing the first frame draws needs it.
class CryptoLibrary {
public:
  // The program's copy, opened at the first call (from any thread); throws when the library or
  // one of its functions is missing.
  static const CryptoLibrary& required();
  // Opens the library of that name; null when it or one of the functions is missing.
  static std::unique_ptr<CryptoLibrary> open(const char* soname);

#define SL_CRYPTO_FUNCTIONS(X) \
  X(EVP_CIPHER_CTX_ctrl) \
  X(EVP_CIPHER_CTX_free) \
  X(EVP_CIPHER_CTX_new) \
  X(EVP_DecryptFinal_ex) \
  X(EVP_DecryptInit_ex) \
  X(EVP_DecryptUpdate) \
  X(EVP_DigestFinal_ex) \
  X(EVP_DigestInit_ex) \
  X(EVP_DigestUpdate) \
  X(EVP_DigestVerify) \
  X(EVP_DigestVerifyInit) \
  X(EVP_EncryptFinal_ex) \
  X(EVP_EncryptInit_ex) \
  X(EVP_EncryptUpdate) \
  X(EVP_MD_CTX_free) \
  X(EVP_MD_CTX_new) \
  X(EVP_PKEY_free) \
  X(EVP_PKEY_new_raw_public_key) \
  X(EVP_aes_256_gcm) \
  X(EVP_md5) \
  X(EVP_sha256) \
  X(RAND_bytes)
  SL_CRYPTO_FUNCTIONS(SL_FIXED_LIBRARY_MEMBER)

private:
  CryptoLibrary() = default;
};
