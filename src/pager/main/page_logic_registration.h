#pragma once

#include "base/service/service_registry.h"

#include <memory>

// A page's controller lives with its page but is found through the registry while the page
// exists. The newest page wins (a replacing page is built before the old one goes), and a
// page that goes removes only its own registration.
namespace PageLogicRegistration {
template <typename T> void add(const std::shared_ptr<T>& logic) {
  auto& registry = ServiceRegistry::global();
  registry.remove<T>({}, true);
  registry.put<T>(logic);
}
// For a controller the QML page owns: the registry must never delete it.
template <typename T> void add(T* logic) {
  add<T>(std::shared_ptr<T>(logic, [](T*) {}));
}
template <typename T> void remove(const T* logic) {
  auto& registry = ServiceRegistry::global();
  if (registry.isRegistered<T>() && registry.find<T>().get() == logic) registry.remove<T>({}, true);
}
template <typename T> std::shared_ptr<T> find() {
  auto& registry = ServiceRegistry::global();
  return registry.isRegistered<T>() ? registry.find<T>() : nullptr;
}
}  // namespace PageLogicRegistration
