#pragma once

#include "base/service/service_interface.h"
#include "data/info/recipe_info.h"
#include "recipe_web_importer/recipe_import_options.h"

#include <QCoroTask>
#include <QString>

#include <memory>
#include <optional>

class IAnalyticsRecorder;

// What the main window and the home page call of their neighbours: analytics, the sync,
// the start tasks, the recipe holder, the clipboard, the web importer and the recipe pages.
// The default one forwards to the program's services; tests register fakes.
class MainShellPorts : public ServiceInterface<MainShellPorts> {
public:
  virtual ~MainShellPorts() = default;

  // The started analytics recorder; null while analytics does not run.
  [[nodiscard]] virtual std::shared_ptr<IAnalyticsRecorder> analytics();
  // An automatic sync, not awaited (the user controller skips it while one runs).
  virtual void autoSync();
  // The start tasks of a signed-in home; they run once per sign-in.
  virtual QCoro::Task<void> startAppOKInit();
  // The number of entries of the recipe holder's display list; 0 without a session.
  [[nodiscard]] virtual int recipeCount();
  // A new recipe: starts a manual capture at entry "home" and opens the editor.
  virtual void addRecipe();
  // The clipboard's plain text (empty when it holds none); throws when it cannot be read.
  [[nodiscard]] virtual QString clipboardText();
  // The end of a web import: the stored recipe, or none with the importer's message for the
  // user (empty when it gave none, or when the import was cancelled).
  struct ImportOutcome {
    std::optional<RecipeInfo> recipe;
    QString message;
  };
  // The web import of a pasted text.
  virtual QCoro::Task<ImportOutcome> importRecipe(QString text, RecipeImportOptions options);
  virtual void openRecipeDetail(const QString& recipeId);
  virtual void openEditRecipe(const RecipeInfo& recipe);
  // Lets the user pick a recipe file and imports it; completes when the import has ended.
  virtual QCoro::Task<void> pickRecipeFile();
  // The usage guide at its entry on adding a recipe from a web address.
  virtual void openAddRecipeHtmlGuide();

  // The registered ports, else the default ones.
  static std::shared_ptr<MainShellPorts> current();
};
