/*
 * Runs the program's sign-in, storage and sync code without a user interface, with all files below
 * one data folder. start() must finish first: it registers the process-wide services and creates
 * the host and the controller that the other methods use. The register and sign-in methods ask the
 * user API and hand the answer to finishLogin(), which lets the controller open the user's
 * session. A failed command returns false and leaves its reason in error, while dump() reads the
 * open database directly.
 */
#include "sync_client_session.h"

#include "base/file/app_file_manager.h"
#include "base/protection/data_protection.h"
#include "base/protection/key_source.h"
#include "base/service/i_config.h"
#include "data/db/daos.h"
#include "data/info/info_tr.h"
#include "data/net/net_api_config.h"
#include "data/net/oauth_login_help.h"
#include "data/net/release_net_settings.h"
#include "data/settings/box_kv_data_impl.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_objects.h"

#include <algorithm>

using namespace Qt::StringLiterals;

SyncClientSession::SyncClientSession(const QString& dataDir, const QString& apiBase, const QString& salt)
    : m_dataDir(dataDir), m_apiBase(apiBase), m_salt(salt.isEmpty() ? ReleaseNetSettings::builtIn().signSalt : salt) {}

// The host exists only once start() has come that far, so a session that failed earlier has
// nothing to close.
SyncClientSession::~SyncClientSession() {
  if (m_host) m_host->closeDatabase();
}

// The order matters: the folders come first because the key file lies in one of them, then
// protection, key-value storage, configuration and network, and last the controller, which
// restores the sign-in on top of them.
QCoro::Task<bool> SyncClientSession::start() {
  // All four folders lie below the data folder, so clients with different data folders share no
  // files.
  AppFileManager::setPlatformFolders(AppFileManager::PlatformFolders{
      m_dataDir + u"/support"_s, m_dataDir + u"/tmp"_s, m_dataDir + u"/Documents"_s, m_dataDir + u"/config"_s});
  AppFileManager::instance().initPath();
  auto protection = std::make_shared<DataProtection>(
      std::make_shared<KeyFileSource>(AppFileManager::instance().configPath() + u"/protection.key"_s));
  // The key is loaded before the instance is registered, so code that fetches the instance finds
  // it ready.
  auto load = protection->load();
  co_await std::move(load);
  DataProtection::registerInstance(protection);
  auto kv = std::make_shared<BoxKvDataImpl>();
  IKvData::registerInstance(kv);
  auto init = kv->init(registerNoSqlAdapters);
  co_await std::move(init);
  KVData::instance().initWith(PreferenceFile::instance());
  // Passes run only on the sync command, never started by the writes of seed or mutate.
  KVData::instance().setIsAutoSync(false);

  BaseConfig::Fields fields;
  fields.apiBaseUrl = m_apiBase;
  fields.signSalt = m_salt;
  fields.buildNumber = 200;
  fields.versionName = u"2.0.0"_s;
  IConfig::registerInstance(std::make_shared<BaseConfig>(fields));

  NetApiConfig::Options options;
  // Borrowed from the session by pointer, so requests need the session to be alive.
  options.manager = &m_manager;
  options.apiBaseUrl = m_apiBase;
  // An unset variable leaves the default of the options in place. The value is in milliseconds:
  // 1500 means one and a half seconds.
  if (const QString t = qEnvironmentVariable("SYNC_CLIENT_TIMEOUT_MS"); !t.isEmpty())
    options.signedTimeout = std::chrono::milliseconds(t.toLongLong());
  if (const QString t = qEnvironmentVariable("SYNC_CLIENT_TOTAL_TIMEOUT_MS"); !t.isEmpty())
    options.signedTotalTimeout = std::chrono::milliseconds(t.toLongLong());
  if (const QString t = qEnvironmentVariable("SYNC_CLIENT_MAX_ANSWER_BYTES"); !t.isEmpty())
    options.maxAnswerBytes = t.toLongLong();
  auto config = std::make_shared<NetApiConfig>(options);
  INetApiConfig::registerInstance(config);
  INetApiConfig::instance()->init();

  m_host = std::make_shared<Host>();
  m_controller = std::make_shared<UserController>(m_host);
  UserController::install(m_controller);
  auto restore = m_controller->loginLocal();
  co_return co_await std::move(restore);
}

// The common end of every sign-in. Code 0 alone is not enough, the user data must be there too. An
// answer with code 7 and no message gives "sign-in failed (code 7)". The answer is taken by
// reference, so callers keep it in a local until this has finished.
QCoro::Task<bool> SyncClientSession::finishLogin(const Result<UserInfo>& answer, HomeEntryPath path) {
  if (answer.code != 0 || !answer.data) {
    error = answer.msg.value_or(u"sign-in failed"_s) + u" (code "_s + QString::number(answer.code) + u')';
    co_return false;
  }
  auto login = m_controller->loginNet(*answer.data, path);
  co_return co_await std::move(login);
}

QCoro::Task<bool> SyncClientSession::registerTourist() {
  std::optional<OauthLoginResp> resp;
  OauthLoginHelp::instance().setListen([this](const QString& text) { error = text; },
                                       [&resp](const OauthLoginResp& r) { resp = r; }, {});
  // The callbacks have to fire during this call, since resp is checked right after it without
  // waiting. If the first one is called, its text is the error shown.
  OauthLoginHelp::instance().login(OauthType::tourist);
  if (!resp) co_return false;
  auto call = ApiCache::find<UserApi>()->registerUser(oauthTypeId(OauthType::tourist), resp->oauthId, resp->oauthToken,
                                                      resp->credential, std::nullopt, resp->name);
  const Result<UserInfo> answer = co_await std::move(call);
  auto finish = finishLogin(answer, HomeEntryPath::register_);
  co_return co_await std::move(finish);
}

QCoro::Task<bool> SyncClientSession::registerEmail(QString email, QString password, QString code) {
  auto api = ApiCache::find<UserApi>();
  auto getCode = api->getCode(email);
  const auto codeAnswer = co_await std::move(getCode);
  // This is the status of the answer, not the verification code. The code itself comes from the
  // caller and is sent with the registration below.
  if (codeAnswer.code != 0) {
    error = codeAnswer.msg.value_or(u"code request failed"_s);
    co_return false;
  }
  auto call = api->registerUser(oauthTypeId(OauthType::email), email, std::nullopt, password, code);
  const Result<UserInfo> answer = co_await std::move(call);
  auto finish = finishLogin(answer, HomeEntryPath::register_);
  co_return co_await std::move(finish);
}

QCoro::Task<bool> SyncClientSession::signIn(QString email, QString password) {
  auto call = ApiCache::find<UserApi>()->loginUser(oauthTypeId(OauthType::email), email, password);
  const Result<UserInfo> answer = co_await std::move(call);
  auto finish = finishLogin(answer, HomeEntryPath::login);
  co_return co_await std::move(finish);
}

QCoro::Task<bool> SyncClientSession::sync() {
  if (!m_controller->isLogin()) {
    error = u"not signed in"_s;
    co_return false;
  }
  // False does not yet mean failure, so the status text decides between "nothing to do" and an
  // error.
  auto pass = m_controller->sync(true);
  const bool exchanged = co_await std::move(pass);
  const QString status = m_controller->syncStatus();
  // A pass that found nothing to exchange also settles with the last-sync line.
  if (exchanged || status.startsWith(infoTr(u"上次同步："_s))) co_return true;
  error = status;
  co_return false;
}

namespace {
// Takes the uids from the table and loads each full record through the DAO, leaving out uids for
// which it returns none. The usn is dropped because clients holding the same data may have
// numbered it differently.
template <typename Dao> OrderedJson rowsOf(Dao& dao) {
  std::vector<OrderedJson> rows;
  for (const auto& row : dao.table().select()) {
    auto record = dao.queryBean(row.uid);
    if (!record) continue;
    OrderedJson obj = record->toReceive().toJson();
    obj.erase("usn");
    rows.push_back(std::move(obj));
  }
  // Sorted by uid, so the output does not depend on the order in which the database returns rows.
  std::sort(rows.begin(), rows.end(), [](const OrderedJson& a, const OrderedJson& b) {
    return a["uid"].get<std::string>() < b["uid"].get<std::string>();
  });
  return OrderedJson(rows);
}
}  // namespace

QByteArray SyncClientSession::dump() {
  MyDatabase* db = database();
  OrderedJson out = OrderedJson::object();
  if (!db) return QByteArray::fromStdString(out.dump(1));
  // OrderedJson keeps the order of insertion, so the order of these lines is the order of the
  // sections in the output.
  out["recipes"] = rowsOf(db->recipeDao());
  out["tags"] = rowsOf(db->tagDao());
  out["recipeTagLinks"] = rowsOf(db->recipeTagLinkTableDao());
  out["notes"] = rowsOf(db->experienceDao());
  out["plans"] = rowsOf(db->planDao());
  std::vector<OrderedJson> rules;
  // These records come complete from one query, so rowsOf() is not used, but they get the same
  // treatment: no usn, sorted by uid.
  for (const auto& rule : db->planConditionDao().queryAllBean()) {
    OrderedJson obj = rule.toReceive().toJson();
    obj.erase("usn");
    rules.push_back(std::move(obj));
  }
  std::sort(rules.begin(), rules.end(), [](const OrderedJson& a, const OrderedJson& b) {
    return a["uid"].get<std::string>() < b["uid"].get<std::string>();
  });
  out["planConditions"] = OrderedJson(rules);
  out["inventory"] = rowsOf(db->inventoryDao());
  out["others"] = rowsOf(db->otherDao());
  return QByteArray::fromStdString(out.dump(1)) + '\n';
}
