#pragma once

#include "app/app_services.h"
#include "test_env.h"

// TestEnv with the composition root's services registered, as the running program has them.
class AppTestEnv : public TestEnv {
public:
  explicit AppTestEnv(qint64 nowUs = kDefaultNowUs) : TestEnv(nowUs) { AppServices::create(); }
};
