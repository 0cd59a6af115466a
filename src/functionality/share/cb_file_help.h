#pragma once

#include "data/info/recipe_info.h"
#include "data/info/share_file_info.h"
#include "functionality/share/cook_file_archive.h"
#include "functionality/share/i_share_recipe_store.h"
#include "functionality/share/zip_image_path_info.h"

#include <QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A recipe file that cannot be read. userText is what the user is shown (none: the reading
// ends silently, as for a document that is not JSON).
class CookFileReadError : public std::runtime_error {
public:
  CookFileReadError(const std::string& what, std::optional<QString> userText)
      : std::runtime_error(what), m_userText(std::move(userText)) {}
  [[nodiscard]] const std::optional<QString>& userText() const { return m_userText; }

private:
  std::optional<QString> m_userText;
};

// What one open of a recipe file unpacked: its own folder (deleted when its page closes)
// and the recipes of its document.
struct CookFileContent {
  QString folder;
  QList<RecipeFileInfoV1> recipes;
  QStringList refused;
  std::optional<QString> damage;

  // Where the document's "img\name" pictures are.
  [[nodiscard]] QString pictureFolder() const { return folder + u'/' + ZipImagePathInfo::kFolder.toString(); }
};

// Recipe files (".cb1"): a ZIP of "data.json" and the "img" pictures. Writes them for
// shares and reads them when the user opens one.
class CBFileHelp {
public:
  static constexpr QStringView kSuffix = u".cb1";
  static constexpr QStringView kDataFile = u"data.json";

  // The file of one recipe, named by the recipe's shown name.
  static QCoro::Task<std::optional<QString>> shareRecipe(const RecipeInfo& recipe);
  // The file of the recipes in order, named "所有菜谱"; none for no recipe.
  static QCoro::Task<std::optional<QString>> shareRecipeList(const QList<RecipeInfo>& recipes);

  // Reads a recipe file into a new unpack folder of its own (under the recipe-file temporary
  // folder). Throws CookFileReadError; the folder is gone again when it throws.
  static CookFileContent readCookFile(const QString& path);
  // Reads the file (asking for one when none is given) and opens what it holds; its folder is
  // deleted 1 s after the opened page closes. Reports to the user by snack bar and says why
  // in the log. While one start picks and reads its file, a second start without a file (a
  // second press) does nothing; a file handed over from outside is still opened.
  static QCoro::Task<void> userCookFileAddRecipe(std::optional<QString> file = std::nullopt);
  // A path handed over from outside (the command line, a second start, the file-open
  // plug-in): only an existing regular file named "*.cb1" is opened; gives whether it was.
  static QCoro::Task<bool> openHandedOverFile(QString path);
  // Saves one recipe of an opened file into the user's collection, as the save button of its
  // page does (saveCookFileRecipes with one recipe).
  static QCoro::Task<CookFileSaved> saveCookFileRecipe(RecipeInfo& recipe, QString pictureFolder,
                                                       std::shared_ptr<IShareRecipeStore> store = nullptr);
  // Saves recipes of an opened file as one unit: all are checked against the record limits
  // (RecordLimitError, nothing copied), their pictures are imported from the open's picture
  // folder, then all are stored in one transaction. When a step fails no recipe is stored and
  // the pictures copied for them are removed; when the program dies on the way, the next
  // save (or removeUnfinishedSaves) removes them. Gives the number of pictures skipped and
  // how many of the recipes the notebook held already (they are stored all the same: a file's
  // recipe always becomes a new one, and the user is told).
  // store: where the recipes go; none: the session's registered store.
  // progress: told after each recipe's pictures are in, with how many are done.
  static QCoro::Task<CookFileSaved> saveCookFileRecipes(QList<RecipeInfo>& recipes, QString pictureFolder,
                                                        std::shared_ptr<IShareRecipeStore> store = nullptr,
                                                        std::function<void(int done)> progress = {});
  // The picture address (ImageInfos.cbImage) of a recipe's picture reference while its file
  // is open: a web address as it is, "img\name" inside this open's picture folder; empty for
  // anything else, which shows as a broken picture.
  static QString pictureAddress(const QString& pictureFolder, const std::optional<QString>& reference);
  // Removes the pictures of saves that never finished (the program ended during one); saves
  // running in this process are left alone. Needs a signed-in user's folders.
  static void removeUnfinishedSaves();
  // Deletes every open's unpack folder, left over when the program ended with a page open;
  // only at start-up, before anything is opened.
  static void removeAllOpenFolders();
  // The start-up form: deletes the unpack folders no running process holds (each open holds
  // a lock beside its folder while it lasts), so a crashed open's folder goes at the next
  // start and another instance's open one stays.
  static void removeLeftOpenFolders();
  // Deletes one open's unpack folder (only if it lies in the recipe-file temporary folder).
  static void removeOpenFolder(const QString& folder);

  // Writing steps, public for tests.
  void fillDataSingleRecipe(const RecipeFileInfoV1& recipe);
  void addToRecipe(const RecipeFileInfoV1& recipe);
  QCoro::Task<std::optional<QString>> addImageFile(std::optional<QString> reference);
  [[nodiscard]] const std::optional<ShareFileInfo>& data() const { return m_data; }

private:
  QCoro::Task<std::optional<QString>> write(QString title);

  ZipImagePacker m_images;
  std::optional<ShareFileInfo> m_data;
};
