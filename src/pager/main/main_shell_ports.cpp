/*
 * Forwards the requests of the main window and home page to the services that do the work. Calls
 * that need the recipe holder look it up in the current session at that moment and handle its
 * absence themselves. Editor pages open as detached tasks, so those calls return without waiting
 * for a result, while imports and start tasks are awaited.
 */
#include "pager/main/main_shell_ports.h"

#include "controller/session_holders.h"

#include "app/analytics/product_analytics_runtime.h"
#include "app/app.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "app/session/session_parts.h"
#include "base/task/unhandled_task_error.h"
#include "controller/recipe_controller.h"
#include "data/db/storage_session.h"
#include "functionality/image/i_disk_image_manager.h"
#include "functionality/share/cb_file_help.h"
#include "pager/details/details_logic.h"
#include "recipe_web_importer/html_format_helper.h"
#include "recipe_web_importer/import_network.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;

namespace {

// Null without session holders, so callers check it each time. The pointer leads into the
// session's own object and is not kept beyond a call.
RecipeController* recipeController() {
  SessionHolders* session = SessionParts::current()->holders();
  return session ? &session->recipes : nullptr;
}

// Hands an imported recipe to the recipe state holder.
class HolderImportSaver : public IRecipeImportSaver {
public:
  QCoro::Task<void> insertRecipe(RecipeInfo recipe) override {
    RecipeController* holder = recipeController();
    // Thrown inside a coroutine, this reaches whoever awaits the task, not the line that calls
    // insertRecipe.
    if (!holder) throw std::runtime_error("no signed-in session to store the recipe in");
    holder->insertRecipe(recipe);
    co_return;
  }
};

}  // namespace

std::shared_ptr<IAnalyticsRecorder> MainShellPorts::analytics() { return ProductAnalyticsRuntime::startedInstance(); }

void MainShellPorts::autoSync() { IStorageSession::requestAutoSync(); }

QCoro::Task<void> MainShellPorts::startAppOKInit() {
  auto task = App::instance()->startAppOKInit();
  co_await std::move(task);
}

int MainShellPorts::recipeCount() {
  RecipeController* holder = recipeController();
  return holder ? static_cast<int>(holder->showRecipeList().size()) : 0;
}

void MainShellPorts::addRecipe() {
  RecipeController* holder = recipeController();
  // Without a session, or with an empty id, the editor still opens but gets neither an id nor the
  // "manual" mark.
  const QString actionId = holder ? holder->addRecipe(u"home"_s) : QString();
  auto open = AppPage::openEditRecipe(0, {}, actionId, actionId.isEmpty() ? QString() : u"manual"_s);
  // The wrapper drops the page's QVariant result. It captures nothing and takes the task by value,
  // so the running coroutine holds all it needs after the lambda object is gone.
  runDetached([](QCoro::Task<QVariant> task) -> QCoro::Task<void> { co_await std::move(task); }(std::move(open)));
}

QString MainShellPorts::clipboardText() {
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) throw std::runtime_error("no clipboard");
  return clipboard->text();
}

QCoro::Task<MainShellPorts::ImportOutcome> MainShellPorts::importRecipe(QString text, RecipeImportOptions options) {
  HtmlFormatHelper::Services services;
  // The importer's word for the user goes back with the outcome; the home page shows it.
  auto message = std::make_shared<QString>();
  // Each message overwrites the last, and the shared string stays valid for as long as a copy of
  // the callback exists.
  services.showMessage = [message](const QString& text) { *message = text; };
  services.saver = std::make_shared<HolderImportSaver>();
  if (IDiskImageManager::isRegistered()) services.images = IDiskImageManager::instance();
  services.network = &ImportNetwork::instance();
  // A local of this coroutine, so the helper lives on in its frame while the import is awaited.
  HtmlFormatHelper helper(std::move(services));
  auto task = helper.passe(std::move(text), std::move(options));
  ImportOutcome outcome;
  outcome.recipe = co_await std::move(task);
  if (!outcome.recipe) outcome.message = *message;
  co_return outcome;
}

void MainShellPorts::openRecipeDetail(const QString& recipeId) {
  Navigator::instance()->openPage(DetailsLogic::pageUrl(), DetailsLogic::recipeArguments(recipeId));
}

void MainShellPorts::openEditRecipe(const RecipeInfo& recipe) {
  auto open = AppPage::openEditRecipe(1, QVariant::fromValue(recipe));
  runDetached([](QCoro::Task<QVariant> task) -> QCoro::Task<void> { co_await std::move(task); }(std::move(open)));
}

QCoro::Task<void> MainShellPorts::pickRecipeFile() {
  auto pick = CBFileHelp::userCookFileAddRecipe();
  co_await std::move(pick);
}

void MainShellPorts::openAddRecipeHtmlGuide() {
  // The usage guides are not built yet: their stand-in carries the entry point.
  Navigator::instance()->openPage(
      AppPage::comingSoonPage(),
      {{u"routeName"_s, u"guide"_s}, {u"routeArguments"_s, QVariantMap{{u"entry"_s, u"addRecipeHtml"_s}}}});
}

std::shared_ptr<MainShellPorts> MainShellPorts::current() {
  auto& registry = ServiceRegistry::global();
  // The default is registered on first use; ports registered earlier, such as a test's fake, are
  // kept.
  if (!registry.isRegistered<MainShellPorts>()) registry.put<MainShellPorts>(std::make_shared<MainShellPorts>());
  return registry.find<MainShellPorts>();
}
