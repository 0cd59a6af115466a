#pragma once

#include "data/info/experience_info.h"
#include "data/info/recipe_info.h"
#include "data/info/tag_info.h"
#include "view/kit/dialog_kit.h"

#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class IStoredImagePicker;
class RecipeController;
class TagController;

// What the recipe editor awaits or keeps outside itself: the tag picker, the record dialogs,
// picture picks, the mode preferences, the usage guide and the picture clean-up's holds. Snack
// bars, the loading dialog, the sync, the browser, the clipboard, analytics and reports go
// through the window's services the page takes as inputs. The program's own are made by
// PagePorts::editRecipe(); tests give fakes.
class EditRecipePorts {
public:
  virtual ~EditRecipePorts() = default;

  // The tag picker for the recipe; the chosen tags once it has closed (it writes the links).
  virtual QCoro::Task<QList<TagInfo>> selectTags(TagController* tags, RecipeController* recipes, RecipeInfo recipe) = 0;
  // The record editor: a new record (not stored), or the changed one (stored by the editor).
  virtual QCoro::Task<std::optional<ExperienceInfo>> newRecord(QString recipeId) = 0;
  virtual QCoro::Task<std::optional<ExperienceInfo>> updateRecord(RecipeController& recipes,
                                                                  ExperienceInfo record) = 0;
  // Pictures picked and stored in the picture folder: their stored names (none: cancelled).
  virtual QCoro::Task<QStringList> pickPictures(int limit) = 0;
  virtual QCoro::Task<std::optional<QString>> pickPicture() = 0;
  // The section modes and the one-time tip of the ingredient text mode.
  [[nodiscard]] virtual bool foodTextMode() const = 0;
  virtual void setFoodTextMode(bool on) = 0;
  [[nodiscard]] virtual bool stepTextMode() const = 0;
  virtual void setStepTextMode(bool on) = 0;
  [[nodiscard]] virtual bool showFoodTextTip() const = 0;
  virtual void clearFoodTextTip() = 0;
  // The usage guide at its text-editing section.
  virtual void openTextGuide() = 0;
  // Pictures the open editor shows: the picture clean-up keeps their files.
  virtual void holdPicture(const QString& reference) = 0;
  virtual void releasePicture(const QString& reference) = 0;
};

