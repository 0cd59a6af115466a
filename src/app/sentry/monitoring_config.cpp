/*
 * Turns a signed monitoring envelope into a configuration the program may apply. The JSON readers
 * throw MonitoringConfigFormatError on a missing member or a wrong type, so a struct that comes
 * back is fully read. The verifier checks the envelope's header fields, then its signature, and
 * only then decodes the payload. The repository takes the revision floor from the cached envelope
 * and stores a new one once it has passed. refresh drives that path with a downloaded document,
 * while loadLastKnownGood runs the cached text through the same verifier.
 */
#include "app/sentry/monitoring_config.h"

#include "app/analytics/analytics_upload.h"
#include "base/service/i_logger.h"
#include "base/time/clock.h"
#include "data/settings/preference_file.h"

#include <QRegularExpression>
#include <QUrl>

#include "base/crypto/crypto_library.h"

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

[[noreturn]] void fail(const QString& message) { throw MonitoringConfigFormatError(message.toStdString()); }
[[noreturn]] void missing(const char* member) { fail(u"Missing or invalid "_s + QString::fromLatin1(member)); }

// The result points into the given object, so that object must outlive it. Null means the member
// is absent; a member holding JSON null still gives a pointer, which the callers' type tests then
// turn down.
const OrderedJson* member(const OrderedJson& object, const char* name) {
  const auto it = object.find(name);
  return it == object.end() ? nullptr : &*it;
}

bool requiredBool(const OrderedJson& object, const char* name) {
  const auto* v = member(object, name);
  // missing does not return, so the dereference below is reached only with a boolean in hand. The
  // other required readers rely on the same pattern.
  if (!v || !v->is_boolean()) missing(name);
  return v->get<bool>();
}

const OrderedJson& requiredMap(const OrderedJson& object, const char* name) {
  const auto* v = member(object, name);
  if (!v || !v->is_object()) missing(name);
  return *v;
}

// Refuses "" but lets blank text such as "  " through, so a caller that trims has to test for
// empty again, as the environment check does.
QString requiredText(const OrderedJson& object, const char* name) {
  const auto* v = member(object, name);
  if (!v || !v->is_string() || v->get<std::string>().empty()) missing(name);
  return QString::fromStdString(v->get<std::string>());
}

// The JSON library keeps 5 and 5.0 as different kinds of number: 5 is accepted here, 5.0 is
// refused. requiredNumber takes both.
qint64 requiredInteger(const OrderedJson& object, const char* name) {
  const auto* v = member(object, name);
  if (!v || !v->is_number_integer()) missing(name);
  return v->get<qint64>();
}

double requiredNumber(const OrderedJson& object, const char* name) {
  const auto* v = member(object, name);
  if (!v || !v->is_number()) missing(name);
  return v->get<double>();
}

const QStringList& platformNames() {
  static const QStringList names{u"android"_s, u"ios"_s, u"macos"_s, u"windows"_s};
  return names;
}

// The OpenSSL functions are reached through CryptoLibrary, so the deleters that let unique_ptr own
// the handles must go through it as well.
struct PkeyDeleter {
  void operator()(EVP_PKEY* p) const { CryptoLibrary::required().EVP_PKEY_free(p); }
};
struct MdCtxDeleter {
  void operator()(EVP_MD_CTX* p) const { CryptoLibrary::required().EVP_MD_CTX_free(p); }
};

// Every failure, from an unusable key to a wrong signature, comes back as false. The sizes of key
// and signature are checked by verify before the call.
bool ed25519Verify(const QByteArray& publicKey, const QByteArray& signature, const QByteArray& message) {
  const CryptoLibrary& crypto = CryptoLibrary::required();
  std::unique_ptr<EVP_PKEY, PkeyDeleter> key(crypto.EVP_PKEY_new_raw_public_key(
      EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(publicKey.constData()),
      static_cast<size_t>(publicKey.size())));
  if (!key) return false;
  std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(crypto.EVP_MD_CTX_new());
  // The digest argument stays null because Ed25519 does its own hashing; OpenSSL refuses a named
  // digest for this key type.
  if (!ctx || crypto.EVP_DigestVerifyInit(ctx.get(), nullptr, nullptr, nullptr, key.get()) != 1) return false;
  // Ed25519 has no incremental form in OpenSSL, so the whole message goes in with one call. Only 1
  // means a match; 0 and negative results both count as failure.
  return crypto.EVP_DigestVerify(ctx.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
                                 static_cast<size_t>(signature.size()),
                                 reinterpret_cast<const unsigned char*>(message.constData()),
                                 static_cast<size_t>(message.size())) == 1;
}

}  // namespace

QByteArray decodeBase64Url(const QString& text) {
  // Padding is removed first so that padded and unpadded text decode alike and the length test
  // below counts only data characters.
  QByteArray data = text.trimmed().toLatin1();
  while (data.endsWith('=')) data.chop(1);
  const auto decoded = QByteArray::fromBase64Encoding(
      data, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals | QByteArray::AbortOnBase64DecodingErrors);
  // Four characters carry three bytes, so one left over holds just 6 bits and cannot form a byte:
  // 5 characters are refused. A 32-byte key takes 43 characters (remainder 3) and a 64-byte
  // signature 86 (remainder 2). Empty text decodes to no bytes, so callers needing a length must
  // check it.
  if (!decoded || data.size() % 4 == 1) fail(u"Invalid base64url text"_s);
  return *decoded;
}

// Checks only presence, type and non-empty text. Ranges such as a negative revision or a reversed
// validity window are left to verify.
SignedMonitoringConfigEnvelope SignedMonitoringConfigEnvelope::fromJson(const OrderedJson& value) {
  if (!value.is_object()) fail(u"Monitoring envelope must be an object"_s);
  SignedMonitoringConfigEnvelope e;
  e.schemaVersion = requiredInteger(value, "schemaVersion");
  e.keyId = requiredText(value, "keyId");
  e.issuedAt = requiredInteger(value, "issuedAt");
  e.expiresAt = requiredInteger(value, "expiresAt");
  e.revision = requiredInteger(value, "revision");
  e.payload = requiredText(value, "payload");
  e.signature = requiredText(value, "signature");
  return e;
}

// The order of these calls is the order of the members in the encoded text. verify compares that
// text with the cached one when revisions are equal, so reordering or adding members would make an
// unchanged document mismatch an older cache entry.
OrderedJson SignedMonitoringConfigEnvelope::toJson() const {
  OrderedJson j = OrderedJson::object();
  Json::put(j, "schemaVersion", schemaVersion);
  Json::put(j, "keyId", keyId);
  Json::put(j, "issuedAt", issuedAt);
  Json::put(j, "expiresAt", expiresAt);
  Json::put(j, "revision", revision);
  Json::put(j, "payload", payload);
  Json::put(j, "signature", signature);
  return j;
}

QString SignedMonitoringConfigEnvelope::encode(const SignedMonitoringConfigEnvelope& envelope) {
  return Json::dump(envelope.toJson());
}

// Rebuilds the exact bytes the signature covers: seven fields joined by line feeds with none at
// the end, for example "ctx\n1\nk1\n100\n200\n7\nabc". The payload goes in as its base64url text,
// not decoded. Any change of order, separator or number format makes existing signatures fail.
QByteArray SignedMonitoringConfigEnvelope::signingBytes(const QString& contextLine) const {
  const QStringList parts{contextLine,
                          QString::number(schemaVersion),
                          keyId,
                          QString::number(issuedAt),
                          QString::number(expiresAt),
                          QString::number(revision),
                          payload};
  return parts.join(u'\n').toUtf8();
}

MonitoringFeatureConfig MonitoringFeatureConfig::fromJson(const OrderedJson& o) {
  MonitoringFeatureConfig f;
  f.autoPerformanceTracing = requiredBool(o, "autoPerformanceTracing");
  f.autoSessionTracking = requiredBool(o, "autoSessionTracking");
  f.logs = requiredBool(o, "logs");
  f.framesTracking = requiredBool(o, "framesTracking");
  f.appHangTracking = requiredBool(o, "appHangTracking");
  f.anr = requiredBool(o, "anr");
  return f;
}

MonitoringPlatformConfig MonitoringPlatformConfig::fromJson(const OrderedJson& o) {
  MonitoringPlatformConfig p;
  p.enabled = requiredBool(o, "enabled");
  p.dsn = requiredText(o, "dsn").trimmed();
  if (p.enabled) {
    const QUrl dsn(p.dsn, QUrl::StrictMode);
    if (!dsn.isValid() || dsn.scheme() != u"https"_s || dsn.host().isEmpty() || dsn.userInfo().isEmpty())
      fail(u"Enabled monitoring platform requires a valid HTTPS Sentry DSN"_s);
  }
  p.nativeCrashHandling = requiredBool(o, "nativeCrashHandling");
  return p;
}

ProductAnalyticsRemoteConfig ProductAnalyticsRemoteConfig::fromJson(const OrderedJson& o) {
  ProductAnalyticsRemoteConfig a;
  const auto* rate = member(o, "sampleRate");
  // The type test comes first because get<double> throws on a non-number. isfinite is needed since
  // NaN compares false against both bounds and would otherwise pass. 0 and 1 themselves are
  // allowed.
  if (!rate || !rate->is_number() || !std::isfinite(rate->get<double>()) || rate->get<double>() < 0 ||
      rate->get<double>() > 1)
    fail(u"Analytics sampleRate must be between 0 and 1"_s);
  a.sampleRate = rate->get<double>();
  const auto* interval = member(o, "minimumUploadIntervalSeconds");
  // Both bounds are inclusive: 30 and 3600 pass, 29 and 3601 are refused.
  if (!interval || !interval->is_number_integer() || interval->get<qint64>() < 30 || interval->get<qint64>() > 3600)
    fail(u"Analytics minimumUploadIntervalSeconds must be 30..3600"_s);
  a.minimumUploadIntervalSeconds = interval->get<qint64>();
  a.enabled = requiredBool(o, "enabled");
  return a;
}

MonitoringConfigPayload MonitoringConfigPayload::fromJson(const OrderedJson& o) {
  MonitoringConfigPayload p;
  const QString provider = requiredText(o, "provider");
  if (provider != u"sentry-compatible"_s) fail(u"Unsupported monitoring provider: "_s + provider);
  p.environment = requiredText(o, "environment").trimmed();
  // The length is taken after trimming and counts UTF-16 units, so 64 passes and 65 fails.
  if (p.environment.isEmpty() || p.environment.size() > 64) fail(u"Invalid monitoring environment"_s);
  p.tracesSampleRate = requiredNumber(o, "tracesSampleRate");
  if (!std::isfinite(p.tracesSampleRate) || p.tracesSampleRate < 0 || p.tracesSampleRate > 1)
    fail(u"tracesSampleRate must be between 0 and 1"_s);
  const OrderedJson& features = requiredMap(o, "features");
  const OrderedJson& platforms = requiredMap(o, "platforms");
  const auto* analytics = member(o, "analytics");
  // An explicit null is treated like an absent member. The struct's defaults then stay: enabled, a
  // sample rate of 1.0 and a 30-second interval. An analytics object that is present must supply
  // all three values.
  if (analytics && analytics->is_null()) analytics = nullptr;
  if (analytics && !analytics->is_object()) fail(u"Invalid analytics config"_s);
  // Presence is settled for all names before the next loop, because operator[] on a constant JSON
  // object requires the key to exist.
  for (const QString& name : platformNames())
    if (!platforms.contains(name.toStdString())) fail(u"Monitoring config must define all four supported platforms"_s);
  // Each listed platform is parsed, not just the one in use, so a malformed ios entry rejects the
  // document on Windows too.
  for (const QString& name : platformNames()) {
    const OrderedJson& entry = platforms[name.toStdString()];
    if (!entry.is_object()) fail(u"Invalid platform config: "_s + name);
    p.platforms.insert(name, MonitoringPlatformConfig::fromJson(entry));
  }
  p.enabled = requiredBool(o, "enabled");
  p.features = MonitoringFeatureConfig::fromJson(features);
  if (analytics) p.analytics = ProductAnalyticsRemoteConfig::fromJson(*analytics);
  return p;
}

MonitoringConfigVerifier::MonitoringConfigVerifier(MonitoringConfigTrustAnchor anchor, NowS nowS)
    : m_anchor(std::move(anchor)), m_nowS(std::move(nowS)) {
  // An empty function is replaced once here, so verify can call m_nowS without a test. The clock
  // gives milliseconds, while the envelope's times are compared in seconds.
  if (!m_nowS) m_nowS = [] { return Clock::current().nowMs() / 1000; };
}

MonitoringConfigPayload MonitoringConfigVerifier::verify(const SignedMonitoringConfigEnvelope& envelope,
                                                         std::optional<qint64> minimumRevision,
                                                         const std::optional<QString>& previousEnvelope) const {
  static const QRegularExpression keyIdPattern(u"^[A-Za-z0-9._-]{1,64}$"_s);
  if (envelope.schemaVersion != 1) fail(u"Unsupported monitoring schema version"_s);
  if (!keyIdPattern.match(envelope.keyId).hasMatch()) fail(u"Invalid monitoring key id"_s);
  if (envelope.keyId != m_anchor.keyId) fail(u"Unknown monitoring signing key"_s);
  if (envelope.revision < 0) fail(u"Invalid monitoring revision"_s);
  // With a floor of 7, revision 6 is refused and 8 goes on. Revision 7 goes on only if its encoded
  // text equals the previous envelope, when one is given, so one revision number cannot stand for
  // two contents.
  if (minimumRevision) {
    if (envelope.revision < *minimumRevision) fail(u"Monitoring config replay rejected"_s);
    if (envelope.revision == *minimumRevision && previousEnvelope &&
        SignedMonitoringConfigEnvelope::encode(envelope) != *previousEnvelope)
      fail(u"Monitoring revision content mismatch"_s);
  }
  const qint64 now = m_nowS();
  if (envelope.issuedAt <= 0 || envelope.issuedAt >= envelope.expiresAt) fail(u"Invalid monitoring validity window"_s);
  // The skew applies to the start only. At now = 1000, issuedAt 1300 passes and 1301 is refused,
  // while expiresAt 1000 is already expired and 1001 still holds.
  if (envelope.issuedAt > now + kAllowedSkewS) fail(u"Monitoring config is not valid yet"_s);
  if (envelope.expiresAt <= now) fail(u"Monitoring config has expired"_s);
  const QByteArray publicKey = decodeBase64Url(m_anchor.publicKey);
  if (publicKey.size() != 32) fail(u"Invalid Ed25519 public key length"_s);
  const QByteArray signature = decodeBase64Url(envelope.signature);
  if (signature.size() != 64) fail(u"Invalid Ed25519 signature length"_s);
  // This must stay ahead of the payload decoding below, so that no payload content is interpreted
  // before its signature has matched.
  if (!ed25519Verify(publicKey, signature, envelope.signingBytes(m_anchor.contextLine)))
    fail(u"Monitoring signature verification failed"_s);
  OrderedJson payload;
  try {
    payload = Json::parse(decodeBase64Url(envelope.payload));
  } catch (const JsonFormatError&) {
    // The parser's error is replaced so that callers see malformed JSON as the same
    // MonitoringConfigFormatError as any other broken rule.
    fail(u"Monitoring payload must be an object"_s);
  }
  if (!payload.is_object()) fail(u"Monitoring payload must be an object"_s);
  return MonitoringConfigPayload::fromJson(payload);
}

// A store that throws is treated like one without an entry, so accept then runs without a floor
// and loadLastKnownGood yields nothing.
std::optional<QString> MonitoringConfigCache::read() const {
  try {
    return m_store->getString(kKey);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

QCoro::Task<bool> MonitoringConfigCache::write(SignedMonitoringConfigEnvelope envelope) {
  auto task = m_store->setString(kKey, SignedMonitoringConfigEnvelope::encode(envelope));
  co_return co_await std::move(task);
}

QCoro::Task<MonitoringConfigPayload> MonitoringConfigRepository::accept(SignedMonitoringConfigEnvelope envelope) {
  // This one read supplies both the revision floor and the text for the equal-revision comparison,
  // so the two belong to the same envelope. If it cannot be parsed, the floor stays empty and
  // verify skips the text comparison as well.
  const std::optional<QString> cached = m_cache.read();
  std::optional<qint64> minimumRevision;
  if (cached) {
    try {
      minimumRevision = SignedMonitoringConfigEnvelope::fromJson(Json::parse(*cached)).revision;
    } catch (const std::exception&) {
      // An unreadable cache sets no floor.
    }
  }
  MonitoringConfigPayload payload = m_verifier.verify(envelope, minimumRevision, cached);
  // Writing comes after verify, so a rejected envelope leaves the cached one in place. If the
  // write reports false, the throw keeps the payload from the caller, and a configuration that was
  // not stored is not applied.
  auto write = m_cache.write(envelope);
  if (!co_await std::move(write)) throw std::logic_error("Failed to persist monitoring last-known-good config");
  co_return payload;
}

QCoro::Task<std::optional<MonitoringConfigPayload>> MonitoringConfigRepository::loadLastKnownGood() {
  const std::optional<QString> cached = m_cache.read();
  if (!cached) co_return std::nullopt;
  try {
    // No floor is passed, because the cached envelope is itself the source of the floor. Signature
    // and validity window are checked afresh against the current time.
    co_return m_verifier.verify(SignedMonitoringConfigEnvelope::fromJson(Json::parse(*cached)));
  } catch (const std::exception&) {
  }
  co_return std::nullopt;
}

// The pointers and the callback are taken by value so that they live in the coroutine frame across
// the awaits.
QCoro::Task<void> SentryMonitoringConfigRefresh::refresh(std::shared_ptr<IAnalyticsConfigApi> api,
                                                         std::shared_ptr<MonitoringConfigRepository> repository,
                                                         OnConfig onConfig) {
  try {
    auto fetch = api->getMonitoringConfig();
    const AnalyticsApiResult<OrderedJson> result = co_await std::move(fetch);
    // An error code or an empty answer ends the refresh without a log entry and leaves the cache
    // as it was.
    if (result.code != 0 || !result.data) co_return;
    const SignedMonitoringConfigEnvelope envelope = SignedMonitoringConfigEnvelope::fromJson(*result.data);
    auto accept = repository->accept(envelope);
    MonitoringConfigPayload payload = co_await std::move(accept);
    // The callback runs only after the envelope is verified and stored. An exception from it lands
    // in the same handler below, so it is logged as a rejected refresh although the cache already
    // holds the new envelope.
    if (onConfig) {
      auto apply = onConfig(std::move(payload), envelope.revision);
      co_await std::move(apply);
    }
  } catch (const std::exception& e) {
    const QString error = QString::fromUtf8(e.what());
    ILogger::ifRegistered(
        [&](ILogger& logger) { logger.error(u"Signed monitoring config refresh rejected"_s, error); });
  }
}
