#include "view/kit/privacy_dialog_logic.h"

#include "app/navigation/app_page.h"
#include "base/service/i_config.h"
#include "base/service/i_logger.h"
#include "base/task/unhandled_task_error.h"
#include "base/time/clock.h"
#include "data/settings/base_kv_data_data.h"

#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

PrivacyDialogLogic::PrivacyDialogLogic(QObject* parent) : QObject(parent) {
  try {
    m_isUpdate = BaseKvDataData::instance().allowPrivacyTime() > 0;
    m_updatePrivacyTime = BaseKvDataData::instance().updatePrivacyTime();
  } catch (const std::exception&) {
    m_isUpdate = false;  // the store is not readable: a first agreement
  }
}

qint64 PrivacyDialogLogic::agreementTime(qint64 nowMs, qint64 updatePrivacyTime) {
  return std::max(nowMs, updatePrivacyTime + 1);
}

namespace {
QCoro::Task<void> store(QPointer<PrivacyDialogLogic> self, qint64 time) {
  QString failure;
  try {
    auto task = BaseKvDataData::instance().allowPrivacyTimeSet(time);
    co_await std::move(task);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
    if (failure.isEmpty()) failure = u"error"_s;
  }
  if (!self) co_return;
  QMetaObject::invokeMethod(self, "finish", Q_ARG(QString, failure));
}
}  // namespace

void PrivacyDialogLogic::agree() {
  if (m_saving) return;
  m_saving = true;
  m_errorText.clear();
  Q_EMIT stateChanged();
  runDetached(store(this, agreementTime(Clock::current().nowMs(), m_updatePrivacyTime)));
}

namespace {
std::optional<QString> configured(QString (IConfig::*address)() const) {
  if (!IConfig::isRegistered()) return std::nullopt;
  return (IConfig::instance().get()->*address)();
}
}  // namespace

bool PrivacyDialogLogic::openUserTerms() const { return AppPage::openWebView(configured(&IConfig::userTermsUrl)); }

bool PrivacyDialogLogic::openPrivacyPolicy() const {
  return AppPage::openWebView(configured(&IConfig::privacyPolicyUrl));
}

void PrivacyDialogLogic::finish(const QString& failure) {
  m_saving = false;
  if (failure.isEmpty()) {
    Q_EMIT stateChanged();
    Q_EMIT agreed();
    return;
  }
  ILogger::ifRegistered([&](ILogger& log) { log.error(u"save privacy agreement failed"_s, failure); });
  m_errorText = u"保存失败,请稍后再试"_s;
  Q_EMIT stateChanged();
}
