/*
 * Works out which files in the user's picture folder are still needed and removes the rest. The
 * set to keep is joined from names in database rows, names under compression and names held by
 * open editors. Editor holds are counted in one table shared by the whole process, so a hold has
 * to be matched by a release.
 */
#include "functionality/image/image_cleanup.h"

#include "base/file/app_file_manager.h"
#include "controller/user_controller.h"
#include "functionality/image/image_sync_driver.h"
#include "image_compression/image_compression_task_manager.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {
QHash<QString, int>& holds() {
  static QHash<QString, int> counts;
  return counts;
}
}  // namespace

QSet<QString> imageNameList(const WaitUploadImageSourceGroup& group) {
  QSet<QString> names;
  for (const QString& reference : localReferencesOf(group)) names.insert(PathExtension::localFileName(reference));
  return names;
}

void EditorImageHolds::hold(const QString& reference) {
  // Two editors holding the same picture give a count of 2; the first release leaves 1 and the
  // name stays kept.
  if (classifyImageReference(reference) == ImageReferenceKind::local)
    ++holds()[PathExtension::localFileName(reference)];
}
void EditorImageHolds::release(const QString& reference) {
  const QString name = PathExtension::localFileName(reference);
  auto it = holds().find(name);
  // Releasing a name that was not held changes nothing, so counts cannot go below zero.
  if (it != holds().end() && --it.value() <= 0) holds().erase(it);
}
QSet<QString> EditorImageHolds::names() {
  const auto keys = holds().keys();
  return QSet<QString>(keys.begin(), keys.end());
}

ImageCleanup::Ports ImageCleanup::Ports::defaults() {
  Ports hooks;
  hooks.database = []() -> MyDatabase* {
    auto user = UserController::instance();
    return user ? user->host().openDatabase() : nullptr;
  };
  hooks.protectedNames = []() -> QCoro::Task<QSet<QString>> {
    auto task = ImageCompressionTaskManager::instance().protectedImageFileNames();
    co_return co_await std::move(task);
  };
  hooks.now = [] { return QDateTime::currentDateTimeUtc(); };
  return hooks;
}

QCoro::Task<QStringList> ImageCleanup::clearImage(Ports hooks) {
  const QString folder = AppFileManager::instance().imagePath();
  QStringList deleted;
  if (folder.isEmpty()) co_return deleted;
  MyDatabase* db = hooks.database ? hooks.database() : nullptr;
  // Without the database nothing is known about what rows need: delete nothing.
  if (!db) co_return deleted;
  QSet<QString> keep = imageNameList(WaitUploadImageSourceGroup::checkImage(*db));
  if (hooks.protectedNames) {
    auto task = hooks.protectedNames();
    keep.unite(co_await std::move(task));
  }
  // Read after the wait above, so a picture taken up by an editor meanwhile still counts.
  keep.unite(EditorImageHolds::names());
  // At 12:00:00 the cutoff is 11:50:00: a file changed at 11:50:01 stays, one changed at 11:50:00
  // may go.
  const QDateTime cutoff = (hooks.now ? hooks.now() : QDateTime::currentDateTimeUtc()).addSecs(-kGraceSeconds);
  const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
  for (const QFileInfo& file : files) {
    if (keep.contains(file.fileName())) continue;
    if (file.lastModified().toUTC() > cutoff) continue;  // a fresh import may not be saved yet
    if (QFile::remove(file.absoluteFilePath())) deleted << file.fileName();
  }
  co_return deleted;
}
