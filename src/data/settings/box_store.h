#pragma once

#include "data/settings/box_codec.h"

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class BoxStore;

using BoxEntries = QList<QPair<QString, QVariant>>;

// One named box: a map of string keys to box values, held in memory while open and kept
// in one file, rewritten atomically on every change. Entries keep their insertion order.
class Box {
public:
  Box(QString name, QString folder, std::weak_ptr<BoxStore> store);

  [[nodiscard]] const QString& name() const { return m_name; }
  [[nodiscard]] const QString& folder() const { return m_folder; }
  [[nodiscard]] QString filePath() const;
  [[nodiscard]] bool isOpen() const { return m_open; }

  // Reads answer from memory; on a closed box they throw BoxStoreError.
  [[nodiscard]] QVariant get(const QString& key) const;
  [[nodiscard]] bool containsKey(const QString& key) const;
  [[nodiscard]] QList<QVariant> values() const;
  [[nodiscard]] BoxEntries entries() const;

  // Memory changes at once, so a read right after sees the value; the file write may
  // throw BoxStoreError. An invalid value is stored as none.
  QCoro::Task<void> put(const QString& key, const QVariant& value);
  QCoro::Task<void> putAll(const BoxEntries& entries);
  QCoro::Task<void> remove(const QString& key);
  QCoro::Task<void> clear();
  QCoro::Task<void> close();

private:
  friend class BoxStore;
  void load(const QByteArray& fileData, const BoxAdapters* adapters);
  void persist();
  void checkOpen() const;
  // Throws BoxStoreError for a value the store cannot encode, before anything changes.
  void validate(const QVariant& value) const;
  void set(const QString& key, const QVariant& value);

  QString m_name, m_folder;
  std::weak_ptr<BoxStore> m_store;
  QStringList m_order;
  QHash<QString, QVariant> m_values;
  bool m_open = true;
};

// The embedded key-value box store: a home folder, the open boxes by name and the
// registered object adapters. One per process, found through the service registry.
class BoxStore : public std::enable_shared_from_this<BoxStore> {
public:
  static std::shared_ptr<BoxStore> instance();

  void setHomePath(const QString& folder) { m_home = folder; }
  [[nodiscard]] const QString& homePath() const { return m_home; }

  // The file name of a box: its name in lower case with the store's extension.
  static QString fileName(const QString& name);
  static QString filePath(const QString& name, const QString& folder);
  [[nodiscard]] static bool boxExists(const QString& name, const QString& folder);

  // Opens the box (the folder is made when missing; an empty folder means the home
  // folder). A box of that name that is already open is given as it is. Throws
  // BoxStoreError for a file that cannot be read.
  QCoro::Task<std::shared_ptr<Box>> openBox(const QString& name, const QString& folder = {});
  [[nodiscard]] bool isBoxOpen(const QString& name) const;
  // The open box of that name; throws BoxStoreError when none is open.
  [[nodiscard]] std::shared_ptr<Box> box(const QString& name) const;
  // All entries of a box file without opening the box; empty when there is no file.
  [[nodiscard]] BoxEntries readBoxFile(const QString& name, const QString& folder) const;

  [[nodiscard]] bool isAdapterRegistered(int typeId) const { return m_adapters.isRegistered(typeId); }
  void registerAdapter(std::shared_ptr<const BoxTypeAdapter> adapter) { m_adapters.add(std::move(adapter)); }
  [[nodiscard]] const BoxAdapters& adapters() const { return m_adapters; }

private:
  friend class Box;
  void forget(const Box& box);
  static QString nameKey(const QString& name) { return name.toLower(); }

  QString m_home;
  QHash<QString, std::shared_ptr<Box>> m_open;
  BoxAdapters m_adapters;
};
