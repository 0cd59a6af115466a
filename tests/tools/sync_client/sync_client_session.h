#pragma once

#include "controller/user_controller.h"
#include "data/net/result.h"

#include <QNetworkAccessManager>
#include <QString>

#include <memory>

// One client installation in a data folder: the program's folders, protected settings,
// key-value boxes, API clients on the given base and a user controller over the basic
// session host. Only one per process (the services are process-wide).
class SyncClientSession {
public:
  SyncClientSession(const QString& dataDir, const QString& apiBase, const QString& salt = {});
  ~SyncClientSession();
  // Restores the saved sign-in, if any. Throws on set-up failures.
  QCoro::Task<bool> start();
  UserController& controller() { return *m_controller; }
  MyDatabase* database() { return m_host->openDatabase(); }
  // The failure text of the last command.
  QString error;
  // What the passes told the user in snack bars, in order.
  [[nodiscard]] const QStringList& snacks() const { return m_host->snacks; }

  QCoro::Task<bool> registerTourist();
  QCoro::Task<bool> registerEmail(QString email, QString password, QString code);
  QCoro::Task<bool> signIn(QString email, QString password);
  // One manual pass; true when it exchanged data or found nothing to exchange.
  QCoro::Task<bool> sync();
  // All of the user's rows as canonical JSON (sorted by uid, without usn).
  QByteArray dump();

private:
  // The basic host, keeping what it is asked to show.
  class Host : public BasicUserSessionHost {
  public:
    QStringList snacks;
    void showSnackBar(const QString& text) override { snacks << text; }
  };

  QCoro::Task<bool> finishLogin(const Result<UserInfo>& answer, HomeEntryPath path);

  QString m_dataDir;
  QString m_apiBase;
  QString m_salt;
  QNetworkAccessManager m_manager;
  std::shared_ptr<Host> m_host;
  std::shared_ptr<UserController> m_controller;
};
