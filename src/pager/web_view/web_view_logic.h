#pragma once

#include "base/util/links.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariantMap>

// The web page route's state: the title and the percent-decoded "uri" parameter, and what the
// page may load. Only http and https addresses load. The page shows its address inside the
// program (Qt WebEngine's view, loaded with the page's first showing) where Qt WebEngine can run;
// elsewhere, and for an address it may not load, the address and a button that opens it in the
// system browser. Links that leave the page's site open in the system browser instead.
class WebViewLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Input: the route's parameters ("title", "uri").
  Q_PROPERTY(QVariantMap routeArguments READ routeArguments WRITE setRouteArguments NOTIFY changed)
  // Input: where addresses leave for the system browser.
  Q_PROPERTY(Links* links MEMBER m_links NOTIFY inputsChanged)
  // Outputs.
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString address READ address NOTIFY changed)
  Q_PROPERTY(bool isOpenable READ isOpenable NOTIFY changed)
  // The address loads inside the page (else the page offers the system browser).
  Q_PROPERTY(bool isEmbedded READ isEmbedded NOTIFY changed)
public:
  // What the view does with a navigation of its main frame (the values of Qt WebEngine's
  // WebEngineNavigationRequest.NavigationType that matter here).
  enum NavigationType { LinkClickedNavigation = 0, RedirectNavigation = 6 };

  using QObject::QObject;

  [[nodiscard]] const QVariantMap& routeArguments() const { return m_arguments; }
  void setRouteArguments(const QVariantMap& arguments);
  [[nodiscard]] QString title() const;
  [[nodiscard]] const QString& address() const { return m_address; }
  [[nodiscard]] bool isOpenable() const;
  [[nodiscard]] bool isEmbedded() const;

  // Opens the route's address in the system browser; false when it is refused.
  Q_INVOKABLE bool openInBrowser() const;
  // Opens an address of the page (the one that failed to load, say) in the system browser.
  Q_INVOKABLE bool openLink(const QUrl& address) const;

  // Whether the view loads a navigation. A main-frame address of another site goes to the
  // system browser instead, as does one that is not http(s), which the launcher refuses.
  // Redirects of the first load settle the site instead (example.org to www.example.org).
  Q_INVOKABLE bool allowsNavigation(const QUrl& address, bool isMainFrame, int navigationType);
  // A page's request for a new window (a link to "_blank", window.open): true when the address
  // belongs to the site and loads in this view; otherwise it went to the system browser.
  Q_INVOKABLE bool allowsNewWindow(const QUrl& address);
  // A load of the main frame succeeded: from now on the site is that page's.
  Q_INVOKABLE void pageLoaded(const QUrl& address);

  // Whether Qt WebEngine can show a page in this process: its QML module is installed in the
  // engine's import paths, Qt's shared OpenGL context exists and works (the host's main asked for
  // it, and the platform has OpenGL: not so offscreen without a display), Qt Quick draws with
  // OpenGL, and Chromium's sandbox does not stand in its way. Nothing of Qt WebEngine loads here.
  [[nodiscard]] static bool webEngineCanShowPages(const QStringList& importPaths);

Q_SIGNALS:
  void changed();
  void inputsChanged();

private:
  [[nodiscard]] bool isOnSite(const QUrl& address) const;

  Links* m_links = nullptr;
  QVariantMap m_arguments;
  QString m_address;
  QUrl m_site;  // scheme, host and port of the page's site
  bool m_siteSettled = false;
};
