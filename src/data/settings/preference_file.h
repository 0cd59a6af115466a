#pragma once

#include <QCoroTask>
#include <QHash>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

// The platform's simple preference store: a flat map of keys to bool, 64-bit int and
// string kept in one JSON file, loaded once and then read from memory. A write changes
// memory at once and rewrites the file atomically.
class PreferenceFile {
public:
  explicit PreferenceFile(QString path) : m_path(std::move(path)) {}
  // The process's store in the support folder (registered by AppServices, loaded on first use).
  static std::shared_ptr<PreferenceFile> instance();
  static QString defaultPath();

  // Reads the file. A file that does not parse is moved aside (kept, never deleted) and
  // the store starts empty.
  void load();
  [[nodiscard]] QVariant value(const QString& key) const { return m_values.value(key); }
  // False when the file could not be written (memory holds the value anyway).
  QCoro::Task<bool> setValue(QString key, QVariant value);
  QCoro::Task<bool> remove(QString key);
  [[nodiscard]] const QString& path() const { return m_path; }

private:
  bool persist();

  QString m_path;
  QHash<QString, QVariant> m_values;
};

// The app's thin typed wrapper over the platform preference store.
class PreferenceStore {
public:
  // Obtains the platform store (loaded on first use).
  QCoro::Task<void> init();
  // For tests: use this platform store.
  void setPlatform(std::shared_ptr<PreferenceFile> file) { m_file = std::move(file); }

  // A stored value of another kind throws KvTypeError.
  [[nodiscard]] std::optional<bool> getBool(const QString& key, std::optional<bool> defaultValue = std::nullopt) const;
  [[nodiscard]] std::optional<qint64> getInt(const QString& key,
                                             std::optional<qint64> defaultValue = std::nullopt) const;
  [[nodiscard]] std::optional<QString> getString(const QString& key) const;
  QCoro::Task<bool> setBool(const QString& key, bool value);
  QCoro::Task<bool> setInt(const QString& key, qint64 value);
  QCoro::Task<bool> setString(const QString& key, const QString& value);
  QCoro::Task<bool> remove(const QString& key);

private:
  PreferenceFile& file() const;
  template <typename T> std::optional<T> typed(const QString& key) const;
  std::shared_ptr<PreferenceFile> m_file;
};
