#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <memory>
#include <stdexcept>

// Thrown when the protection key cannot be loaded or created, or a secret cannot be
// protected.
class ProtectionError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Where the per-user protection key lives. loadKey gives the 32-byte key, creating and
// keeping a new one when none exists yet.
class IKeySource {
public:
  static constexpr int kKeySize = 32;
  virtual ~IKeySource() = default;
  virtual QCoro::Task<QByteArray> loadKey() = 0;
};

// The key in a file that only the user may read (mode 0600).
class KeyFileSource : public IKeySource {
public:
  explicit KeyFileSource(QString path) : m_path(std::move(path)) {}
  QCoro::Task<QByteArray> loadKey() override;
  // The key held in the file, or an empty array when there is no well-formed key file.
  [[nodiscard]] QByteArray readExisting() const;
  // Replaces the file's content by this key (mode 0600, written atomically).
  void write(const QByteArray& key) const;
  [[nodiscard]] const QString& path() const { return m_path; }

private:
  QString m_path;
};

// The key in the desktop's Secret Service; when no keyring answers, the key file serves.
// A key file left from a time without keyring is copied into the keyring once, so secrets
// protected with it stay readable; the file keeps the same key (mode 0600) so a start where
// the keyring does not answer still reads them.
class SystemKeySource : public IKeySource {
public:
  SystemKeySource(QString service, QString entry, QString keyFilePath,
                  std::chrono::milliseconds timeout = std::chrono::seconds(10))
      : m_service(std::move(service)), m_entry(std::move(entry)), m_file(std::move(keyFilePath)), m_timeout(timeout) {}
  QCoro::Task<QByteArray> loadKey() override;

private:
  QString m_service, m_entry;
  KeyFileSource m_file;
  std::chrono::milliseconds m_timeout;
};

// A fresh random key from the system's generator.
QByteArray newProtectionKey();
