#pragma once

#include "base/file/app_file_manager.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>

// Replaces a file whole or not at all. The bytes go to a new file beside the target, each
// write and the flush to disk checked, and the new file takes the target's name only when
// every step went through; on any failure the new file is dropped and the old one stays byte
// for byte. (QSaveFile alone buffers writes and, in Qt 6.4, still renames over the target
// when the final flush failed for want of space.)
class SafeFileWriter {
public:
  explicit SafeFileWriter(QString path);
  // A writer not committed drops what it wrote.
  ~SafeFileWriter();
  SafeFileWriter(const SafeFileWriter&) = delete;
  SafeFileWriter& operator=(const SafeFileWriter&) = delete;

  // Each step gives false once a step has failed; later steps do nothing then.
  bool open();
  bool write(const char* data, qint64 size);
  bool write(const QByteArray& data) { return write(data.constData(), data.size()); }
  // Syncs the new file to disk and moves it over the target.
  bool commit();
  // Drops what was written; the target is left as it was.
  void cancel();

  [[nodiscard]] bool failed() const { return m_failed; }
  [[nodiscard]] const QString& path() const { return m_path; }
  // The operating system's error of the failed step (0 when it gave none).
  [[nodiscard]] int osError() const { return m_osError; }
  [[nodiscard]] QString errorString() const { return m_error; }
  // The failure as the program's file error (message, path and system error).
  [[nodiscard]] FileSystemError error() const;
  // Throws error() when a step failed.
  void throwIfFailed() const;

  // The one-call forms: write `data` as the whole new content of `path`. The first throws
  // FileSystemError; the second gives false and, when asked, why.
  static void replace(const QString& path, const QByteArray& data);
  static bool tryReplace(const QString& path, const QByteArray& data, QString* why = nullptr);

private:
  bool fail(const QString& step, int osError);

  QString m_path;
  QSaveFile m_file;
  bool m_failed = false;
  bool m_done = false;
  int m_osError = 0;
  QString m_error;
};

// True for the system errors that mean the disk (or the user's share of it) is full.
bool isDiskFullError(int osError);
