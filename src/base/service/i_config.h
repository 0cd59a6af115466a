/*
 * Declares the read-only settings interface and an implementation that answers from values held in
 * memory. A filled Fields goes into the BaseConfig constructor; once that object is registered
 * through the inherited registerInstance, readers reach it with IConfig::instance(). A look-up
 * before the registration throws ServiceNotFoundError.
 */
#pragma once

#include "base/service/service_interface.h"

#include <QString>

// The release configuration: twelve read-only fields, fixed for the process.
class IConfig : public ServiceInterface<IConfig> {
public:
  virtual ~IConfig() = default;
  [[nodiscard]] virtual QString privacyPolicyUrl() const = 0;
  [[nodiscard]] virtual QString thirdPartySdkListUrl() const = 0;
  [[nodiscard]] virtual QString userTermsUrl() const = 0;
  [[nodiscard]] virtual QString noStateConfigUrl() const = 0;
  [[nodiscard]] virtual QString supportEmail() const = 0;
  [[nodiscard]] virtual QString supportWeChatId() const = 0;
  [[nodiscard]] virtual QString helpUrl() const = 0;
  [[nodiscard]] virtual QString apiBaseUrl() const = 0;
  [[nodiscard]] virtual QString signSalt() const = 0;
  [[nodiscard]] virtual bool isRelease() const = 0;
  [[nodiscard]] virtual int buildNumber() const = 0;
  [[nodiscard]] virtual QString versionName() const = 0;
};

// A plain-value IConfig; the app fills one from the release settings.
class BaseConfig : public IConfig {
public:
  // Nine members are QStrings declared side by side, so a positional initialiser with two of them
  // swapped still compiles; changing their order here silently changes what such an initialiser
  // means.
  struct Fields {
    QString privacyPolicyUrl, thirdPartySdkListUrl, userTermsUrl, noStateConfigUrl, supportEmail, supportWeChatId,
        helpUrl, apiBaseUrl, signSalt;
    // A Fields left at its defaults reports a release with build number 0 and empty strings.
    bool isRelease = true;
    int buildNumber = 0;
    QString versionName;
  };
  // Fields arrive by value and are moved in, so later changes to the caller's own copy do not
  // reach the config.
  explicit BaseConfig(Fields fields) : m_f(std::move(fields)) {}
  [[nodiscard]] QString privacyPolicyUrl() const override { return m_f.privacyPolicyUrl; }
  [[nodiscard]] QString thirdPartySdkListUrl() const override { return m_f.thirdPartySdkListUrl; }
  [[nodiscard]] QString userTermsUrl() const override { return m_f.userTermsUrl; }
  [[nodiscard]] QString noStateConfigUrl() const override { return m_f.noStateConfigUrl; }
  [[nodiscard]] QString supportEmail() const override { return m_f.supportEmail; }
  [[nodiscard]] QString supportWeChatId() const override { return m_f.supportWeChatId; }
  [[nodiscard]] QString helpUrl() const override { return m_f.helpUrl; }
  [[nodiscard]] QString apiBaseUrl() const override { return m_f.apiBaseUrl; }
  [[nodiscard]] QString signSalt() const override { return m_f.signSalt; }
  [[nodiscard]] bool isRelease() const override { return m_f.isRelease; }
  [[nodiscard]] int buildNumber() const override { return m_f.buildNumber; }
  [[nodiscard]] QString versionName() const override { return m_f.versionName; }

private:
  // Filled by the constructor; the getters return copies, so a reader cannot change the
  // configuration through what it receives.
  Fields m_f;
};
