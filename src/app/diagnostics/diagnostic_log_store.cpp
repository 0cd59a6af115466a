/*
 * Keeps the log as a small set of line-based files: one active file that receives appends and
 * older ones renamed with a time stamp. An append that would pass the size limit first rotates the
 * active file, and rotation then prunes. Start-up discards files of an unknown format before
 * pruning and creating the active file. Nothing here locks, so calls must not overlap.
 */
#include "app/diagnostics/diagnostic_log_store.h"

#include "base/file/app_file_manager.h"
#include "base/file/safe_file_writer.h"
#include "base/time/clock.h"

#include <QDir>
#include <QFile>

#include <algorithm>

#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Builds texts such as "cannot rotate <path>", with ": <reason>" added only when a reason is
// given.
[[noreturn]] void fail(const QString& what, const QString& path, const QString& reason = {}) {
  throw FileSystemError(QString(what + u' ' + path + (reason.isEmpty() ? QString() : u": "_s + reason)).toStdString());
}

// A file that is already gone counts as deleted; only one that still exists afterwards is a
// failure.
void removeFile(const QString& path) {
  if (!QFile::remove(path) && QFileInfo::exists(path)) fail(u"cannot delete"_s, path);
}

}  // namespace

DiagnosticLogStore::DiagnosticLogStore(QString directory) : m_directory(std::move(directory)) {}

QString DiagnosticLogStore::activePath() const { return m_directory + u'/' + kActiveFileName; }

// The order matters: the later steps need the folder, and both migration and pruning may delete
// the active file, so it is created last.
void DiagnosticLogStore::initialize() {
  AppFileManager::ensureDir(m_directory);
  migrateIfNeeded();
  prune();
  ensureActiveFile();
}

// Only a JSON object whose "formatVersion" is the integer 1 keeps the existing logs. A missing,
// unreadable or malformed state file, or another version, deletes them all. The state is written
// after the deletion, so an interruption between the two repeats the deletion next time instead of
// accepting old files.
void DiagnosticLogStore::migrateIfNeeded() {
  const QString path = m_directory + u'/' + kStateFileName;
  QFile file(path);
  if (file.open(QIODevice::ReadOnly)) {
    try {
      const OrderedJson state = Json::parse(file.readAll());
      const auto version = state.is_object() ? state.find("formatVersion") : state.end();
      if (version != state.end() && version->is_number_integer() && *version == 1) return;
    } catch (const JsonFormatError&) {
    }
    // Windows can refuse to replace a file that is still open, so the handle is released before
    // the new state is written.
    file.close();
  }
  deleteLogFiles();
  OrderedJson state = OrderedJson::object();
  state["formatVersion"] = 1;
  Json::put(state, "migratedAt", DiagnosticTimestamp::format(Clock::current().nowUs()));
  QString why;
  if (!SafeFileWriter::tryReplace(path, Json::dump(state).toUtf8(), &why)) fail(u"cannot write"_s, path, why);
}

void DiagnosticLogStore::ensureActiveFile() {
  const QString path = activePath();
  if (QFileInfo(path).isFile()) return;
  AppFileManager::ensureDir(m_directory);
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) fail(u"cannot create"_s, path, file.errorString());
}

void DiagnosticLogStore::append(const DiagnosticLogRecord& record) {
  const QByteArray line = record.toJsonLine();
  ensureActiveFile();
  const QString path = activePath();
  const qint64 size = QFileInfo(path).size();
  // A line that fills the file exactly still fits: 524000 + 288 bytes stays, 524000 + 289 rotates.
  // An empty file is never rotated, so a line longer than the whole limit is written to a file of
  // its own.
  if (size > 0 && size + line.size() > kMaxActiveBytes) rotate();
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) fail(u"cannot open"_s, path, file.errorString());
  if (file.write(line) != line.size()) fail(u"cannot write"_s, path, file.errorString());
  // Errors are what a crash would take with it, so only they wait for the disk.
  if (record.level == DiagnosticLogLevel::error) {
    // flush() hands Qt's buffer to the system and fsync() pushes it to the disk; in the other
    // order the buffered line would be missed.
    if (!file.flush() || ::fsync(file.handle()) != 0) fail(u"cannot flush"_s, path);
  }
}

// Must run while the active file is closed, since Windows can refuse to rename an open one. If the
// name for time 1000 is taken, 1001 is tried, and so on. The new active file is created before
// pruning so that it counts towards the file limit.
void DiagnosticLogStore::rotate() {
  qint64 us = Clock::current().nowUs();
  QString target;
  // Two rotations within one microsecond must not overwrite or lose a file.
  do {
    target = m_directory + u"/diagnostic-"_s + QString::number(us++) + u".jsonl"_s;
  } while (QFileInfo::exists(target) || QFileInfo(target).isSymLink());
  const QString active = activePath();
  if (!QFile::rename(active, target)) fail(u"cannot rotate"_s, active);
  ensureActiveFile();
  prune();
}

QList<QFileInfo> DiagnosticLogStore::logFiles() const {
  QDir dir(m_directory);
  if (!dir.exists()) return {};
  QList<QFileInfo> files;
  const auto entries = dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoSymLinks | QDir::NoDotAndDotDot);
  for (const QFileInfo& info : entries) {
    if (info.fileName().endsWith(u".jsonl"_s) && !info.isSymLink()) files.append(info);
  }
  // Oldest first; within one modification time the active file is the newest and rotated
  // files go by their rotation time.
  const QString activeName = kActiveFileName;
  std::sort(files.begin(), files.end(), [&activeName](const QFileInfo& a, const QFileInfo& b) {
    const auto ta = a.lastModified().toMSecsSinceEpoch();
    const auto tb = b.lastModified().toMSecsSinceEpoch();
    if (ta != tb) return ta < tb;
    const bool aActive = a.fileName() == activeName;
    const bool bActive = b.fileName() == activeName;
    if (aActive != bActive) return bActive;
    // Comparing lengths first puts the numbers in numeric order: "diagnostic-999.jsonl" comes
    // before "diagnostic-1000.jsonl", which plain text order would reverse.
    if (a.fileName().size() != b.fileName().size()) return a.fileName().size() < b.fileName().size();
    return a.fileName() < b.fileName();
  });
  return files;
}

// Age goes first, then the list is read again and the oldest files go until the limit holds: of
// six recent files, two are deleted. The active file has no exemption from the age rule.
void DiagnosticLogStore::prune() {
  const qint64 cutoffMs = Clock::current().nowMs() - kMaxAgeSeconds * 1000;
  for (const QFileInfo& info : logFiles()) {
    if (info.lastModified().toMSecsSinceEpoch() < cutoffMs) removeFile(info.filePath());
  }
  auto files = logFiles();
  while (files.size() > kMaxFiles) {
    removeFile(files.takeFirst().filePath());
  }
}

void DiagnosticLogStore::deleteLogFiles() {
  for (const QFileInfo& info : logFiles()) removeFile(info.filePath());
}

void DiagnosticLogStore::clear() {
  deleteLogFiles();
  ensureActiveFile();
}
