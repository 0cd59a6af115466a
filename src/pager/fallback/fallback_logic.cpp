#include "fallback_logic.h"

#include "app/diagnostics/diagnostic_log_redactor.h"
#include "app/diagnostics/diagnostic_log_service.h"
#include "app/navigation/fallback_pages.h"
#include "app/session/session_parts.h"
#include "base/file/app_file_manager.h"
#include "base/task/unhandled_task_error.h"
#include "base/util/url_launcher.h"
#include "data/settings/kv_data.h"

using namespace Qt::StringLiterals;

QObject* LoadingLogic::work() const { return m_work.data(); }

void LoadingLogic::setWork(QObject* work) {
  m_work = qobject_cast<LoadingWork*>(work);
  if (m_work) m_work->setParent(this);
  Q_EMIT workChanged();
}

void LoadingLogic::start() {
  if (m_isStarted || !m_work) return;
  m_isStarted = true;
  Q_EMIT workChanged();
  runDetached(m_work->onStart());
}

QString ErrorPageLogic::createRedactedErrorFile() const {
  const auto& redactor = DiagnosticLogRedactor::shared();
  const QString text =
      u"错误信息: "_s + redactor.redact(m_errorText) + u"\n堆栈跟踪:\n"_s + redactor.redact(m_stackTrace);
  return AppFileManager::instance().createTempTextFile(u"error_log"_s, text, u".txt"_s);
}

QCoro::Task<QString> ErrorPageLogic::errorFile() const {
  if (DiagnosticLogService::isRunning()) {
    auto bundle = DiagnosticLogService::instance()->exportBundle();
    const QString path = co_await std::move(bundle);
    co_return path;
  }
  co_return createRedactedErrorFile();
}

void ErrorPageLogic::send() { runDetached(sendTask()); }

QCoro::Task<void> ErrorPageLogic::sendTask() {
  QPointer<ErrorPageLogic> self(this);
  auto file = errorFile();
  const QString path = co_await std::move(file);
  // The page may have gone meanwhile: then nothing is shared.
  if (!self) co_return;
  auto share = SessionParts::current()->shareFile(path);
  co_await std::move(share);
  if (self) Q_EMIT self->sent(path);
}

ForceUpdateLogic::ForceUpdateLogic(QObject* parent) : QObject(parent) {
  std::optional<UpdateInfo> info;
  try {
    info = KVData::instance().forceUpdateInfo();
  } catch (const std::exception&) {
    // Unreadable counts as missing: the wall shows empty texts.
  }
  if (!info) return;
  m_title = info->title.value_or(QString());
  m_subTitle = info->subTitle.value_or(QString());
  m_buttonText = info->btnText.value_or(QString());
  m_netUrl = info->netUrl.value_or(QString());
}

bool ForceUpdateLogic::openUpdate() const { return IUrlLauncher::get()->openLink(m_netUrl); }
