/*
 * Fills the process-wide registry with API objects whose transports differ: one unsigned and
 * logged, three signed on the chosen base, one with neither. The typed look-ups throw until init
 * has run, so init comes first. Running it again replaces the entries, while callers holding an
 * earlier shared pointer keep the old object.
 */
#include "data/net/net_api_config.h"

#include "base/service/i_logger.h"
#include "data/net/add_head_and_sign_interceptor.h"
#include "data/net/release_net_settings.h"

using namespace Qt::StringLiterals;

ApiCache& ApiCache::instance() {
  static ApiCache cache;
  return cache;
}

void NetApiConfig::init() {
  auto& cache = ApiCache::instance();
  // No base address is set, so joinedUrl uses the path as it stands and callers must pass absolute
  // addresses.
  HttpClient::Settings plain;
  plain.manager = m_o.manager;
  plain.log = true;
  plain.maxAnswerBytes = m_o.maxAnswerBytes;
  cache.put(OrdinaryApi::kName, std::make_shared<OrdinaryApi>(std::make_shared<HttpNetClient>(plain), std::nullopt));

  m_chosen = m_o.apiBaseUrl;
  m_debugActive = false;
  // A refused override leaves the release base chosen and m_debugActive false; an empty one counts
  // as unset and logs nothing.
  if (m_o.debugUrl && !m_o.debugUrl->isEmpty()) {
    if (ReleaseNetSettings::isAcceptableApiBase(*m_o.debugUrl)) {
      m_chosen = *m_o.debugUrl;
      m_debugActive = true;
      ILogger::ifRegistered([](ILogger& log) { log.warning(u"api_debug_url_active"_s); });
    } else {
      ILogger::ifRegistered([](ILogger& log) { log.warning(u"api_debug_url_refused"_s); });
    }
  }

  HttpClient::Settings sign;
  sign.manager = m_o.manager;
  sign.baseAddress = m_chosen;
  sign.interceptors = {m_o.signInterceptor ? m_o.signInterceptor : NetInterceptor::addHeadAndSignInterceptor()};
  sign.timeout = m_o.signedTimeout;
  sign.totalTimeout = m_o.signedTotalTimeout;
  sign.maxAnswerBytes = m_o.maxAnswerBytes;
  auto client = std::make_shared<HttpNetClient>(sign);
  cache.put(ConfigApi::kName, std::make_shared<ConfigApi>(client, u"/api/config"_s));
  cache.put(UserApi::kName, std::make_shared<UserApi>(client, u"/api/user"_s));
  cache.put(SyncApi::kName, std::make_shared<SyncApi>(client, u"/api/data"_s));

  HttpClient::Settings extra;
  extra.manager = m_o.manager;
  extra.maxAnswerBytes = m_o.maxAnswerBytes;
  cache.put(ApiExtra::kName, std::make_shared<ApiExtra>(std::make_shared<HttpNetClient>(extra), std::nullopt));
}
