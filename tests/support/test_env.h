#pragma once

#include "base/file/app_file_manager.h"
#include "base/service/service_registry.h"
#include "base/time/clock.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

// A fresh environment per test case: an empty service registry, a fixed clock and the platform
// folders inside a new temporary directory. Tests that need the program's services use
// AppTestEnv (app_test_env.h).
class TestEnv {
public:
  // 2024-03-07T04:05:06.123456Z
  static constexpr qint64 kDefaultNowUs = 1709784306123456;

  explicit TestEnv(qint64 nowUs = kDefaultNowUs) {
    QStandardPaths::setTestModeEnabled(true);
    // A service registered twice stops the test, as it would stop a debug build.
    ServiceRegistry::setDuplicatePolicy(ServiceRegistry::DuplicatePolicy::fail);
    ServiceRegistry::global().clear();
    m_clock = std::make_shared<FixedClock>(nowUs);
    Clock::setCurrent(m_clock);
    AppFileManager::setPlatformFolders(AppFileManager::PlatformFolders{m_dir.path() + QStringLiteral("/support"),
                                                                       m_dir.path() + QStringLiteral("/tmp"),
                                                                       m_dir.path() + QStringLiteral("/Documents")});
  }
  ~TestEnv() {
    AppFileManager::setPlatformFolders(std::nullopt);
    ServiceRegistry::global().clear();
  }
  TestEnv(const TestEnv&) = delete;
  TestEnv& operator=(const TestEnv&) = delete;

  [[nodiscard]] QString root() const { return m_dir.path(); }
  FixedClock& clock() { return *m_clock; }

private:
  QTemporaryDir m_dir;
  std::shared_ptr<FixedClock> m_clock;
};
