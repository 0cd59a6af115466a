#pragma once

#include "app/navigation/navigator.h"
#include "app/startup/bootstrap.h"
#include "base/service/refresh_hub.h"
#include "base/service/service_registry.h"

#include <QtQml/qqmlregistration.h>
#include <QJSEngine>
#include <QQmlEngine>

// Services reach QML as singletons: each wrapper names a registered service as a QML type
// and hands QML the instance the composition root (or a test) registered, owned by C++. A
// new one is three lines: QML_FOREIGN(Service), QML_NAMED_ELEMENT(Service), and
// `static Service* create(...) { return registeredForQml<Service>(); }`.
template <typename T> T* registeredForQml() {
  T* service = ServiceRegistry::global().find<T>().get();
  // The registry owns it; the engine must never delete it.
  QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
  return service;
}

// `RefreshHub` in QML: listen to `refreshed(id)` with Connections.
struct RefreshHubForQml {
  Q_GADGET
  QML_FOREIGN(RefreshHub)
  QML_NAMED_ELEMENT(RefreshHub)
  QML_SINGLETON
public:
  static RefreshHub* create(QQmlEngine*, QJSEngine*) { return registeredForQml<RefreshHub>(); }
};

// `Navigator` in QML: Navigator.open("/webview", {...}), Navigator.pop(result), Navigator.back().
struct NavigatorForQml {
  Q_GADGET
  QML_FOREIGN(Navigator)
  QML_NAMED_ELEMENT(Navigator)
  QML_SINGLETON
public:
  static Navigator* create(QQmlEngine*, QJSEngine*) { return registeredForQml<Navigator>(); }
};

// `Bootstrap` in QML: the start-up stages' status (isReady, isFailed) and start() for "重试".
// The host registers the controller before the window loads.
struct BootstrapForQml {
  Q_GADGET
  QML_FOREIGN(BootstrapController)
  QML_NAMED_ELEMENT(Bootstrap)
  QML_SINGLETON
public:
  static BootstrapController* create(QQmlEngine*, QJSEngine*) { return registeredForQml<BootstrapController>(); }
};
