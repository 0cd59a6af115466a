#pragma once

#include "app/config/installed_app_version.h"
#include "app/config/search_dev_codes.h"
#include "base/service/i_config.h"
#include "data/settings/settings_enums.h"

#include <QString>

// The deployment values of the outside services (hosts, contacts, the signing salt). The
// session work supplies the real release values; until then these defaults stand.
struct ReleaseConfiguration {
  QString staticPageHost = QStringLiteral("https://static.savorlark.example");
  QString apiHost = QStringLiteral("https://api.savorlark.example");
  QString helpSite = QStringLiteral("https://help.savorlark.example");
  QString supportEmail = QStringLiteral("support@savorlark.example");
  QString supportWeChatId = QStringLiteral("savorlark_support");
  // A setting with this default, never a secret written elsewhere.
  QString signSalt = QStringLiteral("k3Qm9VxT2pLw7RzA");
  // The search box's support codes.
  SearchDevCodes searchDevCodes;

  static ReleaseConfiguration current() { return {}; }
  // "/v2/" on the API host; the same address the API clients use.
  [[nodiscard]] QString currentAppUri() const { return apiHost + QStringLiteral("/v2/"); }
};

// The release configuration registered as IConfig in stage "no_auth_init".
class AppConfig : public BaseConfig {
public:
  using BaseConfig::BaseConfig;
  // The twelve fields from the language and the installed version; no other effect.
  static std::shared_ptr<AppConfig> current(LanguageType language, const InstalledAppVersion& version,
                                            const ReleaseConfiguration& release = ReleaseConfiguration::current());
  // The help site's path for a language: "/en", "/jp", "/" or "/tw".
  static QString helpPath(LanguageType language);
};
