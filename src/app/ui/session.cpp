#include "session.h"

#include "app/app.h"
#include "app/session/session_parts.h"

#include <QJSEngine>

Session::Session(QObject* parent) : QObject(parent) {
  connect(App::instance().get(), &App::sessionChanged, this, [this] {
    ++m_generation;
    Q_EMIT changed();
  });
}

QObject* Session::find(const QString& name) const {
  QObject* object = SessionParts::current()->sessionObject(name);
  // The registry owns holders and page states; QML must never delete them.
  if (object) QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  return object;
}
