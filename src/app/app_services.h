#pragma once

#include "base/service/service_registry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// The composition root: creates the process-wide services in the order their dependencies
// need and registers them (permanent) in the service registry, the only place they live.
// Every `X::instance()` accessor forwards to the registry, so a look-up before create() fails
// with the service's name. The App object of start-up owns the call; tests call it through
// AppTestEnv.
class AppServices {
public:
  struct Entry {
    QString name;
    QStringList needs;  // names of entries that must be registered first
    // Registers the service; may look up the services it needs.
    std::function<void(ServiceRegistry&)> create;
  };

  // The services in creation order.
  static QList<Entry> entries();
  // Runs the entries in order. Throws std::logic_error when an entry needs one that is not
  // registered yet (nothing after it is created). A repeated call keeps what is there.
  static void create(ServiceRegistry& registry = ServiceRegistry::global());
  static void createFrom(const QList<Entry>& entries, ServiceRegistry& registry = ServiceRegistry::global());
  // True once create() has run on this registry (its last entry is registered).
  static bool isCreated(ServiceRegistry& registry = ServiceRegistry::global());
};
