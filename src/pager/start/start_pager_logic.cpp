#include "pager/start/start_pager_logic.h"

#include "app/app.h"
#include "app/diagnostics/diagnostic_log_redactor.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "app/startup/bootstrap.h"
#include "base/service/i_config.h"
#include "base/service/i_logger.h"
#include "base/task/unhandled_task_error.h"
#include "controller/user_controller.h"
#include "data/settings/base_kv_data_data.h"
#include "data/settings/kv_data.h"
#include "pager/migration/v1_migration_logic.h"
#include "recipe_db_v1_to_v2/v1_migration_offer.h"
#include "view/kit/dialog_kit.h"

#include <QCoroSignal>

using namespace Qt::StringLiterals;

namespace {

// The migration's sign-in step opens the sign-in page (closing it after a sign-in) and
// answers whether a user is signed in once it is closed.
class AppV1MigrationSetup : public V1MigrationSetup {
public:
  V1MigrationHooks hooks() override {
    V1MigrationHooks h = V1MigrationHooks::fromServices();
    h.openSignIn = []() -> QCoro::Task<bool> {
      auto shown = Navigator::instance()->push(AppPage::signInPage(), {{u"openMainOnSuccess"_s, false}});
      co_await std::move(shown);
      auto users = ServiceRegistry::global().isRegistered<UserController>() ? UserController::instance() : nullptr;
      co_return users && users->isLogin();
    };
    return h;
  }
};

// Pushes the migration page and waits until it is closed; its contact button opens the
// feedback page, its long press the recovery page.
QCoro::Task<void> openMigrationPage() {
  auto navigator = Navigator::instance();
  auto shown = navigator->push(AppPage::modulePage(u"pager/migration/V1MigrationPage.qml"_s));
  QObject* page = navigator->currentItem();
  if (page) {
    const int routeId = navigator->routeIdOf(page);
    PageSignalRelay::connect(page, SIGNAL(closed()), [routeId] { Navigator::instance()->removeRoute(routeId); });
    PageSignalRelay::connect(page, SIGNAL(openFeedback()),
                             [] { Navigator::instance()->openPage(AppPage::feedbackPage()); });
    PageSignalRelay::connect(page, SIGNAL(openRecovery()), [] {
      auto nav = Navigator::instance();
      const int id = nav->openPage(AppPage::modulePage(u"pager/migration/MigrationRecoverPage.qml"_s));
      if (id != 0) {
        PageSignalRelay::connect(nav->currentItem(), SIGNAL(back()), [id] { Navigator::instance()->removeRoute(id); });
      }
    });
  }
  co_await std::move(shown);
}

}  // namespace

bool PageSignalRelay::connect(QObject* page, const char* signal, std::function<void()> run) {
  if (!page) return false;
  auto* relay = new PageSignalRelay(page, std::move(run));
  if (QObject::connect(page, signal, relay, SLOT(fire()))) return true;
  delete relay;
  return false;
}

StartSteps StartSteps::program(QPointer<QObject> page) {
  StartSteps s;
  s.isShown = [page] { return page && Navigator::instance()->routeIdOf(page) != 0; };
  s.showPrivacy = [](bool isUpdate) -> QCoro::Task<bool> {
    Q_UNUSED(isUpdate);  // the dialog reads the stored times itself
    DialogKit kit;
    const int routeId = kit.showAllowPrivacy();
    if (routeId < 0) co_return false;
    auto answer = DialogKit::waitForRoute(routeId);
    const QVariant result = co_await std::move(answer);
    co_return result.toBool();
  };
  s.appInit = []() -> QCoro::Task<void> {
    auto init = App::instance()->init();
    co_await std::move(init);
  };
  s.migrate = []() -> QCoro::Task<void> {
    if (!V1MigrationSetup::isRegistered()) V1MigrationSetup::registerInstance(std::make_shared<AppV1MigrationSetup>());
    V1MigrationOffer offer(V1MigrationSetup::instance()->v1Root(), openMigrationPage);
    auto loop = offer.run();
    co_await std::move(loop);
  };
  s.loginLocal = []() -> QCoro::Task<bool> {
    if (!ServiceRegistry::global().isRegistered<UserController>()) co_return false;
    auto users = UserController::instance();
    auto restore = users->loginLocal();
    co_return co_await std::move(restore);
  };
  s.openMain = [] { Navigator::instance()->replaceAllNamed(u"/main"_s); };
  s.openSignIn = [] { Navigator::instance()->replaceAll(AppPage::signInPage(), {{u"openMainOnSuccess"_s, true}}); };
  s.openFeedback = [](const StartupErrorReport& report) {
    Navigator::instance()->replaceAll(AppPage::feedbackPage(),
                                      {{u"reportFileName"_s, report.fileName}, {u"reportText"_s, report.text}});
  };
  return s;
}

QCoro::Task<bool> StartSequence::initPrivacy() {
  while (m_steps.isShown()) {
    const auto& times = BaseKvDataData::instance();
    const qint64 allowed = times.allowPrivacyTime();
    const qint64 updated = times.updatePrivacyTime();
    if (updated < allowed) co_return true;
    auto dialog = m_steps.showPrivacy(allowed > 0);
    const bool agreed = co_await std::move(dialog);
    if (!agreed) co_return false;
  }
  co_return false;
}

QCoro::Task<StartOutcome> StartSequence::run() {
  std::exception_ptr failure;
  try {
    auto privacy = initPrivacy();
    const bool agreed = co_await std::move(privacy);
    if (!m_steps.isShown()) co_return StartOutcome::left;
    if (!agreed) co_return StartOutcome::refused;
    auto init = m_steps.appInit();
    co_await std::move(init);
    if (!m_steps.isShown()) co_return StartOutcome::left;
    auto migrate = m_steps.migrate();
    co_await std::move(migrate);
    if (!m_steps.isShown()) co_return StartOutcome::left;
    auto login = m_steps.loginLocal();
    const bool signedIn = co_await std::move(login);
    if (!m_steps.isShown()) co_return StartOutcome::left;
    if (signedIn) {
      m_steps.openMain();
      co_return StartOutcome::main;
    }
    m_steps.openSignIn();
    co_return StartOutcome::signIn;
  } catch (...) {
    failure = std::current_exception();
  }
  // Outside the handler: a coroutine must not suspend or rethrow inside one.
  logFailure(StartupStages::describe(failure));
  if (!m_steps.isShown()) co_return StartOutcome::left;
  StartupErrorReport report;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    report = reportFor(e);
  } catch (...) {
    report = reportFor(std::runtime_error("unknown error"));
  }
  m_steps.openFeedback(report);
  co_return StartOutcome::feedback;
}

void StartSequence::logFailure(const QString& error) const {
  try {
    ILogger::ifRegistered([&](ILogger& log) { log.error(u"start_pager_init_failed"_s, error, std::nullopt); });
  } catch (...) {
    // The report is made all the same.
  }
}

StartupErrorReport StartSequence::reportFor(const std::exception& error) {
  const bool configured = IConfig::isRegistered();
  const QString version = configured ? IConfig::instance()->versionName() : QString();
  const QString build = configured ? QString::number(IConfig::instance()->buildNumber()) : QString();
  const auto redact = [](const std::optional<QString>& value, int maxLength) {
    return DiagnosticLogRedactor(maxLength).redact(value);
  };
  return StartupErrorReport::fromException(KVData::instance().appSessionId(), version, build, error, std::nullopt,
                                           redact);
}

void StartPagerLogic::start() {
  if (m_isStarted) return;
  m_isStarted = true;
  runDetached([](QPointer<QObject> page) -> QCoro::Task<void> {
    StartSequence sequence(StartSteps::program(page));
    auto run = sequence.run();
    co_await std::move(run);
  }(m_page));
}
