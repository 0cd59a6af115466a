#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QString>

// The version-1 test: converts the shipped list of version-1 recipes and offers the recipe
// file; a failure reaches the global error hooks.
class V1TestLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
public:
  static constexpr QLatin1StringView kDump{":/savorlark/assets/data/recipe.json"};
  using QObject::QObject;
  Q_INVOKABLE void run();
};
