/*
 * Forwards the account pages' requests to the UserApi client, the sign-in helper and the avatar
 * upload client. Each account call looks up its client anew, answers notReady() when there is
 * none, and otherwise awaits the client's task and returns its result unchanged. identity()
 * instead gathers its answer from callbacks, and uploadAvatar() reports a bad name by throwing.
 * Texts are taken by value so that the coroutine's frame owns them.
 */
#include "pager/login/account_ports.h"

#include "base/file/app_file_manager.h"
#include "data/info/info_tr.h"
#include "functionality/image/avatar_signed_upload_client.h"
#include "functionality/image/image_upload_batch.h"
#include "data/net/api_clients.h"
#include "data/net/net_api_config.h"

using namespace Qt::StringLiterals;

namespace {
// Before the API set-up has run there is nobody to ask: the same answer as a failed call.
template <typename T> Result<T> notReady() {
  return Result<T>{Result<T>::kOther, TokenAndSignApiClient::networkErrorText(1), std::nullopt};
}
}  // namespace

// Both are kept as references, so the cache and the helper must outlive this object.
ProgramAccountPorts::ProgramAccountPorts(ApiCache& apis, OauthLoginHelp& oauth, QObject* parent)
    : AccountPorts(parent), m_apis(apis), m_oauth(oauth) {}

// A macro, since a function could not co_return from the coroutine that calls it. It also declares
// api there, and that shared pointer keeps the client alive until the awaited call ends. The cast
// gives null for a missing client and for one of another type alike.
#define SL_USER_API_OR_RETURN(T)                                                       \
  const auto api = std::dynamic_pointer_cast<UserApi>(m_apis.get(UserApi::kName));     \
  if (!api) co_return notReady<T>();

QCoro::Task<Result<UserInfo>> ProgramAccountPorts::loginUser(qint64 kindId, QString account, QString password) {
  SL_USER_API_OR_RETURN(UserInfo)
  auto call = api->loginUser(kindId, std::move(account), std::move(password));
  co_return co_await std::move(call);
}

QCoro::Task<Result<UserInfo>> ProgramAccountPorts::registerUser(qint64 kindId, std::optional<QString> account,
                                                                std::optional<QString> oauthToken,
                                                                std::optional<QString> credential,
                                                                std::optional<QString> code,
                                                                std::optional<QString> name) {
  SL_USER_API_OR_RETURN(UserInfo)
  auto call = api->registerUser(kindId, std::move(account), std::move(oauthToken), std::move(credential),
                                std::move(code), std::move(name));
  co_return co_await std::move(call);
}

QCoro::Task<Result<UserInfo>> ProgramAccountPorts::bindingAccount(qint64 kindId, std::optional<QString> account,
                                                                  std::optional<QString> oauthToken,
                                                                  std::optional<QString> credential,
                                                                  std::optional<QString> code) {
  SL_USER_API_OR_RETURN(UserInfo)
  auto call = api->bindingAccount(kindId, std::move(account), std::move(oauthToken), std::move(credential),
                                  std::move(code));
  co_return co_await std::move(call);
}

QCoro::Task<Result<UserInfo>> ProgramAccountPorts::findPassword(QString account, QString password, QString code) {
  SL_USER_API_OR_RETURN(UserInfo)
  auto call = api->findPassword(std::move(account), std::move(password), std::move(code));
  co_return co_await std::move(call);
}

QCoro::Task<Result<OrderedJson>> ProgramAccountPorts::getCode(QString account) {
  SL_USER_API_OR_RETURN(OrderedJson)
  auto call = api->getCode(std::move(account));
  co_return co_await std::move(call);
}

QCoro::Task<Result<UserInfo>> ProgramAccountPorts::unboundAccount(qint64 kindId) {
  SL_USER_API_OR_RETURN(UserInfo)
  auto call = api->unboundAccount(kindId);
  co_return co_await std::move(call);
}

// The name goes through the general user data call; UserSetType::name tells which field is set.
QCoro::Task<Result<UserInfo>> ProgramAccountPorts::putUserName(QString name) {
  SL_USER_API_OR_RETURN(UserInfo)
  auto call = api->putUserData(UserSetType::name, std::move(name));
  co_return co_await std::move(call);
}

#undef SL_USER_API_OR_RETURN

// Nothing is awaited here, so only an answer given while login() runs is collected.
QCoro::Task<AccountPorts::Identity> ProgramAccountPorts::identity(OauthType kind) {
  Identity out;
  // The callbacks live only for this call: a page that closes meanwhile never hears of it,
  // and the next page's callbacks are not replaced for good.
  m_oauth.setListen([&out](const QString& text) { out.error = text; },
                    [&out](const OauthLoginResp& r) { out.resp = r; }, {});
  m_oauth.login(kind);
  // The callbacks write into out, which dies with this coroutine, so they must not stay installed.
  m_oauth.setListen({}, {}, {});
  // With neither a response nor an error text the user would be told nothing; a text the helper
  // gave is kept.
  if (!out.resp && out.error.isEmpty()) out.error = infoTr(u"暂时只支持在手机APP上进行此操作"_s);
  co_return out;
}

// The name may come with the local prefix or without it; the prefix is not added twice.
QCoro::Task<UserInfo> ProgramAccountPorts::uploadAvatar(QString pictureName) {
  // Only a plain name inside the user's picture folder becomes a path.
  const QString reference = pictureName.startsWith(PathExtension::kLocalPrefix)
                                ? pictureName
                                : PathExtension::kLocalPrefix.toString() + pictureName;
  const auto path = PathExtension::localPath(reference);
  // Thrown inside a coroutine, this reaches the caller when it awaits the task.
  if (!path) throw ImageSyncFailure(ImageSyncStage::prepareProtocol, u"avatar_not_local"_s);
  AvatarSignedUploadClient client;
  auto upload = client.upload(*path);
  // Awaited here rather than handed on, as client is a local and must live until the upload ends.
  co_return co_await std::move(upload);
}
