#pragma once

#include "base/service/service_registry.h"

#include <memory>
#include <string>

// The registered instance of a process-wide service that the composition root (AppServices)
// creates. A look-up before the root ran fails with the service's name, never by making a
// second instance on the side.
template <typename T> std::shared_ptr<T> rootService(const char* name) {
  auto& registry = ServiceRegistry::global();
  if (!registry.isRegistered<T>()) {
    throw ServiceNotFoundError(std::string(name) + " is used before the composition root created it");
  }
  return registry.find<T>();
}
