/*
 * Checks or builds an address and hands it to the virtual launchUrl, which UrlLauncher passes to
 * the desktop. A link that is refused or not opened gives false, whereas a mail that is not opened
 * throws.
 */
#include "base/util/url_launcher.h"

#include <QDesktopServices>

using namespace Qt::StringLiterals;

std::shared_ptr<IUrlLauncher> IUrlLauncher::get() {
  // Without a registered launcher each call makes a new one and does not register it.
  if (isRegistered()) return instance();
  return std::make_shared<UrlLauncher>();
}

std::optional<QUrl> IUrlLauncher::openableLink(const QString& address) {
  const QUrl url(address, QUrl::TolerantMode);
  // A text with no host part, such as a plain path, can still be a valid QUrl, so the host is
  // tested separately.
  if (!url.isValid() || url.host().isEmpty()) return std::nullopt;
  const QString scheme = url.scheme().toLower();
  if (scheme != u"http"_s && scheme != u"https"_s) return std::nullopt;
  return url;
}

QUrl IUrlLauncher::mailUri(const QString& address, const QString& body, const QString& subject) {
  const QByteArray encoded = "mailto:" + QUrl::toPercentEncoding(address, "@") +
                             "?subject=" + QUrl::toPercentEncoding(subject) + "&body=" + QUrl::toPercentEncoding(body);
  // The bytes are already percent-encoded, so they are parsed as encoded rather than encoded a
  // second time.
  return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

bool IUrlLauncher::openLink(const std::optional<QString>& address) {
  if (!address) return false;
  const auto url = openableLink(*address);
  if (!url) return false;
  return launchUrl(*url);
}

void IUrlLauncher::openMail(const QString& address, const QString& body, const QString& subject) {
  const QUrl uri = mailUri(address, body, subject);
  if (!launchUrl(uri)) throw UrlLauncherError("no application opened the mail address " + uri.toString().toStdString());
}

bool UrlLauncher::launchUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }
