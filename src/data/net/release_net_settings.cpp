/*
 * Builds the network settings in layers: compiled-in values, then net.json in the given folder,
 * then the environment variable for the API base. Each layer overrides the one before. A refused
 * address or size leaves the earlier value in place and logs a fixed code without the value
 * itself, so a single bad entry does not spoil the others.
 */
#include "data/net/release_net_settings.h"

#include "base/json/json_util.h"
#include "base/service/i_logger.h"
#include "base/util/loopback_http.h"

#include <QFile>
#include <QUrl>

using namespace Qt::StringLiterals;

#ifndef SAVORLARK_API_BASE
// Used only when the build defines no value of its own; the same holds for the macros below.
#define SAVORLARK_API_BASE "https://api.savorlark.app/v2/"
#endif
#ifndef SAVORLARK_NO_STATE_CONFIG_URL
#define SAVORLARK_NO_STATE_CONFIG_URL "https://img.savorlark.app/config/no_state_config.json"
#endif
#ifndef SAVORLARK_SIGN_SALT
#define SAVORLARK_SIGN_SALT "q7Vd2LmX9sKp4TzA"
#endif

#ifndef SAVORLARK_STATIC_PAGE_HOST
#define SAVORLARK_STATIC_PAGE_HOST "https://static.savorlark.app"
#endif

#ifndef SAVORLARK_V1_API_BASE
#define SAVORLARK_V1_API_BASE "https://api-v1.savorlark.app/"
#endif
#ifndef SAVORLARK_V1_SIGN_SALT
#define SAVORLARK_V1_SIGN_SALT "r3Nw8cYq1HfT6uZb0LmKe"
#endif

namespace {
void warn(const QString& text) {
  ILogger::ifRegistered([&](ILogger& log) { log.warning(text); });
}
}  // namespace

// The seven strings go in by position, so swapping two would still compile. "build" is the origin
// of the API base, which load changes to "file" or "environment".
ReleaseNetSettings ReleaseNetSettings::builtIn() {
  return {QString::fromUtf8(SAVORLARK_API_BASE),     QString::fromUtf8(SAVORLARK_NO_STATE_CONFIG_URL),
          QString::fromUtf8(SAVORLARK_SIGN_SALT),    QString::fromUtf8(SAVORLARK_V1_API_BASE),
          QString::fromUtf8(SAVORLARK_V1_SIGN_SALT), u"build"_s,
          QString::fromUtf8(SAVORLARK_STATIC_PAGE_HOST)};
}

bool ReleaseNetSettings::isAcceptableApiBase(const QString& url) {
  const QUrl u(url, QUrl::StrictMode);
  // Text without a scheme, such as "host/v2", parses as a relative path with no host and ends
  // here.
  if (!u.isValid() || u.host().isEmpty()) return false;
  const QString scheme = u.scheme().toLower();
  if (scheme == u"https"_s) return true;
  // Any scheme other than https passes only if the loopback rule allows the address.
  return LoopbackHttp::isAllowed(u);
}

ReleaseNetSettings ReleaseNetSettings::load(const QString& configFolder) {
  ReleaseNetSettings s = builtIn();
  QFile file(configFolder + u"/net.json"_s);
  // A file that is missing or cannot be opened is passed over without a warning, leaving the
  // built-in values.
  if (file.exists() && file.open(QIODevice::ReadOnly)) {
    try {
      // Fields are assigned one by one as they are read, so an exception keeps those already set
      // and leaves the rest as built in.
      const OrderedJson doc = Json::parse(file.readAll());
      if (auto v = Json::optString(doc, "apiBaseUrl")) {
        if (isAcceptableApiBase(*v)) {
          s.apiBaseUrl = *v;
          s.apiBaseSource = u"file"_s;
        } else {
          warn(u"net_config_api_base_refused"_s);
        }
      }
      // It names the importer's rule packages, which change what imports fetch: held to the
      // same rule as an API base.
      if (auto v = Json::optString(doc, "noStateConfigUrl")) {
        if (isAcceptableApiBase(*v))
          s.noStateConfigUrl = *v;
        else
          warn(u"net_config_no_state_config_refused"_s);
      }
      // An empty salt is ignored without a warning, and the built-in one stays.
      if (auto v = Json::optString(doc, "signSalt"); v && !v->isEmpty()) s.signSalt = *v;
      if (auto v = Json::optString(doc, "v1ApiBaseUrl")) {
        if (isAcceptableApiBase(*v))
          s.v1ApiBaseUrl = *v;
        else
          warn(u"net_config_v1_api_base_refused"_s);
      }
      if (auto v = Json::optString(doc, "v1SignSalt"); v && !v->isEmpty()) s.v1SignSalt = *v;
      if (auto v = Json::optString(doc, "staticPageHost")) {
        if (isAcceptableApiBase(*v))
          s.staticPageHost = *v;
        else
          warn(u"net_config_static_page_host_refused"_s);
      }
      if (auto v = Json::optInt(doc, "maxAnswerMiB")) {
        // Both ends are allowed. The upper one, 4096 MiB, is 2^32 bytes, so turning the setting
        // into bytes needs 64-bit arithmetic.
        if (*v >= 1 && *v <= 4096)
          s.maxAnswerMiB = *v;
        else
          warn(u"net_config_max_answer_refused"_s);
      }
    } catch (const std::exception&) {
      warn(u"net_config_unreadable"_s);
    }
  }
  // Read last so that it beats net.json; an unset and an empty variable count the same.
  const QString env = qEnvironmentVariable("SAVORLARK_API_BASE");
  if (!env.isEmpty()) {
    if (isAcceptableApiBase(env)) {
      // A development run asks its own server for the no-state configuration too, unless
      // net.json names one: the release address would only be a look-up that fails.
      if (s.noStateConfigUrl == builtIn().noStateConfigUrl) {
        // Setting the path replaces the base's whole path but keeps scheme, host and port: a base
        // ending in ":8080/v2/" gives ":8080/config/no_state_config.json".
        QUrl config(env);
        config.setPath(u"/config/no_state_config.json"_s);
        s.noStateConfigUrl = config.toString();
      }
      // Only the API base and its origin change here; the salts, the v1 base and the static page
      // host keep their earlier values.
      s.apiBaseUrl = env;
      s.apiBaseSource = u"environment"_s;
    } else {
      warn(u"net_env_api_base_refused"_s);
    }
  }
  return s;
}
