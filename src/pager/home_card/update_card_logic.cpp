#include "pager/home_card/update_card_logic.h"

#include "app/app.h"
#include "base/service/i_config.h"
#include "base/service/service_registry.h"
#include "base/task/unhandled_task_error.h"
#include "base/time/clock.h"
#include "base/util/url_launcher.h"
#include "controller/user_controller.h"
#include "data/net/api_clients.h"
#include "data/net/net_api_config.h"
#include "data/settings/kv_data.h"

#include <QDateTime>
#include <QFile>

using namespace Qt::StringLiterals;

UpdateCardLogic::Deps UpdateCardLogic::programDeps() {
  Deps d;
  d.fetch = []() -> QCoro::Task<Result<UpdateInfo>> {
    auto api = ApiCache::find<ConfigApi>();
    auto call = api->getUpdateData();
    Result<UpdateInfo> answer = co_await std::move(call);
    co_return answer;
  };
  d.forceUpdate = [](const UpdateInfo& info) {
    if (IConfig::isRegistered()) UserController::instance()->forceUpdate(info, IConfig::instance()->buildNumber());
  };
  d.openUrl = [](const QString& url) { return IUrlLauncher::get()->openLink(url); };
  d.logPath = u":/savorlark/assets/data/update_log_win.json"_s;
  if (IConfig::isRegistered()) {
    d.buildNumber = IConfig::instance()->buildNumber();
    d.versionName = IConfig::instance()->versionName();
  }
  d.runId = [] { return KVData::instance().appSessionId(); };
  d.today = [] { return QDateTime::fromMSecsSinceEpoch(Clock::current().nowMs()).date(); };
  return d;
}

UpdateCardLogic::UpdateCardLogic(QObject* parent) : UpdateCardLogic(Deps{}, parent) {}

UpdateCardLogic::UpdateCardLogic(Deps deps, QObject* parent) : QObject(parent), m_deps(std::move(deps)) {}

UpdateCardLogic* UpdateCardLogic::sessionLogic() {
  auto& registry = ServiceRegistry::global();
  if (!registry.isRegistered<UpdateCardLogic>()) {
    auto made = std::make_shared<UpdateCardLogic>(programDeps());
    registry.put<UpdateCardLogic>(made);
    // It belongs to this session: a sign-out or the next session's preparation drops it, so
    // another account never sees this one's card.
    if (registry.isRegistered<App>()) {
      QObject::connect(App::instance().get(), &App::sessionChanged, made.get(), [weak = std::weak_ptr(made)] {
        auto& services = ServiceRegistry::global();
        const auto held = weak.lock();
        if (held && services.isRegistered<UpdateCardLogic>() && services.find<UpdateCardLogic>() == held)
          services.remove<UpdateCardLogic>();
      });
    }
    runDetached([](std::shared_ptr<UpdateCardLogic> logic) -> QCoro::Task<void> {
      auto init = logic->initUpdateInfo();
      co_await std::move(init);
    }(made));
  }
  return registry.find<UpdateCardLogic>().get();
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
  auto& kv = KVData::instance();
  const qint64 today = home_card::dayKey(m_deps.today());
  const qint64 build = m_deps.buildNumber;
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
  if (shownRun > 0 && (shownRun != m_deps.runId() || (shownDay >= 1 && shownDay != today))) {
    clearUpdateOk();
    return;
  }
  QFile file(m_deps.logPath);
  if (!file.open(QIODevice::ReadOnly)) throw UpdateLogError("the what's-new file cannot be read");
  const auto entry = home_card::pickUpdateOkInfo(home_card::parseUpdateLog(file.readAll()), kv.lastVersion(), build);
  if (!entry) {
    clearUpdateOk();
    return;
  }
  m_showInfo = entry;
  if (shownRun < 1) {
    kv.setUpdateOkCardShownSessionId(m_deps.runId());
    kv.setUpdateOkCardShownDayKey(today);
  }
  setShowType(ShowType::updateOk);
}

QCoro::Task<void> UpdateCardLogic::updateApp() {
  if (!m_deps.fetch) co_return;
  m_state = StateType::loading;
  Result<UpdateInfo> result;
  try {
    auto call = m_deps.fetch();
    result = co_await std::move(call);
  } catch (const std::exception&) {
    result.code = Result<UpdateInfo>::kOther;
  }
  const qint64 code = result.data ? result.data->code.value_or(0) : 0;
  if (result.isOk() && result.data && code >= m_deps.buildNumber && code != KVData::instance().lastNoUpdateCode()) {
    if (result.data->isForce.value_or(false)) {
      if (m_deps.forceUpdate) m_deps.forceUpdate(*result.data);
      co_return;
    }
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
  KVData::instance().lastNoUpdateText(m_updateInfo ? m_updateInfo->code.value_or(0) : 0);
}

void UpdateCardLogic::closeUpdateClick() {
  storeClosedCode();
  setShowType(ShowType::hide);
}

void UpdateCardLogic::toUpdateClick() {
  storeClosedCode();
  setShowType(ShowType::hide);
  if (hasLink() && m_deps.openUrl) m_deps.openUrl(*m_updateInfo->netUrl);
}

void UpdateCardLogic::showUpdateOkCardCloseClick() {
  clearUpdateOk();
  setShowType(ShowType::hide);
}

void UpdateCardLogic::clearUpdateOk() {
  auto& kv = KVData::instance();
  kv.setShowUpdateOkCard(false);
  kv.clearUpdateOkCardShownState();
}

void UpdateCardLogic::setShowType(ShowType type) {
  m_showType = type;
  Q_EMIT changed();
}
