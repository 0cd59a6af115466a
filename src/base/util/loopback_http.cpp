/*
 * Tests the build switch, the scheme and then the host.
 */
#include "base/util/loopback_http.h"

#include <QHostAddress>

using namespace Qt::StringLiterals;

bool LoopbackHttp::isAllowed(const QUrl& url) {
  if (!kBuildAllows || url.scheme().compare(u"http"_s, Qt::CaseInsensitive) != 0) return false;
  const QString host = url.host();
  if (host.isEmpty()) return false;
  if (host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0) return true;
  // No name is looked up: a host that is not an IP literal gives a null address and is refused.
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}
