/*
 * Adds the protocol headers to a request and signs them together with its form fields or JSON
 * body. Each value that enters the sign is gathered in a sorted map while the headers are set, and
 * the sign is computed once the map is complete. The clock, identifiers, account data and salt
 * come through replaceable functions, called anew for each request that needs them, so a later
 * sign-in shows up without rebuilding the interceptor.
 */
#include "data/net/add_head_and_sign_interceptor.h"

#include "base/service/i_config.h"
#include "base/time/clock.h"
#include "base/uuid.h"
#include "data/net/net_util.h"
#include "data/settings/base_kv_data_data.h"

#include <QLocale>
#include <QMap>

using namespace Qt::StringLiterals;

AddHeadAndSignInterceptor::Sources AddHeadAndSignInterceptor::defaultSources() {
  Sources s;
  s.nowMs = [] { return Clock::current().nowMs(); };
  s.uuid = [] { return Uuid::v4(); };
  s.userId = [] { return BaseKvDataData::instance().userId(); };
  s.userToken = [] { return BaseKvDataData::instance().userToken(); };
  // Until a configuration is registered, the build number is 0 and the salt below is empty.
  s.buildNumber = [] { return IConfig::isRegistered() ? IConfig::instance()->buildNumber() : 0; };
  s.salt = [] { return IConfig::isRegistered() ? IConfig::instance()->signSalt() : QString(); };
  s.locale = [] { return platformLocale(); };
  return s;
}

QString AddHeadAndSignInterceptor::platformLocale() {
  // The platform's locale, not the program's chosen UI language.
  const QStringList languages = QLocale::system().uiLanguages();
  // uiLanguages separates with dashes, so "zh-Hans-CN" becomes "zh_hans_cn".
  QString tag = languages.isEmpty() ? QLocale::system().name() : languages.first();
  return tag.replace(u'-', u'_').toLower();
}

void AddHeadAndSignInterceptor::onRequest(NetRequest& request) {
  if (request.path.startsWith(u"http"_s)) return;  // absolute addresses are never signed
  // The protocol headers go out in their fixed order after the caller's other headers.
  const QString isToken = request.header(u"is-token"_s).value_or(u"0"_s);
  // This value, the one above and the version must be read before the removal below, which drops
  // the caller's copies.
  const QString isRepeat = request.header(u"is-repeat"_s).value_or(u"2"_s);
  const auto version = request.header(u"version"_s);
  static const QStringList kOwn = {u"date"_s, u"is-token"_s, u"is-repeat"_s, u"user-id"_s, u"token"_s,
                                   u"uuid"_s, u"platform"_s, u"version"_s,   u"sign"_s,    u"locale"_s};
  // Names are compared in lower case, so a caller's "Token" is removed too and cannot go out
  // beside the one set here.
  request.headers.removeIf([](const auto& h) { return kOwn.contains(h.first.toLower()); });
  QMap<QString, QString> entries;
  auto both = [&](const QString& name, const QString& value) {
    request.setHeader(name, value);
    entries.insert(name, value);
  };
  both(u"date"_s, QString::number(m_src.nowMs()));
  both(u"is-token"_s, isToken);
  both(u"is-repeat"_s, isRepeat);
  // Account headers go out only for "2". A missing id or token is still sent and signed, as an
  // empty text.
  if (isToken == u"2"_s) {
    const auto id = m_src.userId();
    both(u"user-id"_s, id ? QString::number(*id) : QString());
    both(u"token"_s, m_src.userToken().value_or(QString()));
  }
  both(u"uuid"_s, m_src.uuid());
  both(u"platform"_s, u"win"_s);
  if (request.form) {
    // A form field named like an earlier header replaces that header's value in the map, though
    // not in the request. With a form present, the JSON body does not enter the sign.
    for (const auto& [name, value] : *request.form) entries.insert(name, value.value_or(QString()));
  } else if (request.json) {
    entries.insert(u"json"_s, *request.json);
  }
  // The caller's version wins over the build number. Being inserted after the form, it also wins
  // over a form field of that name.
  both(u"version"_s, version.value_or(QString::number(m_src.buildNumber())));
  // Must follow the last insertion into the map. The locale below is set as a header only and
  // takes no part in the sign.
  request.setHeader(u"sign"_s, NetUtil::createV2Sign(entries, m_src.salt()).toLower());
  request.setHeader(u"locale"_s, m_src.locale());
}

std::shared_ptr<AddHeadAndSignInterceptor> NetInterceptor::addHeadAndSignInterceptor() {
  static auto shared = std::make_shared<AddHeadAndSignInterceptor>();
  return shared;
}
