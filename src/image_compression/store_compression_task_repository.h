#pragma once

#include "image_compression/compression_document_store.h"
#include "image_compression/compression_task_record.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// Keeps every compression task across restarts ("compression_tasks.db") and finds a task by
// its id, by its source picture or by any output file it ever produced. All calls run on
// the main loop and return when SQLite is done.
class StoreCompressionTaskRepository : public QObject {
  Q_OBJECT

public:
  static inline const QString kFileName = u"compression_tasks.db"_s;
  static inline const QString kTaskStore = u"compression_tasks"_s;
  static inline const QString kAliasStore = u"compression_output_aliases"_s;

  // Creates the folder, opens the file and loads the indexes.
  static std::unique_ptr<StoreCompressionTaskRepository> open(const QString& folder);

  // Writes the whole record (keeping an alias for a replaced output path) in one transaction.
  void save(const CompressionTaskRecord& record);
  // Changes named fields of a stored task; a task that is not stored is left alone.
  void updateTask(const QString& taskId, CompressionTaskUpdate update);

  [[nodiscard]] std::optional<CompressionTaskRecord> findById(const QString& taskId) const;
  [[nodiscard]] std::optional<CompressionTaskRecord> findBySourcePath(const QString& path) const;
  [[nodiscard]] std::optional<CompressionTaskRecord> findByOutputPath(const QString& path) const;
  // Unfinished tasks, oldest createdAt first.
  [[nodiscard]] QList<CompressionTaskRecord> findPendingTasks() const;
  [[nodiscard]] QList<CompressionTaskRecord> findUnfinishedTasks() const { return findPendingTasks(); }
  // Tasks whose status is pending or queued, oldest first.
  [[nodiscard]] QList<CompressionTaskRecord> findRunnableTasks() const;
  [[nodiscard]] QList<CompressionTaskRecord> findAll() const;

  // Grows by one with every completed save; not persisted.
  [[nodiscard]] qint64 saveCount() const { return m_saveCount; }

  // Absolute and normalised, the form of every index key.
  static QString normalizePath(const QString& path);

Q_SIGNALS:
  // One per stored change of a task.
  void taskSaved(const CompressionTaskRecord& record);

private:
  explicit StoreCompressionTaskRepository(std::unique_ptr<CompressionDocumentStore> store);
  // Every readable task, oldest createdAt first (key order among equals). Unreadable ones
  // are logged and left out.
  [[nodiscard]] QList<CompressionTaskRecord> readAll() const;
  void index(const CompressionTaskRecord& record);
  void chooseSourceEntry(const QString& sourceKey);

  struct TaskFacts {
    MicroTime createdAt;
    bool succeeded = false;
  };
  std::unique_ptr<CompressionDocumentStore> m_store;
  QHash<QString, QString> m_sourceIndex;
  QHash<QString, QString> m_outputIndex;
  QHash<QString, QStringList> m_tasksBySource;
  QHash<QString, TaskFacts> m_facts;
  qint64 m_saveCount = 0;
};
