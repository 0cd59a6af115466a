/*
 * Stores task records as documents and answers path lookups from hashes held in memory. open()
 * fills the hashes from the store, and save() keeps them in step: it writes first, then updates
 * the hashes, then emits taskSaved, so a slot already sees the new state. The hashes give only a
 * task id; the record itself is read from the store through findById(). updateTask() is a read, a
 * merge and a save().
 */
#include "image_compression/store_compression_task_repository.h"

#include "base/service/i_logger.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace {
void logUnreadable(const QString& taskId, const char* what) {
  ILogger::ifRegistered([&](ILogger& log) {
    log.warning(u"compression_task_unreadable taskId="_s + taskId + u" error="_s + QString::fromUtf8(what));
  });
}
}  // namespace

// A relative path is resolved against the working directory, and "/a/./b/../c.jpg" becomes
// "/a/c.jpg". Symbolic links are not followed, so two names of one file stay two keys.
QString StoreCompressionTaskRepository::normalizePath(const QString& path) {
  return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

StoreCompressionTaskRepository::StoreCompressionTaskRepository(std::unique_ptr<CompressionDocumentStore> store)
    : m_store(std::move(store)) {}

std::unique_ptr<StoreCompressionTaskRepository> StoreCompressionTaskRepository::open(const QString& folder) {
  // mkpath() also succeeds when the folder already exists, so only a real failure throws.
  if (!QDir().mkpath(folder)) throw std::runtime_error("cannot create the compression store folder");
  auto doc = std::make_unique<CompressionDocumentStore>(QDir(folder).filePath(kFileName));
  doc->ensureStore(kTaskStore);
  doc->ensureStore(kAliasStore);
  std::unique_ptr<StoreCompressionTaskRepository> repo(new StoreCompressionTaskRepository(std::move(doc)));
  // Aliases go in before the records: where a path is both an old output of one task and the
  // current output of another, the current one then overwrites the alias.
  for (const auto& [alias, value] : repo->m_store->all(kAliasStore)) {
    if (value.is_string()) repo->m_outputIndex.insert(alias, Json::str(value.get<std::string>()));
  }
  // Creation order, so the index comes out the same on every start.
  for (const auto& record : repo->readAll()) repo->index(record);
  return repo;
}

QList<CompressionTaskRecord> StoreCompressionTaskRepository::readAll() const {
  QList<CompressionTaskRecord> out;
  for (const auto& [key, value] : m_store->all(kTaskStore)) {
    try {
      out.append(CompressionTaskRecord::fromMap(value));
    } catch (const std::exception& e) {
      // One bad record must not stop the queue or the upload of every other picture.
      logUnreadable(key, e.what());
    }
  }
  std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.createdAt < b.createdAt; });
  return out;
}

void StoreCompressionTaskRepository::chooseSourceEntry(const QString& sourceKey) {
  // The newest succeeded task wins, else the first created: the asset chosen for a picture
  // must not change across restarts.
  const QStringList& ids = m_tasksBySource[sourceKey];
  QString best;
  for (const QString& id : ids) {
    if (best.isEmpty()) {
      best = id;
      continue;
    }
    const TaskFacts& b = m_facts[best];
    const TaskFacts& c = m_facts[id];
    // A succeeded task beats one that has not succeeded, whatever their ages. With tasks succeeded
    // at times 1 and 3 and a failed one at 5, the one from 3 wins; with none succeeded and times 2
    // and 4, the one from 2 wins. Equal times keep the id listed first.
    if (c.succeeded != b.succeeded) {
      if (c.succeeded) best = id;
    } else if (c.succeeded ? c.createdAt > b.createdAt : c.createdAt < b.createdAt) {
      best = id;
    }
  }
  if (!best.isEmpty()) m_sourceIndex.insert(sourceKey, best);
}

void StoreCompressionTaskRepository::index(const CompressionTaskRecord& record) {
  // The facts must be in place before chooseSourceEntry() runs: its operator[] would insert a
  // default entry for an unknown id and treat that task as not succeeded.
  m_facts.insert(record.taskId, {record.createdAt, record.status == CompressionTaskStatus::succeeded});
  const QString sourceKey = normalizePath(record.sourceFilePath);
  QStringList& ids = m_tasksBySource[sourceKey];
  // Every save passes through here, so the id of a known task is usually listed already.
  if (!ids.contains(record.taskId)) ids.append(record.taskId);
  chooseSourceEntry(sourceKey);
  if (record.outputFilePath) m_outputIndex.insert(normalizePath(*record.outputFilePath), record.taskId);
}

void StoreCompressionTaskRepository::save(const CompressionTaskRecord& record) {
  // Read before the write, because the output path about to be replaced is needed for the alias.
  const auto stored = findById(record.taskId);
  m_store->transaction([&] {
    // Also true when the new record has no output path at all. After /a/1.jpg is replaced by
    // /a/2.jpg, both paths still lead to this task.
    if (stored && stored->outputFilePath && stored->outputFilePath != record.outputFilePath) {
      m_store->put(kAliasStore, normalizePath(*stored->outputFilePath), OrderedJson(record.taskId.toStdString()));
    }
    m_store->put(kTaskStore, record.taskId, record.toMap());
  });
  // Memory follows only once the transaction has returned. If it throws, the hashes, the counter
  // and the signal are left untouched.
  if (stored && stored->outputFilePath && stored->outputFilePath != record.outputFilePath)
    m_outputIndex.insert(normalizePath(*stored->outputFilePath), record.taskId);
  index(record);
  ++m_saveCount;
  Q_EMIT taskSaved(record);
}

void StoreCompressionTaskRepository::updateTask(const QString& taskId, CompressionTaskUpdate update) {
  // A time set by the caller is kept.
  if (!update.updatedAt) update.updatedAt = CompressionTime::now();
  const auto stored = findById(taskId);
  if (!stored) return;
  save(stored->copyWith(update));
}

// An unreadable record counts as not stored: updateTask() then leaves it alone, while save()
// overwrites it without keeping an alias. Only the two JSON errors are handled this way; anything
// else thrown reaches the caller.
std::optional<CompressionTaskRecord> StoreCompressionTaskRepository::findById(const QString& taskId) const {
  try {
    const auto map = m_store->get(kTaskStore, taskId);
    if (!map) return std::nullopt;
    return CompressionTaskRecord::fromMap(*map);
  } catch (const JsonTypeError& e) {
    logUnreadable(taskId, e.what());
  } catch (const JsonFormatError& e) {
    logUnreadable(taskId, e.what());
  }
  return std::nullopt;
}

std::optional<CompressionTaskRecord> StoreCompressionTaskRepository::findBySourcePath(const QString& path) const {
  const auto it = m_sourceIndex.constFind(normalizePath(path));
  if (it == m_sourceIndex.constEnd()) return std::nullopt;
  return findById(*it);
}

std::optional<CompressionTaskRecord> StoreCompressionTaskRepository::findByOutputPath(const QString& path) const {
  const auto it = m_outputIndex.constFind(normalizePath(path));
  if (it == m_outputIndex.constEnd()) return std::nullopt;
  // The path may be an alias, so the record found can name a different current output.
  return findById(*it);
}

QList<CompressionTaskRecord> StoreCompressionTaskRepository::findAll() const { return readAll(); }

QList<CompressionTaskRecord> StoreCompressionTaskRepository::findPendingTasks() const {
  QList<CompressionTaskRecord> out;
  for (const auto& r : readAll()) {
    // Goes by isFinished(), so the result is not limited to tasks with the status pending.
    if (!isFinished(r.status)) out.append(r);
  }
  return out;
}

QList<CompressionTaskRecord> StoreCompressionTaskRepository::findRunnableTasks() const {
  QList<CompressionTaskRecord> out;
  for (const auto& r : readAll()) {
    // Paused and cancelled tasks fail this test, which takes them out of the queue without
    // deleting them.
    if (r.status == CompressionTaskStatus::pending || r.status == CompressionTaskStatus::queued) out.append(r);
  }
  return out;
}
