#include "app/config/app_config.h"

#include "base/file/app_file_manager.h"
#include "data/net/release_net_settings.h"

using namespace Qt::StringLiterals;

QString AppConfig::helpPath(LanguageType language) {
  switch (language) {
  case LanguageType::jp: return u"/jp"_s;
  case LanguageType::zhSC: return u"/"_s;
  case LanguageType::zhTC:
  case LanguageType::zhTcHk: return u"/tw"_s;
  case LanguageType::enUs:
  case LanguageType::deDe:
  case LanguageType::es:
  case LanguageType::frFr:
  case LanguageType::ptBr:
  case LanguageType::koKr: break;
  }
  return u"/en"_s;
}

std::shared_ptr<AppConfig> AppConfig::current(LanguageType language, const InstalledAppVersion& version,
                                              const ReleaseConfiguration& release) {
  Fields f;
  f.privacyPolicyUrl = release.staticPageHost + u"/yinsi.html"_s;
  f.thirdPartySdkListUrl = release.staticPageHost + u"/threeSdk.html"_s;
  f.userTermsUrl = release.staticPageHost + u"/tiaokuan.html"_s;
  // The release settings' own address until their file can be read below.
  f.noStateConfigUrl = ReleaseNetSettings::builtIn().noStateConfigUrl;
  f.supportEmail = release.supportEmail;
  f.supportWeChatId = release.supportWeChatId;
  f.helpUrl = release.helpSite + helpPath(language);
  f.apiBaseUrl = release.currentAppUri();
  f.signSalt = release.signSalt;
  // The API address, the request salt and the web pages' host have one source, the network
  // release settings (a development run points the API at its own server), so signed calls
  // match the server.
  if (ServiceRegistry::global().isRegistered<AppFileManager>() && AppFileManager::instance().isInit()) {
    const auto net = ReleaseNetSettings::load(AppFileManager::instance().configPath());
    f.apiBaseUrl = net.apiBaseUrl;
    f.signSalt = net.signSalt;
    f.noStateConfigUrl = net.noStateConfigUrl;
    // The pages the privacy dialog, the about page and the sign-in page open.
    QString pages = net.staticPageHost;
    while (pages.endsWith(u'/')) pages.chop(1);
    f.privacyPolicyUrl = pages + u"/yinsi.html"_s;
    f.thirdPartySdkListUrl = pages + u"/threeSdk.html"_s;
    f.userTermsUrl = pages + u"/tiaokuan.html"_s;
  }
  f.isRelease = true;
  f.buildNumber = int(version.buildNumber);
  f.versionName = version.versionName;
  return std::make_shared<AppConfig>(std::move(f));
}
