/*
 * Finds a web address in free text and opens it, reusing the launcher's own link check.
 */
#include "base/util/web_util.h"

#include "base/util/common_util.h"
#include "base/util/url_launcher.h"

#include <exception>

namespace web_util {

std::optional<QUrl> parseExternalHttpUrl(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return IUrlLauncher::openableLink(extractUrl(trimmed));
}

bool openExternalHttpUrl(const QString& text) {
  const auto url = parseExternalHttpUrl(text);
  if (!url) return false;
  // Turns standard exceptions from finding the launcher or opening the address into the plain
  // false callers expect.
  try {
    return IUrlLauncher::get()->openLink(url->toString());
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace web_util
