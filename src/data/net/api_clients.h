#pragma once

#include "data/info/no_state_config_info.h"
#include "data/info/update_info.h"
#include "data/info/user_info.h"
#include "data/net/token_and_sign_api_client.h"
#include "sync/sync_receive_info.h"

// The user fields putUserData changes.
enum class UserSetType { name = 0 };

// Account calls under "/api/user"; every answer's data is a UserInfo unless said otherwise.
class UserApi : public TokenAndSignApiClient {
public:
  static inline const QString kName = QStringLiteral("IUserApi");
  using TokenAndSignApiClient::TokenAndSignApiClient;

  QCoro::Task<Result<UserInfo>> loginUser(qint64 kindId, QString account, QString password);
  QCoro::Task<Result<UserInfo>> registerUser(qint64 kindId, std::optional<QString> account,
                                             std::optional<QString> oauthToken, std::optional<QString> credential,
                                             std::optional<QString> code, std::optional<QString> name = std::nullopt,
                                             std::optional<QString> avatar = std::nullopt);
  QCoro::Task<Result<UserInfo>> bindingAccount(qint64 kindId, std::optional<QString> account,
                                               std::optional<QString> oauthToken, std::optional<QString> credential,
                                               std::optional<QString> code);
  QCoro::Task<Result<UserInfo>> findPassword(QString account, QString password, QString code);
  // The answer's data is not read.
  QCoro::Task<Result<OrderedJson>> getCode(QString account);
  QCoro::Task<Result<UserInfo>> getUser();
  QCoro::Task<Result<OrderedJson>> cancellation(std::optional<QString> email);
  QCoro::Task<Result<UserInfo>> unboundAccount(qint64 kindId);
  QCoro::Task<Result<UserInfo>> putUserData(UserSetType field, QString value);
  QCoro::Task<Result<UserInfo>> migrationV1User(QString uid);
  // Upload hand-shakes: the request JSON in, the answer data as JSON out; failures thrown.
  QCoro::Task<Result<OrderedJson>> prepareAvatarUpload(OrderedJson request);
  QCoro::Task<Result<UserInfo>> completeAvatarUpload(OrderedJson request);
};

// Configuration calls under "/api/config" and the no-state configuration file.
class ConfigApi : public TokenAndSignApiClient {
public:
  static inline const QString kName = QStringLiteral("IConfigApi");
  using TokenAndSignApiClient::TokenAndSignApiClient;

  QCoro::Task<Result<UpdateInfo>> getUpdateData();
  QCoro::Task<Result<OrderedJson>> getAnalyticsCredentials(OrderedJson request);
  QCoro::Task<Result<OrderedJson>> getAnalyticsIdentity(OrderedJson request);
  QCoro::Task<Result<OrderedJson>> getMonitoringConfig();
  // GET of the configured address through the plain client; none for an empty body.
  // Transport and decoding failures reach the caller.
  QCoro::Task<std::optional<NoStateConfigInfo>> getNoStateConfig(QString address);
};

// Data and picture calls under "/api/data" (pictures under "/api/images").
class SyncApi : public TokenAndSignApiClient {
public:
  static inline const QString kName = QStringLiteral("ISyncApi");
  using TokenAndSignApiClient::TokenAndSignApiClient;

  QCoro::Task<Result<CheckSyncResult>> checkSync();
  QCoro::Task<Result<SyncReceiveDbInfo>> syncData(SyncReceiveInfo request);
  // The answer's data must be a text holding a JSON string; gives that string.
  QCoro::Task<Result<QString>> saveImageList(OrderedJson receipt);
  QCoro::Task<Result<OrderedJson>> prepareImageUpload(OrderedJson request);
  QCoro::Task<Result<OrderedJson>> completeImageUpload(OrderedJson request);
};

// The plain client for absolute addresses: no header set, no sign, network log on.
class OrdinaryApi : public TokenAndSignApiClient {
public:
  static inline const QString kName = QStringLiteral("OrdinaryApi");
  using TokenAndSignApiClient::TokenAndSignApiClient;
};

// Stored at start-up; nothing looks it up.
class ApiExtra : public TokenAndSignApiClient {
public:
  static inline const QString kName = QStringLiteral("IApiExtra");
  using TokenAndSignApiClient::TokenAndSignApiClient;
};
