#pragma once

#include "base/protection/key_source.h"
#include "base/service/service_interface.h"

#include <QString>

#include <optional>

// Protects secrets at rest (the session token and what carries it): AES-256-GCM under the
// per-user key, kept as Base64 text. The key is loaded once; protect/unprotect are then
// synchronous so settings getters and row readers can use them.
class DataProtection : public ServiceInterface<DataProtection> {
public:
  explicit DataProtection(std::shared_ptr<IKeySource> source) : m_source(std::move(source)) {}
  // The composition root's source: Secret Service, else the key file in the config folder.
  static std::shared_ptr<IKeySource> defaultKeySource();

  // Loads (or creates) the key. Throws ProtectionError; a later call retries.
  QCoro::Task<void> load();
  // For tests and tools: use this key directly (32 bytes).
  void setKey(const QByteArray& key);
  [[nodiscard]] bool isLoaded() const { return !m_key.isEmpty(); }

  // Base64 of version byte, nonce, cipher text and tag. Throws ProtectionError before load.
  [[nodiscard]] QString protect(const QString& plain) const;
  // The plain text, or nothing when the text is not a value protected with this key.
  [[nodiscard]] std::optional<QString> unprotect(const QString& stored) const;

  // Whether the text has the protected form (version byte, nonce, tag), whatever the key.
  [[nodiscard]] static bool looksProtected(const QString& stored);

  // A stored value as read back: the plain text, and whether it was stored in the clear
  // (a value from before protection, which the caller then stores protected). A value in
  // the protected form that this key cannot open is unreadable: text is empty, the caller
  // treats it as absent (the user signs in again) and leaves the stored value alone.
  struct Readback {
    QString text;
    bool wasClear = false;
    bool unreadable = false;
  };
  [[nodiscard]] Readback read(const QString& stored) const;

private:
  std::shared_ptr<IKeySource> m_source;
  QByteArray m_key;
};
