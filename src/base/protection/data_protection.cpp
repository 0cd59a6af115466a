/*
 * Encrypts short texts for storage and opens them again with AES-256-GCM under one key held in
 * memory. load fetches the key from the key source, or setKey supplies it; protect and unprotect
 * throw until then. protect packs version, nonce, cipher text and tag into one Base64 string, and
 * protectedBytes recognises that layout without needing the key. read combines both checks to tell
 * an opened value, an unreadable one and clear text apart.
 */
#include "base/protection/data_protection.h"

#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"

#include "base/crypto/crypto_library.h"

#include <memory>

namespace {

// protectedBytes refuses any other first byte, so changing this alone would make read take values
// already stored for clear text.
constexpr char kVersion = 1;
// This is GCM's default nonce length in the library, so neither direction sets a length on the
// context.
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

using CipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherCtx newCtx() {
  const CryptoLibrary& crypto = CryptoLibrary::required();
  CipherCtx ctx(crypto.EVP_CIPHER_CTX_new(), crypto.EVP_CIPHER_CTX_free);
  if (!ctx) throw ProtectionError("cannot create a cipher context");
  return ctx;
}

auto* bytes(QByteArray& a) { return reinterpret_cast<unsigned char*>(a.data()); }
auto* bytes(const QByteArray& a) { return reinterpret_cast<const unsigned char*>(a.constData()); }

}  // namespace

std::shared_ptr<IKeySource> DataProtection::defaultKeySource() {
  return std::make_shared<SystemKeySource>(u"Savorlark"_s, u"data-protection-key"_s,
                                           AppFileManager::instance().configPath() + u"/protection.key"_s);
}

QCoro::Task<void> DataProtection::load() {
  if (isLoaded()) co_return;
  QByteArray key = co_await m_source->loadKey();
  setKey(key);
}

// A key of the wrong size is refused before m_key changes, so a key already loaded stays in use.
void DataProtection::setKey(const QByteArray& key) {
  if (key.size() != IKeySource::kKeySize) throw ProtectionError("the protection key has the wrong size");
  m_key = key;
}

QString DataProtection::protect(const QString& plain) const {
  if (!isLoaded()) throw ProtectionError("data protection is used before its key is loaded");
  const QByteArray input = plain.toUtf8();
  // Five bytes of input give 1 + 12 + 5 + 16 = 34: the nonce starts at offset 1, the cipher text
  // at 13 and the tag at 18.
  QByteArray out(1 + kNonceSize + input.size() + kTagSize, '\0');
  out[0] = kVersion;
  unsigned char* nonce = bytes(out) + 1;
  const CryptoLibrary& crypto = CryptoLibrary::required();
  // A GCM nonce must not repeat under one key. Drawing a new one for each call also makes equal
  // texts give different stored values.
  if (crypto.RAND_bytes(nonce, kNonceSize) != 1) throw ProtectionError("the system random generator failed");
  auto ctx = newCtx();
  int len = 0;
  unsigned char* cipher = nonce + kNonceSize;
  // GCM output is as long as its input, so the tag belongs right after input.size() bytes. It can
  // be fetched only after the final step, and the chain stops at the first call that fails.
  bool ok = crypto.EVP_EncryptInit_ex(ctx.get(), crypto.EVP_aes_256_gcm(), nullptr, bytes(m_key), nonce) == 1 &&
            crypto.EVP_EncryptUpdate(ctx.get(), cipher, &len, bytes(input), static_cast<int>(input.size())) == 1 &&
            crypto.EVP_EncryptFinal_ex(ctx.get(), cipher + len, &len) == 1 &&
            crypto.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize, cipher + input.size()) == 1;
  if (!ok) throw ProtectionError("encryption failed");
  return QString::fromLatin1(out.toBase64());
}

namespace {

// The decoded bytes when the text has the protected form, whatever the key.
std::optional<QByteArray> protectedBytes(const QString& stored) {
  // Strict decoding refuses characters outside Base64 instead of skipping them, which rules out
  // much ordinary clear text.
  auto decoded = QByteArray::fromBase64Encoding(stored.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
  if (!decoded) return std::nullopt;
  QByteArray data = std::move(decoded.decoded);
  // The size test comes first so that at(0) is valid. The minimum of 29 bytes is the form of an
  // empty plain text.
  if (data.size() < 1 + kNonceSize + kTagSize || data.at(0) != kVersion) return std::nullopt;
  return data;
}

}  // namespace

bool DataProtection::looksProtected(const QString& stored) { return protectedBytes(stored).has_value(); }

std::optional<QString> DataProtection::unprotect(const QString& stored) const {
  if (!isLoaded()) throw ProtectionError("data protection is used before its key is loaded");
  const auto decoded = protectedBytes(stored);
  if (!decoded) return std::nullopt;
  const QByteArray& data = *decoded;
  // protectedBytes has checked the minimum size, so this is never negative; 34 stored bytes give
  // 5.
  const qsizetype cipherSize = data.size() - 1 - kNonceSize - kTagSize;
  const unsigned char* nonce = bytes(data) + 1;
  const unsigned char* cipher = nonce + kNonceSize;
  // A copy, because the control call takes a non-const pointer.
  QByteArray tag = data.right(kTagSize);
  QByteArray plain(cipherSize, '\0');
  const CryptoLibrary& crypto = CryptoLibrary::required();
  auto ctx = newCtx();
  int len = 0;
  // The tag must be set before the final step, which verifies it. Until that succeeds, the bytes
  // in plain are unauthenticated, so any failure discards them.
  const bool ok = crypto.EVP_DecryptInit_ex(ctx.get(), crypto.EVP_aes_256_gcm(), nullptr, bytes(m_key), nonce) == 1 &&
                  crypto.EVP_DecryptUpdate(ctx.get(), bytes(plain), &len, cipher, static_cast<int>(cipherSize)) == 1 &&
                  crypto.EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1 &&
                  crypto.EVP_DecryptFinal_ex(ctx.get(), bytes(plain) + len, &len) == 1;
  if (!ok) return std::nullopt;
  return QString::fromUtf8(plain);
}

DataProtection::Readback DataProtection::read(const QString& stored) const {
  // The order matters: only text that neither opens nor has the protected form may be reported as
  // clear.
  if (auto plain = unprotect(stored)) return {*plain, false, false};
  if (looksProtected(stored)) {
    // Never taken as clear text: storing it again "protected" would destroy the real value.
    ILogger::ifRegistered([](ILogger& log) {
      log.warning(
          u"A protected value cannot be opened with the current protection key (the key changed "
          u"or the value was damaged); it is treated as absent and the user must sign in again"_s);
    });
    return {QString(), false, true};
  }
  return {stored, true, false};
}
