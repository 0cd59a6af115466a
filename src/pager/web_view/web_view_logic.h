#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>
#include <QVariantMap>

// The web page route's state: the title and the percent-decoded "uri" parameter, which is
// opened (here in the system browser) only when it is an http or https address.
class WebViewLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Input: the route's parameters ("title", "uri").
  Q_PROPERTY(QVariantMap routeArguments READ routeArguments WRITE setRouteArguments NOTIFY changed)
  // Outputs.
  Q_PROPERTY(QString title READ title NOTIFY changed)
  Q_PROPERTY(QString address READ address NOTIFY changed)
  Q_PROPERTY(bool isOpenable READ isOpenable NOTIFY changed)
public:
  using QObject::QObject;

  [[nodiscard]] const QVariantMap& routeArguments() const { return m_arguments; }
  void setRouteArguments(const QVariantMap& arguments);
  [[nodiscard]] QString title() const;
  [[nodiscard]] const QString& address() const { return m_address; }
  [[nodiscard]] bool isOpenable() const;

  // Opens the address in the system browser; false when it is refused.
  Q_INVOKABLE bool openInBrowser() const;

Q_SIGNALS:
  void changed();

private:
  QVariantMap m_arguments;
  QString m_address;
};
