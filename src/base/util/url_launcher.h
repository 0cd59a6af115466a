#pragma once

#include "base/service/service_interface.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>
#include <stdexcept>

class UrlLauncherError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Opens web addresses and new mails in outside applications. The checks live here, so
// every implementation (and the test fake) only hands a vetted address to the platform.
class IUrlLauncher : public ServiceInterface<IUrlLauncher> {
public:
  virtual ~IUrlLauncher() = default;
  // False for none and for anything but an http or https address with a host; otherwise
  // the platform launcher's answer.
  bool openLink(const std::optional<QString>& address);
  // Opens a new mail; throws UrlLauncherError when the platform cannot.
  void openMail(const QString& address, const QString& body, const QString& subject);

  // The registered launcher (tests register a fake), else a new UrlLauncher.
  static std::shared_ptr<IUrlLauncher> get();

  // The address openLink accepts, or none.
  static std::optional<QUrl> openableLink(const QString& address);
  // "mailto:" + address + "?subject=…&body=…" with subject and body percent-encoded as
  // query values, so "&" or "=" in them cannot add or change fields.
  static QUrl mailUri(const QString& address, const QString& body, const QString& subject);

protected:
  // Hands the address to the platform; true when an application took it.
  virtual bool launchUrl(const QUrl& url) = 0;
};

// The desktop implementation through QDesktopServices.
class UrlLauncher : public IUrlLauncher {
protected:
  bool launchUrl(const QUrl& url) override;
};
