#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// Opening web addresses found in recipe data.
namespace web_util {
// The http or https address inside a (shared) text, or none.
std::optional<QUrl> parseExternalHttpUrl(const QString& text);
// Opens it through the URL launcher; false when there is no such address or anything fails.
bool openExternalHttpUrl(const QString& text);
}  // namespace web_util
