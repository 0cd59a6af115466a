#pragma once

#include "base/service/service_registry.h"

#include <memory>

// The process-wide instance of a settings class, made on first use and kept in the
// service registry (so a test's fresh registry gives a fresh instance).
template <typename T> std::shared_ptr<T> processSingleton() {
  auto& registry = ServiceRegistry::global();
  if (!registry.isRegistered<T>()) registry.put<T>(std::make_shared<T>(), {}, true);
  return registry.find<T>();
}
