#pragma once

#include <QString>

// Telemetry values of the release configuration. The defaults are this program's own
// signing setup (only the public half of the key is here) and a crash intake placeholder
// that a release build sets.
struct TelemetryReleaseSettings {
  // The trust anchor of the signed monitoring configuration.
  QString monitoringKeyId = QStringLiteral("savorlark-mon-2026");
  QString monitoringPublicKey = QStringLiteral("72_tpl-rNUDem1zu79mCjpJSw2Mrg5Xmhsbb7CqgYAk");  // base64url, 32 bytes
  QString monitoringContextLine = QStringLiteral("savorlark-monitoring-config-v1");
  // The built-in crash intake DSN (https, client key as user information).
  QString crashDsn = QStringLiteral("https://savorlark-public-key@crash-intake.savorlark.invalid/1");
};
