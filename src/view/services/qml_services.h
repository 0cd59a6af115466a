#pragma once

#include <QHash>
#include <QJSEngine>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>

// The services one engine's QML singletons hand out. Whoever makes the engine hands each
// instance before QML loads: the program from its composition root and host
// (handRootToQml), a page test's harness from its environment and its fakes. The engine owns
// this set; the services stay with their owners.
class QmlServices : public QObject {
  Q_OBJECT
public:
  // The engine's set, made at the first hand-over.
  static QmlServices& of(QQmlEngine& engine);

  // Hands QML this instance of T (null takes a hand-over back).
  template <typename T> void hand(T* service) {
    static_assert(std::is_base_of_v<QObject, T>, "QML reaches QObjects only");
    m_services.insert(&T::staticMetaObject, service);
  }
  // What was handed for T; null when nothing was or it is gone.
  template <typename T> [[nodiscard]] T* handed() const {
    return qobject_cast<T*>(m_services.value(&T::staticMetaObject).data());
  }

  // The singleton's instance for the engine, kept by C++. A service nobody handed is a
  // programming error of the engine's maker: it is named in the log and QML gets null (the
  // engine then reports the singleton as unavailable).
  template <typename T> static T* forSingleton(QQmlEngine* engine, const char* qmlName) {
    T* service = engine ? of(*engine).handed<T>() : nullptr;
    if (!service) {
      failMissing(qmlName);
      return nullptr;
    }
    QJSEngine::setObjectOwnership(service, QJSEngine::CppOwnership);
    return service;
  }

private:
  explicit QmlServices(QQmlEngine& engine) : QObject(&engine) {}
  static void failMissing(const char* qmlName);

  QHash<const QMetaObject*, QPointer<QObject>> m_services;
};
