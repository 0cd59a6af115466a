/*
 * Decides which addresses a web page view may load itself and which go to the system browser.
 * Setting the route arguments decodes the address and takes it as the provisional site; the first
 * successful load of a web address then fixes the site for good. Navigation and new-window
 * requests are compared with that site, and a main-frame address that fails the check is passed to
 * openLink while the view is told no.
 */
#include "web_view_logic.h"

#include "base/util/url_launcher.h"
#include "base/util/web_engine_process.h"

#include <QDir>
#include <QFileInfo>
#include <QOpenGLContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSGRendererInterface>

using namespace Qt::StringLiterals;

namespace {

bool isWebAddress(const QUrl& address) {
  const QString scheme = address.scheme();
  return address.isValid() && !address.host().isEmpty() && (scheme == u"http"_s || scheme == u"https"_s);
}

// Frames inside a page also load their own kinds of document: blank, inline and script-made ones.
bool isFrameAddress(const QUrl& address) {
  const QString scheme = address.scheme();
  return isWebAddress(address) || scheme == u"about"_s || scheme == u"data"_s || scheme == u"blob"_s;
}

}  // namespace

void WebViewLogic::setRouteArguments(const QVariantMap& arguments) {
  m_arguments = arguments;
  m_address = QUrl::fromPercentEncoding(arguments.value(u"uri"_s).toString().toUtf8());
  const auto openable = IUrlLauncher::openableLink(m_address);
  // An address that can't be opened leaves the site empty, and isOnSite then answers false for
  // every address.
  m_site = openable.value_or(QUrl());
  m_siteSettled = false;
  Q_EMIT changed();
}

QString WebViewLogic::title() const { return m_arguments.value(u"title"_s).toString(); }

bool WebViewLogic::isOpenable() const { return IUrlLauncher::openableLink(m_address).has_value(); }

bool WebViewLogic::isEmbedded() const {
  const QQmlEngine* engine = qmlEngine(this);
  return isOpenable() && engine && webEngineCanShowPages(engine->importPathList());
}

bool WebViewLogic::openInBrowser() const { return m_links && m_links->openLink(m_address); }

bool WebViewLogic::openLink(const QUrl& address) const {
  return m_links && m_links->openLink(address.toString(QUrl::FullyEncoded));
}

bool WebViewLogic::isOnSite(const QUrl& address) const {
  // One site is one host and port; http and https of it are the same site.
  const auto port = [](const QUrl& url) {
    // QUrl gives -1 when the address names no port, so a default port is folded into -1: https
    // with 443 equals https without a port, while 8080 stays 8080 and counts as another site.
    const int given = url.port();
    return given == (url.scheme() == u"https"_s ? 443 : 80) ? -1 : given;
  };
  return !m_site.isEmpty() && address.host().compare(m_site.host(), Qt::CaseInsensitive) == 0 &&
         port(address) == port(m_site);
}

bool WebViewLogic::allowsNavigation(const QUrl& address, bool isMainFrame, int navigationType) {
  if (!isMainFrame) return isFrameAddress(address);
  if (!isWebAddress(address)) return false;
  // Until the first page has loaded, m_site still holds the route's address, so a redirect to
  // another host has to pass here; the same redirect after pageLoaded goes to the browser.
  if (!m_siteSettled && navigationType == RedirectNavigation) return true;
  if (isOnSite(address)) return true;
  openLink(address);
  return false;
}

bool WebViewLogic::allowsNewWindow(const QUrl& address) {
  if (isWebAddress(address) && isOnSite(address)) return true;
  openLink(address);
  return false;
}

void WebViewLogic::pageLoaded(const QUrl& address) {
  // Only the first web page counts: later loads must not move the site along with them.
  if (m_siteSettled || !isWebAddress(address)) return;
  m_site = address;
  m_siteSettled = true;
}

bool WebViewLogic::webEngineCanShowPages(const QStringList& importPaths) {
  if (web_engine_process::sandboxRefusal()) return false;
  const QOpenGLContext* shared = QOpenGLContext::globalShareContext();
  if (!shared || !shared->isValid()) return false;
  if (QQuickWindow::graphicsApi() != QSGRendererInterface::OpenGL) return false;
  for (const QString& folder : importPaths) {
    // Resource paths are passed over; the module is looked for as a file in folders on disk.
    if (folder.startsWith(u"qrc:"_s) || folder.startsWith(u':')) continue;
    if (QFileInfo(QDir(folder).filePath(u"QtWebEngine/qmldir"_s)).isFile()) return true;
  }
  return false;
}
