/*
 * Passes each request to the launcher that IUrlLauncher::get() returns at that moment.
 */
#include "base/util/links.h"

#include "base/service/i_config.h"
#include "base/util/url_launcher.h"

bool Links::openLink(const QString& address) const { return IUrlLauncher::get()->openLink(address); }

// The registration test comes first, so instance() is not used before settings are registered.
bool Links::openUserTerms() const {
  return IConfig::isRegistered() && openLink(IConfig::instance()->userTermsUrl());
}

bool Links::openPrivacyPolicy() const {
  return IConfig::isRegistered() && openLink(IConfig::instance()->privacyPolicyUrl());
}

void Links::openMail(const QString& address, const QString& body, const QString& subject) const {
  IUrlLauncher::get()->openMail(address, body, subject);
}
