/*
 * Ties one service set to each engine as its direct child, so later lookups find the same
 * instance.
 */
#include "view/services/qml_services.h"

#include <QtGlobal>

QmlServices& QmlServices::of(QQmlEngine& engine) {
  if (auto* found = engine.findChild<QmlServices*>(QString(), Qt::FindDirectChildrenOnly)) return *found;
  return *new QmlServices(engine);
}

void QmlServices::failMissing(const char* qmlName) {
  qCritical("QML service %s was not handed to this engine before its QML loaded", qmlName);
}
