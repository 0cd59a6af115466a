/*
 * Logic behind the loading, error and forced-update pages, which share no state with one another.
 * The loading page starts its work once, the error page obtains a file and passes it on for
 * sharing, and the update page copies a stored notice into its texts. Loading and sending run as
 * detached coroutines, so their callers do not wait for the end.
 */
#include "fallback_logic.h"

#include "app/diagnostics/diagnostic_log_redactor.h"
#include "app/navigation/fallback_pages.h"
#include "base/file/app_file_manager.h"
#include "base/task/unhandled_task_error.h"
#include "data/settings/kv_data.h"

using namespace Qt::StringLiterals;

QObject* LoadingLogic::work() const { return m_work.data(); }

void LoadingLogic::setWork(QObject* work) {
  m_work = qobject_cast<LoadingWork*>(work);
  // Makes this object the work's parent, so the work is deleted along with it.
  if (m_work) m_work->setParent(this);
  Q_EMIT workChanged();
}

void LoadingLogic::start() {
  // Without a work the flag stays false, so a call made too early can be repeated once the work is
  // set.
  if (m_isStarted || !m_work) return;
  // Set before the signal and the work, so a start called again from either returns at once.
  m_isStarted = true;
  Q_EMIT workChanged();
  runDetached(m_work->onStart());
}

QString ErrorPageLogic::createRedactedErrorFile() const {
  const auto& redactor = DiagnosticLogRedactor::shared();
  const QString text =
      u"错误信息: "_s + redactor.redact(m_errorText) + u"\n堆栈跟踪:\n"_s + redactor.redact(m_stackTrace);
  if (!m_ports) throw std::logic_error("the error page has no ports");
  return m_ports->files().createTempTextFile(u"error_log"_s, text, u".txt"_s);
}

QCoro::Task<QString> ErrorPageLogic::errorFile() const {
  if (m_ports && m_ports->diagnosticLogRunning()) {
    auto bundle = m_ports->exportDiagnosticBundle();
    const QString path = co_await std::move(bundle);
    co_return path;
  }
  co_return createRedactedErrorFile();
}

void ErrorPageLogic::send() {
  if (m_ports) runDetached(sendTask());
}

QCoro::Task<void> ErrorPageLogic::sendTask() {
  // The object can be deleted while the coroutine is suspended; this guard then turns null and is
  // tested before members are used again.
  QPointer<ErrorPageLogic> self(this);
  auto file = errorFile();
  const QString path = co_await std::move(file);
  // The page may have gone meanwhile: then nothing is shared.
  if (!self) co_return;
  QPointer<Sharing> sharing = m_sharing;  // the window's, which outlives the page
  if (!sharing) co_return;
  auto share = sharing->shareFile(path);
  co_await std::move(share);
  // Sharing suspends as well, so the page needs a second check before it emits.
  if (self) Q_EMIT self->sent(path);
}

ForceUpdateLogic::ForceUpdateLogic(QObject* parent) : QObject(parent) {}

ForceUpdateLogic::ForceUpdateLogic(MainShellPorts* ports, QObject* parent) : QObject(parent) { setPorts(ports); }

void ForceUpdateLogic::setPorts(MainShellPorts* ports) {
  m_ports = ports;
  std::optional<UpdateInfo> info;
  try {
    if (ports) info = ports->settings().forceUpdateInfo();
  } catch (const std::exception&) {
    // Unreadable counts as missing: the wall shows empty texts.
  }
  // A missing notice or field gives an empty string, so nothing from earlier ports lingers.
  m_title = info ? info->title.value_or(QString()) : QString();
  m_subTitle = info ? info->subTitle.value_or(QString()) : QString();
  m_buttonText = info ? info->btnText.value_or(QString()) : QString();
  m_netUrl = info ? info->netUrl.value_or(QString()) : QString();
  Q_EMIT changed();
}

bool ForceUpdateLogic::openUpdate() const { return m_links && m_links->openLink(m_netUrl); }
