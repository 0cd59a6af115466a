/*
 * Describes local picture failures and passes them to the logger and to one process-wide hook.
 * reportLocal() builds the failure, logs its text and hands it to report(), which calls the hook
 * set by setHook(). A mutex guards the hook, so both may be called from different threads.
 */
#include "app/image/image_load_failure.h"

#include "base/service/i_logger.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QMutex>

using namespace Qt::StringLiterals;

// The path is left out of this text, so the log line does not show it.
QString ImageLoadFailure::toString() const {
  const QString exists = fileExists ? (*fileExists ? u"true"_s : u"false"_s) : u"unknown"_s;
  return u"ImageLoadFailure(source="_s + sourceName(source) + u", causeType="_s + causeType + u", fileExists="_s +
         exists + u")"_s;
}

QString ImageLoadFailure::deduplicationKey() const {
  QCryptographicHash h(QCryptographicHash::Sha256);
  // Length-prefixed so that no two value sets give the same bytes.
  for (const QString& part :
       {sourceName(source), path, causeType, fileExists ? (*fileExists ? u"1"_s : u"0"_s) : u"-"_s}) {
    const QByteArray bytes = part.toUtf8();
    // Counts UTF-8 bytes, not characters. "ab","c" becomes "2:ab1:c" and "a","bc" becomes
    // "1:a2:bc", where plain joining would give "abc" twice.
    const QByteArray length = QByteArray::number(bytes.size()) + ':';
    h.addData(length);
    h.addData(bytes);
  }
  return QString::fromLatin1(h.result().toHex());
}

namespace ImageLoadFailureReporter {
namespace {
QMutex g_mutex;
Hook g_hook;
}  // namespace

void setHook(Hook hook) {
  QMutexLocker lock(&g_mutex);
  g_hook = std::move(hook);
}

void report(const ImageLoadFailure& failure, const QString& stackTrace) {
  Hook hook;
  {
    QMutexLocker lock(&g_mutex);
    // Copied so that the hook runs outside the lock: it may call setHook() or report() without a
    // deadlock, and replacing it meanwhile does not destroy the running copy.
    hook = g_hook;
  }
  if (!hook) return;
  try {
    hook(failure, stackTrace);
  } catch (...) {
    // Monitoring must never break a picture view.
  }
}

void reportLocal(ImageLoadSource source, const QString& reference, const QString& resolvedFile,
                 const QString& causeType) {
  ImageLoadFailure failure{source, reference, causeType, std::nullopt};
  // A broken reference is never resolved, so whether its file exists is unknown.
  if (!resolvedFile.isEmpty()) failure.fileExists = QFileInfo::exists(resolvedFile);
  ILogger::ifRegistered([&](ILogger& log) {
    log.error(u"image_load_failed."_s + ImageLoadFailure::sourceName(source), failure.toString(), std::nullopt, false);
  });
  report(failure, {});
}
}  // namespace ImageLoadFailureReporter
