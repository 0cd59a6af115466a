/*
 * Records the user's consent to the privacy policy and reports how that went. setStore() reads
 * whether one was given before; agree() starts a detached coroutine that writes the new time and
 * ends in finish(), which either emits agreed() or sets an error text. m_saving stays set along
 * that whole path, so agree() starts one write at a time.
 */
#include "view/kit/privacy_dialog_logic.h"

#include "base/task/unhandled_task_error.h"

#include <QDateTime>
#include <QPointer>

#include <algorithm>

using namespace Qt::StringLiterals;

void PrivacyDialogLogic::setStore(BaseKvDataData* store) {
  if (m_store == store) return;
  m_store = store;
  m_isUpdate = false;
  try {
    if (store) {
      m_isUpdate = store->allowPrivacyTime() > 0;
      if (!m_updateTimeGiven) m_updatePrivacyTime = store->updatePrivacyTime();
    }
  } catch (const std::exception&) {
    m_isUpdate = false;  // the store is not readable: a first agreement
  }
  Q_EMIT stateChanged();
}

void PrivacyDialogLogic::setUpdatePrivacyTime(qint64 time) {
  // Set before the equality test, so that a given time equal to the current one still keeps a
  // later setStore() from replacing it.
  m_updateTimeGiven = true;
  if (m_updatePrivacyTime == time) return;
  m_updatePrivacyTime = time;
  Q_EMIT stateChanged();
}

qint64 PrivacyDialogLogic::agreementTime(qint64 nowMs, qint64 updatePrivacyTime) {
  // With now 1000 and a policy time of 5000 this gives 5001; with now 9000 it gives 9000.
  return std::max(nowMs, updatePrivacyTime + 1);
}

namespace {
QCoro::Task<void> storeAgreement(QPointer<PrivacyDialogLogic> self, QPointer<BaseKvDataData> store, qint64 time) {
  QString failure;
  try {
    if (!store) throw std::runtime_error("no store for the agreement");
    auto task = store->allowPrivacyTimeSet(time);
    co_await std::move(task);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
    // finish() takes an empty text as success, so an exception without a message needs some text.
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
  const qint64 nowMs = m_clock ? m_clock->now().toWireMs() : QDateTime::currentMSecsSinceEpoch();
  runDetached(storeAgreement(this, m_store, agreementTime(nowMs, m_updatePrivacyTime)));
}

bool PrivacyDialogLogic::openUserTerms() const { return m_links && m_links->openUserTerms(); }

bool PrivacyDialogLogic::openPrivacyPolicy() const {
  return m_links && m_links->openPrivacyPolicy();
}

void PrivacyDialogLogic::finish(const QString& failure) {
  m_saving = false;
  if (failure.isEmpty()) {
    Q_EMIT stateChanged();
    Q_EMIT agreed();
    return;
  }
  if (m_telemetry) m_telemetry->error(u"save privacy agreement failed"_s, failure);
  m_errorText = u"保存失败,请稍后再试"_s;
  Q_EMIT stateChanged();
}
