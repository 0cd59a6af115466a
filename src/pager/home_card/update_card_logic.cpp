/*
 * Decides whether the home page shows a card about the program's version, and which one.
 * initUpdateInfo runs two checks in order: the stored build numbers first decide whether a
 * what's-new entry is due, then the server is asked for an offer. Both write the one show type, so
 * an offer found later replaces the what's-new card. What was shown or closed goes to the device
 * settings, while the loaded texts live only in this object. sessionLogic makes one object for a
 * session and starts the checks on it.
 */
#include "pager/home_card/update_card_logic.h"

#include "app/shell/main_shell_ports.h"
#include "base/util/links.h"
#include "base/task/unhandled_task_error.h"
#include "data/settings/kv_data.h"

#include <QDateTime>
#include <QFile>
#include <QPointer>

using namespace Qt::StringLiterals;

UpdateCardLogic::Ports UpdateCardLogic::programPorts(MainShellPorts& ports, Links* links) {
  Ports d;
  MainShellPorts* const p = &ports;  // the root's, which outlives every page
  d.fetch = [p] { return p->fetchUpdateInfo(); };
  d.forceUpdate = [p](const UpdateInfo& info) { p->forceUpdate(info); };
  // The links are held weakly because this object can outlive them; once they are gone the call
  // returns false.
  d.openUrl = [links = QPointer<Links>(links)](const QString& url) { return links && links->openLink(url); };
  d.logPath = u":/savorlark/assets/data/update_log_win.json"_s;
  d.buildNumber = ports.buildNumber();
  d.versionName = ports.versionName();
  d.runId = [p] { return p->settings().appSessionId(); };
  d.today = [p] { return QDateTime::fromMSecsSinceEpoch(p->nowMs()).date(); };
  d.settings = &ports.settings();
  return d;
}

UpdateCardLogic::UpdateCardLogic(QObject* parent) : UpdateCardLogic(Ports{}, parent) {}

UpdateCardLogic::UpdateCardLogic(Ports deps, QObject* parent) : QObject(parent), m_deps(std::move(deps)) {}

UpdateCardLogic* UpdateCardLogic::sessionLogic(MainShellPorts& ports, Links* links) {
  // The cast gives null both for no kept object and for one of another type; either way a new one
  // is made.
  if (auto* kept = qobject_cast<UpdateCardLogic*>(ports.sessionUpdateCard())) return kept;
  // It belongs to this session: the ports drop it at a sign-out or the next session's
  // preparation, so another account never sees this one's card.
  auto made = std::make_shared<UpdateCardLogic>(programPorts(ports, links));
  ports.setSessionUpdateCard(made);
  // The pointer is a parameter, not a capture: parameters are copied into the coroutine's frame,
  // so the object lives until the checks end, even if the ports drop it meanwhile. A capture would
  // die with the temporary lambda.
  runDetached([](std::shared_ptr<UpdateCardLogic> logic) -> QCoro::Task<void> {
    auto init = logic->initUpdateInfo();
    co_await std::move(init);
  }(made));
  return made.get();
}

QCoro::Task<void> UpdateCardLogic::initUpdateInfo() {
  try {
    checkUpdateAppOk();
  } catch (const UpdateLogError&) {
    co_return;  // an unusable what's-new file ends this run's checks
  }
  auto query = updateApp();
  co_await std::move(query);
}

void UpdateCardLogic::checkUpdateAppOk() {
  if (!m_deps.settings) return;
  KVData& kv = *m_deps.settings;
  const qint64 today = home_card::dayKey(m_deps.today());
  const qint64 build = m_deps.buildNumber;
  // With 41 saved and build 42 running, the card is switched on, 41 becomes the last version and
  // 42 the saved one. With nothing saved (0 or less) the numbers are stored but no card is due.
  if (build != kv.saveCurrentVersion()) {
    const qint64 saved = kv.saveCurrentVersion();
    if (saved > 0) {
      kv.setShowUpdateOkCard(true);
      kv.clearUpdateOkCardShownState();
    }
    kv.setLastVersion(saved);
    kv.setSaveCurrentVersion(build);
  }
  if (!kv.showUpdateOkCard()) return;
  const qint64 shownRun = kv.updateOkCardShownSessionId();
  const qint64 shownDay = kv.updateOkCardShownDayKey();
  // A showing recorded for run 7 on day 100 stays for run 7 on that day; run 8, or run 7 on day
  // 101, clears it. A stored day below 1 leaves the run alone to decide.
  if (shownRun > 0 && (shownRun != m_deps.runId() || (shownDay >= 1 && shownDay != today))) {
    clearUpdateOk();
    return;
  }
  QFile file(m_deps.logPath);
  // Throwing here leaves the card's flag set, so a later run tries the file again.
  if (!file.open(QIODevice::ReadOnly)) throw UpdateLogError("the what's-new file cannot be read");
  const auto entry = home_card::pickUpdateOkInfo(home_card::parseUpdateLog(file.readAll()), kv.lastVersion(), build);
  if (!entry) {
    clearUpdateOk();
    return;
  }
  m_showInfo = entry;
  // Only the first showing is recorded; a repeated check must not move the run and day it is
  // measured against.
  if (shownRun < 1) {
    kv.setUpdateOkCardShownSessionId(m_deps.runId());
    kv.setUpdateOkCardShownDayKey(today);
  }
  setShowType(ShowType::updateOk);
}

QCoro::Task<void> UpdateCardLogic::updateApp() {
  if (!m_deps.fetch || !m_deps.settings) co_return;
  m_state = StateType::loading;
  Result<UpdateInfo> result;
  try {
    auto call = m_deps.fetch();
    result = co_await std::move(call);
  } catch (const std::exception&) {
    // A call that throws is treated like a failed answer: no card, and the state returns to init.
    result.code = Result<UpdateInfo>::kOther;
  }
  const qint64 code = result.data ? result.data->code.value_or(0) : 0;
  // The code kept from a closed offer is skipped: with 43 kept, 43 stays silent and 44 is offered.
  if (result.isOk() && result.data && code >= m_deps.buildNumber && code != m_deps.settings->lastNoUpdateCode()) {
    if (result.data->isForce.value_or(false)) {
      if (m_deps.forceUpdate) m_deps.forceUpdate(*result.data);
      co_return;
    }
    // Set before the show type, whose signal makes the bindings read the title, texts and link.
    m_updateInfo = result.data;
    m_state = StateType::newVersion;
    setShowType(ShowType::update);
    co_return;
  }
  m_state = StateType::init;
}

QString UpdateCardLogic::title() const { return m_updateInfo ? m_updateInfo->title.value_or(QString()) : QString(); }
QString UpdateCardLogic::subTitle() const {
  return m_updateInfo ? m_updateInfo->subTitle.value_or(QString()) : QString();
}
QString UpdateCardLogic::buttonText() const {
  return m_updateInfo ? m_updateInfo->btnText.value_or(QString()) : QString();
}
bool UpdateCardLogic::hasLink() const {
  return m_updateInfo && m_updateInfo->netUrl && !m_updateInfo->netUrl->isEmpty();
}
QString UpdateCardLogic::updateOkTitle() const { return u"v"_s + m_deps.versionName + u" "_s + qtTrId("更新成功~"); }
QString UpdateCardLogic::updateOkContent() const { return m_showInfo ? m_showInfo->content : QString(); }

void UpdateCardLogic::storeClosedCode() {
  if (m_deps.settings) m_deps.settings->lastNoUpdateText(m_updateInfo ? m_updateInfo->code.value_or(0) : 0);
}

void UpdateCardLogic::closeUpdateClick() {
  storeClosedCode();
  setShowType(ShowType::hide);
}

// Following the offer also counts as closing it. Hiding the card keeps m_updateInfo, so the link
// can still be read afterwards.
void UpdateCardLogic::toUpdateClick() {
  storeClosedCode();
  setShowType(ShowType::hide);
  if (hasLink() && m_deps.openUrl) m_deps.openUrl(*m_updateInfo->netUrl);
}

void UpdateCardLogic::showUpdateOkCardCloseClick() {
  clearUpdateOk();
  setShowType(ShowType::hide);
}

// Clears the run and day along with the flag, so the card of the next update starts with no
// recorded showing.
void UpdateCardLogic::clearUpdateOk() {
  if (!m_deps.settings) return;
  m_deps.settings->setShowUpdateOkCard(false);
  m_deps.settings->clearUpdateOkCardShownState();
}

// Signals even when the type is unchanged, because the texts share this signal and may be new.
void UpdateCardLogic::setShowType(ShowType type) {
  m_showType = type;
  Q_EMIT changed();
}
