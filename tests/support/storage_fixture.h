#pragma once

#include "base/protection/data_protection.h"
#include "data/db/daos.h"
#include "data/db/storage_session.h"
#include "sync/usn_source.h"
#include "app_test_env.h"
#include "fake_usn_source.h"
#include "test_env.h"

#include <QByteArray>

#include <algorithm>
#include <memory>

// The session's last synced usn and counters of automatic sync starts (asked for by an edit,
// and in the background).
class FakeStorageSession : public IStorageSession {
public:
  qint64 last = 0;
  int syncStarts = 0;
  int backgroundStarts = 0;
  [[nodiscard]] qint64 lastSyncUsn() const override { return last; }
  void startAutoSync() override { ++syncStarts; }
  void startBackgroundSync() override { ++backgroundStarts; }
};

// A fresh environment with an in-memory user database and the session fakes registered;
// AppStorageFixture has the composition root's services as well.
template <class Env>
struct BasicStorageFixture {
  Env env;
  std::shared_ptr<FakeUsnSource> usn = std::make_shared<FakeUsnSource>();
  std::shared_ptr<FakeStorageSession> session = std::make_shared<FakeStorageSession>();
  std::unique_ptr<MyDatabase> db = std::make_unique<MyDatabase>(QStringLiteral(":memory:"));

  BasicStorageFixture() {
    IUsnSource::registerInstance(usn);
    IStorageSession::registerInstance(session);
    auto protection = std::make_shared<DataProtection>(nullptr);
    protection->setKey(QByteArray(32, 'k'));
    DataProtection::registerInstance(protection);
  }
};

using StorageFixture = BasicStorageFixture<TestEnv>;
using AppStorageFixture = BasicStorageFixture<AppTestEnv>;

