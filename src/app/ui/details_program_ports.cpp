/*
 * Carries out what the recipe detail page asks of the rest of the program: dialogs, the editor
 * route, sharing, file export, picture sizes and the screen lock. Most methods hand back the task
 * of the function they call, so the page awaits that work directly. The navigator and the dialog
 * kit are held as functions and looked up when a request comes in. Pages receive the object only
 * through its interface, from the factory at the end.
 */
#include "pager/details/details_ports.h"
#include "view/services/page_ports.h"

#include "app/i18n/app_translation.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "app/ui/program_page_side.h"
#include "app/window/screen_awake_controller.h"
#include "base/file/app_file_manager.h"
#include "base/task/unhandled_task_error.h"
#include "controller/holder_context.h"
#include "data/settings/kv_data.h"
#include "functionality/share/cb_file_help.h"
#include "functionality/share/share_manager.h"
#include "view/image/image_size.h"
#include "view/image/savorlark_image_provider.h"
#include "view/popup/adjust_food_dialog.h"
#include "view/popup/edit_graphic_page_opener.h"
#include "view/popup/experience_dialog.h"
#include "view/widget/float/float_menu_items.h"

#include <QPointer>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

// The program's side of the detail page: the kit, the routes, the session's sync and the
// device preferences.
class ProgramDetailsPorts : public DetailsPorts, private ProgramPageSide {
public:
  using ProgramPageSide::ProgramPageSide;

  [[nodiscard]] bool isFoodSingleColumn() const override { return KVData::instance().isFoodSingleColumn(); }

  QCoro::Task<std::optional<QSize>> imageSize(MyImageInfo picture) override {
    // A net picture is fetched through the pictures' disk cache, as the image provider does.
    AppFileManager& files = AppFileManager::instance();
    // Until the file manager is initialised there is no cache folder to name, so an empty path is
    // passed.
    return ImageSize::createImageSize(std::move(picture), SavorlarkImageProvider::networkFor(
                                                              files.isInit() ? files.imageNetCache() : QString()));
  }

  QCoro::Task<bool> confirmDelete(QString name) override {
    return my_ffloat::confirmDeleteOn(m_dialogs(), std::move(name));
  }

  QCoro::Task<void> openEditor(RecipeInfo recipe) override {
    // Looked up at each call, since there may be no navigator at that moment; the request then
    // ends without opening anything.
    Navigator* navigator = m_navigator();
    if (!navigator) co_return;
    auto edit = AppPage::openEditRecipe(*navigator, 1, QVariant::fromValue(recipe));
    // Waits for the editor's task to end, so the caller resumes only afterwards; any result is
    // dropped.
    co_await std::move(edit);
  }

  QCoro::Task<std::optional<ExperienceInfo>> newRecord(QString recipeId) override {
    return experience_dialog::showNewExperienceDialog(editor(), std::move(recipeId));
  }

  // The controller is passed on by reference, so the caller has to keep it alive until the
  // returned task is done.
  QCoro::Task<std::optional<ExperienceInfo>> updateRecord(RecipeController& recipes, ExperienceInfo record) override {
    return experience_dialog::showUpdateExperienceDialog(editor(), recipes, std::move(record));
  }

  QCoro::Task<std::optional<JustRecipeFoodInfo>> adjustServings(std::optional<double> factor, bool multiply,
                                                                 QList<FoodInfo> lines) override {
    return showAdJustFoodCoefficient(m_dialogs(), factor, multiply, std::move(lines));
  }

  QCoro::Task<void> share(int kind, RecipeInfo recipe) override {
    // 1 and 2 pick the two file kinds; any other number, 0 included, shares an image.
    const ShareRecipeType type = kind == 1 ? ShareRecipeType::cb1 : kind == 2 ? ShareRecipeType::md : ShareRecipeType::image;
    auto shared = ShareBehavior::shareRecipe(m_context, type, std::move(recipe));
    co_await std::move(shared);
  }

  // The recipe is the caller's own object, not a copy, and must outlive the returned task.
  QCoro::Task<CookFileSaved> saveCookFileRecipe(RecipeInfo& recipe, QString pictureFolder) override {
    return CBFileHelp::saveCookFileRecipe(recipe, std::move(pictureFolder));
  }

  std::function<void()> holdScreenAwake() override {
    const auto awake = ScreenAwakeController::instance();
    // Without a controller the caller still gets a function that does nothing, because calling an
    // empty std::function would throw.
    return awake ? awake->acquire() : std::function<void()>([] {});
  }
};

}  // namespace

std::shared_ptr<DetailsPorts> PagePorts::details(QObject* context, std::function<Navigator*()> navigator,
                                                 std::function<DialogKit*()> dialogs) const {
  return std::make_shared<ProgramDetailsPorts>(context, std::move(navigator), std::move(dialogs));
}
