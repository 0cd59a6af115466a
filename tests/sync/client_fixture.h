/*
 * Brings up a client session against a base address, starting a server of its own when none is
 * given, and takes it down in a fixed order. The constructor runs the session's start to its end,
 * so a test body begins with a started client, and an error from that start is thrown out of the
 * constructor.
 */
#pragma once

#include "dev_server.h"
#include "run_task.h"
#include "sync_client_session.h"
#include "app_test_env.h"

#include "data/db/daos.h"
#include "data/net/http_net_client.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <memory>

// One client installation in a temporary folder, talking to an in-process development
// server (or to another address given).
struct ClientFixture {
  // Declared first so that it is built before the server and session and destroyed after them.
  AppTestEnv env;
  QTemporaryDir dir;
  // Stays null when the caller gives an API address.
  std::unique_ptr<DevServer> server;
  std::unique_ptr<SyncClientSession> session;
  QString api;

  static DevServer::Options serverOptions() { return DevServer::Options{QString(), u"4321"_s, QString(), QString()}; }

  explicit ClientFixture(QString apiBase = {}, const DevServer::Options& options = serverOptions()) {
    HttpClientCache::instance().clear();
    if (apiBase.isEmpty()) {
      server = std::make_unique<DevServer>(options);
      apiBase = u"http://127.0.0.1:"_s + QString::number(server->start()) + u"/v2/"_s;
    }
    api = apiBase;
    session = std::make_unique<SyncClientSession>(dir.path() + u"/client"_s, api);
    runTask(session->start());
  }
  ~ClientFixture() {
    // The session goes first, so the shared HTTP client cache is emptied only after its user is
    // gone.
    session.reset();
    HttpClientCache::instance().clear();
  }
  UserController& controller() { return *UserController::instance(); }
  MyDatabase& db() { return *session->database(); }

  // Every regular file below the fixture's folders that contains the bytes.
  QStringList filesContaining(const QByteArray& needle) const {
    QStringList hits;
    // The two roots are separate temporary folders; files that cannot be opened are passed over.
    for (const QString& root : {dir.path(), env.root()}) {
      QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
      while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.readAll().contains(needle)) hits.append(path);
      }
    }
    return hits;
  }
};
