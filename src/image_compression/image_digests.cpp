/*
 * Computes MD5 and SHA-256 digests as lowercase hex text through the loaded crypto library. Each
 * digest runs through begin(), add() and finish() in that order, on a context that frees itself. A
 * failing step throws, so no partial digest is returned.
 */
#include "image_compression/image_digests.h"

#include "base/crypto/crypto_library.h"

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace {
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

DigestContext begin(const EVP_MD* kind) {
  const CryptoLibrary& crypto = CryptoLibrary::required();
  DigestContext ctx(crypto.EVP_MD_CTX_new(), crypto.EVP_MD_CTX_free);
  if (!ctx || crypto.EVP_DigestInit_ex(ctx.get(), kind, nullptr) != 1) throw std::runtime_error("digest unavailable");
  return ctx;
}

void add(const DigestContext& ctx, QByteArrayView bytes) {
  if (CryptoLibrary::required().EVP_DigestUpdate(ctx.get(), bytes.data(), static_cast<size_t>(bytes.size())) != 1)
    throw std::runtime_error("digest failed");
}

QString finish(const DigestContext& ctx) {
  unsigned char out[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  if (CryptoLibrary::required().EVP_DigestFinal_ex(ctx.get(), out, &size) != 1)
    throw std::runtime_error("digest failed");
  // Two characters per byte: 16 bytes of MD5 give 32 characters, 32 bytes of SHA-256 give 64.
  return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out), int(size)).toHex());
}

QString one(const EVP_MD* kind, QByteArrayView bytes) {
  const DigestContext ctx = begin(kind);
  add(ctx, bytes);
  return finish(ctx);
}
}  // namespace

QString sha256Hex(QByteArrayView bytes) { return one(CryptoLibrary::required().EVP_sha256(), bytes); }

QString md5Hex(QByteArrayView bytes) { return one(CryptoLibrary::required().EVP_md5(), bytes); }

ImageDigests imageDigests(QByteArrayView bytes) {
  constexpr qsizetype kSlice = qsizetype(1) << 18;  // well inside the core's own cache
  const CryptoLibrary& crypto = CryptoLibrary::required();
  const DigestContext md5 = begin(crypto.EVP_md5());
  const DigestContext sha = begin(crypto.EVP_sha256());
  // Both digests take a slice while it is still cached. 600000 bytes make slices of 262144, 262144
  // and 75712; empty input skips the loop and gives the digests of no bytes.
  for (qsizetype at = 0; at < bytes.size(); at += kSlice) {
    const QByteArrayView slice = bytes.sliced(at, std::min(kSlice, bytes.size() - at));
    add(md5, slice);
    add(sha, slice);
  }
  return {finish(md5), finish(sha)};
}
