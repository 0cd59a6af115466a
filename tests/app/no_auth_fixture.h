#pragma once

#include "base/protection/data_protection.h"
#include "base/protection/key_source.h"
#include "app_test_env.h"

// The protection key in a file of the test's folder, so start-up steps never ask a keyring.
inline void useKeyFile(TestEnv& env) {
  if (!DataProtection::isRegistered()) {
    DataProtection::registerInstance(std::make_shared<DataProtection>(
        std::make_shared<KeyFileSource>(env.root() + QStringLiteral("/protection.key"))));
  }
}
