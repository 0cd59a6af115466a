#include "pager/details/details_ports.h"

#include "app/analytics/product_analytics_runtime.h"
#include "app/i18n/app_translation.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "app/window/screen_awake_controller.h"
#include "base/task/unhandled_task_error.h"
#include "base/util/web_util.h"
#include "controller/holder_context.h"
#include "controller/i_analytics_recorder.h"
#include "data/settings/kv_data.h"
#include "functionality/share/cb_file_help.h"
#include "functionality/share/share_manager.h"
#include "view/image/image_size.h"
#include "view/popup/edit_graphic_page_opener.h"
#include "view/popup/experience_dialog.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>

using namespace Qt::StringLiterals;

namespace {

// The program's side of the detail page: the kit, the routes, the session's sync and the
// device preferences.
class ProgramDetailsPorts : public DetailsPorts {
public:
  explicit ProgramDetailsPorts(QObject* context) : m_context(context) {}

  [[nodiscard]] bool isFoodSingleColumn() const override { return KVData::instance().isFoodSingleColumn(); }

  QCoro::Task<std::optional<QSize>> imageSize(MyImageInfo picture) override {
    return ImageSize::createImageSize(std::move(picture));
  }

  void snack(const QString& text, SnackBarColor colour, const QString& actionText, std::function<void()> onAction,
             bool outlivePage) override {
    QVariantMap options{{u"duration"_s, actionText.isEmpty() ? 1.0 : 3.0}};
    if (outlivePage) options.insert({{u"isGet"_s, true}, {u"isDelay"_s, true}});
    showKitSnack(engine(), text, static_cast<int>(colour), actionText, std::move(onAction), options);
  }

  QCoro::Task<bool> confirmDelete(QString name) override {
    QList<DialogKit::Action> actions{
        {qtTrId("取消"), false, false, [] { DialogKit::closeDialogWith(false); }},
        {qtTrId("确定"), true, true, [] { DialogKit::closeDialogWith(true); }},
    };
    auto shown =
        DialogKit::showMyDialogTask(qtTrId("删除"), AppTranslation::fill(qtTrId("是否要删除「%s」"), {name}), actions);
    const QVariant result = co_await std::move(shown);
    co_return result.toBool();
  }

  QCoro::Task<void> openEditor(RecipeInfo recipe) override {
    auto edit = AppPage::openEditRecipe(1, QVariant::fromValue(recipe));
    co_await std::move(edit);
  }

  QCoro::Task<std::optional<ExperienceInfo>> newRecord(QString recipeId) override {
    return experience_dialog::showNewExperienceDialog(editGraphicServices(), std::move(recipeId));
  }

  QCoro::Task<std::optional<ExperienceInfo>> updateRecord(RecipeController& recipes, ExperienceInfo record) override {
    return experience_dialog::showUpdateExperienceDialog(editGraphicServices(), recipes, std::move(record));
  }

  QCoro::Task<std::optional<JustRecipeFoodInfo>> adjustServings(std::optional<double>, bool, QList<FoodInfo>) override {
    // The servings dialog comes with the shopping screens; its stand-in opens meanwhile.
    Navigator::instance()->openPage(AppPage::comingSoonPage(), {{u"routeName"_s, u"adjustFood"_s}});
    co_return std::nullopt;
  }

  void requestSync() override { HolderContext::startSync(); }

  bool openExternalUrl(const QString& address) override { return web_util::openExternalHttpUrl(address); }

  QCoro::Task<void> share(int kind, RecipeInfo recipe) override {
    const ShareRecipeType type = kind == 1 ? ShareRecipeType::cb1 : kind == 2 ? ShareRecipeType::md : ShareRecipeType::image;
    auto shared = ShareBehavior::shareRecipe(m_context, type, std::move(recipe));
    co_await std::move(shared);
  }

  void copyToClipboard(const QString& text) override {
    if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(text);
  }

  std::function<void()> showLoading() override {
    QPointer<LoadingDialogHandle> handle = new LoadingDialogHandle(m_context);
    runDetached([](QPointer<LoadingDialogHandle> h) -> QCoro::Task<void> {
      auto shown = DialogKit::showLoadDialogTask(h, true);
      co_await std::move(shown);
    }(handle));
    return [handle] {
      if (handle) {
        handle->close();
        handle->deleteLater();
      }
    };
  }

  QCoro::Task<int> saveCookFileRecipe(RecipeInfo& recipe, QString pictureFolder) override {
    return CBFileHelp::saveCookFileRecipe(recipe, std::move(pictureFolder));
  }

  std::function<void()> holdScreenAwake() override {
    const auto awake = ScreenAwakeController::instance();
    return awake ? awake->acquire() : std::function<void()>([] {});
  }

  void surfaceViewed() override {
    if (const auto analytics = ProductAnalyticsRuntime::startedInstance())
      analytics->record(ProductAnalyticsEventDraft::productSurfaceViewed(u"recipe_details"_s));
  }

  void logError(const QString& message, const QString& error) override { HolderContext::logError(message, error); }

private:
  // The engine of the QML context the page was made in (a JS wrapper may never have been made).
  [[nodiscard]] QJSEngine* engine() const { return m_context ? qmlEngine(m_context.data()) : nullptr; }

  QPointer<QObject> m_context;
};

}  // namespace

std::shared_ptr<DetailsPorts> makeProgramDetailsPorts(QObject* context) {
  return std::make_shared<ProgramDetailsPorts>(context);
}
