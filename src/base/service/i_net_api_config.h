#pragma once

#include "base/service/service_registry.h"

// The network API set-up. Unlike the other base services it is registered at once and
// permanent.
class INetApiConfig {
public:
  virtual ~INetApiConfig() = default;
  // Builds the API clients on the API base address (or the developer override).
  virtual void init() = 0;

  static void registerInstance(std::shared_ptr<INetApiConfig> impl) {
    ServiceRegistry::global().put<INetApiConfig>(std::move(impl), {}, true);
  }
  static std::shared_ptr<INetApiConfig> instance() { return ServiceRegistry::global().find<INetApiConfig>(); }
  static bool isRegistered() { return ServiceRegistry::global().isRegistered<INetApiConfig>(); }
};
