#pragma once

#include "app/image/my_image_info.h"
#include "data/info/experience_info.h"
#include "data/info/just_recipe_food_info.h"
#include "data/info/recipe_info.h"
#include "functionality/share/i_share_recipe_store.h"
#include "view/kit/dialog_kit.h"

#include <QCoroTask>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class Navigator;
class RecipeController;

// What the recipe detail page awaits or reads outside itself: the delete confirmation, the
// record editor, the recipe editor, sharing a recipe, picture sizes, the servings dialog, the
// recipe-file save and the screen's awake hold. Snack bars, the sync, the browser, the
// clipboard and reports go through the window's services the page takes as inputs. The
// program's own are made by PagePorts::details(); tests give fakes.
class DetailsPorts {
public:
  virtual ~DetailsPorts() = default;

  // The device preference: ingredient lines one per row (true) or two side by side.
  [[nodiscard]] virtual bool isFoodSingleColumn() const = 0;
  // A picture's pixel size; none (or a throw) when it cannot be read.
  virtual QCoro::Task<std::optional<QSize>> imageSize(MyImageInfo picture) = 0;
  // The recipe delete confirmation ("是否要删除「name」"): true when confirmed.
  virtual QCoro::Task<bool> confirmDelete(QString name) = 0;
  // Opens the recipe editor on the recipe; completes when it closes.
  virtual QCoro::Task<void> openEditor(RecipeInfo recipe) = 0;
  // The record editor: a new record (not stored), or the changed one (stored by the editor).
  virtual QCoro::Task<std::optional<ExperienceInfo>> newRecord(QString recipeId) = 0;
  virtual QCoro::Task<std::optional<ExperienceInfo>> updateRecord(RecipeController& recipes,
                                                                  ExperienceInfo record) = 0;
  // The servings dialog: the user's choice, none when closed without one.
  virtual QCoro::Task<std::optional<JustRecipeFoodInfo>> adjustServings(std::optional<double> factor, bool multiply,
                                                                        QList<FoodInfo> lines) = 0;
  // Shares the recipe as a drawn image (0), a recipe file (1) or a Markdown archive (2).
  virtual QCoro::Task<void> share(int kind, RecipeInfo recipe) = 0;
  // Moves a recipe file's pictures into the store and stores the recipe: how many unreadable
  // pictures were skipped and whether the notebook held the recipe already. Throws when
  // storing fails.
  virtual QCoro::Task<CookFileSaved> saveCookFileRecipe(RecipeInfo& recipe, QString pictureFolder) = 0;
  // A hold that keeps the screen awake; the function given back releases it.
  virtual std::function<void()> holdScreenAwake() = 0;
};

