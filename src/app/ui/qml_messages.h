#pragma once

#include <QLatin1StringView>
#include <QtGlobal>

// True for a QML or JavaScript warning or error in the message log: the self-test and the
// page tests count these as failures.
inline bool isQmlProblem(QtMsgType type, const QMessageLogContext& context) {
  using namespace Qt::StringLiterals;
  if (type == QtDebugMsg || type == QtInfoMsg) return false;
  const QLatin1StringView category(context.category ? context.category : "");
  return category.startsWith("qml"_L1) || category.startsWith("js"_L1) ||
         (context.file && QLatin1StringView(context.file).startsWith("qrc:"_L1));
}
