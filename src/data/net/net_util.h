#pragma once

#include <QMap>
#include <QString>

// The request sign and the address join of the signed HTTP client.
namespace NetUtil {
// Base64 of HMAC-SHA256 over "name=value&…" (entries in name order), keyed with the UTF-8
// of the "uuid" entry ("unknown" without one) followed by the salt. Not lower-cased here.
QString createV2Sign(const QMap<QString, QString>& entries, const QString& salt);
// Base address and path by plain concatenation, then every "//" after the scheme's ":/"
// becomes "/". A path that starts with "http:" or "https:" is used unchanged.
QString joinUrl(const QString& base, const QString& path);
bool isAbsolute(const QString& path);
}  // namespace NetUtil
