/*
 * Replaces a file by writing to a temporary one and renaming it over the target once every byte
 * and the sync have succeeded. The order is open, write as often as needed, then commit. The first
 * failure is stored with its system error and drops the temporary file, and each later step then
 * returns false. A writer destroyed before commit cancels itself, so an early return leaves the
 * target as it was.
 */
#include "base/file/safe_file_writer.h"

#include "base/file/storage_alerts.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

using namespace Qt::StringLiterals;

bool isDiskFullError(int osError) { return osError == ENOSPC || osError == EDQUOT; }

SafeFileWriter::SafeFileWriter(QString path) : m_path(std::move(path)), m_file(m_path) {}

SafeFileWriter::~SafeFileWriter() {
  if (!m_done) cancel();
}

// The text is built before cancel, which works on the same m_file and could change its error
// string. osError arrives by value, so system calls made during cleanup cannot alter it.
bool SafeFileWriter::fail(const QString& step, int osError) {
  m_failed = true;
  m_osError = osError;
  m_error = step + u": "_s + (osError ? QString::fromLocal8Bit(std::strerror(osError)) : m_file.errorString());
  cancel();
  if (isDiskFullError(osError)) StorageAlerts::noteDiskFull();
  return false;
}

bool SafeFileWriter::open() {
  if (m_failed || m_done) return false;
  // Unbuffered: every write reaches the system call here, where its error is seen.
  errno = 0;
  // errno was cleared above, so a failure without a system error passes 0 and fail uses Qt's own
  // text instead of a stale code.
  if (!m_file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) return fail(u"cannot create"_s, errno);
  if (m_file.handle() < 0) return fail(u"cannot create"_s, 0);
  return true;
}

bool SafeFileWriter::write(const char* data, qint64 size) {
  if (m_failed || m_done || !m_file.isOpen()) return false;
  const int fd = m_file.handle();
  while (size > 0) {
    // The call may take fewer bytes than asked: with 10 to write and n = 4, the loop goes on with
    // the remaining 6.
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0) {
      // A signal arrived before anything was written, so the same bytes are tried again.
      if (errno == EINTR) continue;
      return fail(u"cannot write"_s, errno);
    }
    // No progress and no error would loop forever, so it is reported as a full disk.
    if (n == 0) return fail(u"cannot write"_s, ENOSPC);
    data += n;
    size -= n;
  }
  return true;
}

bool SafeFileWriter::commit() {
  if (m_failed || m_done || !m_file.isOpen()) return false;
  // The data must be on disk before the rename; otherwise a crash could leave the target's name on
  // incomplete content.
  if (::fsync(m_file.handle()) != 0) return fail(u"cannot write"_s, errno);
  errno = 0;
  if (!m_file.commit()) {
    m_done = true;  // QSaveFile has dropped its new file itself
    const int err = errno;
    m_failed = true;
    m_osError = err;
    m_error = u"cannot replace: "_s + m_file.errorString();
    if (isDiskFullError(err)) StorageAlerts::noteDiskFull();
    return false;
  }
  m_done = true;
  return true;
}

void SafeFileWriter::cancel() {
  if (m_done) return;
  m_done = true;
  if (m_file.isOpen()) {
    m_file.cancelWriting();
    m_file.commit();  // after cancelWriting this removes the new file and leaves the target
  }
}

FileSystemError SafeFileWriter::error() const { return FileSystemError(m_error, m_path, m_osError); }

void SafeFileWriter::throwIfFailed() const {
  if (m_failed) throw error();
}

void SafeFileWriter::replace(const QString& path, const QByteArray& data) {
  SafeFileWriter writer(path);
  if (!(writer.open() && writer.write(data) && writer.commit())) writer.throwIfFailed();
}

bool SafeFileWriter::tryReplace(const QString& path, const QByteArray& data, QString* why) {
  SafeFileWriter writer(path);
  if (writer.open() && writer.write(data) && writer.commit()) return true;
  if (why) *why = writer.errorString();
  return false;
}
