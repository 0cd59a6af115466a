/*
 * Turns each server call into a path, a body and a reader for the answer, and leaves sending to
 * the shared client base class. A call carries a form, a JSON text or no body, never both kinds.
 * Most methods only build a task and await it; the answer comes back as a Result with typed data
 * or plain JSON. The exceptions are the configuration fetched from a full address, which is parsed
 * here, and the sync answer, which is read as a stream.
 */
#include "data/net/api_clients.h"

#include "sync/sync_answer_reader.h"

using namespace Qt::StringLiterals;

namespace {
// Readers turn the data of an answer into the result type. This one is strict: an account lacking
// a required field such as its token makes it throw.
const auto kUser = [](const OrderedJson& v) { return UserInfo::fromJson(v); };
// Hands the data on unchanged, for calls whose caller interprets the JSON.
const auto kRaw = [](const OrderedJson& v) { return v; };
QString num(qint64 v) { return QString::number(v); }
}  // namespace

QCoro::Task<Result<UserInfo>> UserApi::loginUser(qint64 kindId, QString account, QString password) {
  FormData form{{u"oauthType"_s, num(kindId)}, {u"oauthId"_s, account}, {u"password"_s, password}};
  auto task = requestAddTokenAndSign<UserInfo>(kUser, false, u"/loginV2"_s, std::move(form));
  co_return co_await std::move(task);
}

namespace {
// The form of a registration or binding: e-mail and phone (5, 100) go to the "V2" path with
// a password; other kinds send the outside credential (and, to register, a name and an
// always empty avatar).
QPair<QString, FormData> accountForm(const QString& path, qint64 kindId, const std::optional<QString>& account,
                                     const std::optional<QString>& oauthToken, const std::optional<QString>& credential,
                                     const std::optional<QString>& code, std::optional<std::optional<QString>> name) {
  // With "/register", kind 5 goes to "/registerV2" with four fields, the credential being sent as
  // "password". No outside token, name or avatar is included, even when the caller gave them.
  if (kindId == 5 || kindId == 100)
    return {path + u"V2"_s,
            {{u"oauthType"_s, num(kindId)}, {u"oauthId"_s, account}, {u"password"_s, credential}, {u"code"_s, code}}};
  FormData form{{u"oauthType"_s, num(kindId)},
                {u"oauthId"_s, account},
                {u"oauthToken"_s, oauthToken},
                {u"credential"_s, credential},
                {u"code"_s, code}};
  // The outer optional decides whether name and avatar are sent at all; the inner one is the name,
  // which may itself be absent. A registration of another kind thus has seven fields, a binding
  // five.
  if (name) form << FormField{u"name"_s, *name} << FormField{u"avatar"_s, QString()};
  return {path, form};
}
}  // namespace

QCoro::Task<Result<UserInfo>> UserApi::registerUser(qint64 kindId, std::optional<QString> account,
                                                    std::optional<QString> oauthToken,
                                                    std::optional<QString> credential, std::optional<QString> code,
                                                    std::optional<QString> name, std::optional<QString>) {
  // Constructing in place keeps the outer optional filled even when the name is absent, so
  // accountForm still adds the name and avatar fields.
  auto [path, form] = accountForm(u"/register"_s, kindId, account, oauthToken, credential, code,
                                  std::optional<std::optional<QString>>(std::in_place, name));
  auto task = requestAddTokenAndSign<UserInfo>(kUser, false, path, std::move(form));
  co_return co_await std::move(task);
}

QCoro::Task<Result<UserInfo>> UserApi::bindingAccount(qint64 kindId, std::optional<QString> account,
                                                      std::optional<QString> oauthToken,
                                                      std::optional<QString> credential, std::optional<QString> code) {
  // The empty last argument keeps name and avatar out of the form: a binding adds a sign-in method
  // to an account that already has them.
  auto [path, form] = accountForm(u"/bindingAccount"_s, kindId, account, oauthToken, credential, code, std::nullopt);
  auto task = requestAddTokenAndSign<UserInfo>(kUser, true, path, std::move(form));
  co_return co_await std::move(task);
}

QCoro::Task<Result<UserInfo>> UserApi::findPassword(QString account, QString password, QString code) {
  // The account travels as "phone" here and in getCode, not as "oauthId" as in loginUser.
  FormData form{{u"phone"_s, account}, {u"password"_s, password}, {u"code"_s, code}};
  auto task = requestAddTokenAndSign<UserInfo>(kUser, false, u"/findPasswordV2"_s, std::move(form));
  co_return co_await std::move(task);
}

QCoro::Task<Result<OrderedJson>> UserApi::getCode(QString account) {
  FormData form{{u"phone"_s, account}};
  auto task = requestAddTokenAndSign<OrderedJson>(kRaw, false, u"/getCode"_s, std::move(form), false);
  co_return co_await std::move(task);
}

QCoro::Task<Result<UserInfo>> UserApi::getUser() {
  auto task = requestAddTokenAndSign<UserInfo>(kUser, true, u"/getUser"_s);
  co_return co_await std::move(task);
}

QCoro::Task<Result<OrderedJson>> UserApi::cancellation(std::optional<QString> email) {
  std::optional<FormData> form;
  // An absent or empty address leaves the form unset, so the request has no "email" field rather
  // than a blank one.
  if (email && !email->isEmpty()) form = FormData{{u"email"_s, *email}};
  auto task = requestAddTokenAndSign<OrderedJson>(kRaw, true, u"/cancellation"_s, std::move(form), false);
  co_return co_await std::move(task);
}

QCoro::Task<Result<UserInfo>> UserApi::unboundAccount(qint64 kindId) {
  // The kind alone selects what to unbind; the account name within that kind is not sent.
  FormData form{{u"oauthType"_s, num(kindId)}};
  auto task = requestAddTokenAndSign<UserInfo>(kUser, true, u"/unboundAccount"_s, std::move(form));
  co_return co_await std::move(task);
}

QCoro::Task<Result<UserInfo>> UserApi::putUserData(UserSetType field, QString value) {
  // The enum's number is part of the protocol: UserSetType::name goes out as "0" with the new
  // value under "v". Renumbering the enum would change what the server is asked to set.
  FormData form{{u"userSetType"_s, num(qint64(field))}, {u"v"_s, value}};
  auto task = requestAddTokenAndSign<UserInfo>(kUser, true, u"/putUserData"_s, std::move(form));
  co_return co_await std::move(task);
}

QCoro::Task<Result<UserInfo>> UserApi::migrationV1User(QString uid) {
  FormData form{{u"uid"_s, uid}};
  auto task = requestAddTokenAndSign<UserInfo>(kUser, false, u"/migrationV1User"_s, std::move(form), false);
  co_return co_await std::move(task);
}

QCoro::Task<Result<OrderedJson>> UserApi::prepareAvatarUpload(OrderedJson request) {
  // Unlike most account calls, the two avatar steps send a JSON text instead of a form, and their
  // failures are thrown, so callers must be ready to catch.
  auto task = requestAddTokenAndSignNoCatch<OrderedJson>(kRaw, Json::dump(request), u"/avatar/prepare-upload"_s);
  co_return co_await std::move(task);
}

QCoro::Task<Result<UserInfo>> UserApi::completeAvatarUpload(OrderedJson request) {
  // The second step reads the answer as an account, whereas the first hands back plain JSON.
  auto task = requestAddTokenAndSignNoCatch<UserInfo>(kUser, Json::dump(request), u"/avatar/complete-upload"_s);
  co_return co_await std::move(task);
}

QCoro::Task<Result<UpdateInfo>> ConfigApi::getUpdateData() {
  auto task = requestAddTokenAndSign<UpdateInfo>([](const OrderedJson& v) { return UpdateInfo::fromJson(v); }, false,
                                                 u"/updateInfo"_s);
  co_return co_await std::move(task);
}

QCoro::Task<Result<OrderedJson>> ConfigApi::getAnalyticsCredentials(OrderedJson request) {
  // The nullopt stands in the place of the form, because the request travels as JSON text in the
  // last argument. The interceptor signs a JSON body only when there is no form.
  auto task = requestAddTokenAndSign<OrderedJson>(kRaw, false, u"/analytics/credentials"_s, std::nullopt, false,
                                                  Json::dump(request));
  co_return co_await std::move(task);
}

QCoro::Task<Result<OrderedJson>> ConfigApi::getAnalyticsIdentity(OrderedJson request) {
  auto task = requestAddTokenAndSign<OrderedJson>(kRaw, true, u"/analytics/identity"_s, std::nullopt, false,
                                                  Json::dump(request));
  co_return co_await std::move(task);
}

QCoro::Task<Result<OrderedJson>> ConfigApi::getMonitoringConfig() {
  auto task = requestAddTokenAndSign<OrderedJson>(kRaw, false, u"/monitoring"_s, std::nullopt, false);
  co_return co_await std::move(task);
}

// The only call here that returns no Result: an empty body gives none, and every other problem
// arrives as an exception.
QCoro::Task<std::optional<NoStateConfigInfo>> ConfigApi::getNoStateConfig(QString address) {
  auto task = get(std::move(address));
  const NetResponse response = co_await std::move(task);
  // Checked before parsing, since an empty text is not valid JSON and would be reported as a
  // format error.
  if (response.body.isEmpty()) co_return std::nullopt;
  const OrderedJson doc = Json::parse(response.body);
  // Valid JSON of another kind, such as an array, is an error and is not treated as a missing
  // configuration.
  if (!doc.is_object()) throw JsonTypeError("the no-state configuration is not a JSON object");
  co_return NoStateConfigInfo::fromJson(doc);
}

QCoro::Task<Result<CheckSyncResult>> SyncApi::checkSync() {
  auto task = requestAddTokenAndSign<CheckSyncResult>([](const OrderedJson& v) { return CheckSyncResult::fromJson(v); },
                                                      true, u"/checkSync"_s);
  co_return co_await std::move(task);
}

// Each call creates its own stream reader and hands over ownership, so two syncs never share
// reading state. The request is turned into JSON text in full before the task is awaited; only the
// answer is handled in pieces.
QCoro::Task<Result<SyncReceiveDbInfo>> SyncApi::syncData(SyncReceiveInfo request) {
  // The access manager itself asks for gzip and unpacks it ("accept-encoding: gzip").
  // A first sync's answer holds tens of thousands of rows: read as it downloads, row by row,
  // each made ready for its table meanwhile.
  auto task = requestAddTokenAndSignStreamed<SyncReceiveDbInfo>(
      std::make_unique<SyncAnswerReader::Stream>(SyncAnswerReader::kRowsPerJob, SyncAnswerReader::Form::ready), true,
      u"/sync"_s, false, Json::dump(request.toJson()));
  co_return co_await std::move(task);
}

QCoro::Task<Result<QString>> SyncApi::saveImageList(OrderedJson receipt) {
  // The data is JSON encoded twice: a text whose content is itself a JSON string. If the content
  // is "abc" with its quotes, the inner parse removes them and gives abc; content without quotes
  // fails to parse.
  auto reader = [](const OrderedJson& v) {
    if (!v.is_string()) throw JsonTypeError("saveImageList data is not a text");
    const OrderedJson inner = Json::parse(Json::str(v.get<std::string>()));
    // The content may parse and still be wrong: 12 is valid JSON but not a string, so it is
    // refused here.
    if (!inner.is_string()) throw JsonTypeError("saveImageList data does not hold a JSON string");
    return Json::str(inner.get<std::string>());
  };
  auto task =
      requestAddTokenAndSign<QString>(reader, true, u"/saveImageList"_s, std::nullopt, true, Json::dump(receipt));
  co_return co_await std::move(task);
}

QCoro::Task<Result<OrderedJson>> SyncApi::prepareImageUpload(OrderedJson request) {
  auto task =
      requestAddTokenAndSignNoCatch<OrderedJson>(kRaw, Json::dump(request), u"/api/images/prepare-upload"_s, false);
  co_return co_await std::move(task);
}

QCoro::Task<Result<OrderedJson>> SyncApi::completeImageUpload(OrderedJson request) {
  auto task =
      requestAddTokenAndSignNoCatch<OrderedJson>(kRaw, Json::dump(request), u"/api/images/complete-upload"_s, false);
  co_return co_await std::move(task);
}
