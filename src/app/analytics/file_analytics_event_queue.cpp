/*
 * Keeps analytics events in memory and mirrors the whole list to a JSON file, so they outlive a
 * restart. Each operation wraps its body in a lambda for chained(), which queues it on m_chain, so
 * two bodies do not interleave at their co_await points. initialize() must come first: it fills
 * m_events through load() and trims it to the limits, and the other operations throw until then.
 * Changes reach the disk through persist(), whose file steps run on a worker thread and report
 * errors as text, rethrown in the coroutine.
 */
#include "app/analytics/file_analytics_event_queue.h"

#include "base/task/worker_pools.h"
#include "base/time/clock.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtConcurrent>

#include <unistd.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

// Failures of the file steps; the messages carry no path (paths stay out of the log).
struct FileResult {
  QString error;
  QByteArray text;
  bool exists = false;
};

bool deleteIfExists(const QString& path) { return !QFileInfo::exists(path) || QFile::remove(path); }

// Repairs an interrupted write, then reads the queue file. Runs on a worker thread.
FileResult recoverAndRead(const QString& file, const QString& next, const QString& backup) {
  FileResult result;
  // Only the backup exists when a write stopped between its two renames. It must be put back
  // first, because the steps below treat a missing main file as an empty queue.
  if (!QFileInfo::exists(file) && QFileInfo::exists(backup) && !QFile::rename(backup, file)) {
    result.error = u"Failed to restore the analytics queue backup"_s;
    return result;
  }
  // A leftover ".next" may be half written, so it is never read.
  deleteIfExists(next);
  if (QFileInfo::exists(file)) deleteIfExists(backup);
  QFile f(file);
  if (!f.exists()) return result;
  // Set before opening, so load() can tell an unreadable file, which it discards, from a failed
  // restore, which it throws.
  result.exists = true;
  if (!f.open(QIODevice::ReadOnly)) {
    result.error = u"Failed to read the analytics queue"_s;
    return result;
  }
  result.text = f.readAll();
  return result;
}

// Writes the queue: ".next" first, the old file kept as ".backup" until ".next" is in
// place, so a crash at any point leaves one complete copy. Runs on a worker thread.
QString writeFiles(const QString& file, const QString& next, const QString& backup, const QByteArray& text) {
  if (!QDir().mkpath(QFileInfo(file).absolutePath())) return u"Failed to create the analytics folder"_s;
  if (text.isEmpty()) {
    // The main file goes last. If it went first and a crash followed, recoverAndRead() would find
    // the backup alone and bring the deleted events back.
    if (!deleteIfExists(next) || !deleteIfExists(backup) || !deleteIfExists(file))
      return u"Failed to delete the analytics queue"_s;
    return {};
  }
  {
    // The inner scope closes the file before it is renamed. flush() only hands the bytes to the
    // system; fsync() forces them to disk before the old file is moved away.
    QFile out(next);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size() || !out.flush() ||
        ::fsync(out.handle()) != 0)
      return u"Failed to write the analytics queue"_s;
  }
  // QFile::rename() does not overwrite an existing target, so each target name must be free before
  // its rename.
  if (!deleteIfExists(backup)) return u"Failed to replace the analytics queue backup"_s;
  if (QFileInfo::exists(file) && !QFile::rename(file, backup)) return u"Failed to keep the analytics queue backup"_s;
  if (!QFile::rename(next, file)) {
    if (!QFileInfo::exists(file) && QFileInfo::exists(backup)) QFile::rename(backup, file);
    return u"Failed to replace the analytics queue"_s;
  }
  // The result can be ignored: the next write or the next recovery deletes a leftover backup.
  deleteIfExists(backup);
  return {};
}

}  // namespace

FileAnalyticsEventQueue::FileAnalyticsEventQueue(QString file, AnalyticsQueueLimits limits, NowUs nowUs)
    : m_file(std::move(file)), m_limits(limits), m_nowUs(std::move(nowUs)) {
  if (!m_nowUs) m_nowUs = [] { return Clock::current().nowUs(); };
}

// N events need N - 1 commas and 2 brackets, hence N + 1: events of 300 and 400 bytes give 700 + 2
// + 1 = 703.
qint64 FileAnalyticsEventQueue::fileSizeOf(const QList<ProductAnalyticsEvent>& events) {
  qint64 size = 0;
  for (const auto& e : events) size += e.encodedSize();
  return size + events.size() + 1;
}

// The operations capture a bare `this`, so the job's shared pointer is what keeps it valid. The
// queue must therefore be owned by a std::shared_ptr, or shared_from_this() throws.
template <typename T> QCoro::Task<T> FileAnalyticsEventQueue::chained(std::function<QCoro::Task<T>()> operation) {
  auto self = shared_from_this();
  // The queue stays alive until the operation has run.
  std::function<QCoro::Task<T>()> job = [self, operation = std::move(operation)]() { return operation(); };
  auto task = m_chain.run<T>(std::move(job));
  co_return co_await std::move(task);
}

// Called inside the chained bodies, so an operation queued behind a pending initialize() is judged
// only when its turn comes.
void FileAnalyticsEventQueue::requireInitialized() const {
  if (!m_initialized) throw std::logic_error("Analytics queue is not initialized");
}

QCoro::Task<void> FileAnalyticsEventQueue::initialize() {
  std::function<QCoro::Task<void>()> op = [this]() -> QCoro::Task<void> {
    if (m_initialized) co_return;
    auto loading = load();
    co_await std::move(loading);
    // Set once loading succeeded: a failed load can be retried, while a failed write below still
    // leaves a usable queue.
    m_initialized = true;
    // Both steps always run: a file written under larger limits must shrink to these too.
    const qsizetype expired = pruneExpired();
    const qsizetype shed = pruneToCapacity();
    if (expired + shed > 0) {
      auto writing = persist();
      co_await std::move(writing);
    }
  };
  return chained<void>(std::move(op));
}

QCoro::Task<void> FileAnalyticsEventQueue::load() {
  const QString file = m_file, next = nextFile(), backup = backupFile();
  auto future = WorkerPools::compute().run([file, next, backup] { return recoverAndRead(file, next, backup); });
  const FileResult read = co_await future;
  if (!read.error.isEmpty() && !read.exists) throw std::runtime_error(read.error.toStdString());
  if (!read.exists) co_return;
  bool readable = read.error.isEmpty();
  if (readable) {
    try {
      const OrderedJson decoded = Json::parse(read.text);
      if (!decoded.is_array()) throw AnalyticsFormatError("Queue must be a list");
      QSet<QString> seen;
      for (const auto& element : decoded) {
        if (!element.is_object()) continue;
        // Entries dropped here, like repeated ids, stay in the file until the next persist(),
        // since only pruning triggers a write in initialize().
        try {
          ProductAnalyticsEvent event = ProductAnalyticsEvent::fromJson(element);
          if (seen.contains(event.eventId())) continue;
          seen.insert(event.eventId());
          m_events.append(std::move(event));
        } catch (const std::exception&) {
          // A damaged entry is dropped alone.
        }
      }
    } catch (const std::exception&) {
      readable = false;
    }
  }
  // A file that cannot be opened, parsed or read as a list is given up as a whole, and the queue
  // starts empty.
  if (!readable) {
    m_events.clear();
    auto removal = WorkerPools::compute().run([file] { return deleteIfExists(file); });
    co_await removal;
  }
}

// Rewrites the full list each time. An empty list passes empty text, which makes writeFiles()
// delete the files instead of storing "[]". On failure m_events keeps its change, ahead of the
// file.
QCoro::Task<void> FileAnalyticsEventQueue::persist() {
  QByteArray text;
  if (!m_events.isEmpty()) {
    OrderedJson array = OrderedJson::array();
    for (const auto& e : m_events) array.push_back(e.toJson());
    const std::string dumped = array.dump();
    text = QByteArray(dumped.data(), static_cast<qsizetype>(dumped.size()));
  }
  const QString file = m_file, next = nextFile(), backup = backupFile();
  auto future = WorkerPools::compute().run([file, next, backup, text] { return writeFiles(file, next, backup, text); });
  const QString error = co_await future;
  if (!error.isEmpty()) throw std::runtime_error(error.toStdString());
}

qsizetype FileAnalyticsEventQueue::pruneExpired() {
  // Seconds become microseconds: the default 604,800 s is 604,800,000,000 us, or 7 days. An event
  // exactly at the cutoff stays.
  const qint64 cutoff = m_nowUs() - m_limits.maxAgeSeconds * 1'000'000;
  return m_events.removeIf([cutoff](const ProductAnalyticsEvent& e) { return e.fields().occurredAtUs < cutoff; });
}

qsizetype FileAnalyticsEventQueue::pruneToCapacity() {
  qsizetype removed = 0;
  const auto fits = [this] {
    return m_events.size() <= m_limits.maxEvents && (m_events.isEmpty() || fileSizeOf(m_events) <= m_limits.maxBytes);
  };
  // Removes one event per round, the oldest of the lowest priority present, until both limits
  // hold. For high, low A, normal, low B the order is A, B, normal, high. An empty list meets the
  // byte limit by definition, so the loop can end even when a single event is too large.
  while (!fits()) {
    qsizetype victim = -1;
    for (const auto priority :
         {AnalyticsEventPriority::low, AnalyticsEventPriority::normal, AnalyticsEventPriority::high}) {
      for (qsizetype i = 0; i < m_events.size() && victim < 0; ++i)
        if (m_events[i].priority() == priority) victim = i;
      if (victim >= 0) break;
    }
    m_events.removeAt(victim);
    ++removed;
  }
  return removed;
}

QCoro::Task<AnalyticsQueueEnqueueResult> FileAnalyticsEventQueue::enqueue(ProductAnalyticsEvent event) {
  std::function<QCoro::Task<AnalyticsQueueEnqueueResult>()> op =
      [this, event = std::move(event)]() -> QCoro::Task<AnalyticsQueueEnqueueResult> {
    requireInitialized();
    pruneExpired();
    // An id already queued counts as accepted and is not stored twice, so repeating a call is
    // harmless.
    for (const auto& queued : m_events)
      if (queued.eventId() == event.eventId()) co_return AnalyticsQueueEnqueueResult{true};
    m_events.append(event);
    pruneToCapacity();
    // Pruning may have removed the new event itself: a low event added to 1,000 high ones is the
    // first victim, and the caller gets false.
    const bool accepted = std::any_of(m_events.cbegin(), m_events.cend(),
                                      [&](const ProductAnalyticsEvent& e) { return e.eventId() == event.eventId(); });
    auto writing = persist();
    co_await std::move(writing);
    co_return AnalyticsQueueEnqueueResult{accepted};
  };
  return chained<AnalyticsQueueEnqueueResult>(std::move(op));
}

QCoro::Task<QList<ProductAnalyticsEvent>> FileAnalyticsEventQueue::peek(int limit) {
  // Checked before joining the chain, so a bad limit does not wait for earlier operations.
  if (limit < 1 || limit > 50) throw std::out_of_range("limit must be from 1 to 50");
  auto task = peekChained(limit);
  co_return co_await std::move(task);
}

QCoro::Task<QList<ProductAnalyticsEvent>> FileAnalyticsEventQueue::peekChained(int limit) {
  std::function<QCoro::Task<QList<ProductAnalyticsEvent>>()> op =
      [this, limit]() -> QCoro::Task<QList<ProductAnalyticsEvent>> {
    requireInitialized();
    if (pruneExpired() > 0) {
      auto writing = persist();
      co_await std::move(writing);
    }
    // Returns the oldest events and leaves them queued; the caller drops them later with
    // removeByEventId(). Fewer than `limit` are returned when the queue is shorter.
    co_return m_events.mid(0, limit);
  };
  return chained<QList<ProductAnalyticsEvent>>(std::move(op));
}

QCoro::Task<void> FileAnalyticsEventQueue::removeByEventId(QSet<QString> eventIds) {
  std::function<QCoro::Task<void>()> op = [this, eventIds = std::move(eventIds)]() -> QCoro::Task<void> {
    requireInitialized();
    if (eventIds.isEmpty()) co_return;
    const qsizetype removed =
        m_events.removeIf([&](const ProductAnalyticsEvent& e) { return eventIds.contains(e.eventId()); });
    // Ids that are not queued are ignored, and the file is left alone when nothing matched.
    if (removed > 0) {
      auto writing = persist();
      co_await std::move(writing);
    }
  };
  return chained<void>(std::move(op));
}

QCoro::Task<void> FileAnalyticsEventQueue::clear() {
  std::function<QCoro::Task<void>()> op = [this]() -> QCoro::Task<void> {
    requireInitialized();
    m_events.clear();
    auto writing = persist();
    co_await std::move(writing);
  };
  return chained<void>(std::move(op));
}
