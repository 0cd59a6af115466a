/*
 * Decides whether an event is recorded, fills in its envelope and puts it in the queue, while
 * keeping the session, the account identity and the remote settings behind that decision. Public
 * operations that change this state or record events are wrapped by guarded and run through
 * m_chain; a failure goes to the reporter and the caller gets a fallback value. Inside such an
 * operation, events go straight to recordInternal, which needs an installation id and a started
 * session. Ids, the sequence counter and the account identity persist through AnalyticsLocalState;
 * the session id lives in memory.
 */
#include "app/analytics/product_analytics_service.h"

#include "base/time/clock.h"
#include "base/uuid.h"
#include "data/settings/preference_file.h"

#include <QCryptographicHash>

#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kUsPerS = 1'000'000;
}

AnalyticsAccountIdentity AnalyticsAccountIdentity::fromJson(const OrderedJson& json) {
  if (!json.is_object()) throw JsonTypeError("analytics identity must be an object");
  return {Json::requireString(json, "account_analytics_id"), Json::requireString(json, "installation_id"),
          Json::requireInt(json, "issued_at"), Json::requireInt(json, "expires_at"),
          Json::requireString(json, "claim")};
}

// Writes the keys that fromJson reads. The two must change together, or readAccountIdentity will
// discard what was stored.
OrderedJson AnalyticsAccountIdentity::toJson() const {
  OrderedJson j = OrderedJson::object();
  Json::put(j, "account_analytics_id", accountAnalyticsId);
  Json::put(j, "installation_id", installationId);
  Json::put(j, "issued_at", issuedAtS);
  Json::put(j, "expires_at", expiresAtS);
  Json::put(j, "claim", claim);
  return j;
}

// The start is included and the end is not: issued at 1000 s and expiring at 4600 s, it is valid
// from 1,000,000,000 µs up to but not including 4,600,000,000 µs.
bool AnalyticsAccountIdentity::isValidFor(const QString& installation, qint64 nowUs) const {
  return installationId == installation && nowUs >= issuedAtS * kUsPerS && nowUs < expiresAtS * kUsPerS;
}

QString AnalyticsSessionManager::startNew() {
  // Forgets an earlier stay in the background, so it cannot end the new session.
  m_backgroundAtUs.reset();
  m_sessionId = m_newId();
  return *m_sessionId;
}

bool AnalyticsSessionManager::onForeground(qint64 nowUs) {
  // Takes the mark and clears it in one step, so one stay is judged once. No mark, or a stay
  // shorter than the timeout, keeps the session; a stay of exactly the timeout starts a new one.
  const auto since = std::exchange(m_backgroundAtUs, std::nullopt);
  if (!since || nowUs - *since < kTimeoutS * kUsPerS) return false;
  startNew();
  return true;
}

QString AnalyticsSessionManager::currentSessionId() const {
  if (!m_sessionId) throw std::logic_error("Analytics session is not initialized");
  return *m_sessionId;
}

std::optional<QString> AnalyticsLocalState::installationId() const {
  auto id = m_store->getString(kInstallationIdKey);
  // An empty stored id counts as missing, which makes the callers create a new one.
  if (id && id->isEmpty()) return std::nullopt;
  return id;
}

QCoro::Task<bool> AnalyticsLocalState::setInstallationId(QString id) {
  auto task = m_store->setString(kInstallationIdKey, id);
  co_return co_await std::move(task);
}

// Analytics counts as on until the preference says otherwise.
bool AnalyticsLocalState::behaviorEnabled() const { return m_store->getBool(kBehaviorEnabledKey).value_or(true); }

// The new number is stored before it is handed out, so a restart does not repeat it. The first is
// 1. If the write fails the exception abandons the event.
QCoro::Task<qint64> AnalyticsLocalState::nextClientSequence() {
  const qint64 next = m_store->getInt(kClientSequenceKey).value_or(0) + 1;
  auto task = m_store->setInt(kClientSequenceKey, next);
  if (!co_await std::move(task)) throw std::runtime_error("Failed to persist analytics client sequence");
  co_return next;
}

QCoro::Task<std::optional<AnalyticsAccountIdentity>> AnalyticsLocalState::readAccountIdentity() {
  std::optional<QString> text;
  try {
    text = m_store->getString(kAccountIdentityKey);
  } catch (const std::exception&) {
    // An entry that cannot be read is treated as present but broken, so it goes on to the removal
    // below; a missing entry returns at once.
    text = QString();
  }
  if (!text) co_return std::nullopt;
  try {
    co_return AnalyticsAccountIdentity::fromJson(Json::parse(*text));
  } catch (const std::exception&) {
  }
  // Stands after the handler because C++ does not allow co_await inside a catch block.
  auto removal = m_store->remove(kAccountIdentityKey);
  co_await std::move(removal);
  co_return std::nullopt;
}

QCoro::Task<bool> AnalyticsLocalState::writeAccountIdentity(AnalyticsAccountIdentity identity) {
  auto task = m_store->setString(kAccountIdentityKey, Json::dump(identity.toJson()));
  co_return co_await std::move(task);
}

QCoro::Task<bool> AnalyticsLocalState::clearAccountIdentity() {
  auto task = m_store->remove(kAccountIdentityKey);
  co_return co_await std::move(task);
}

// m_sessions reads m_options and m_configVersion reads m_metadata, the members and not the
// moved-from parameters. The class must therefore declare m_options and m_metadata before them.
ProductAnalyticsService::ProductAnalyticsService(std::shared_ptr<FileAnalyticsEventQueue> queue,
                                                 std::shared_ptr<AnalyticsLocalState> state,
                                                 AnalyticsAppMetadata metadata, FailureReporter reporter,
                                                 Options options)
    : m_queue(std::move(queue)),
      m_state(std::move(state)),
      m_metadata(std::move(metadata)),
      m_reporter(std::move(reporter)),
      m_options(std::move(options)),
      m_sessions(m_options.sessionId ? m_options.sessionId : IdGenerator(&Uuid::v7)),
      m_configVersion(m_metadata.analyticsConfigVersion) {
  // Fills the generators that were left empty, so the methods can call them without checking.
  if (!m_options.nowUs) m_options.nowUs = [] { return Clock::current().nowUs(); };
  if (!m_options.eventId) m_options.eventId = &Uuid::v7;
  if (!m_options.actionId) m_options.actionId = &Uuid::v7;
  if (!m_options.installationId) m_options.installationId = &Uuid::v4;
  if (!m_options.sampler) m_options.sampler = &ProductAnalyticsService::stableSample;
}

// Reads the first eight bytes of the SHA-256 hash as a big-endian fraction between 0 and 1 and
// keeps the key when it lies below the rate. A key always gets the same answer, and raising the
// rate only adds keys. A hash starting with 0x40 and then seven zero bytes gives 0.25: kept at
// rate 0.3, dropped at 0.25.
bool ProductAnalyticsService::stableSample(const QString& key, double rate) {
  if (std::isnan(rate) || rate <= 0) return false;
  if (rate >= 1) return true;
  const QByteArray digest = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
  quint64 head = 0;
  for (int i = 0; i < 8; ++i) head = (head << 8) | static_cast<quint8>(digest[i]);
  return std::ldexp(static_cast<double>(head), -64) < rate;
}

template <typename T>
QCoro::Task<T> ProductAnalyticsService::guarded(std::function<QCoro::Task<T>()> operation, T fallback) {
  auto reporter = m_reporter;
  // The operation is a capture of job. Coroutine lambdas reach their captures through the lambda
  // object, so job must live until the operation has finished.
  std::function<QCoro::Task<T>()> job = [operation = std::move(operation), reporter, fallback]() -> QCoro::Task<T> {
    // Caught inside the job, so m_chain sees a normal result even when the operation throws.
    try {
      auto task = operation();
      co_return co_await std::move(task);
    } catch (...) {
      if (reporter) reporter(std::current_exception());
    }
    co_return fallback;
  };
  auto task = m_chain.run<T>(std::move(job));
  co_return co_await std::move(task);
}

QCoro::Task<void> ProductAnalyticsService::guardedVoid(std::function<QCoro::Task<void>()> operation) {
  // guarded needs a value to fall back on, so the operation is given a bool result. It is then
  // dropped: the caller cannot tell a failure from success, which just the reporter hears of.
  std::function<QCoro::Task<bool>()> wrapped = [operation = std::move(operation)]() -> QCoro::Task<bool> {
    auto task = operation();
    co_await std::move(task);
    co_return true;
  };
  auto task = guarded<bool>(std::move(wrapped), false);
  co_await std::move(task);
}

bool ProductAnalyticsService::behaviorEnabled() const {
  try {
    return m_state->behaviorEnabled();
  } catch (const std::exception&) {
    // An unreadable preference gets the same answer as a missing one.
    return true;
  }
}

// The sample rate is not part of this: at rate 0 it can be true while recordInternal still refuses
// events.
bool ProductAnalyticsService::isEnabled() const { return m_initialized && m_remoteEnabled && behaviorEnabled(); }

// Empty before initialization, but throws if the id is known and no session has begun. On a first
// start that is the time while initialize stores the new id.
std::optional<QString> ProductAnalyticsService::analyticsSessionId() const {
  if (!m_initialized || !m_installationId) return std::nullopt;
  return m_sessions.currentSessionId();
}

bool ProductAnalyticsService::needsAccountIdentityRefresh() const {
  if (!m_installationId || !m_identity || m_identity->installationId != *m_installationId) return true;
  // Asks for a renewal from one day before expiry: an identity ending on the 30th at noon is due
  // from the 29th at noon.
  return m_identity->expiresAtS * kUsPerS <= m_options.nowUs() + 86'400 * kUsPerS;
}

// Must run inside a guarded operation, since a failed sequence write or a broken event rule leaves
// it as an exception.
QCoro::Task<bool> ProductAnalyticsService::recordInternal(AnalyticsEventDraft draft) {
  if (!m_installationId) co_return false;
  if (!behaviorEnabled() || !m_remoteEnabled) co_return false;
  if (m_sampleRate == 0) co_return false;
  // Events with the same action id share one sampling decision, so an action is kept or dropped
  // whole. Other events are decided per installation and event name.
  const QString key = draft.actionId ? *draft.actionId : *m_installationId + u':' + draft.name;
  if (!m_options.sampler(key, m_sampleRate)) co_return false;
  const qint64 now = m_options.nowUs();
  // Copied before the wait below. An expired identity is left out, and the event goes without an
  // account.
  std::optional<AnalyticsAccountIdentity> identity;
  if (m_identity && m_identity->isValidFor(*m_installationId, now)) identity = m_identity;

  ProductAnalyticsEventFields f;
  f.eventId = m_options.eventId();
  // Taken after the checks and sampling, so events dropped there use no number. One refused later,
  // by validation or the queue, leaves a gap.
  auto sequence = m_state->nextClientSequence();
  f.clientSequence = co_await std::move(sequence);
  f.analyticsSessionId = m_sessions.currentSessionId();
  f.eventName = draft.name;
  f.properties = draft.properties;
  f.actionId = draft.actionId;
  if (identity) {
    f.accountAnalyticsId = identity->accountAnalyticsId;
    f.accountIdentityClaim = identity->claim;
  }
  f.analyticsConfigVersion = m_configVersion;
  f.sampleRate = m_sampleRate;
  f.appVersion = m_metadata.appVersion;
  f.buildNumber = m_metadata.buildNumber;
  f.consentRevision = 1;
  f.distribution = m_metadata.distribution;
  f.platform = m_metadata.platform;
  f.environment = u"production"_s;
  f.installationId = *m_installationId;
  f.occurredAtUs = now;
  // Construction validates the envelope and the event's rules and throws if one fails, so a broken
  // event does not reach the queue.
  ProductAnalyticsEvent event(std::move(f));
  auto enqueue = m_queue->enqueue(std::move(event));
  const AnalyticsQueueEnqueueResult result = co_await std::move(enqueue);
  co_return result.accepted;
}

QCoro::Task<void> ProductAnalyticsService::recordSessionStart(QString authState, QString entryReason) {
  auto task = recordInternal(ProductAnalyticsEventDraft::appSessionStarted(authState, entryReason));
  co_await std::move(task);
}

QCoro::Task<void> ProductAnalyticsService::initialize(QString startReason) {
  std::function<QCoro::Task<void>()> op = [this, startReason]() -> QCoro::Task<void> {
    if (m_initialized) co_return;
    auto queueInit = m_queue->initialize();
    co_await std::move(queueInit);
    // Set after the queue is ready: if that step throws, a later call can try again.
    m_initialized = true;
    bool fresh = false;
    m_installationId = m_state->installationId();
    if (!m_installationId) {
      m_installationId = m_options.installationId();
      auto store = m_state->setInstallationId(*m_installationId);
      co_await std::move(store);
      fresh = true;
    }
    // A cold start is anonymous. A stored identity returns through restoreStoredAccountIdentity
    // after sign-in.
    m_identity.reset();
    // Must come before the events below, because recordInternal reads the current session id.
    m_sessions.startNew();
    if (behaviorEnabled() && m_remoteEnabled) {
      // Reported just when the installation id was created in this call, ahead of the session
      // start.
      if (fresh) {
        auto started = recordInternal(ProductAnalyticsEventDraft::analyticsStarted(startReason));
        co_await std::move(started);
      }
      auto session = recordSessionStart(u"anonymous"_s, u"cold_start"_s);
      co_await std::move(session);
    } else {
      // With analytics off, events left from an earlier run are discarded instead of kept for
      // upload.
      auto clearing = m_queue->clear();
      co_await std::move(clearing);
    }
  };
  return guardedVoid(std::move(op));
}

QCoro::Task<bool> ProductAnalyticsService::record(AnalyticsEventDraft draft) {
  std::function<QCoro::Task<bool>()> op = [this, draft = std::move(draft)]() -> QCoro::Task<bool> {
    // Checked when the job runs, so a configuration change applied before then counts.
    if (!isEnabled()) co_return false;
    auto task = recordInternal(draft);
    co_return co_await std::move(task);
  };
  return guarded<bool>(std::move(op), false);
}

QCoro::Task<void> ProductAnalyticsService::applyRemoteConfig(qint64 configVersion, bool enabled, double sampleRate,
                                                             bool authenticated) {
  std::function<QCoro::Task<void>()> op = [=, this]() -> QCoro::Task<void> {
    // The checks come before any assignment, so a bad configuration leaves the old one in force.
    // The finite test is needed because NaN would pass both comparisons.
    if (!std::isfinite(sampleRate) || sampleRate < 0 || sampleRate > 1)
      throw std::invalid_argument("Invalid analytics sample rate");
    if (configVersion < 1) throw std::invalid_argument("Invalid analytics config version");
    // Must be read before the fields below are overwritten, or the change from off to on could not
    // be seen.
    const bool wasActive = isEnabled() && m_sampleRate > 0;
    m_sampleRate = sampleRate;
    m_configVersion = configVersion;
    m_remoteEnabled = enabled;
    if (!enabled || sampleRate == 0) {
      auto clearing = m_queue->clear();
      co_await std::move(clearing);
      co_return;
    }
    // Just a change from off to on goes further. Moving the rate from 0.5 to 0.8 stores the value
    // and nothing else; moving it from 0 to 0.5 starts a session and records two events. Before
    // initialization the values are stored for initialize to use.
    if (wasActive || !m_initialized || !behaviorEnabled()) co_return;
    if (!m_installationId) {
      m_installationId = m_state->installationId();
      if (!m_installationId) {
        m_installationId = m_options.installationId();
        auto store = m_state->setInstallationId(*m_installationId);
        co_await std::move(store);
      }
    }
    m_sessions.startNew();
    auto started = recordInternal(ProductAnalyticsEventDraft::analyticsStarted(u"reenable"_s));
    co_await std::move(started);
    auto session = recordSessionStart(authenticated ? u"authenticated"_s : u"anonymous"_s, u"analytics_reenabled"_s);
    co_await std::move(session);
  };
  return guardedVoid(std::move(op));
}

QCoro::Task<void> ProductAnalyticsService::setAccountIdentity(AnalyticsAccountIdentity identity) {
  std::function<QCoro::Task<void>()> op = [this, identity = std::move(identity)]() -> QCoro::Task<void> {
    if (!m_installationId || *m_installationId != identity.installationId)
      throw std::invalid_argument("Analytics identity installation mismatch");
    // Compared before the assignment. A renewed claim for the same account keeps the session;
    // another account, or the first one, starts a new session.
    const bool changed = !m_identity || m_identity->accountAnalyticsId != identity.accountAnalyticsId;
    m_identity = identity;
    auto write = m_state->writeAccountIdentity(identity);
    // A refused write becomes an exception so that the reporter hears of it.
    if (!co_await std::move(write)) throw std::runtime_error("Failed to persist analytics account identity");
    if (changed) {
      m_sessions.startNew();
      auto session = recordSessionStart(u"authenticated"_s, u"identity_changed"_s);
      co_await std::move(session);
    }
  };
  return guardedVoid(std::move(op));
}

QCoro::Task<void> ProductAnalyticsService::clearAccountIdentity() {
  std::function<QCoro::Task<void>()> op = [this]() -> QCoro::Task<void> {
    // Dropped from memory first, so events recorded from here on carry no account.
    m_identity.reset();
    auto clearing = m_state->clearAccountIdentity();
    co_await std::move(clearing);
    if (m_initialized && m_installationId) {
      // The session changes even when recording is off, so activity before and after sign-out does
      // not share an id; just the event depends on isEnabled.
      m_sessions.startNew();
      if (isEnabled()) {
        auto session = recordSessionStart(u"anonymous"_s, u"identity_changed"_s);
        co_await std::move(session);
      }
    }
  };
  return guardedVoid(std::move(op));
}

QCoro::Task<bool> ProductAnalyticsService::restoreStoredAccountIdentity() {
  std::function<QCoro::Task<bool>()> op = [this]() -> QCoro::Task<bool> {
    if (!m_installationId) co_return false;
    auto read = m_state->readAccountIdentity();
    const auto stored = co_await std::move(read);
    // An identity that has expired or belongs to another installation is not used, and the answer
    // is false.
    if (!stored || !stored->isValidFor(*m_installationId, m_options.nowUs())) co_return false;
    m_identity = stored;
    m_sessions.startNew();
    if (isEnabled()) {
      auto session = recordSessionStart(u"authenticated"_s, u"identity_changed"_s);
      co_await std::move(session);
    }
    co_return true;
  };
  return guarded<bool>(std::move(op), false);
}

QCoro::Task<void> ProductAnalyticsService::onBackground() {
  std::function<QCoro::Task<void>()> op = [this]() -> QCoro::Task<void> {
    if (m_initialized) m_sessions.onBackground(m_options.nowUs());
    // Makes the lambda a coroutine; without a co_ keyword in its body it would have to return a
    // Task itself.
    co_return;
  };
  return guardedVoid(std::move(op));
}

QCoro::Task<void> ProductAnalyticsService::onForeground(bool signedIn) {
  std::function<QCoro::Task<void>()> op = [this, signedIn]() -> QCoro::Task<void> {
    // The order matters: the session is checked before isEnabled, so a long stay in the background
    // renews it even when no event may be recorded.
    if (!m_initialized || !m_sessions.onForeground(m_options.nowUs()) || !isEnabled()) co_return;
    auto session = recordSessionStart(signedIn ? u"authenticated"_s : u"anonymous"_s, u"foreground_timeout"_s);
    co_await std::move(session);
  };
  return guardedVoid(std::move(op));
}
