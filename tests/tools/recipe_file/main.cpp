// recipe_file: recipe files and Markdown archives of a data folder (one that sync_client made:
// DIR/Documents/Savorlark/<user id>/db.sqlite with the user's pictures beside it).
//   recipe_file --data DIR export UID OUT.cb1
//   recipe_file --data DIR import FILE.cb1          prints the uid of each recipe added
//   recipe_file markdown --data DIR OUT.zip UID...
#include "app/app_services.h"
#include "base/file/app_file_manager.h"
#include "data/db/daos.h"
#include "data/info/info_tr.h"
#include "data/info/record_limits.h"
#include "functionality/share/cb_file_help.h"
#include "functionality/share/markdown_help.h"
#include "recipe_file_session.h"
#include "run_task.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <iostream>

using namespace Qt::StringLiterals;

namespace {

// The exit codes let a script tell a wrong command line (2) and a failure of the tool or data
// folder (1) from an import file that was read and turned down, or could not be read as a recipe
// file (3).
constexpr int kUsage = 2;
constexpr int kFailed = 1;
constexpr int kRefused = 3;

int usage() {
  std::cerr << "usage: recipe_file --data DIR export UID OUT.cb1\n"
               "       recipe_file --data DIR import FILE.cb1\n"
               "       recipe_file markdown --data DIR OUT.zip UID...\n";
  return kUsage;
}

// Copies a produced file to where the user asked, replacing what is there.
void deliver(const QString& produced, const QString& out) {
  // exists() follows links and is false for a link whose target is gone, so links are tested
  // separately. The old file has to go first because QFile::copy does not overwrite; for a link,
  // the link is removed and not its target.
  if (QFileInfo::exists(out) || QFileInfo(out).isSymLink()) {
    if (!QFile::remove(out)) throw ToolError(("cannot replace " + out.toStdString()).c_str());
  }
  if (!QFile::copy(produced, out)) throw ToolError(("cannot write " + out.toStdString()).c_str());
}

// Throws for an unknown uid, so callers need no check. main turns the exception into exit code 1.
RecipeInfo loadRecipe(MyDatabase& db, const QString& uid) {
  auto recipe = db.recipeDao().queryBean(uid, true);
  if (!recipe) throw ToolError(("no recipe " + uid.toStdString()).c_str());
  return *recipe;
}

// The file is produced first and then copied to its destination, so a failed export leaves an
// existing file there untouched. The path is printed only after the copy succeeded.
int exportFile(MyDatabase& db, const QString& uid, const QString& out) {
  const auto file = runTask(CBFileHelp::shareRecipe(loadRecipe(db, uid)));
  if (!file) throw ToolError("nothing to write");
  deliver(*file, out);
  std::cout << out.toStdString() << "\n";
  return 0;
}

// Reads the file, checks it, converts every recipe, saves them together and only then prints uids.
// Once reading has succeeded, each way out must remove the opened folder: refuse() does it for
// refusals, the last catch for other errors, and the end of the method for success.
int importFile(const QString& path) {
  CookFileContent content;
  try {
    content = CBFileHelp::readCookFile(path);
  } catch (const CookFileReadError& e) {
    // Reading failed before content was assigned, so there is no folder to remove here and
    // refuse() is not used.
    std::cerr << "error: " << e.userText().value_or(u"cb json错误"_s).toStdString() << " (" << e.what() << ")\n";
    return kRefused;
  }
  // The program skips such entries and goes on; a tool that checks files refuses them.
  const auto refuse = [&](const std::string& why) {
    CBFileHelp::removeOpenFolder(content.folder);
    std::cerr << "error: " << why << "\n";
    return kRefused;
  };
  // The checks run from worst to mildest, and the first that applies is the one reported: a file
  // with refused entries and damage is reported for its entries.
  if (!content.refused.isEmpty()) {
    return refuse("hostile recipe file, refused entries: " + content.refused.join(u", "_s).toStdString());
  }
  if (content.damage) return refuse("damaged recipe file: " + content.damage->toStdString());
  if (content.recipes.isEmpty()) return refuse("the recipe file holds no recipe");
  // All recipes of the file or none.
  QList<RecipeInfo> recipes;
  // Converted before anything is saved, so an entry that cannot be converted stops the import with
  // nothing written.
  for (const auto& entry : content.recipes) recipes << RecipeInfo::formRecipeFileInfoV1(entry);
  int skipped = 0;
  try {
    // The save takes its pictures from the content's picture folder, so that folder may be removed
    // only after this call has finished.
    skipped = runTask(CBFileHelp::saveCookFileRecipes(recipes, content.pictureFolder())).skippedPictures;
  } catch (const RecordLimitError& e) {
    // A record over its limits is the file's fault and gives 3. Other exceptions are passed on
    // after the cleanup and give 1 in main.
    return refuse(std::string("recipe refused: ") + e.what());
  } catch (...) {
    CBFileHelp::removeOpenFolder(content.folder);
    throw;
  }
  // Written to stderr so that stdout holds nothing but uids. Skipped pictures do not make the
  // import fail.
  if (skipped > 0) std::cerr << "note: " << skipped << " unreadable picture(s) skipped\n";
  for (const auto& recipe : recipes) std::cout << recipe.uid.toStdString() << "\n";
  CBFileHelp::removeOpenFolder(content.folder);
  return 0;
}

// All recipes are loaded before any text is made, so one unknown uid ends the command without
// touching the output file.
int markdownFile(MyDatabase& db, const QString& out, const QStringList& uids) {
  QList<RecipeInfo> recipes;
  for (const auto& uid : uids) recipes << loadRecipe(db, uid);
  std::optional<QString> file;
  // A single uid gives that recipe's own file, while two or more give one list file under a common
  // title. Only the first is a coroutine and needs runTask.
  if (recipes.size() == 1) {
    file = runTask(MarkdownHelp::createSingleRecipeFile(recipes.first()));
  } else {
    file = MarkdownHelp::createRecipeListFile(recipes, infoTr(u"所有菜谱"_s));
  }
  if (!file) throw ToolError("the recipe has no Markdown text");
  deliver(*file, out);
  std::cout << out.toStdString() << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  AppServices services;
  QStringList args = app.arguments().mid(1);
  // --data may stand anywhere. After it and its folder are removed, "markdown --data DIR OUT.zip
  // UID" leaves markdown, OUT.zip and UID, the same shape as the other commands.
  const qsizetype dataAt = args.indexOf(u"--data"_s);
  // Covers both a missing --data and one that is the last word, with no folder after it.
  if (dataAt < 0 || dataAt + 1 >= args.size()) return usage();
  const QString dataDir = args[dataAt + 1];
  args.remove(dataAt, 2);
  if (args.isEmpty()) return usage();
  const QString command = args.takeFirst();
  // The command is already taken off, so these sizes count only what follows it.
  if ((command == u"export"_s && args.size() != 2) || (command == u"import"_s && args.size() != 1) ||
      (command == u"markdown"_s && args.size() < 2)) {
    return usage();
  }
  if (command != u"export"_s && command != u"import"_s && command != u"markdown"_s) return usage();

  // Declared before the session, so it is destroyed after it, and the database is closed before
  // its temporary files disappear.
  QTemporaryDir temporary;  // the tool's private temporary folder, gone at exit
  if (!temporary.isValid()) {
    std::cerr << "error: no temporary folder\n";
    return kFailed;
  }
  try {
    RecipeFileSession session(dataDir, temporary.path());
    if (command == u"export"_s) return exportFile(session.db(), args[0], args[1]);
    if (command == u"import"_s) return importFile(args[0]);
    // Only markdown can reach this line, because other words were turned away above.
    return markdownFile(session.db(), args[0], args.mid(1));
  } catch (const std::exception& e) {
    std::cerr << "error: " << e.what() << "\n";
    return kFailed;
  }
}
