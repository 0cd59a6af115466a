/*
 * Makes an Ed25519 key pair on construction and uses it to produce signed monitoring envelopes,
 * along with the trust anchor that carries the matching public key. For an envelope, the JSON
 * payload is dumped and base64url-encoded, then a signature is made over the bytes the envelope
 * itself gives for the anchor's context line. An envelope and an anchor match only when they come
 * from the same object, since each object generates its own key.
 */
#pragma once

#include "app/sentry/monitoring_config.h"

#include <QByteArray>
#include <QString>

#include <openssl/evp.h>

// Signs monitoring envelopes with a key pair made for the test run; the private key
// lives only in memory.
class MonitoringConfigSigner {
public:
  MonitoringConfigSigner() {
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr);
    EVP_PKEY_keygen_init(ctx);
    EVP_PKEY_keygen(ctx, &m_key);
    EVP_PKEY_CTX_free(ctx);
  }
  ~MonitoringConfigSigner() { EVP_PKEY_free(m_key); }
  // A copy would free the same m_key a second time.
  MonitoringConfigSigner(const MonitoringConfigSigner&) = delete;
  MonitoringConfigSigner& operator=(const MonitoringConfigSigner&) = delete;

  [[nodiscard]] MonitoringConfigTrustAnchor anchor() const {
    unsigned char raw[32];
    size_t size = sizeof raw;
    // size goes in as the buffer's capacity and comes back as the length written: 32 bytes for
    // Ed25519, which base64Url turns into 43 characters without padding.
    EVP_PKEY_get_raw_public_key(m_key, raw, &size);
    const QByteArray key(reinterpret_cast<const char*>(raw), qsizetype(size));
    return {QStringLiteral("test-key-2026.a_b1"), base64Url(key), QStringLiteral("savorlark-monitoring-config-v1")};
  }

  static QString base64Url(const QByteArray& data) {
    return QString::fromLatin1(data.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
  }

  [[nodiscard]] QByteArray sign(const QByteArray& message) const {
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    // Ed25519 does its own hashing, so the digest argument must be null and the whole message goes
    // through one EVP_DigestSign call; the signature is 64 bytes.
    EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, m_key);
    unsigned char sig[64];
    size_t size = sizeof sig;
    EVP_DigestSign(ctx, sig, &size, reinterpret_cast<const unsigned char*>(message.constData()),
                   size_t(message.size()));
    EVP_MD_CTX_free(ctx);
    return QByteArray(reinterpret_cast<const char*>(sig), qsizetype(size));
  }

  // An envelope of the payload, signed under the anchor.
  [[nodiscard]] SignedMonitoringConfigEnvelope envelope(const OrderedJson& payload, qint64 issuedAt, qint64 expiresAt,
                                                        qint64 revision) const {
    SignedMonitoringConfigEnvelope e;
    e.schemaVersion = 1;
    e.keyId = anchor().keyId;
    e.issuedAt = issuedAt;
    e.expiresAt = expiresAt;
    e.revision = revision;
    e.payload = base64Url(QByteArray::fromStdString(payload.dump()));
    // Comes last because signingBytes is called on e, whose other fields must be in place by then.
    e.signature = base64Url(sign(e.signingBytes(anchor().contextLine)));
    return e;
  }

  // A complete payload: crash monitoring on for every platform.
  static OrderedJson payload() {
    // Only windows is enabled here; its dsn and the environment carry surrounding spaces.
    OrderedJson p = OrderedJson::parse(R"({
      "provider": "sentry-compatible", "enabled": true, "environment": " staging ", "tracesSampleRate": 0.25,
      "features": {"autoPerformanceTracing": true, "autoSessionTracking": false, "logs": true,
                   "framesTracking": false, "appHangTracking": true, "anr": false},
      "platforms": {
        "android": {"enabled": false, "dsn": "off", "nativeCrashHandling": true},
        "ios": {"enabled": false, "dsn": "off", "nativeCrashHandling": true},
        "macos": {"enabled": false, "dsn": "off", "nativeCrashHandling": false},
        "windows": {"enabled": true, "dsn": " https://pubkey@127.0.0.1/42 ", "nativeCrashHandling": true}},
      "analytics": {"enabled": true, "sampleRate": 0.5, "minimumUploadIntervalSeconds": 120}
    })");
    return p;
  }

private:
  EVP_PKEY* m_key = nullptr;
};
