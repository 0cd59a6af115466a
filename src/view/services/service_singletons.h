#pragma once

#include "app/app.h"
#include "app/i18n/app_translation.h"
#include "app/navigation/navigator.h"
#include "app/shell/main_shell_ports.h"
#include "app/startup/bootstrap.h"
#include "base/service/refresh_hub.h"
#include "base/service/service_registry.h"

#include <QtQml/qqmlregistration.h>
#include <QJSEngine>
#include <QQmlEngine>

// Services reach QML as singletons: each line below names a service the composition root
// (or the host, or a test) registered as a QML type and hands QML that instance, owned by
// C++. A new one is one line: SAVORLARK_QML_SERVICE(Service, NameInQml).
template <typename T> T* registeredForQml() {
  T* service = ServiceRegistry::global().find<T>().get();
  // Its owner keeps it; the engine must never delete it.
  QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
  return service;
}

#define SAVORLARK_QML_SERVICE(Service, QmlName)                                            \
  struct QmlName##ForQml {                                                                 \
    Q_GADGET                                                                               \
    QML_FOREIGN(Service)                                                                   \
    QML_NAMED_ELEMENT(QmlName)                                                             \
    QML_SINGLETON                                                                          \
  public:                                                                                  \
    static Service* create(QQmlEngine*, QJSEngine*) { return registeredForQml<Service>(); } \
  };

// Listen to `refreshed(id)` with Connections.
SAVORLARK_QML_SERVICE(RefreshHub, RefreshHub)
// Navigator.open("/webview", {...}), Navigator.pop(result), Navigator.back().
SAVORLARK_QML_SERVICE(Navigator, Navigator)
// The start-up stages' status (isReady, isFailed) and start() for "重试"; the host registers
// the controller before the window loads.
SAVORLARK_QML_SERVICE(BootstrapController, Bootstrap)
// What the main window and the home page use of their neighbours; pages take it as a property.
SAVORLARK_QML_SERVICE(MainShellPorts, ShellPorts)
// The App's state (the language settings in force) and the text tables, for the language page.
SAVORLARK_QML_SERVICE(App, AppState)
SAVORLARK_QML_SERVICE(AppTranslation, Translation)
