#include "functionality/share/cb_file_help.h"

#include "base/file/app_file_manager.h"
#include "base/json/json_util.h"
#include "base/service/i_logger.h"
#include "base/util/file_util.h"
#include "base/uuid.h"
#include "base/zip/zip_file_help.h"
#include "data/info/info_tr.h"
#include "data/info/web_address.h"
#include "functionality/image/i_disk_image_manager.h"
#include "functionality/share/i_cook_file_pages.h"
#include "functionality/share/i_share_recipe_store.h"
#include "functionality/share/i_share_ui.h"
#include "functionality/share/share_file_name.h"

#include <QCoroTimer>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <chrono>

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

void CBFileHelp::removeOpenFolder(const QString& folder) {
  const QString root = QDir::cleanPath(openFolderRoot());
  const QString clean = QDir::cleanPath(folder);
  if (!clean.startsWith(root + u'/')) return;
  FileUtil::deleteDirectory(clean);
}

void CBFileHelp::removeAllOpenFolders() {
  const QString root = openFolderRoot();
  for (const auto& folder : FileUtil::getFilesInDirectory(root).directories) removeOpenFolder(folder);
}

CookFileContent CBFileHelp::readCookFile(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile()) throw CookFileReadError("recipe file does not exist", infoTr(u"文件不存在"_s));
  // The suffix is compared exactly, as the file-open hand-over does.
  if (!path.endsWith(kSuffix)) throw CookFileReadError("not a recipe file name", infoTr(u"文件类型错误"_s));

  CookFileContent content;
  // Every open has a folder of its own, so a second open never deletes the first one's
  // pictures while its page still shows them.
  content.folder = AppFileManager::ensureDir(openFolderRoot() + u'/' + Uuid::v7());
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

  // An archive may hold "data.json" as a folder; only a regular file is a document.
  const QString dataPath = content.folder + u'/' + kDataFile.toString();
  const auto text = QFileInfo(dataPath).isFile() ? FileUtil::getFileText(dataPath) : std::nullopt;
  if (!text || text->isEmpty()) {
    removeOpenFolder(content.folder);
    throw CookFileReadError("data.json is missing or empty", infoTr(u"data.json文件为空"_s));
  }
  try {
    const ShareFileInfo document = ShareFileInfo::fromJson(Json::parse(*text));
    content.recipes = document.recipeListV1.value_or(QList<RecipeFileInfoV1>());
  } catch (const std::exception& e) {
    // Not JSON, or values of the wrong kinds: logged, nothing opens.
    logError(u"cb json错误"_s, e);
    removeOpenFolder(content.folder);
    throw CookFileReadError(e.what(), std::nullopt);
  }
  return content;
}

QCoro::Task<void> CBFileHelp::userCookFileAddRecipe(std::optional<QString> file) {
  auto ui = IShareUi::instance();
  if (!file) {
    auto picked = ui->pickOpenFile(u"cb"_s, {u"cb1"_s});
    file = co_await std::move(picked);
  }
  CookFileContent content;
  try {
    content = readCookFile(file.value_or(QString()));
  } catch (const CookFileReadError& e) {
    if (e.userText()) ui->showSnackBar(*e.userText(), 1.5, 0);
    co_return;
  }
  if (content.recipes.isEmpty()) {
    removeOpenFolder(content.folder);
    co_return;
  }
  auto pages = ICookFilePages::instance();
  std::exception_ptr failure;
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
    removeOpenFolder(content.folder);
    failure = std::current_exception();
  }
  if (failure) std::rethrow_exception(failure);
  // The page may still be fading out and reading its pictures.
  co_await QCoro::sleepFor(std::chrono::seconds(1));
  removeOpenFolder(content.folder);
}

QCoro::Task<int> CBFileHelp::saveCookFileRecipe(RecipeInfo& recipe, QString pictureFolder) {
  auto images = IDiskImageManager::instance();
  auto saver = [images, pictureFolder](const QString& reference,
                                       std::function<void()> onInvalid) -> QCoro::Task<std::optional<QString>> {
    const auto name = RecipeFilePicture::fileName(reference);
    if (!name) {
      onInvalid();
      co_return std::nullopt;
    }
    auto saved = images->saveCookImage(pictureFolder, *name, std::move(onInvalid));
    co_return co_await std::move(saved);
  };
  auto convert = recipe.convertCookImage(saver);
  const int skipped = co_await std::move(convert);
  auto insert = IShareRecipeStore::instance()->insertRecipe(recipe);
  co_await std::move(insert);
  co_return skipped;
}

QCoro::Task<bool> CBFileHelp::openHandedOverFile(QString path) {
  // The sender lies outside the program, so the path is checked before anything is read.
  const QFileInfo info(path);
  if (path.isEmpty() || !path.endsWith(kSuffix) || info.isSymLink() || !info.isFile()) {
    ILogger::ifRegistered([&](ILogger& log) { log.warning(u"cb_open_refused"_s); });
    co_return false;
  }
  auto open = userCookFileAddRecipe(info.absoluteFilePath());
  co_await std::move(open);
  co_return true;
}
