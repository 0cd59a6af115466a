#include "data/db/new_recipe_journal.h"

#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"
#include "data/db/my_database.h"
#include "data/db/recipe_dao.h"

#include <QDir>
#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace NewRecipeJournal {
namespace {

QString folder() {
  const auto& files = AppFileManager::instance();
  return files.isUserPathReady() ? QDir::cleanPath(files.userPath() + u"/new_recipes"_s) : QString();
}

// A note's name is the recipe's uid (letters, digits, "-" and "_", as the program makes
// them); anything else is no note of ours and never part of a path.
bool isUid(const QString& name) {
  if (name.isEmpty() || name.size() > 64) return false;
  return std::all_of(name.begin(), name.end(), [](QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-' || c == u'_';
  });
}

}  // namespace

void opened(const QString& uid) {
  const QString dir = folder();
  if (dir.isEmpty() || !isUid(uid) || !QDir().mkpath(dir)) return;
  QFile note(dir + u'/' + uid);
  // Only a note: when it cannot be written the editor works as before.
  if (!note.open(QIODevice::WriteOnly))
    ILogger::ifRegistered([&](ILogger& log) { log.warning(u"new recipe note not written: "_s + note.errorString()); });
}

void closed(const QString& uid) {
  const QString dir = folder();
  if (!dir.isEmpty() && isUid(uid)) QFile::remove(dir + u'/' + uid);
}

int removeLeft(MyDatabase& db) {
  const QString dir = folder();
  if (dir.isEmpty()) return 0;
  int removed = 0;
  for (const QString& uid : QDir(dir).entryList(QDir::Files)) {
    if (!isUid(uid)) continue;
    try {
      const auto recipe = db.recipeDao().queryBean(uid, true);
      if (recipe && recipe->isNullRecipe()) {
        db.recipeDao().delBean(uid, true);
        ++removed;
      }
    } catch (const std::exception& e) {
      // The notebook cannot be read now: the note stays for the next session.
      ILogger::ifRegistered([&](ILogger& log) { log.warning(u"new recipe note kept: "_s + QString::fromUtf8(e.what())); });
      continue;
    }
    QFile::remove(dir + u'/' + uid);
  }
  return removed;
}

}  // namespace NewRecipeJournal
