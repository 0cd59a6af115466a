#include "session.h"

#include "app/app.h"
#include "app/session/session_parts.h"

#include <QJSEngine>

namespace {
// The session owns its objects; the engine must never delete one it was handed.
template <typename T> T* keptByCpp(T* object) {
  if (object) QJSEngine::setObjectOwnership(object, QJSEngine::CppOwnership);
  return object;
}
}  // namespace

Session::Session(QObject* parent) : QObject(parent) {
  connect(App::instance().get(), &App::sessionChanged, this, &Session::follow);
  follow();
}

void Session::follow() {
  SessionHolders* now = SessionParts::current()->holders();
  if (now != m_holders) {
    if (m_holders) disconnect(m_holders, nullptr, this, nullptr);
    m_holders = now;
    if (now) {
      now->forEachObject([](auto& member) { keptByCpp(&member); });
      // The set goes before the App says so (a sign-out drops it first): let go at once,
      // while its members are still alive for the bindings that read them last.
      connect(now, &SessionHolders::ending, this, [this] {
        m_holders = nullptr;
        ++m_generation;
        Q_EMIT changed();
      });
    }
  }
  ++m_generation;
  Q_EMIT changed();
}

UserController* Session::user() const {
  auto& registry = ServiceRegistry::global();
  return registry.isRegistered<UserController>() ? keptByCpp(registry.find<UserController>().get()) : nullptr;
}
