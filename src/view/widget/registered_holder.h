#pragma once

#include "base/service/service_registry.h"

#include <memory>

// A registered service such as a state holder of the signed-in session, or null before there
// is one (the views then show what they were given).
template <typename T> std::shared_ptr<T> registeredHolder() {
  auto& registry = ServiceRegistry::global();
  return registry.isRegistered<T>() ? registry.find<T>() : nullptr;
}
