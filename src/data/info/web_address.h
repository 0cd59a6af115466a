#pragma once

#include <QString>

#include <optional>

// Tests on picture references and addresses that come from records.
namespace WebAddress {
// The trimmed text parses as an address with a non-empty host and the scheme http or
// https (any letter case).
bool isHttpImageUri(const std::optional<QString>& text);
// The trimmed text for such an address; the text unchanged otherwise.
QString normalizeHttpImageUri(const QString& text);
// The whole text is a dotted web address with an optional http, https, ftp or ftps scheme
// (the test that decides whether a recipe cover is sent and an origin counts as one).
bool isWebAddress(const std::optional<QString>& text);
// A picture reference fetched from the web rather than read from the notebook's folder:
// any http or https address (a host that is an address or a bare name included), or a
// dotted web address.
bool isWebPicture(const std::optional<QString>& text);
}  // namespace WebAddress
