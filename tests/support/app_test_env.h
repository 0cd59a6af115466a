#pragma once

#include "app/app_services.h"
#include "test_env.h"

#include <memory>

// TestEnv with the composition root's services, owned here as main() owns them in the
// running program. The root goes before TestEnv clears the registry.
class AppTestEnv : public TestEnv {
public:
  explicit AppTestEnv(qint64 nowUs = kDefaultNowUs) : TestEnv(nowUs), m_services(std::make_unique<AppServices>()) {}

  AppServices& services() { return *m_services; }

private:
  std::unique_ptr<AppServices> m_services;
};
