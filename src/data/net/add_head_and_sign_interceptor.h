#pragma once

#include "data/net/net_request.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Stamps every request on a relative path with the protocol's header set and its sign.
// Where the values come from is injected so a fixed date, uuid and salt give fixed bytes.
class AddHeadAndSignInterceptor : public INetInterceptor {
public:
  struct Sources {
    std::function<qint64()> nowMs;
    std::function<QString()> uuid;
    std::function<std::optional<qint64>()> userId;
    std::function<std::optional<QString>()> userToken;
    std::function<int()> buildNumber;
    std::function<QString()> salt;
    std::function<QString()> locale;
  };
  // The program's sources: the clock, a v4 UUID, the base key-value store, the release
  // configuration and the platform locale.
  static Sources defaultSources();
  explicit AddHeadAndSignInterceptor(Sources sources = defaultSources()) : m_src(std::move(sources)) {}

  void onRequest(NetRequest& request) override;
  // "language[_script][_country]" of the platform locale, lower case.
  static QString platformLocale();

private:
  Sources m_src;
};

// The two shared interceptor instances.
namespace NetInterceptor {
std::shared_ptr<AddHeadAndSignInterceptor> addHeadAndSignInterceptor();
}
