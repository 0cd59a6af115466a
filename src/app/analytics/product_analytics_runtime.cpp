/*
 * Builds the analytics queue, service and upload coordinator and turns application state changes,
 * sign-in, configuration and timer ticks into calls on them. Events pass through the service into
 * the stored queue, and an accepted one starts a flush by the coordinator, which shares that
 * queue. Steps that may change the installation, session or account are followed by a sync that
 * hands the current ids to the monitoring context. The finished runtime goes into the service
 * registry at the end of initialization, where the rest of the program finds it. Background work
 * runs detached, with failures written to the diagnostic log.
 */
#include "app/analytics/product_analytics_runtime.h"

#include "app/diagnostics/diagnostic_log_service.h"
#include "base/service/service_registry.h"
#include "base/task/unhandled_task_error.h"
#include "base/time/clock.h"
#include "data/settings/preference_file.h"

#include <QCoroTimer>
#include <QGuiApplication>
#include <QTimer>

#include <algorithm>
#include <chrono>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kUsPerS = 1'000'000;

// The default revision is 1 because the service's applyRemoteConfig rejects versions below 1.
struct LoadedRemoteConfig {
  ProductAnalyticsRemoteConfig config;
  qint64 revision = 1;
};

// The analytics settings of the cached signed configuration, verified again; the default
// with revision 1 on any failure.
QCoro::Task<LoadedRemoteConfig> loadRemoteConfig(const ProductAnalyticsRuntimePorts& deps) {
  LoadedRemoteConfig fallback;
  if (!deps.monitoringRepository) co_return fallback;
  const auto cached = deps.monitoringRepository->cache().read();
  if (!cached) co_return fallback;
  try {
    // The revision comes from the cached envelope, while the settings come from loadLastKnownGood.
    // A revision of 0 or less takes the fallback even when the payload loads.
    const qint64 revision = SignedMonitoringConfigEnvelope::fromJson(Json::parse(*cached)).revision;
    auto load = deps.monitoringRepository->loadLastKnownGood();
    const auto payload = co_await std::move(load);
    if (payload && revision > 0) co_return LoadedRemoteConfig{payload->analytics, revision};
  } catch (const std::exception&) {
  }
  co_return fallback;
}

// Runs a task and sets the flag when it ends, whatever the outcome.
QCoro::Task<void> markWhenDone(QCoro::Task<void> task, std::shared_ptr<bool> done) {
  // Task and flag are taken by value, so the coroutine frame owns both after the caller has
  // returned or stopped waiting.
  try {
    co_await std::move(task);
  } catch (...) {
    ProductAnalyticsRuntime::recordFailure(std::current_exception());
  }
  *done = true;
}

// Turns a flush into the Task<void> that startFlush detaches. The outcome is dropped, but an
// exception still passes through.
QCoro::Task<void> ignoreResult(QCoro::Task<AnalyticsFlushOutcome> task) { co_await std::move(task); }

}  // namespace

// Serves as the failure reporter of both the service and the coordinator. Without a running log
// service the failure is dropped. The pointer must hold an exception, since failureText rethrows
// it.
void ProductAnalyticsRuntime::recordFailure(std::exception_ptr error) {
  if (!DiagnosticLogService::isRunning()) return;
  DiagnosticLogService::instance()->record(DiagnosticLogLevel::warning, failureText(error), u"analytics"_s);
}

QString ProductAnalyticsRuntime::failureText(std::exception_ptr error) {
  const DiagnosticErrorDetail detail = DiagnosticErrorDetail::fromException(error);
  QString text = u"product_analytics_failure type="_s + detail.type.value_or(u"unknown"_s);
  // Rethrowing is how the concrete type behind the pointer is recovered. An upload failure with
  // status 503 adds "status=503", one without a status adds "status=none"; other types land in the
  // catch-all and leave the text as it is.
  try {
    std::rethrow_exception(error);
  } catch (const AnalyticsUploadException& e) {
    text += u" kind="_s + analyticsUploadFailureKindName(e.kind()) + u" status="_s +
            (e.status() ? QString::number(*e.status()) : u"none"_s);
  } catch (...) {
  }
  return text;
}

// Registration is checked first, so a runtime that has not started yields null here, which
// instance() turns into an exception.
std::shared_ptr<ProductAnalyticsRuntime> ProductAnalyticsRuntime::startedInstance() {
  return ServiceRegistry::global().isRegistered<ProductAnalyticsRuntime>()
             ? ServiceRegistry::global().find<ProductAnalyticsRuntime>()
             : nullptr;
}

std::shared_ptr<ProductAnalyticsRuntime> ProductAnalyticsRuntime::instance() {
  auto running = startedInstance();
  if (!running) throw std::logic_error("ProductAnalyticsRuntime is not initialized");
  return running;
}

void ProductAnalyticsRuntime::resetForTests() { ServiceRegistry::global().remove<ProductAnalyticsRuntime>({}, true); }

ProductAnalyticsRuntime::~ProductAnalyticsRuntime() = default;

QCoro::Task<std::shared_ptr<ProductAnalyticsRuntime>> ProductAnalyticsRuntime::initialize(
    ProductAnalyticsRuntimePorts deps, std::function<bool()> signedIn, QString startReason) {
  if (auto running = startedInstance()) co_return running;
  // loadRemoteConfig holds a reference to deps across its suspensions, so deps may be moved into
  // the runtime only after this wait ends.
  auto loading = loadRemoteConfig(deps);
  const LoadedRemoteConfig loaded = co_await std::move(loading);

  // The constructor is private, so make_shared cannot reach it. Shared ownership is required
  // because the members call shared_from_this.
  std::shared_ptr<ProductAnalyticsRuntime> rt(new ProductAnalyticsRuntime());
  rt->m_deps = std::move(deps);
  rt->m_signedIn = std::move(signedIn);
  // The queue, the uploader and the coordinator get this same clock, and so does the service
  // unless its options bring their own. A clock given in the ports thus drives them together.
  rt->m_nowUs = rt->m_deps.nowUs ? rt->m_deps.nowUs : [] { return Clock::current().nowUs(); };
  if (!rt->m_deps.serviceOptions.nowUs) rt->m_deps.serviceOptions.nowUs = rt->m_nowUs;

  AnalyticsAppMetadata meta;
  meta.appVersion = rt->m_deps.versionName;
  meta.buildNumber = rt->m_deps.buildNumber;
  meta.analyticsConfigVersion = loaded.revision;
  rt->m_queue = std::make_shared<FileAnalyticsEventQueue>(rt->m_deps.supportFolder + u"/analytics/events-v1.json"_s,
                                                          AnalyticsQueueLimits{}, rt->m_nowUs);
  auto state = std::make_shared<AnalyticsLocalState>(rt->m_deps.preferences);
  rt->m_service =
      std::make_shared<ProductAnalyticsService>(rt->m_queue, state, meta, &recordFailure, rt->m_deps.serviceOptions);
  // The order matters. Before the service is initialized, applyRemoteConfig just stores the
  // settings (and empties the queue when analytics is off) without starting a session. The
  // service's initialize then decides on the first events by those settings; the other way round
  // it would use its defaults.
  auto queueInit = rt->m_queue->initialize();
  co_await std::move(queueInit);
  auto apply = rt->m_service->applyRemoteConfig(loaded.revision, loaded.config.enabled, loaded.config.sampleRate);
  co_await std::move(apply);
  auto serviceInit = rt->m_service->initialize(startReason);
  co_await std::move(serviceInit);

  auto provider = std::make_shared<KestrelAnalyticsCredentialsProvider>(rt->m_deps.api, rt->m_service);
  auto uploader = std::make_shared<SlsAnalyticsBatchUploader>(rt->m_deps.http, rt->m_nowUs);
  rt->m_coordinator = std::make_shared<AnalyticsUploadCoordinator>(rt->m_queue, provider, uploader, &recordFailure,
                                                                   loaded.config.minimumUploadIntervalSeconds,
                                                                   rt->m_nowUs, rt->m_deps.random);
  // Both conditions are needed: a configuration that is enabled with a sample rate of 0 keeps
  // uploads off.
  rt->m_uploadActive = loaded.config.enabled && loaded.config.sampleRate > 0;
  rt->m_coordinator->setEnabled(rt->m_uploadActive);

  auto sync = rt->syncMonitoringContext();
  co_await std::move(sync);

  // The callbacks hold a weak pointer. The runtime owns the timer and its connections, so a strong
  // one would form a cycle and keep the runtime alive for good.
  std::weak_ptr<ProductAnalyticsRuntime> weak = rt;
  if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
    // On the desktop a window that loses the focus or is minimised is "inactive"; hidden
    // and suspended hardly occur. So the active window is the foreground and any other
    // state is the background; only a change between the two counts, so the background
    // keeps the time it began (inactive, then hidden, is one stay).
    rt->m_timer = std::make_unique<QTimer>();
    // Starts from the present state, so a program launched without focus does not report a change
    // until its window becomes active.
    auto away = std::make_shared<bool>(app->applicationState() != Qt::ApplicationActive);
    // The timer is the context object of this connection, which is why it is created first:
    // destroying it with the runtime also ends the connection.
    QObject::connect(app, &QGuiApplication::applicationStateChanged, rt->m_timer.get(),
                     [weak, away](Qt::ApplicationState s) {
                       auto self = weak.lock();
                       const bool leaving = s != Qt::ApplicationActive;
                       if (!self || leaving == *away) return;
                       *away = leaving;
                       runDetached(leaving ? self->onBackground() : self->onForeground());
                     });
  }
  // Without a QGuiApplication there are no state changes to follow, but the periodic flush still
  // needs its timer.
  if (!rt->m_timer) rt->m_timer = std::make_unique<QTimer>();
  rt->m_timer->setInterval(kTimerIntervalMs);
  QObject::connect(rt->m_timer.get(), &QTimer::timeout, [weak] {
    auto self = weak.lock();
    if (!self) return;
    // Ticks come every 300,000 ms, or five minutes. Neither call is forced, so the refresh still
    // obeys the one-hour limit in refreshAccountIdentity.
    self->startFlush(false);
    if (self->m_signedIn && self->m_signedIn()) self->startRefresh(false);
  });
  rt->m_timer->start();

  // Published once queue, service, coordinator and timer exist, so startedInstance does not hand
  // out a half-built runtime.
  ServiceRegistry::global().remove<ProductAnalyticsRuntime>({}, true);
  ServiceRegistry::global().put<ProductAnalyticsRuntime>(rt, {}, true);
  rt->startFlush(true);
  co_return rt;
}

// Needs m_coordinator, so it must not be called before initialize has created it.
void ProductAnalyticsRuntime::startFlush(bool force) { runDetached(ignoreResult(m_coordinator->flush(force))); }

// Nobody waits on this flag; onAuthenticated makes its own when it wants to watch the refresh.
void ProductAnalyticsRuntime::startRefresh(bool force) {
  runDetached(markWhenDone(refreshAccountIdentity(force), std::make_shared<bool>(false)));
}

QCoro::Task<void> ProductAnalyticsRuntime::syncMonitoringContext() {
  const auto& installation = m_service->installationId();
  std::optional<QString> session;
  // The service throws when the installation id is known but no session has begun. That counts as
  // having no session, and the sync is skipped.
  try {
    session = m_service->analyticsSessionId();
  } catch (const std::exception&) {
  }
  if (!installation || !session || !m_deps.setMonitoringContext) co_return;
  // Without an account identity the context is still set, with an empty account, so a sync after
  // sign-out reports the change.
  std::optional<QString> account;
  if (m_service->accountIdentity()) account = m_service->accountIdentity()->accountAnalyticsId;
  auto task = m_deps.setMonitoringContext(*installation, *session, account);
  co_await std::move(task);
}

void ProductAnalyticsRuntime::record(const AnalyticsEventDraft& event) {
  auto task = recordEvent(event);
  // The lambda captures nothing and takes the task as a parameter, which moves into the coroutine
  // frame. A capture would be lost when the temporary lambda is destroyed.
  runDetached([](QCoro::Task<bool> t) -> QCoro::Task<void> { co_await std::move(t); }(std::move(task)));
}

QCoro::Task<bool> ProductAnalyticsRuntime::recordEvent(AnalyticsEventDraft draft) {
  // Keeps the runtime alive across the wait, because startFlush uses its members afterwards.
  auto self = shared_from_this();
  auto task = m_service->record(std::move(draft));
  const bool accepted = co_await std::move(task);
  if (accepted) startFlush(false);
  co_return accepted;
}

QCoro::Task<AnalyticsFlushOutcome> ProductAnalyticsRuntime::flush(bool force) {
  auto task = m_coordinator->flush(force);
  co_return co_await std::move(task);
}

QCoro::Task<void> ProductAnalyticsRuntime::refreshAccountIdentity(bool force) {
  auto self = shared_from_this();
  try {
    // Crash monitoring alone justifies the refresh, even with behaviour analytics off, because the
    // account id also goes into the monitoring context.
    const bool crash = m_deps.crashMonitoringEnabled && m_deps.crashMonitoringEnabled();
    if (!m_signedIn || !m_signedIn() || (!behaviorEnabled() && !crash)) co_return;
    // An unforced call needs an identity that is missing or near expiry and a last attempt at
    // least an hour old. After an attempt at 10:00, one at 10:55 is skipped and one at 11:00 goes
    // ahead.
    if (!force && (!m_service->needsAccountIdentityRefresh() ||
                   (m_lastIdentityRefreshUs && now() - *m_lastIdentityRefreshUs < 3600 * kUsPerS)))
      co_return;
    // Stamped before the request, so a failed attempt also holds back unforced ones for an hour.
    m_lastIdentityRefreshUs = now();
    const auto installation = m_service->installationId();
    if (!installation) co_return;
    auto call = m_deps.api->getAnalyticsIdentity(AnalyticsIdentityRequestInfo{*installation});
    const auto result = co_await std::move(call);
    if (result.code != 0 || !result.data) co_return;
    // Bound to the installation id that was sent, copied before the wait. setAccountIdentity
    // refuses an identity for another installation.
    const AnalyticsAccountIdentity identity{result.data->accountAnalyticsId, *installation, result.data->issuedAtS,
                                            result.data->expiresAtS, result.data->claim};
    auto set = m_service->setAccountIdentity(identity);
    co_await std::move(set);
    auto sync = syncMonitoringContext();
    co_await std::move(sync);
    startFlush(true);
  } catch (...) {
    recordFailure(std::current_exception());
  }
}

QCoro::Task<void> ProductAnalyticsRuntime::onAuthenticated() {
  auto self = shared_from_this();
  // The stored identity is tried first, so a valid one takes effect without waiting for the
  // server.
  auto restore = m_service->restoreStoredAccountIdentity();
  co_await std::move(restore);
  auto sync = syncMonitoringContext();
  co_await std::move(sync);
  // The server gets 2 s; a slower refresh goes on in the background.
  auto done = std::make_shared<bool>(false);
  runDetached(markWhenDone(refreshAccountIdentity(true), done));
  // Polls every 20 ms, at most 100 times. The flag is shared because the refresh may set it after
  // this function has returned.
  for (int waited = 0; !*done && waited < 2000; waited += 20) {
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(20));
    co_await std::move(pause);
  }
}

QCoro::Task<void> ProductAnalyticsRuntime::onSignedOut() {
  auto self = shared_from_this();
  // Lifts the hourly limit, so the next account is not held back by the previous one's refresh.
  m_lastIdentityRefreshUs.reset();
  auto clear = m_service->clearAccountIdentity();
  co_await std::move(clear);
  auto sync = syncMonitoringContext();
  co_await std::move(sync);
}

QCoro::Task<void> ProductAnalyticsRuntime::onForeground() {
  auto self = shared_from_this();
  // Read once, so the session event and the refresh decision agree even if the sign-in state
  // changes during the waits.
  const bool signedIn = m_signedIn && m_signedIn();
  auto fg = m_service->onForeground(signedIn);
  co_await std::move(fg);
  auto sync = syncMonitoringContext();
  co_await std::move(sync);
  if (signedIn) startRefresh(false);
  startFlush(true);
}

QCoro::Task<void> ProductAnalyticsRuntime::onBackground() {
  auto self = shared_from_this();
  auto bg = m_service->onBackground();
  co_await std::move(bg);
  // Going to the background changes no ids, so there is no sync here.
  startFlush(true);
}

QCoro::Task<void> ProductAnalyticsRuntime::applyRemoteConfig(ProductAnalyticsRemoteConfig config, qint64 revision) {
  auto self = shared_from_this();
  // The service may start a new session when analytics comes back on, so the sync has to follow
  // it.
  auto apply = m_service->applyRemoteConfig(revision, config.enabled, config.sampleRate, m_signedIn && m_signedIn());
  co_await std::move(apply);
  auto sync = syncMonitoringContext();
  co_await std::move(sync);
  m_uploadActive = config.enabled && config.sampleRate > 0;
  // A refused interval is reported here, so it cannot prevent the switch below from being applied.
  try {
    m_coordinator->setMinimumAttemptInterval(config.minimumUploadIntervalSeconds);
  } catch (...) {
    recordFailure(std::current_exception());
  }
  // m_uploadActive holds the remote decision alone; the stored behaviour preference is added for
  // the coordinator.
  m_coordinator->setEnabled(m_uploadActive && behaviorEnabled());
  if (m_uploadActive) startFlush(true);
}

QCoro::Task<void> ProductAnalyticsRuntime::recordUsageSnapshot(QString dataState, qint64 planCount,
                                                               qint64 recipeCount) {
  auto self = shared_from_this();
  constexpr qint64 kCap = 1'000'000;
  // A count of 1,500,000 is recorded as 1,000,000 with capped set; a count of -3 becomes 0 and
  // leaves capped false.
  const bool capped = recipeCount > kCap || planCount > kCap;
  const auto draft = ProductAnalyticsEventDraft::usageStateSnapshot(
      std::clamp<qint64>(recipeCount, 0, kCap), std::clamp<qint64>(planCount, 0, kCap), dataState, capped);
  const QString propsText = Json::dump(ProductAnalyticsEvent::propertiesJson(draft.properties));
  // The snapshot is kept per account, or per installation when no account is known, so a change of
  // account is recorded afresh.
  QString scope = u"pending"_s;
  if (m_service->accountIdentity())
    scope = m_service->accountIdentity()->accountAnalyticsId;
  else if (m_service->installationId())
    scope = *m_service->installationId();
  const QString key = QString(kUsageSnapshotKeyPrefix) + scope;
  const qint64 nowUs = now();
  try {
    const auto stored = m_deps.preferences->getString(key);
    if (stored) {
      const OrderedJson last = Json::parse(*stored);
      const auto at = ProductAnalyticsEvent::parseInstant(Json::requireString(last, "recorded_at"));
      // Skips an identical snapshot less than 24 hours old. The same counts at 09:00 and 17:00
      // give one event, while a changed count is recorded at once.
      if (Json::requireString(last, "properties") == propsText && at && nowUs - *at < 86'400 * kUsPerS) co_return;
    }
  } catch (const std::exception&) {
    // An unreadable snapshot counts as none.
  }
  auto task = recordEvent(draft);
  // Just an accepted event is remembered, so a refused one is tried again on the next call.
  if (!co_await std::move(task)) co_return;
  OrderedJson value = OrderedJson::object();
  Json::put(value, "properties", propsText);
  Json::put(value, "recorded_at", ProductAnalyticsEvent::formatInstant(nowUs));
  auto write = m_deps.preferences->setString(key, Json::dump(value));
  co_await std::move(write);
}

QCoro::Task<void> ProductAnalyticsRuntime::recordHomeReady(QString entryPath) {
  auto self = shared_from_this();
  // A missing or unreadable flag counts as the first visit.
  bool first = true;
  try {
    first = !m_deps.preferences->getBool(kFirstObservedHomeKey).value_or(false);
  } catch (const std::exception&) {
  }
  auto task = recordEvent(ProductAnalyticsEventDraft::homeReady(entryPath, first));
  const bool accepted = co_await std::move(task);
  // Written after acceptance, so a visit refused while analytics is off does not use up the first
  // one.
  if (accepted && first) {
    auto write = m_deps.preferences->setBool(kFirstObservedHomeKey, true);
    co_await std::move(write);
  }
}
