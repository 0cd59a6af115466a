#pragma once

#include "data/info/user_info.h"
#include "data/net/oauth_login_help.h"
#include "data/net/result.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>


// What the account pages ask of the server and of the sign-in kinds: the account calls, a
// tourist identity and the avatar upload. The program's one (ProgramAccountPorts) finds the
// API clients when a call is made, since they are built after the window; tests hand a fake
// or the program's one over a development server. QML reaches it as the AccountPorts singleton.
class AccountPorts : public QObject {
  Q_OBJECT
public:
  using QObject::QObject;

  virtual QCoro::Task<Result<UserInfo>> loginUser(qint64 kindId, QString account, QString password) = 0;
  // E-mail and phone (5, 100) with a password and a code; other kinds with their credential.
  virtual QCoro::Task<Result<UserInfo>> registerUser(qint64 kindId, std::optional<QString> account,
                                                     std::optional<QString> oauthToken,
                                                     std::optional<QString> credential, std::optional<QString> code,
                                                     std::optional<QString> name) = 0;
  virtual QCoro::Task<Result<UserInfo>> bindingAccount(qint64 kindId, std::optional<QString> account,
                                                       std::optional<QString> oauthToken,
                                                       std::optional<QString> credential,
                                                       std::optional<QString> code) = 0;
  virtual QCoro::Task<Result<UserInfo>> findPassword(QString account, QString password, QString code) = 0;
  virtual QCoro::Task<Result<OrderedJson>> getCode(QString account) = 0;
  virtual QCoro::Task<Result<UserInfo>> unboundAccount(qint64 kindId) = 0;
  virtual QCoro::Task<Result<UserInfo>> putUserName(QString name) = 0;

  // A password-less identity of the kind; the tourist one is made on the spot. On failure,
  // what the user is told.
  struct Identity {
    std::optional<OauthLoginResp> resp;
    QString error;
  };
  virtual QCoro::Task<Identity> identity(OauthType kind) = 0;

  // The picked picture (a stored name in the user's picture folder) as the new avatar; the
  // updated user. Throws ImageSyncFailure (anything else is wrapped into one).
  virtual QCoro::Task<UserInfo> uploadAvatar(QString pictureName) = 0;
};

class ApiCache;

// The program's account calls over the API clients of the running program.
class ProgramAccountPorts : public AccountPorts {
  Q_OBJECT
public:
  ProgramAccountPorts(ApiCache& apis, OauthLoginHelp& oauth, QObject* parent = nullptr);

  QCoro::Task<Result<UserInfo>> loginUser(qint64 kindId, QString account, QString password) override;
  QCoro::Task<Result<UserInfo>> registerUser(qint64 kindId, std::optional<QString> account,
                                             std::optional<QString> oauthToken, std::optional<QString> credential,
                                             std::optional<QString> code, std::optional<QString> name) override;
  QCoro::Task<Result<UserInfo>> bindingAccount(qint64 kindId, std::optional<QString> account,
                                               std::optional<QString> oauthToken, std::optional<QString> credential,
                                               std::optional<QString> code) override;
  QCoro::Task<Result<UserInfo>> findPassword(QString account, QString password, QString code) override;
  QCoro::Task<Result<OrderedJson>> getCode(QString account) override;
  QCoro::Task<Result<UserInfo>> unboundAccount(qint64 kindId) override;
  QCoro::Task<Result<UserInfo>> putUserName(QString name) override;
  QCoro::Task<Identity> identity(OauthType kind) override;
  QCoro::Task<UserInfo> uploadAvatar(QString pictureName) override;

private:
  ApiCache& m_apis;
  OauthLoginHelp& m_oauth;
};
