/*
 * Builds the recipe editor's ports: choosing tags, records and pictures, the text mode
 * preferences, the text guide and the picture holds. The class is hidden in an unnamed namespace,
 * so PagePorts::editRecipe is the way to get one. It receives getter functions, not pointers, and
 * calls that need the navigator, kit or picker ask for the current one. When picking tags or
 * pictures, a missing one gives the unchanged or an empty answer instead of an error.
 */
#include "pager/edit_recipe/edit_recipe_ports.h"
#include "view/services/page_ports.h"

#include "app/i18n/app_translation.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "app/ui/program_page_side.h"
#include "base/task/unhandled_task_error.h"
#include "controller/holder_context.h"
#include "controller/tag_controller.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_data.h"
#include "functionality/image/image_cleanup.h"
#include "pager/tag/tag_select_pop.h"
#include "view/image_pick/i_stored_image_picker.h"
#include "view/kit/dialog_kit.h"
#include "view/popup/edit_graphic_page_opener.h"
#include "view/popup/experience_dialog.h"

#include <QPointer>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

// The program's side of the recipe editor: the kit, the picker, the routes, the session's
// sync and the preference store.
class ProgramEditRecipePorts : public EditRecipePorts, private ProgramPageSide {
public:
  ProgramEditRecipePorts(QObject* context, std::function<Navigator*()> navigator, std::function<DialogKit*()> dialogs,
                         std::function<IStoredImagePicker*()> picker)
      : ProgramPageSide(context, std::move(navigator), std::move(dialogs)), m_picker(std::move(picker)) {}

  QCoro::Task<QList<TagInfo>> selectTags(TagController* tags, RecipeController* recipes, RecipeInfo recipe) override {
    QPointer<DialogKit> kit = m_dialogs();
    // Without a kit or tag controller the recipe's present tags are returned, so a caller that
    // stores the answer does not wipe them. A recipe with no tag list gives an empty one.
    if (!kit || !tags) co_return recipe.tagList.value_or(QList<TagInfo>());
    // The selection works on a shared ShowRecipeInfo built from the recipe, not on the caller's
    // object.
    auto picked = TagSelectPop::selectRecipeTag(*kit, *tags, recipes,
                                                std::make_shared<ShowRecipeInfo>(recipe.toShowRecipeInfo()));
    co_return co_await std::move(picked);
  }

  QCoro::Task<std::optional<ExperienceInfo>> newRecord(QString recipeId) override {
    return experience_dialog::showNewExperienceDialog(editor(), std::move(recipeId));
  }

  QCoro::Task<std::optional<ExperienceInfo>> updateRecord(RecipeController& recipes, ExperienceInfo record) override {
    return experience_dialog::showUpdateExperienceDialog(editor(), recipes, std::move(record));
  }

  QCoro::Task<QStringList> pickPictures(int limit) override {
    QPointer<IStoredImagePicker> picker = m_picker();
    // No picker looks the same to the caller as a user who chose nothing: an empty list.
    if (!picker) co_return QStringList();
    auto picked = picker->getMultiImage(limit, ImageResType::recipe);
    co_return co_await std::move(picked);
  }

  QCoro::Task<std::optional<QString>> pickPicture() override {
    QPointer<IStoredImagePicker> picker = m_picker();
    if (!picker) co_return std::nullopt;
    auto picked = picker->getSingleImage(ImageResType::recipe);
    co_return co_await std::move(picked);
  }

  [[nodiscard]] bool foodTextMode() const override { return KVData::instance().isFoodDefOpenTextMod(); }
  void setFoodTextMode(bool on) override { KVData::instance().setIsFoodDefOpenTextMod(on); }
  [[nodiscard]] bool stepTextMode() const override { return KVData::instance().isStepDefOpenTextMod(); }
  void setStepTextMode(bool on) override { KVData::instance().setIsStepDefOpenTextMod(on); }
  // Both must agree: the tip was not cleared through this object, and the store still wants it
  // shown.
  [[nodiscard]] bool showFoodTextTip() const override {
    return !m_tipCleared && NoSqlData::instance().showFoodTextModeTip();
  }
  void clearFoodTextTip() override {
    // Set before the store is written, because that write is detached and may end later;
    // showFoodTextTip() turns false at once either way.
    m_tipCleared = true;
    runDetached(NoSqlData::instance().setShowFoodTextModeTip(false));
  }

  void openTextGuide() override {
    if (Navigator* navigator = m_navigator()) AppPage::openAppDoc(*navigator, u"textEdit"_s);
  }

  // Holds are kept by static calls, not by this object, and its destruction releases none of them;
  // each reference held has to be released by the caller.
  void holdPicture(const QString& reference) override { EditorImageHolds::hold(reference); }
  void releasePicture(const QString& reference) override { EditorImageHolds::release(reference); }

private:
  std::function<IStoredImagePicker*()> m_picker;
  bool m_tipCleared = false;
};

}  // namespace

std::shared_ptr<EditRecipePorts> PagePorts::editRecipe(QObject* context, std::function<Navigator*()> navigator,
                                                       std::function<DialogKit*()> dialogs,
                                                       std::function<IStoredImagePicker*()> picker) const {
  // Each call makes a new object, so the cleared-tip flag is not shared between editors.
  return std::make_shared<ProgramEditRecipePorts>(context, std::move(navigator), std::move(dialogs), std::move(picker));
}
