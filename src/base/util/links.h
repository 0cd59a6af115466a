#pragma once

#include <QObject>
#include <QString>

// Opens web addresses and new mails in outside applications: the pages' one way to the
// platform's launcher. Made once by the window's services and handed to the pages as a typed
// input; each call goes to the launcher in use (IUrlLauncher, which vets the address).
class Links : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;
  // False for anything but an http or https address with a host, or when no application took it.
  Q_INVOKABLE bool openLink(const QString& address) const;
  // The release settings' terms of use and privacy policy in the browser; false while there
  // are no release settings yet or the address is missing or refused.
  Q_INVOKABLE bool openUserTerms() const;
  Q_INVOKABLE bool openPrivacyPolicy() const;
  // Throws UrlLauncherError when the platform cannot open a new mail.
  void openMail(const QString& address, const QString& body, const QString& subject) const;
};
