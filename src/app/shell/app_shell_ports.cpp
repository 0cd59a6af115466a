/*
 * Carries the main shell's requests to the App, the navigator, the recipe importer, the server API
 * and the signed-in session. What depends on a session is looked up at each call, the recipe
 * holder through the session parts and the user controller through the later-built services,
 * because it can appear or vanish while the shell stays. Where it is absent, the methods answer
 * with a neutral value such as 0, null or false, or with a failed outcome. Page openings that
 * nobody waits for run detached.
 */
#include "app/shell/app_shell_ports.h"

#include "controller/session_holders.h"

#include "app/app.h"
#include "app/diagnostics/diagnostic_log_service.h"
#include "app/later_services.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "app/session/session_parts.h"
#include "base/file/app_file_manager.h"
#include "base/service/i_config.h"
#include "base/task/unhandled_task_error.h"
#include "base/time/clock.h"
#include "controller/i_analytics_recorder.h"
#include "controller/recipe_controller.h"
#include "controller/user_controller.h"
#include "data/info/info_tr.h"
#include "data/net/api_clients.h"
#include "data/net/oauth_login_help.h"
#include "data/settings/base_kv_data_data.h"
#include "data/net/net_api_config.h"
#include "functionality/image/i_disk_image_manager.h"
#include "functionality/share/cb_file_help.h"
#include "functionality/share/i_share_ui.h"
#include "recipe_web_importer/html_format_helper.h"
#include "recipe_web_importer/import_network.h"
#include "recipe_web_importer/recipe_web_importer_rule_cache.h"

#include <QNetworkAccessManager>

using namespace Qt::StringLiterals;

namespace {

// Returns a borrowed pointer into the session's holders, null when nobody is signed in. Fetch it
// again for each use: it must not be kept past a sign-out.
RecipeController* recipeController(const SessionParts& session) {
  SessionHolders* holders = session.holders();
  return holders ? &holders->recipes : nullptr;
}

// Hands an imported recipe to the recipe state holder of the session in force.
class HolderImportSaver : public IRecipeImportSaver {
public:
  // Keeps a reference, so the session parts must outlive the saver and any import using it.
  explicit HolderImportSaver(SessionParts& session) : m_session(session) {}
  // The holder is looked up when the recipe is ready, not when the import starts, since the user
  // may sign out in between. The exception reaches whoever awaits the task, so a recipe with
  // nowhere to go is not taken for a stored one.
  QCoro::Task<void> insertRecipe(RecipeInfo recipe) override {
    RecipeController* holder = recipeController(m_session);
    if (!holder) throw std::runtime_error("no signed-in session to store the recipe in");
    holder->insertRecipe(recipe);
    co_return;
  }

private:
  SessionParts& m_session;
};

}  // namespace

AppShellPorts::AppShellPorts(const Ports& services)
    : MainShellPorts(services.settings, services.userSettings, services.navigator, services.files),
      m_app(services.app),
      m_session(services.session),
      m_importNetwork(services.importNetwork),
      m_oauth(services.oauth),
      m_privacy(services.privacy),
      m_later(services.later),
      m_homeSync(services.later) {
  // Passing this as the context ends the connection when the ports are destroyed, so a later
  // session change cannot call into a dead object.
  QObject::connect(&m_app, &App::sessionChanged, this, &AppShellPorts::endSession);
}

qint64 AppShellPorts::nowMs() const { return Clock::current().nowMs(); }

QCoro::Task<void> AppShellPorts::startAppOKInit() {
  auto task = m_app.startAppOKInit();
  co_await std::move(task);
}

// Answers 0 both for an empty list and for no session; callers can't tell the two apart.
int AppShellPorts::recipeCount() {
  RecipeController* holder = recipeController(m_session);
  return holder ? static_cast<int>(holder->showRecipeList().size()) : 0;
}

// The holder's action id ties the edit page to this tap on the home page. Without a session the id
// is empty, and so is the "manual" source that goes with it, but the page still opens.
void AppShellPorts::addRecipe() {
  RecipeController* holder = recipeController(m_session);
  const QString actionId = holder ? holder->addRecipe(u"home"_s) : QString();
  auto open = AppPage::openEditRecipe(navigator(), 0, {}, actionId, actionId.isEmpty() ? QString() : u"manual"_s);
  // The task is passed as a parameter so that the coroutine's own frame owns it until the page
  // closes; a capture would die with the temporary lambda. The page's result is dropped.
  runDetached([](QCoro::Task<QVariant> task) -> QCoro::Task<void> { co_await std::move(task); }(std::move(open)));
}

// Gathers what one import needs. The session and the network are held by reference or raw pointer,
// so both must live until the import ends, while the picture store is the one in force at this
// moment.
HtmlFormatHelper::Ports programImportServices(SessionParts& session, ImportNetwork& network,
                                                 const LaterServices& later,
                                                 std::function<void(const QString&)> showMessage) {
  HtmlFormatHelper::Ports services;
  services.showMessage = std::move(showMessage);
  services.saver = std::make_shared<HolderImportSaver>(session);
  // The session's picture store exists while someone is signed in.
  services.images = later.images;
  services.network = &network;
  // Downloaded rules first, the built-in ones as their fallback; pages that need their scripts
  // run go through the host's page view.
  services.ruleCache = later.importerRules;
  services.headless = later.headlessView;
  return services;
}

QCoro::Task<MainShellPorts::ImportOutcome> AppShellPorts::importRecipe(QString text, RecipeImportOptions options) {
  // The importer's word for the user goes back with the outcome; the home page shows it.
  auto message = std::make_shared<QString>();
  // The helper lives in this coroutine's frame and so survives the wait. Each message overwrites
  // the one before, leaving the last.
  HtmlFormatHelper helper(programImportServices(m_session, m_importNetwork, m_later,
                                                [message](const QString& said) { *message = said; }));
  auto task = helper.passe(std::move(text), std::move(options));
  ImportOutcome outcome;
  outcome.recipe = co_await std::move(task);
  // A message given during a successful import is dropped; the recipe itself is the answer.
  if (!outcome.recipe) outcome.message = *message;
  co_return outcome;
}

void AppShellPorts::openRecipeDetail(const QString& recipeId) {
  navigator().openPage(AppPage::recipeDetailsPage(), AppPage::recipeDetailsArguments(recipeId));
}

void AppShellPorts::openEditRecipe(const RecipeInfo& recipe) {
  auto open = AppPage::openEditRecipe(navigator(), 1, QVariant::fromValue(recipe));
  runDetached([](QCoro::Task<QVariant> task) -> QCoro::Task<void> { co_await std::move(task); }(std::move(open)));
}

QCoro::Task<void> AppShellPorts::pickRecipeFile() {
  auto pick = CBFileHelp::userCookFileAddRecipe();
  co_await std::move(pick);
}

void AppShellPorts::openUsageGuide(const QString& docType) {
  AppPage::openAppDoc(navigator(), docType);
}

// Both are needed: the service that exports the bundle and a log that is running.
bool AppShellPorts::diagnosticLogRunning() const { return m_later.diagnostics && DiagnosticLogService::isRunning(); }

QCoro::Task<QString> AppShellPorts::exportDiagnosticBundle() {
  // Callers should ask diagnosticLogRunning() first; otherwise the exception comes out when the
  // task is awaited.
  if (!diagnosticLogRunning()) throw std::logic_error("the diagnostic log is not running");
  auto bundle = m_later.diagnostics->exportBundle();
  const QString path = co_await std::move(bundle);
  co_return path;
}

// Borrowed from the later-built services, and null while they hold none.
IShareUi* AppShellPorts::shareUi() { return m_later.shareUi.get(); }

QString AppShellPorts::v1Root() { return files().platformDocumentsPath(); }


V1MigrationPorts AppShellPorts::v1MigrationPorts() {
  V1MigrationPorts h = V1MigrationPorts::fromServices();
  // The migration's sign-in step opens the sign-in page (closing it after a sign-in) and
  // answers whether a user is signed in once it is closed.
  h.openSignIn = [nav = &navigator(), later = &m_later]() -> QCoro::Task<bool> {
    auto shown = nav->push(AppPage::signInPage(), {{u"openMainOnSuccess"_s, false}});
    co_await std::move(shown);
    // Read after the page has closed, so a controller installed or signed in meanwhile is seen;
    // none at all counts as not signed in.
    const auto signedIn = later->user;
    co_return signedIn && signedIn->isLogin();
  };
  return h;
}

QCoro::Task<void> AppShellPorts::appInit() {
  auto init = m_app.init();
  co_await std::move(init);
}

// Restores a sign-in stored on this device; false also covers the case where no user controller
// exists yet.
QCoro::Task<bool> AppShellPorts::loginLocal() {
  const auto controller = m_later.user;
  if (!controller) co_return false;
  auto restore = controller->loginLocal();
  co_return co_await std::move(restore);
}

// Without an open database there is nothing to check, so no problem is reported.
std::optional<NotebookCheck::Problem> AppShellPorts::notebookProblem() {
  if (!m_app.database()) return std::nullopt;
  return m_app.notebookProblem();
}

QCoro::Task<void> AppShellPorts::restoreNotebook() {
  auto restore = m_app.restoreNotebookBackup();
  co_await std::move(restore);
}

// Runs in three steps: make a tourist identity, register it with the server, then sign in with the
// user the server returns. A failure in the first two ends the attempt with a text for the user.
QCoro::Task<MainShellPorts::SignInOutcome> AppShellPorts::touristSignIn() {
  std::optional<OauthLoginResp> resp;
  QString error;
  // A tourist identity is made on the spot: both callbacks have run when login() returns.
  m_oauth.setListen([&error](const QString& text) { error = text; }, [&resp](const OauthLoginResp& r) { resp = r; },
                    {});
  m_oauth.login(OauthType::tourist);
  // The callbacks refer to this coroutine's locals, so they are removed before its first wait and
  // before those locals can go away.
  m_oauth.setListen({}, {}, {});
  if (!resp) co_return SignInOutcome{false, error.isEmpty() ? infoTr(u"网络请求异常"_s) : error};
  auto call = ApiCache::find<UserApi>()->registerUser(oauthTypeId(resp->oauthType), resp->oauthId, resp->oauthToken,
                                                      resp->credential, std::nullopt, resp->name);
  const Result<UserInfo> answer = co_await std::move(call);
  // Code 0 without a user is a failure too. The server's own message is preferred, with the
  // general network text as fallback.
  if (answer.code != 0 || !answer.data)
    co_return SignInOutcome{false, answer.msg.value_or(infoTr(u"网络请求异常"_s))};
  const auto controller = m_later.user;
  if (!controller) co_return SignInOutcome{false, infoTr(u"网络请求异常"_s)};
  // A sign-in refused at this last step comes back as false with an empty message.
  auto login = controller->loginNet(*answer.data, HomeEntryPath::login);
  const bool signedIn = co_await std::move(login);
  co_return SignInOutcome{signedIn, QString()};
}

MainShellPorts::PrivacyTimes AppShellPorts::privacyTimes() {
  return {m_privacy.allowPrivacyTime(), m_privacy.updatePrivacyTime()};
}

// 0 stands for no configuration, as the empty string does for the version name.
int AppShellPorts::buildNumber() const { return m_later.config ? m_later.config->buildNumber() : 0; }

QString AppShellPorts::versionName() const { return m_later.config ? m_later.config->versionName() : QString(); }

QCoro::Task<Result<UpdateInfo>> AppShellPorts::fetchUpdateInfo() {
  auto api = ApiCache::find<ConfigApi>();
  auto call = api->getUpdateData();
  Result<UpdateInfo> answer = co_await std::move(call);
  co_return answer;
}

// Does nothing unless both the configuration and a user controller exist; the running build number
// goes along with the update's data.
void AppShellPorts::forceUpdate(const UpdateInfo& info) {
  if (m_later.config && m_later.user) m_later.user->forceUpdate(info, m_later.config->buildNumber());
}

