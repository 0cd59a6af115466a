#pragma once

#include "base/service/service_registry.h"

// The register/instance pair shared by the base-library service interfaces. "register" is
// a reserved word in C++, hence registerInstance.
template <typename I> class ServiceInterface {
public:
  // Lazy, unnamed, not permanent: the registry takes the object over at the first look-up.
  // Registering over a live registration is a programming error (ServiceRegistry::replace
  // swaps on purpose).
  static void registerInstance(std::shared_ptr<I> impl) {
    ServiceRegistry::global().lazyPut<I>([impl = std::move(impl)]() { return impl; });
  }
  // Throws ServiceNotFoundError when nothing is registered.
  static std::shared_ptr<I> instance() { return ServiceRegistry::global().find<I>(); }
  static bool isRegistered() { return ServiceRegistry::global().isRegistered<I>(); }
};
