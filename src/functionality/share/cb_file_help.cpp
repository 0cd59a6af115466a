#include "functionality/share/cb_file_help.h"

#include "base/file/app_file_manager.h"
#include "base/json/json_util.h"
#include "base/service/i_logger.h"
#include "base/util/file_util.h"
#include "base/uuid.h"
#include "base/zip/zip_file_help.h"
#include "data/info/info_tr.h"
#include "data/info/record_limits.h"
#include "data/info/web_address.h"
#include "functionality/image/i_disk_image_manager.h"
#include "functionality/share/i_cook_file_pages.h"
#include "functionality/share/i_share_recipe_store.h"
#include "functionality/share/i_share_ui.h"
#include "functionality/share/share_file_name.h"

#include <algorithm>

#include <QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QSet>

#include <chrono>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;

void CBFileHelp::fillDataSingleRecipe(const RecipeFileInfoV1& recipe) {
  ShareFileInfo data;
  data.type = 0;
  data.recipeListV1 = QList<RecipeFileInfoV1>{recipe};
  m_data = data;
}

void CBFileHelp::addToRecipe(const RecipeFileInfoV1& recipe) {
  if (!m_data) {
    m_data = ShareFileInfo{};
    m_data->type = 0;
  }
  if (!m_data->recipeListV1) m_data->recipeListV1 = QList<RecipeFileInfoV1>();
  m_data->recipeListV1->append(recipe);
}

QCoro::Task<std::optional<QString>> CBFileHelp::addImageFile(std::optional<QString> reference) {
  if (!reference || reference->isEmpty()) co_return std::nullopt;
  if (WebAddress::isHttpImageUri(reference)) co_return reference->trimmed();
  // A local picture whose file is gone is left out instead of failing the whole file.
  const auto image = m_images.pack(*reference);
  if (!image) co_return std::nullopt;
  co_return image->fileNameShow();
}

QCoro::Task<std::optional<QString>> CBFileHelp::shareRecipe(const RecipeInfo& recipe) {
  CBFileHelp help;
  auto convert = RecipeFileInfoV1::recipeFileInfoV1ToRecipe(
      recipe, [&help](const std::optional<QString>& ref) { return help.addImageFile(ref); });
  const RecipeFileInfoV1 file = co_await std::move(convert);
  help.fillDataSingleRecipe(file);
  auto written = help.write(recipe.recipeNameShow());
  co_return co_await std::move(written);
}

QCoro::Task<std::optional<QString>> CBFileHelp::shareRecipeList(const QList<RecipeInfo>& recipes) {
  CBFileHelp help;
  for (const auto& recipe : recipes) {
    auto convert = RecipeFileInfoV1::recipeFileInfoV1ToRecipe(
        recipe, [&help](const std::optional<QString>& ref) { return help.addImageFile(ref); });
    const RecipeFileInfoV1 file = co_await std::move(convert);
    help.addToRecipe(file);
  }
  auto written = help.write(infoTr(u"所有菜谱"_s));
  co_return co_await std::move(written);
}

QCoro::Task<std::optional<QString>> CBFileHelp::write(QString title) {
  if (!m_data) co_return std::nullopt;
  auto& files = AppFileManager::instance();
  const QString dataFile = files.createTempTextFile(kDataFile.toString(), Json::dump(m_data->toJson()));
  const auto imageFolder = ZipImagePathInfo::createImageDirectory(m_images.images());
  ZipFileHelp zip(ShareFileName::safeName(title, infoTr(u"未命名"_s)));
  zip.createFile(kSuffix.toString());
  zip.addFile(dataFile);
  zip.addDirectory(imageFolder);
  zip.close();
  co_return zip.zipFile();
}

// ---- reading ----

namespace {

QString openFolderRoot() { return AppFileManager::instance().cbTemporaryPath(); }

void logError(const QString& message, const std::exception& e) {
  ILogger::ifRegistered([&](ILogger& log) { log.error(message, QString::fromUtf8(e.what())); });
}

}  // namespace

namespace {

// The lock each open holds in its unpack folder while the folder is in use (inside it, so an
// open writes nothing outside its folder).
QString openLockPath(const QString& folder) { return QDir::cleanPath(folder) + u"/.savorlark-open.lock"_s; }

std::map<QString, std::unique_ptr<QLockFile>>& heldOpenLocks() {
  static std::map<QString, std::unique_ptr<QLockFile>> locks;
  return locks;
}

void holdOpenFolder(const QString& folder) {
  auto lock = std::make_unique<QLockFile>(openLockPath(folder));
  // Never stale by age: only a lock whose process is gone is.
  lock->setStaleLockTime(0);
  if (lock->tryLock(0)) heldOpenLocks()[QDir::cleanPath(folder)] = std::move(lock);
}

}  // namespace

void CBFileHelp::removeOpenFolder(const QString& folder) {
  const QString root = QDir::cleanPath(openFolderRoot());
  const QString clean = QDir::cleanPath(folder);
  if (!clean.startsWith(root + u'/')) return;
  if (auto held = heldOpenLocks().find(clean); held != heldOpenLocks().end()) {
    held->second->unlock();
    heldOpenLocks().erase(held);
  }
  FileUtil::deleteDirectory(clean);
}

void CBFileHelp::removeAllOpenFolders() {
  const QString root = openFolderRoot();
  for (const auto& folder : FileUtil::getFilesInDirectory(root).directories) removeOpenFolder(folder);
}

void CBFileHelp::removeLeftOpenFolders() {
  const QString root = openFolderRoot();
  for (const auto& folder : FileUtil::getFilesInDirectory(root).directories) {
    const QString clean = QDir::cleanPath(folder);
    QLockFile lock(openLockPath(clean));
    lock.setStaleLockTime(0);
    // Held by a live process: that open is still shown.
    if (!lock.tryLock(0)) continue;
    lock.unlock();
    FileUtil::deleteDirectory(clean);
  }
}

CookFileContent CBFileHelp::readCookFile(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile()) throw CookFileReadError("recipe file does not exist: " + path.toStdString(), infoTr(u"文件不存在"_s));
  // The suffix is compared exactly, as the file-open hand-over does.
  if (!path.endsWith(kSuffix)) throw CookFileReadError("not a recipe file name", infoTr(u"文件类型错误"_s));

  CookFileContent content;
  // Every open has a folder of its own, so a second open never deletes the first one's
  // pictures while its page still shows them.
  content.folder = AppFileManager::ensureDir(openFolderRoot() + u'/' + Uuid::v7());
  holdOpenFolder(content.folder);
  try {
    const auto extracted = CookFileArchive::extract(path, content.folder);
    content.refused = extracted.refused;
    content.damage = extracted.damage;
    if (content.damage) qDebug() << "recipe file read error:" << *content.damage;
    if (!content.refused.isEmpty()) qDebug() << "recipe file entries refused:" << content.refused;
  } catch (const CookFileArchiveError& e) {
    removeOpenFolder(content.folder);
    throw CookFileReadError(e.what(), infoTr(u"文件过大"_s));
  }
  // Whatever stops the document below: a file that could not be read to its end (not a ZIP
  // archive, cut short) is reported as damaged, not by what the damage did to the document.
  const auto refuse = [&content](const std::string& why, const QString& userText) {
    removeOpenFolder(content.folder);
    if (content.damage) {
      throw CookFileReadError("damaged archive (" + content.damage->toStdString() + "), " + why,
                              infoTr(u"文件已损坏，无法读取"_s));
    }
    throw CookFileReadError(why, userText);
  };

  // An archive may hold "data.json" as a folder; only a regular file is a document.
  const QString dataPath = content.folder + u'/' + kDataFile.toString();
  const auto text = QFileInfo(dataPath).isFile() ? FileUtil::getFileText(dataPath) : std::nullopt;
  if (!text || text->isEmpty()) refuse("data.json is missing or empty", infoTr(u"data.json文件为空"_s));
  try {
    const ShareFileInfo document = ShareFileInfo::fromJson(Json::parse(*text));
    content.recipes = document.recipeListV1.value_or(QList<RecipeFileInfoV1>());
  } catch (const JsonFormatError& e) {
    logError(u"cb json错误"_s, e);
    refuse(std::string("data.json is not JSON: ") + e.what(), infoTr(u"data.json文件json解析错误"_s));
  } catch (const std::exception& e) {
    // JSON, but values of the wrong kinds.
    logError(u"cb json错误"_s, e);
    refuse(std::string("data.json holds no recipe document: ") + e.what(), infoTr(u"data.json没有有效数据"_s));
  }
  // One recipe over the limits refuses the whole file: an import is all its recipes or none.
  for (const auto& recipe : content.recipes) {
    if (const auto why = RecordLimits::refusal(recipe)) refuse("recipe refused: " + why->toStdString(), RecordLimitError::userText());
  }
  return content;
}

namespace {
// Starts that pick and read a file right now.
int g_readingStarts = 0;
}  // namespace

QCoro::Task<void> CBFileHelp::userCookFileAddRecipe(std::optional<QString> file) {
  // A second press while the dialog is open or the file is read does nothing.
  if (!file && g_readingStarts > 0) co_return;
  auto ui = IShareUi::instance();
  CookFileContent content;
  ++g_readingStarts;
  std::optional<CookFileReadError> failed;
  std::exception_ptr other;
  try {
    if (!file) {
      auto picked = ui->pickOpenFile(u"cb"_s, {u"cb1"_s});
      file = co_await std::move(picked);
    }
    content = readCookFile(file.value_or(QString()));
  } catch (const CookFileReadError& e) {
    failed = e;
  } catch (...) {
    other = std::current_exception();
  }
  --g_readingStarts;
  // Rethrown outside the handler: a bare rethrow inside a coroutine's handler breaks the
  // exception state with this compiler.
  if (other) std::rethrow_exception(other);
  if (failed) {
    ILogger::ifRegistered([&](ILogger& log) { log.error(u"cb_file_open_failed"_s, QString::fromUtf8(failed->what())); });
    if (failed->userText()) ui->showSnackBar(*failed->userText(), 1.5, 0);
    co_return;
  }
  if (content.recipes.isEmpty()) {
    ILogger::ifRegistered([](ILogger& log) { log.warning(u"cb_file_open_empty: the recipe file holds no recipe"_s); });
    removeOpenFolder(content.folder);
    co_return;
  }
  auto pages = ICookFilePages::instance();
  std::exception_ptr openFailure;
  try {
    if (content.recipes.size() == 1) {
      auto open = pages->openSingleCookFile(RecipeInfo::formRecipeFileInfoV1(content.recipes.first()), Uuid::v7(),
                                            content.pictureFolder());
      co_await std::move(open);
    } else {
      auto open = pages->openCookFileList(content.recipes, content.pictureFolder());
      co_await std::move(open);
    }
  } catch (...) {
    openFailure = std::current_exception();
  }
  if (openFailure) {
    removeOpenFolder(content.folder);
    std::rethrow_exception(openFailure);
  }
  // The page may still be fading out and reading its pictures.
  co_await QCoro::sleepFor(std::chrono::seconds(1));
  removeOpenFolder(content.folder);
}

// ---- saving ----

namespace {

// Pictures copied by a save are listed, one "local_" reference a line, in a journal of that
// save until its recipes are committed; a journal left behind names pictures of a save that
// never finished.
QString journalFolder() { return QDir::cleanPath(AppFileManager::instance().userPath() + u"/cook_saves"_s); }

QSet<QString>& runningJournals() {
  static QSet<QString> running;
  return running;
}

void appendToJournal(const QString& journal, const QString& reference) {
  QFile file(journal);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Append) || file.write((reference + u'\n').toUtf8()) < 0) {
    throw FileSystemError("cannot write " + journal.toStdString());
  }
}

// Removes the journal, and with removePictures the pictures it names first.
void closeJournal(const QString& journal, bool removePictures) {
  if (removePictures) {
    const auto text = FileUtil::getFileText(journal);
    for (const QString& reference : text.value_or(QString()).split(u'\n', Qt::SkipEmptyParts)) {
      // localPath gives only plain names inside the picture folder.
      if (const auto path = PathExtension::localPath(reference)) QFile::remove(*path);
    }
  }
  QFile::remove(journal);
  runningJournals().remove(journal);
}

QString textOf(const std::optional<QString>& text) { return text.value_or(QString()).trimmed(); }

// The same recipe as far as a reader can tell: name, description, servings, ingredient lines,
// step texts and origin. Pictures are left out: a file's pictures get new names when stored.
bool sameContent(const RecipeInfo& a, const RecipeInfo& b) {
  if (textOf(a.recipeName) != textOf(b.recipeName) || textOf(a.recipeDescription) != textOf(b.recipeDescription) ||
      textOf(a.people) != textOf(b.people) || textOf(a.originUri) != textOf(b.originUri))
    return false;
  const QList<FoodInfo> foodA = a.foodList.value_or(QList<FoodInfo>());
  const QList<FoodInfo> foodB = b.foodList.value_or(QList<FoodInfo>());
  if (foodA.size() != foodB.size()) return false;
  for (qsizetype i = 0; i < foodA.size(); ++i) {
    if (foodA[i].isGroup != foodB[i].isGroup || textOf(foodA[i].name) != textOf(foodB[i].name) ||
        textOf(foodA[i].proportion) != textOf(foodB[i].proportion))
      return false;
  }
  const QList<StepInfo> stepsA = a.stepList.value_or(QList<StepInfo>());
  const QList<StepInfo> stepsB = b.stepList.value_or(QList<StepInfo>());
  if (stepsA.size() != stepsB.size()) return false;
  for (qsizetype i = 0; i < stepsA.size(); ++i) {
    if (textOf(stepsA[i].description) != textOf(stepsB[i].description)) return false;
  }
  return true;
}

// How many of the recipes the store holds already; only same-named recipes are read.
QCoro::Task<int> countAlreadyHeld(const QList<RecipeInfo>& recipes, std::shared_ptr<IShareRecipeStore> store) {
  const QStringList ids = store->allRecipeIds();
  int held = 0;
  for (const auto& recipe : recipes) {
    if (ids.contains(recipe.uid)) {
      ++held;
      continue;
    }
    auto load = store->getRecipes(store->recipeIdsNamed(recipe.recipeName.value_or(QString())));
    const QList<RecipeInfo> named = co_await std::move(load);
    if (std::any_of(named.begin(), named.end(), [&](const RecipeInfo& r) { return sameContent(r, recipe); })) ++held;
  }
  co_return held;
}

}  // namespace

void CBFileHelp::removeUnfinishedSaves() {
  const QDir folder(journalFolder());
  for (const QFileInfo& entry : folder.entryInfoList({u"*.pending"_s}, QDir::Files | QDir::NoSymLinks)) {
    if (!runningJournals().contains(entry.absoluteFilePath())) closeJournal(entry.absoluteFilePath(), true);
  }
}

QCoro::Task<CookFileSaved> CBFileHelp::saveCookFileRecipes(QList<RecipeInfo>& recipes, QString pictureFolder,
                                                           std::shared_ptr<IShareRecipeStore> store,
                                                           std::function<void(int done)> progress) {
  // Checked before any picture is copied.
  for (const auto& recipe : recipes) RecordLimits::check(recipe);
  removeUnfinishedSaves();
  const QString journal =
      QFileInfo(AppFileManager::ensureDir(journalFolder()) + u'/' + Uuid::v7() + u".pending"_s).absoluteFilePath();
  runningJournals().insert(journal);

  auto images = IDiskImageManager::instance();
  auto saver = [images, pictureFolder, journal](const QString& reference,
                                                std::function<void()> onInvalid) -> QCoro::Task<std::optional<QString>> {
    const auto name = RecipeFilePicture::fileName(reference);
    if (!name) {
      onInvalid();
      co_return std::nullopt;
    }
    auto saved = images->saveCookImage(pictureFolder, *name, std::move(onInvalid));
    const auto stored = co_await std::move(saved);
    if (stored) appendToJournal(journal, *stored);
    co_return stored;
  };
  CookFileSaved result;
  std::exception_ptr failure;
  try {
    if (!store) store = IShareRecipeStore::instance();
    // Looked at before storing, or each recipe would find itself.
    auto held = countAlreadyHeld(recipes, store);
    result.alreadyHeld = co_await std::move(held);
    int done = 0;
    for (auto& recipe : recipes) {
      auto convert = recipe.convertCookImage(saver);
      result.skippedPictures += co_await std::move(convert);
      if (progress) progress(++done);
    }
    auto insert = store->insertRecipes(recipes);
    co_await std::move(insert);
  } catch (...) {
    failure = std::current_exception();
  }
  closeJournal(journal, failure != nullptr);
  if (failure) std::rethrow_exception(failure);
  co_return result;
}

QCoro::Task<CookFileSaved> CBFileHelp::saveCookFileRecipe(RecipeInfo& recipe, QString pictureFolder,
                                                          std::shared_ptr<IShareRecipeStore> store) {
  QList<RecipeInfo> one{recipe};
  auto save = saveCookFileRecipes(one, std::move(pictureFolder), std::move(store));
  const CookFileSaved saved = co_await std::move(save);
  recipe = one.first();
  co_return saved;
}

QString CBFileHelp::pictureAddress(const QString& pictureFolder, const std::optional<QString>& reference) {
  if (!reference) return {};
  if (WebAddress::isHttpImageUri(*reference)) return *reference;
  const auto name = RecipeFilePicture::fileName(*reference);
  const QString root = QDir::cleanPath(openFolderRoot());
  const QString folder = QDir::cleanPath(pictureFolder);
  if (!name || !folder.startsWith(root + u'/')) return {};
  // Relative to the recipe-file folder, which is what the picture loader reads from.
  return folder.mid(root.size() + 1) + u'/' + *name;
}

QCoro::Task<bool> CBFileHelp::openHandedOverFile(QString path) {
  // The sender lies outside the program, so the path is checked before anything is read.
  const QFileInfo info(path);
  if (path.isEmpty() || info.isSymLink() || !info.isFile()) {
    ILogger::ifRegistered([&](ILogger& log) { log.warning(u"cb_open_refused"_s); });
    co_return false;
  }
  // A file of another kind (".CB1" too: the suffix is exact) is refused with the reason.
  if (!path.endsWith(kSuffix)) {
    ILogger::ifRegistered([&](ILogger& log) { log.warning(u"cb_open_refused: not a recipe file name"_s); });
    IShareUi::instance()->showSnackBar(infoTr(u"文件类型错误"_s), 1.5, 0);
    co_return false;
  }
  auto open = userCookFileAddRecipe(info.absoluteFilePath());
  co_await std::move(open);
  co_return true;
}
