/*
 * Drives the start page from the privacy agreement to the main window, the sign-in page or the
 * feedback page. StartPagerLogic starts one StartSequence, which knows the outside world only
 * through the functions in StartSteps; program() binds these to the real ports, navigator and
 * dialogs. The steps run strictly one after another, and after each awaited step the sequence
 * stops if its page is no longer shown. An exception from a step is carried out of the handler,
 * logged and turned into a report for the feedback page.
 */
#include "pager/start/start_pager_logic.h"

#include "app/diagnostics/diagnostic_log_redactor.h"
#include "app/i18n/app_translation.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "app/startup/bootstrap.h"
#include "base/task/unhandled_task_error.h"
#include "data/settings/kv_data.h"
#include "recipe_db_v1_to_v2/v1_migration_offer.h"
#include "view/kit/dialog_kit.h"

#include <QCoroSignal>
#include <QDateTime>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Pushes the migration page and waits until it is closed; its contact button opens the
// feedback page, its long press the recovery page.
QCoro::Task<void> openMigrationPage(Navigator* nav) {
  // The push is started here but awaited only at the end: the task finishes when the page closes,
  // and the signals must be connected while it is open.
  auto shown = nav->push(AppPage::modulePage(u"pager/migration/V1MigrationPage.qml"_s));
  QObject* page = nav->currentItem();
  if (page) {
    const int routeId = nav->routeIdOf(page);
    // Removing by route id takes away this very page, even when the feedback or recovery page lies
    // on top of it.
    PageSignalRelay::connect(page, SIGNAL(closed()), [nav, routeId] { nav->removeRoute(routeId); });
    PageSignalRelay::connect(page, SIGNAL(openFeedback()), [nav] { nav->openPage(AppPage::feedbackPage()); });
    PageSignalRelay::connect(page, SIGNAL(openRecovery()), [nav] {
      const int id = nav->openPage(AppPage::modulePage(u"pager/migration/MigrationRecoverPage.qml"_s));
      // With id 0 no page was opened, and currentItem() would be some other page.
      if (id != 0) PageSignalRelay::connect(nav->currentItem(), SIGNAL(back()), [nav, id] { nav->removeRoute(id); });
    });
  }
  co_await std::move(shown);
}

}  // namespace

// The relay is a child of the page and dies with it, so callers keep nothing. The signal is given
// as text because a signal declared in QML is known only at run time; if the connection fails, the
// relay is deleted at once.
bool PageSignalRelay::connect(QObject* page, const char* signal, std::function<void()> run) {
  if (!page) return false;
  auto* relay = new PageSignalRelay(page, std::move(run));
  if (QObject::connect(page, signal, relay, SLOT(fire()))) return true;
  delete relay;
  return false;
}

namespace {
// The privacy agreement on the window's kit: true once agreed and stored.
QCoro::Task<bool> askPrivacy(DialogKit* kit) {
  const int routeId = kit->showAllowPrivacy();
  // A negative id means no dialog to wait for, which counts as not agreed.
  if (routeId < 0) co_return false;
  auto answer = kit->waitForRoute(routeId);
  const QVariant result = co_await std::move(answer);
  // An empty result converts to false, so a dialog closed without an answer is a refusal.
  co_return result.toBool();
}
}  // namespace

namespace {
// The notebook of the restored sign-in did not open: why, and its backup where there is one.
// The file itself is left alone unless the user asks for the backup.
QCoro::Task<void> tellUnreadableNotebook(MainShellPorts* ports, QPointer<DialogKit> kit, QPointer<Telemetry> telemetry) {
  const std::optional<NotebookCheck::Problem> problem = ports->notebookProblem();
  if (!problem || !kit) co_return;
  QString content = AppTranslation::fill(qtTrId("原因：%s。这个文件保持原样，没有被改动。"),
                                         {NotebookCheck::reasonText(problem->reason)});
  QList<DialogKit::Action> actions;
  // Builds a button's callback: the bool it closes the dialog with becomes the value awaited
  // below.
  const auto answer = [kit](bool restore) {
    return [kit, restore] {
      if (kit) kit->closeDialogWith(restore);
    };
  };
  if (problem->backup.isEmpty()) {
    actions = {{qtTrId("知道了"), true, false, answer(false)}};
  } else {
    const QString when = QFileInfo(problem->backup).lastModified().toString(u"yyyy-MM-dd HH:mm"_s);
    content += u"\n"_s + AppTranslation::fill(qtTrId("可以用 %s 的备份恢复，原文件会另外保留。"), {when});
    actions = {{qtTrId("暂不恢复"), false, false, answer(false)}, {qtTrId("从备份恢复"), true, false, answer(true)}};
  }
  auto shown = kit->showMyDialogTask(qtTrId("笔记本无法打开"), content, actions);
  const QVariant chosen = co_await std::move(shown);
  // Only an explicit true restores. A dialog closed without a button gives no bool and leaves the
  // notebook as it is.
  if (chosen.typeId() != QMetaType::Bool || !chosen.toBool()) co_return;
  std::exception_ptr failure;
  try {
    auto restore = ports->restoreNotebook();
    co_await std::move(restore);
  } catch (...) {
    failure = std::current_exception();
  }
  // The restore is already over at this point; without the kit there is just nowhere to show its
  // result.
  if (!kit) co_return;
  if (!failure) {
    kit->showSnackBar(qtTrId("已从备份恢复笔记本"), {{u"snackBarColor"_s, static_cast<int>(SnackBarColor::ok)}});
    co_return;
  }
  QString why;
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    why = StorageFailure::reasonText(e);
    if (telemetry) telemetry->error(u"notebook_restore_failed"_s, e);
  }
  kit->showSnackBar(AppTranslation::fill(qtTrId("恢复失败：%s"), {why}),
                    {{u"snackBarColor"_s, static_cast<int>(SnackBarColor::error)}});
}
}  // namespace

StartSteps StartSteps::program(QPointer<QObject> page, MainShellPorts& ports, DialogKit& dialogs,
                               QPointer<Telemetry> telemetry) {
  StartSteps s;
  // The composition root's ports outlive every page and every start sequence.
  MainShellPorts* const p = &ports;
  // A destroyed page and one the navigator no longer knows (route id 0) both count as not shown.
  s.isShown = [page, p] { return page && p->navigator().routeIdOf(page) != 0; };
  s.privacyTimes = [p] { return p->privacyTimes(); };
  // The window's kit outlives every start sequence, as the ports do.
  DialogKit* const kit = &dialogs;
  s.showPrivacy = [kit](bool isUpdate) {
    Q_UNUSED(isUpdate);  // the dialog reads the stored times itself
    return askPrivacy(kit);
  };
  s.appInit = [p] { return p->appInit(); };
  s.migrate = [p]() -> QCoro::Task<void> {
    // The offer stays in this coroutine's frame until its loop has ended, so the loop can go on
    // using it while suspended.
    V1MigrationOffer offer(p->v1Root(), [p] { return openMigrationPage(&p->navigator()); });
    auto loop = offer.run();
    co_await std::move(loop);
  };
  s.loginLocal = [p] { return p->loginLocal(); };
  s.checkNotebook = [p, kit, telemetry] { return tellUnreadableNotebook(p, kit, telemetry); };
  s.openMain = [p] { p->navigator().replaceAllNamed(u"/main"_s); };
  // The start page is gone after this, so the sign-in page is told to open the main window itself.
  s.openSignIn = [p] { p->navigator().replaceAll(AppPage::signInPage(), {{u"openMainOnSuccess"_s, true}}); };
  s.openFeedback = [p](const StartupErrorReport& report) {
    p->navigator().replaceAll(AppPage::feedbackPage(),
                              {{u"reportFileName"_s, report.fileName}, {u"reportText"_s, report.text}});
  };
  s.logError = [telemetry](const QString& what, const QString& detail) {
    if (telemetry) telemetry->error(what, detail);
  };
  s.report = [p](const std::exception& error) {
    return StartSequence::reportFor(error, p->settings().appSessionId(), p->versionName(), p->buildNumber());
  };
  return s;
}

// Loops until the stored agreement is newer than the stored update. With allowed 200 and updated
// 100 it returns true at once; with both 0, or both equal, it asks. A yes in the dialog is not
// enough by itself: the times are read again, and the dialog returns unless the new time has been
// stored.
QCoro::Task<bool> StartSequence::initPrivacy() {
  while (m_steps.isShown()) {
    const MainShellPorts::PrivacyTimes times = m_steps.privacyTimes();
    const qint64 allowed = times.allowed;
    const qint64 updated = times.updated;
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
    // initPrivacy() gives false both for a refusal and for a page that has gone, so the page is
    // checked first to tell the two apart.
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
      // This step and logError may be left unset; the other steps are called without a check and
      // must be given.
      if (m_steps.checkNotebook) {
        auto check = m_steps.checkNotebook();
        co_await std::move(check);
        if (!m_steps.isShown()) co_return StartOutcome::left;
      }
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
    // Thrown again only to regain its type, so that a std::exception keeps its details in the
    // report and anything else gets a general text.
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    report = m_steps.report(e);
  } catch (...) {
    report = m_steps.report(std::runtime_error("unknown error"));
  }
  m_steps.openFeedback(report);
  co_return StartOutcome::feedback;
}

void StartSequence::logFailure(const QString& error) const {
  try {
    if (m_steps.logError) m_steps.logError(u"start_pager_init_failed"_s, error);
  } catch (...) {
    // The report is made all the same.
  }
}

StartupErrorReport StartSequence::reportFor(const std::exception& error, qint64 runId, const QString& versionName,
                                            int buildNumber) {
  // Without the configuration (built in stage "no_auth_init") the version stays empty.
  const QString version = versionName;
  // The build is left empty only when both values are missing: an empty version with build 0 gives
  // "", while "1.2.3" with build 0 gives "0".
  const QString build = versionName.isEmpty() && buildNumber == 0 ? QString() : QString::number(buildNumber);
  const auto redact = [](const std::optional<QString>& value, int maxLength) {
    return DiagnosticLogRedactor(maxLength).redact(value);
  };
  return StartupErrorReport::fromException(runId, version, build, error, std::nullopt, redact);
}

void StartPagerLogic::start() {
  if (m_isStarted) return;
  // Set before the check for ports and dialogs, so the first call is the only one that counts;
  // both must be assigned before it.
  m_isStarted = true;
  if (!m_ports || !m_dialogs) return;
  // The lambda takes parameters instead of captures because a coroutine copies its parameters into
  // its frame, while captures would die with the temporary lambda at the end of this statement.
  runDetached([](QPointer<QObject> page, MainShellPorts* ports, DialogKit* dialogs,
                 QPointer<Telemetry> telemetry) -> QCoro::Task<void> {
    StartSequence sequence(StartSteps::program(page, *ports, *dialogs, telemetry));
    auto run = sequence.run();
    co_await std::move(run);
  }(m_page, m_ports, m_dialogs, m_telemetry));
}
