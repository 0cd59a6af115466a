#pragma once

#include "data/db/daos.h"
#include "data/db/storage_session.h"
#include "data/db/token_protector.h"
#include "data/info/usn_source.h"
#include "test_env.h"

#include <QByteArray>

#include <algorithm>
#include <memory>

// The session's usn counter as storage sees it: a fixed next usn, or no signed-in user.
class FakeUsnSource : public IUsnSource {
public:
  qint64 next = 7;
  bool signedIn = true;
  int calls = 0;
  qint64 nextUsn() override {
    ++calls;
    if (!signedIn) throw SessionStateError(SyncUsn::kNoUserError);
    return next;
  }
};

// The session's last synced usn and a counter of automatic sync starts.
class FakeStorageSession : public IStorageSession {
public:
  qint64 last = 0;
  int syncStarts = 0;
  [[nodiscard]] qint64 lastSyncUsn() const override { return last; }
  void startAutoSync() override { ++syncStarts; }
};

// Reversible stand-in for the user's data protection: "sealed:" + Base64 of the reversed text.
class FakeTokenProtector : public ITokenProtector {
public:
  [[nodiscard]] QString protect(const QString& plain) const override {
    QString reversed = plain;
    std::reverse(reversed.begin(), reversed.end());
    return QStringLiteral("sealed:") + QString::fromLatin1(reversed.toUtf8().toBase64());
  }
  [[nodiscard]] std::optional<QString> unprotect(const QString& stored) const override {
    if (!stored.startsWith(QStringLiteral("sealed:"))) return std::nullopt;
    QString plain = QString::fromUtf8(QByteArray::fromBase64(stored.mid(7).toLatin1()));
    std::reverse(plain.begin(), plain.end());
    return plain;
  }
};

// A fresh environment with an in-memory user database and the session fakes registered.
struct StorageFixture {
  TestEnv env;
  std::shared_ptr<FakeUsnSource> usn = std::make_shared<FakeUsnSource>();
  std::shared_ptr<FakeStorageSession> session = std::make_shared<FakeStorageSession>();
  std::unique_ptr<MyDatabase> db = std::make_unique<MyDatabase>(QStringLiteral(":memory:"));

  StorageFixture() {
    IUsnSource::registerInstance(usn);
    IStorageSession::registerInstance(session);
    ITokenProtector::registerInstance(std::make_shared<FakeTokenProtector>());
  }
};
