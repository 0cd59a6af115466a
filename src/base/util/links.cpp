#include "base/util/links.h"

#include "base/util/url_launcher.h"

bool Links::openLink(const QString& address) const { return IUrlLauncher::get()->openLink(address); }

void Links::openMail(const QString& address, const QString& body, const QString& subject) const {
  IUrlLauncher::get()->openMail(address, body, subject);
}
