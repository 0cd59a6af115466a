// The account forms over fake server calls: account kinds, password lengths by mode, the code
// countdown on a hand-fired timer, the analytics categories of a refused sign-in, the bind
// page's purpose and trimming, and the keep-one-method rule.

#include "account_fakes.h"
#include "base/service/i_logger.h"
#include "data/net/net_request.h"
#include "functionality/image/image_upload_batch.h"
#include "main_shell_fakes.h"
#include "pager/login/cancellation_logic.h"
#include "pager/login/home_login_logic.h"
#include "pager/login/phone_login_logic.h"
#include "pager/login/set_user_logic.h"
#include "pager/my/about_logic.h"
#include "run_task.h"
#include "test_env.h"
#include "view/kit/dialog_kit.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
// An empty id leaves oauthId untouched instead of storing an empty string.
Oauth binding(qint64 kind, const QString& id = QString()) {
  Oauth o;
  o.oauthType = kind;
  if (!id.isEmpty()) o.oauthId = id;
  return o;
}
}  // namespace

namespace {
// Keeps the errors logged.
class ErrorLog : public ConsoleLogger {
public:
  struct Error {
    QString message;
    std::optional<QString> error, stackTrace;
  };
  // Replaces the console output: the base is not called, and the last flag is dropped.
  void error(const QString& message, const std::optional<QString>& error, const std::optional<QString>& stackTrace,
             bool) override {
    errors.append({message, error, stackTrace});
  }
  QList<Error> errors;
};
}  // namespace

// Each test function, and each data row of it, runs between its own init() and cleanup(), so the
// ports, dialog host and environment start fresh every time. Results are read from three places:
// the fake's calls and arguments, the host's snack bars, and the recorder's events.
class TestAccountForms : public QObject {
  Q_OBJECT

  std::unique_ptr<TestEnv> m_env;
  std::unique_ptr<FakeDialogHost> m_host;
  std::unique_ptr<DialogKit> m_kit;
  // Borrowed from m_portsOwner and valid only between init() and cleanup(); the pages under test
  // are handed this pointer.
  FakeAccountPorts* m_ports = nullptr;
  std::unique_ptr<FakeAccountPorts> m_portsOwner;
  // Filled and emptied by the ManualTimer of the page under test. Tests use it both to tick and,
  // by its truth value, to see whether a countdown is running.
  std::function<void()> m_fire;
  // Where the sign-in page records its gate views and outcomes.
  std::shared_ptr<RecordingAnalytics> m_recorder = std::make_shared<RecordingAnalytics>();
  // Built from m_recorder, so it must stay declared after it: members are initialised in the order
  // of declaration.
  Telemetry m_telemetry{m_recorder};

  // Builds the sign-in page over the fakes and brings it to a mode through the page's own actions:
  // tab 1 for registering, forgotPassword() for the third mode. The page keeps using m_ports,
  // m_kit and m_fire, so it must be gone before cleanup(); a local variable in the test sees to
  // that.
  std::unique_ptr<HomeLoginLogic> signIn(int mode = HomeLoginLogic::Login) {
    auto logic = std::make_unique<HomeLoginLogic>(m_ports, nullptr, m_kit.get(), nullptr,
                                                  std::make_unique<ManualTimer>(&m_fire));
    logic->setProperty("telemetry", QVariant::fromValue(&m_telemetry));
    if (mode == HomeLoginLogic::Register) logic->selectTab(1);
    if (mode == HomeLoginLogic::FindPassword) logic->forgotPassword();
    return logic;
  }
  // A copy runs: the tick may stop the timer, which drops the stored callback.
  void fire() {
    const auto tick = m_fire;
    tick();
  }

private Q_SLOTS:
  void init() {
    m_env = std::make_unique<TestEnv>();
    m_host = std::make_unique<FakeDialogHost>();
    m_host->width = 500;
    m_kit = std::make_unique<DialogKit>(nullptr);
    m_kit->setHost(m_host.get());
    m_portsOwner = std::make_unique<FakeAccountPorts>();
    // The recorder is shared with m_telemetry and lives as long as the test object, so it is
    // emptied here rather than made anew; otherwise the event counts would include earlier rows.
    m_recorder->events.clear();
    m_ports = m_portsOwner.get();
  }
  // The kit goes before the host it was given as a raw pointer, and the environment goes last
  // because init() made it first.
  void cleanup() {
    m_kit.reset();
    m_host.reset();
    m_portsOwner.reset();
    m_env.reset();
  }

  void accountKind_data() {
    QTest::addColumn<QString>("account");
    QTest::addColumn<int>("kind");  // -1: none
    QTest::addColumn<QString>("error");
    QTest::newRow("address") << u"a@b.cn"_s << 5 << QString();
    QTest::newRow("quoted local part") << u"\"a cook\"@example.org"_s << 5 << QString();
    QTest::newRow("bracketed address") << u"cook@[10.0.0.1]"_s << 5 << QString();
    QTest::newRow("leading space") << u" a@b.cn"_s << -1 << u"   手机号/邮箱格式错误"_s;
    QTest::newRow("eleven letters") << u"abcdefghijk"_s << 100 << QString();
    QTest::newRow("ten digits") << u"1380013800"_s << -1 << u"   手机号/邮箱格式错误"_s;
    QTest::newRow("eleven with spaces counted") << u"   a@b.cn  "_s << 100 << QString();
    QTest::newRow("one-letter top level") << u"a@b.c"_s << -1 << u"   手机号/邮箱格式错误"_s;
    QTest::newRow("empty") << QString() << -1 << u"   账号为空"_s;
  }
  void accountKind() {
    QFETCH(QString, account);
    QFETCH(int, kind);
    QFETCH(QString, error);
    auto logic = signIn();
    logic->setAccountText(account);
    const auto found = logic->accountKind();
    // An account without a kind gives an empty optional, written as -1 in the table because 0 is
    // itself a kind.
    QCOMPARE(found ? int(oauthTypeId(*found)) : -1, kind);
    QCOMPARE(logic->verifyAccount(), error.isEmpty());
    QCOMPARE(logic->accountError(), error);
    // Typing clears the error.
    logic->setAccountText(account + u"x"_s);
    QCOMPARE(logic->accountError(), QString());
  }

  // Makes 18 rows, three modes by six lengths around both limits. The upper limit is 16 in each
  // mode, while the lower one is 8 for registering and 6 otherwise: seven characters pass when
  // signing in and fail when registering.
  void passwordLength_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("accepted");
    for (const auto& [mode, name, minimum] :
         {std::tuple{int(HomeLoginLogic::Login), "sign in", 6}, std::tuple{int(HomeLoginLogic::Register), "register", 8},
          std::tuple{int(HomeLoginLogic::FindPassword), "find password", 6}}) {
      for (const int length : {5, 6, 7, 8, 16, 17})
        QTest::addRow("%s, %d", name, length) << mode << length << (length >= minimum && length <= 16);
    }
  }
  void passwordLength() {
    QFETCH(int, mode);
    QFETCH(int, length);
    QFETCH(bool, accepted);
    auto logic = signIn(mode);
    QCOMPARE(logic->mode(), mode);
    // Account and code are valid in each row, so the password alone decides the outcome.
    logic->setAccountText(u"cook@example.org"_s);
    logic->setCodeText(u"4321"_s);
    logic->setPasswordText(QString(length, u'p'));
    QCOMPARE(logic->verifyPar(), accepted);
    // The refusal's wording is the same in all three modes.
    QCOMPARE(logic->passwordError(), accepted ? QString() : u"密码长度要求为8~16位"_s);
    // A refused form sends nothing.
    runTask(logic->onClickOk());
    QCOMPARE(m_ports->calls.size(), accepted ? 1 : 0);
  }

  // Account and password are valid here and only the code is left out, so the refusal can come
  // from nothing else. The second half goes from registering to finding a password and back, which
  // shows that the page remembers the tab it left.
  void codeRequiredOutsideSignIn() {
    auto logic = signIn(HomeLoginLogic::Register);
    logic->setAccountText(u"cook@example.org"_s);
    logic->setPasswordText(u"password1"_s);
    QVERIFY(!logic->verifyPar());
    QCOMPARE(logic->codeError(), u"验证码为空"_s);
    // The undo button of the find-password mode returns to the last tab.
    logic->forgotPassword();
    QCOMPARE(logic->mode(), int(HomeLoginLogic::FindPassword));
    logic->returnToMain();
    QCOMPARE(logic->mode(), int(HomeLoginLogic::Register));
  }

  // Follows one countdown from the first request to its end and into a second one. The page shows
  // 59 at once, before any tick, so 58 ticks bring it to 1 and the 59th frees the button.
  void countdown() {
    auto logic = signIn(HomeLoginLogic::Register);
    logic->setAccountText(u"cook@example.org"_s);
    QCOMPARE(logic->codeButtonText(), u"获取"_s);
    QVERIFY(runTask(logic->clickCodeBtn()));
    QCOMPARE(m_ports->arguments.last(), QStringList{u"cook@example.org"_s});
    QCOMPARE(logic->codeButtonText(), u"重新获取(59)"_s);
    QVERIFY(!logic->codeButtonEnabled());
    // While it runs the button sends nothing.
    QVERIFY(!runTask(logic->clickCodeBtn()));
    QCOMPARE(m_ports->calls.count(u"getCode"_s), 1);
    // After tick number second, the caption shows 59 - second: 58 after the first, 1 after the
    // last. The check of m_fire before each tick proves that the timer has not stopped early.
    for (int second = 1; second <= 58; ++second) {
      QVERIFY(m_fire);
      fire();
      QCOMPARE(logic->codeButtonText(), u"重新获取(%1)"_s.arg(59 - second));
    }
    QCOMPARE(logic->codeButtonText(), u"重新获取(1)"_s);
    fire();  // 59 s after the code was sent
    QCOMPARE(logic->codeButtonText(), u"获取"_s);
    QVERIFY(logic->codeButtonEnabled());
    // The page stopped its timer as the countdown ended, which emptied the callback.
    QVERIFY(!m_fire);
    // A new code starts again from 59.
    QVERIFY(runTask(logic->clickCodeBtn()));
    QCOMPARE(logic->codeButtonText(), u"重新获取(59)"_s);
    // Two codes were sent, and the click refused in between adds no message. The comparison
    // retries because the snack bars may appear only once the event loop has run.
    QTRY_COMPARE(snackTexts(*m_host).count(u"发送成功，验证码15分钟内有效"_s), 2);
  }

  // Neither refusal starts the countdown, and both show the server's words. They differ in the
  // task's result alone: 105 returns true, as a sent code does, and any other refusal returns
  // false.
  void codeRefused_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("typeCode");
    QTest::newRow("105: a code may be typed") << 105 << true;
    QTest::newRow("other refusal") << 3 << false;
  }
  void codeRefused() {
    QFETCH(int, code);
    QFETCH(bool, typeCode);
    auto logic = signIn(HomeLoginLogic::Register);
    logic->setAccountText(u"cook@example.org"_s);
    m_ports->codeAnswers << Result<OrderedJson>{code, u"server says no"_s, std::nullopt};
    QCOMPARE(runTask(logic->clickCodeBtn()), typeCode);
    QCOMPARE(logic->codeButtonText(), u"获取"_s);  // no countdown
    QVERIFY(!m_fire);
    QTRY_COMPARE(snackTexts(*m_host), QStringList{u"server says no"_s});
  }

  // On the sign-in page an empty account stops the code request without an error under the field;
  // the bind page does show one, see bindCodeWithoutAccount.
  void codeWithoutAccount() {
    auto logic = signIn(HomeLoginLogic::Register);
    QVERIFY(!runTask(logic->clickCodeBtn()));
    QVERIFY(m_ports->calls.isEmpty());
    QCOMPARE(logic->accountError(), QString());
    QVERIFY(m_host->routes.isEmpty());  // the loading dialog closed
  }

  // Codes 11 and 12 are reported as network and 9999 as server; the other codes here count as
  // credentials, even 0 when no user record came with it. The category is for the analytics only:
  // the user sees the answer's message, or a general text when there is none.
  void failureCategories_data() {
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("noMessage");
    QTest::addColumn<QString>("category");  // empty: no event
    QTest::addColumn<QString>("shown");
    const int in = HomeLoginLogic::Login;
    QTest::newRow("transport") << in << 11 << false << u"network"_s << u"no network"_s;
    QTest::newRow("other client failure") << in << 12 << false << u"network"_s << u"no network"_s;
    QTest::newRow("session or empty") << in << 9999 << false << u"server"_s << u"no network"_s;
    QTest::newRow("wrong password") << in << 4 << false << u"credentials"_s << u"no network"_s;
    QTest::newRow("code 0 without a record") << in << 0 << false << u"credentials"_s << u"no network"_s;
    QTest::newRow("register refused") << int(HomeLoginLogic::Register) << 2 << false << u"credentials"_s
                                      << u"no network"_s;
    QTest::newRow("find password: no event") << int(HomeLoginLogic::FindPassword) << 4 << false << QString()
                                             << u"no network"_s;
    QTest::newRow("no message") << in << 4 << true << u"credentials"_s << u"网络请求异常"_s;
  }
  void failureCategories() {
    QFETCH(int, mode);
    QFETCH(int, code);
    QFETCH(bool, noMessage);
    QFETCH(QString, category);
    QFETCH(QString, shown);
    auto logic = signIn(mode);
    logic->setAccountText(u"cook@example.org"_s);
    logic->setCodeText(u"4321"_s);
    logic->setPasswordText(u"password1"_s);
    // The record is left out in every row, which is what makes code 0 a failure here.
    Result<UserInfo> answer{code, noMessage ? std::nullopt : std::optional<QString>(u"no network"_s), std::nullopt};
    const QString name = mode == HomeLoginLogic::Login ? u"login"_s
                         : mode == HomeLoginLogic::Register ? u"register"_s
                                                            : u"findPassword"_s;
    // The key must be the name the fake records for that call. Under another name the answer would
    // stay queued and the call would succeed by default.
    m_ports->answers[name] << answer;
    runTask(logic->onClickOk());
    QCOMPARE(m_ports->calls, QStringList{name});
    const auto& events = m_recorder->events;
    if (category.isEmpty()) {
      // Finding a password records no outcome, yet its refusal is still shown below.
      QVERIFY(events.isEmpty());
    } else {
      QCOMPARE(events.size(), 1);
      QCOMPARE(events.first().name, u"account_access_finished"_s);
      QCOMPARE(events.first().properties.value(u"outcome"_s).toString(), u"failure"_s);
      QCOMPARE(events.first().properties.value(u"failure_category"_s).toString(), category);
    }
    QTRY_COMPARE(snackTexts(*m_host), QStringList{shown});
    // A failed request must release the form, or the user could not try again.
    QVERIFY(!logic->busy());
  }

  // The password keeps its outer spaces on the way to the server, unlike on the bind page, where
  // the code and account are trimmed. With them it has eleven characters, within the 8 to 16
  // allowed for registering. The account is eleven letters and so goes out as kind 100.
  void requestsGoAsTyped() {
    auto logic = signIn(HomeLoginLogic::Register);
    logic->setAccountText(u"abcdefghijk"_s);
    logic->setCodeText(u"4321"_s);
    logic->setPasswordText(u" spaced pw "_s);
    m_ports->answers[u"register"_s] << Result<UserInfo>{2, u"验证码错误"_s, std::nullopt};
    runTask(logic->onClickOk());
    // The order is that of FakeAccountPorts::registerUser: kind, account, token, credential, code.
    // The password travels as the credential, and no token is given.
    QCOMPARE(m_ports->arguments.first(),
             (QStringList{u"100"_s, u"abcdefghijk"_s, u"<none>"_s, u" spaced pw "_s, u"4321"_s}));
    // A validation failure is an event of its own, without a request.
    logic->setPasswordText(u"short"_s);
    runTask(logic->onClickOk());
    QCOMPARE(m_ports->calls.size(), 1);
    QCOMPARE(m_recorder->events.last().properties.value(u"failure_category"_s).toString(), u"validation"_s);
  }

  // A purpose limits which kind of account is accepted: binding a phone refuses an address, and
  // binding an e-mail refuses eleven letters. The kind is judged before trimming for a phone: a
  // space and ten digits count as eleven, though only the ten digits are sent. The password needs
  // at least eight characters, so the seven of the last refusal fail.
  void bindPurpose_data() {
    QTest::addColumn<int>("purpose");
    QTest::addColumn<QString>("account");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("accountError");
    QTest::addColumn<QString>("passwordError");
    QTest::addColumn<QStringList>("sent");  // the request's arguments; empty: none
    const int phone = PhoneLoginLogic::BindPhone, email = PhoneLoginLogic::BindEmail;
    const QString ok = u"password1"_s;
    // The bind page's texts come without the three leading spaces that the sign-in page's account
    // errors carry.
    const QString wrong = u"手机号/邮箱格式错误"_s;
    QTest::newRow("phone purpose, address") << phone << u"a@b.cn"_s << ok << wrong << QString() << QStringList{};
    QTest::newRow("e-mail purpose, 11 letters") << email << u"abcdefghijk"_s << ok << wrong << QString() << QStringList{};
    QTest::newRow("e-mail trimmed") << email << u"  a@b.cn "_s << ok << QString() << QString()
                                    << QStringList{u"5"_s, u"a@b.cn"_s, u"<none>"_s, ok, u"4321"_s};
    QTest::newRow("phone counted with its space, sent trimmed")
        << phone << u" 1380013800"_s << ok << QString() << QString()
        << QStringList{u"100"_s, u"1380013800"_s, u"<none>"_s, ok, u"4321"_s};
    QTest::newRow("empty account") << phone << QString() << ok << u"账号为空"_s << QString() << QStringList{};
    QTest::newRow("seven-letter password") << email << u"a@b.cn"_s << u"passwor"_s << QString()
                                           << u"密码长度要求为8~16位"_s << QStringList{};
    // This purpose sends a findPassword request, which has no kind, hence three arguments instead
    // of five. Eleven digits pass although the purpose is named for e-mail.
    QTest::newRow("password purpose takes any kind")
        << int(PhoneLoginLogic::FindEmailPassword) << u"13800138000"_s << ok << QString() << QString()
        << QStringList{u"13800138000"_s, ok, u"4321"_s};
  }
  void bindPurpose() {
    QFETCH(int, purpose);
    QFETCH(QString, account);
    QFETCH(QString, password);
    QFETCH(QString, accountError);
    QFETCH(QString, passwordError);
    QFETCH(QStringList, sent);
    PhoneLoginLogic logic(m_ports, nullptr, m_kit.get(), purpose, std::make_unique<ManualTimer>(&m_fire));
    QVERIFY(logic.accountEditable());
    logic.setAccountText(account);
    // Typed with spaces in every row; the expected requests hold 4321, so the code is trimmed
    // before sending.
    logic.setCodeText(u" 4321 "_s);
    logic.setPasswordText(password);
    const bool done = runTask(logic.onClickOk());
    QCOMPARE(logic.accountError(), accountError);
    QCOMPARE(logic.passwordError(), passwordError);
    // The fake accepts whatever reaches it, so the task returns true exactly in the rows where a
    // request is expected.
    QCOMPARE(done, !sent.isEmpty());
    QCOMPARE(m_ports->arguments.isEmpty() ? QStringList{} : m_ports->arguments.first(), sent);
  }

  // Asking for a code with nothing typed gives the format error, not the empty-account text that
  // submitting the form gives, and sends nothing. The title and label checked at the end follow
  // from the purpose passed to the constructor.
  void bindCodeWithoutAccount() {
    PhoneLoginLogic logic(m_ports, nullptr, m_kit.get(), PhoneLoginLogic::BindEmail,
                          std::make_unique<ManualTimer>(&m_fire));
    runTask(logic.clickCodeBtn());
    QCOMPARE(logic.accountError(), u"手机号/邮箱格式错误"_s);
    QVERIFY(m_ports->calls.isEmpty());
    QCOMPARE(logic.title(), u"邮箱绑定"_s);
    QCOMPARE(logic.accountLabel(), u"邮箱"_s);
  }

  // A binding may be removed only if another real sign-in method remains, and the tourist kind 4
  // is not one. Kinds 4 and 100 leave one real method, so removal is refused; 4, 100 and 5 leave
  // two, so it is allowed. Kind 0 counts like any other.
  void keepOneMethod_data() {
    QTest::addColumn<QList<qint64>>("kinds");
    QTest::addColumn<bool>("allowed");
    QTest::newRow("phone only") << QList<qint64>{100} << false;
    QTest::newRow("tourist and phone") << QList<qint64>{4, 100} << false;
    QTest::newRow("tourist, phone, e-mail") << QList<qint64>{4, 100, 5} << true;
    QTest::newRow("phone and Apple") << QList<qint64>{100, 0} << true;
    QTest::newRow("tourist only") << QList<qint64>{4} << false;
    QTest::newRow("none") << QList<qint64>{} << false;
  }
  void keepOneMethod() {
    QFETCH(QList<qint64>, kinds);
    QFETCH(bool, allowed);
    QList<Oauth> list;
    // Each binding gets an id, so the rows differ in their kinds alone.
    for (const qint64 k : kinds) list << binding(k, u"id"_s);
    QCOMPARE(account_rules::unbindAllowed(list), allowed);
  }

  // One to fifty characters are accepted, with both ends included.
  void nameCheck_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << QString() << u"内容为空"_s;
    QTest::newRow("one") << u"a"_s << QString();
    QTest::newRow("fifty") << QString(50, u'名') << QString();
    QTest::newRow("fifty-one") << QString(51, u'名') << u"最大长度为50"_s;
  }
  void nameCheck() {
    QFETCH(QString, name);
    QFETCH(QString, error);
    SetUserLogic logic;
    // The template argument makes the variant hold the base pointer. Left to deduction it would
    // hold a FakeAccountPorts*, which is another metatype.
    logic.setProperty("account", QVariant::fromValue<AccountPorts*>(m_ports));
    QCOMPARE(logic.checkName(name), error);
    // A refused name is never sent.
    QCOMPARE(runTask(logic.renameTask(name)), error);
    QCOMPARE(m_ports->calls.count(u"rename"_s), error.isEmpty() ? 1 : 0);
  }

  // Every failed avatar upload is logged as "avatar_upload_failure" with the failure's
  // fields and a stack, and shown by the failure's user message; an error that is not a sync
  // failure is named by its type.
  void avatarFailureIsLogged_data() {
    // Each row carries a function that throws; the fake upload runs it in place of succeeding.
    QTest::addColumn<std::function<void()>>("fail");
    QTest::addColumn<QString>("fields");
    QTest::addColumn<QString>("shown");
    // A sync failure already knows its stage and code, so no cause fields are added.
    QTest::newRow("sync failure") << std::function<void()>([] {
      throw ImageSyncFailure(ImageSyncStage::prepareProtocol, u"unsupported_avatar_content_type"_s);
    }) << u"stage=prepareProtocol code=unsupported_avatar_content_type"_s
                                  << u"存在无法读取的本地图片，请重新添加或删除对应图片后再同步"_s;
    // A status of 502 came from a server that answered, so the fields say badResponse and give the
    // status.
    QTest::newRow("server status") << std::function<void()>([] {
      throw NetTransportError("GET https://api.example/avatar failed", 502);
    }) << u"stage=unknown code=NetTransportError causeType=NetTransportError networkType=badResponse httpStatus=502"_s
                                   << u"sync_image_service_error"_s;
    // A std::logic_error is logged under the name StateError, with its what() text as
    // causeMessage.
    QTest::newRow("state error") << std::function<void()>([] {
      throw std::logic_error("Signed image upload source is empty.");
    }) << u"stage=unknown code=StateError causeType=StateError causeMessage=Signed image upload source is empty."_s
                                 << u"图片上传异常，请检查网络"_s;
  }
  void avatarFailureIsLogged() {
    QFETCH(std::function<void()>, fail);
    QFETCH(QString, fields);
    QFETCH(QString, shown);
    // Held by a shared pointer so that the test can read the errors after handing the logger over.
    auto log = std::make_shared<ErrorLog>();
    ILogger::replaceWith(log);
    m_ports->avatarFailure = fail;
    SetUserLogic logic;
    Telemetry telemetry;
    logic.setProperty("account", QVariant::fromValue<AccountPorts*>(m_ports));
    logic.setProperty("dialogs", QVariant::fromValue(m_kit.get()));
    logic.setProperty("telemetry", QVariant::fromValue(&telemetry));
    runTask(logic.uploadHead(u"1-h-0190.png"_s));
    QCOMPARE(m_ports->calls, QStringList{u"avatar"_s});
    QCOMPARE(log->errors.size(), 1);
    QCOMPARE(log->errors[0].message, u"avatar_upload_failure"_s);
    // Compared as one string, so the order of the fields and the single spaces between them matter
    // as well.
    QCOMPARE(log->errors[0].error, fields);
    QVERIFY(log->errors[0].stackTrace && !log->errors[0].stackTrace->isEmpty());
    QTRY_COMPARE(snackTexts(*m_host), QStringList{shown});
    QVERIFY(!logic.busy());
  }

  // A refused request shows the server's words, or "未知错误" when it gave none: never an
  // empty bar.
  void refusalText_data() {
    QTest::addColumn<std::optional<QString>>("message");
    QTest::addColumn<QString>("shown");
    QTest::newRow("server's words") << std::optional<QString>(u"至少需要绑定一个登录方式"_s) << u"至少需要绑定一个登录方式"_s;
    QTest::newRow("none") << std::optional<QString>() << u"未知错误"_s;
    // An optional that holds an empty string is a different case from one that holds nothing, but
    // both get the fallback.
    QTest::newRow("empty") << std::optional<QString>(QString()) << u"未知错误"_s;
    QTest::newRow("blanks") << std::optional<QString>(u"  "_s) << u"未知错误"_s;
  }
  void refusalText() {
    QFETCH(std::optional<QString>, message);
    QFETCH(QString, shown);
    QCOMPARE(account_rules::refusalText(message), shown);
  }

  // The address is checked as typed and not trimmed, so one leading space is enough to give no
  // reminder.
  void reminderAddress_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");  // empty: none
    QTest::newRow("address") << u"cook@example.org"_s << u"cook@example.org"_s;
    QTest::newRow("not an address") << u"cook at home"_s << QString();
    QTest::newRow("emptied") << QString() << QString();
    QTest::newRow("as typed, with a space") << u" cook@example.org"_s << QString();
  }
  void reminderAddress() {
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    CancellationLogic logic;
    logic.setProperty("email", typed);
    // No reminder comes back as an empty optional, which is turned into an empty string to match
    // the table.
    QCOMPARE(logic.reminder().value_or(QString()), sent);
  }

  // The running build is 42. An offer needs a code greater than that, and the force flag only
  // picks the kind of offer: 43 gives a dialog or a forced update, while 42 gives none even when
  // forced. A notice without a code offers nothing.
  void updateOffer_data() {
    QTest::addColumn<std::optional<qint64>>("code");
    QTest::addColumn<bool>("force");
    QTest::addColumn<int>("offer");  // 0 none, 1 dialog, 2 forced
    using O = AboutLogic::Offer;
    QTest::newRow("older build") << std::optional<qint64>(41) << false << int(O::none);
    QTest::newRow("the running build") << std::optional<qint64>(42) << false << int(O::none);
    QTest::newRow("the running build, forced") << std::optional<qint64>(42) << true << int(O::none);
    QTest::newRow("later build") << std::optional<qint64>(43) << false << int(O::dialog);
    QTest::newRow("later build, forced") << std::optional<qint64>(43) << true << int(O::force);
    QTest::newRow("no code") << std::optional<qint64>() << true << int(O::none);
  }
  void updateOffer() {
    QFETCH(std::optional<qint64>, code);
    QFETCH(bool, force);
    QFETCH(int, offer);
    UpdateInfo notice;
    notice.code = code;
    notice.isForce = force;
    QCOMPARE(int(AboutLogic::offerFor(notice, 42)), offer);
  }

  void downloadAddress_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << u"https://example.org/download"_s << true;
    QTest::newRow("http") << u"http://example.org/a.zip"_s << true;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("mailto") << u"mailto:cook@example.org"_s << false;
    QTest::newRow("no host") << u"https:///x"_s << false;
    QTest::newRow("empty") << QString() << false;
  }
  void downloadAddress() {
    QFETCH(QString, address);
    QFETCH(bool, opened);
    QCOMPARE(AboutLogic::isDownloadAddress(address), opened);
  }

  // An entry's build stands under introducedBuild or code, as a number or as a string such as "1".
  // Having both keys is accepted if they agree, as 12 and 12 do; 12 against 13, or neither key,
  // fails the load. The first entry gets the caption for this update, and the entry whose build
  // equals lastVersion gets the one for earlier updates. With lastVersion 0 no build matches, so
  // the second caption stays empty.
  void updateLog_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<qint64>("lastVersion");
    QTest::addColumn<QStringList>("captions");  // empty list and "fail": the load fails
    QTest::newRow("first only without a last build")
        << QByteArray(R"([{"version":"2","introducedBuild":2,"content":"b"},{"version":"1","code":1,"content":"a"}])")
        << qint64(0) << QStringList{u"本次更新的内容"_s, QString()};
    QTest::newRow("the last build's entry")
        << QByteArray(R"([{"version":"2","introducedBuild":2,"content":"b"},{"version":"1","introducedBuild":"1","content":"a"}])")
        << qint64(1) << QStringList{u"本次更新的内容"_s, u"以前更新的内容"_s};
    QTest::newRow("both build keys agree")
        << QByteArray(R"([{"version":"1","introducedBuild":12,"code":12,"content":"a"}])") << qint64(0)
        << QStringList{u"本次更新的内容"_s};
    QTest::newRow("conflicting build keys")
        << QByteArray(R"([{"version":"1","introducedBuild":12,"code":13,"content":"a"}])") << qint64(0)
        << QStringList{u"fail"_s};
    QTest::newRow("missing build") << QByteArray(R"([{"version":"1","content":"a"}])") << qint64(0)
                                   << QStringList{u"fail"_s};
  }
  void updateLog() {
    QFETCH(QByteArray, json);
    QFETCH(qint64, lastVersion);
    QFETCH(QStringList, captions);
    UpdateLogLogic logic;
    if (captions == QStringList{u"fail"_s}) {
      QVERIFY_THROWS_EXCEPTION(std::exception, logic.loadFrom(json, lastVersion));
      // A failed load leaves loading set, as it was before the call.
      QVERIFY(logic.loading());
      return;
    }
    logic.loadFrom(json, lastVersion);
    QVERIFY(!logic.loading());
    QStringList shown;
    for (const QVariant& e : logic.entries()) shown << e.toMap().value(u"caption"_s).toString();
    QCOMPARE(shown, captions);
  }

  // The rows above use JSON written for the test; this loads the log through load() itself, so an
  // entry that breaks the build rules is noticed here.
  void shippedUpdateLogParses() {
    UpdateLogLogic logic;
    logic.load();
    QVERIFY(!logic.loading());
    QVERIFY(!logic.entries().isEmpty());
  }
};

// Supplies main() with the application object and event loop that the retrying comparisons need.
// The moc file is included below because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestAccountForms)
#include "tst_account_forms.moc"
