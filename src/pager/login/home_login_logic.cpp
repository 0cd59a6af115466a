/*
 * Runs the account gate: the mode picks which fields are checked and which request is sent, and a
 * reply with a user record goes to the session controller. The password requests and the tourist
 * entry meet in handleLoginResult, which signs in, records the outcome and then leaves the page or
 * shows the error. The invokable entries start detached coroutines, and m_busy, set while a
 * sign-in runs, keeps submit and touristLogin from starting another. The page may be destroyed
 * during a wait, so a coroutine tests its QPointer before it touches members again.
 */
#include "pager/login/home_login_logic.h"

#include "app/navigation/navigator.h"
#include "base/task/unhandled_task_error.h"
#include "controller/i_analytics_recorder.h"
#include "controller/user_controller.h"
#include "pager/login/account_ports.h"
#include "pager/login/loading_scope.h"

using namespace Qt::StringLiterals;

namespace {
// Errors of the account field are set off by three spaces.
QString accountErrorText(const char* key) { return u"   "_s + qtTrId(key); }
}  // namespace

HomeLoginLogic::HomeLoginLogic(QObject* parent) : HomeLoginLogic(nullptr, nullptr, nullptr, nullptr, nullptr, parent) {}

HomeLoginLogic::HomeLoginLogic(AccountPorts* account, UserController* user, DialogKit* dialogs, Navigator* navigator,
                               std::unique_ptr<PeriodicTimer> timer, QObject* parent)
    : AccountFormLogic(std::move(timer), parent), m_account(account), m_user(user), m_dialogs(dialogs),
      m_navigator(navigator) {}

HomeLoginLogic::~HomeLoginLogic() = default;

QString HomeLoginLogic::mainButtonText() const {
  switch (m_mode) {
  case Register: return qtTrId("注册");
  case FindPassword: return qtTrId("新密码登录");
  default: return qtTrId("登录");
  }
}

void HomeLoginLogic::recordViewed() {
  if (!m_telemetry) return;
  m_telemetry->screenViewed(u"account"_s);
  m_telemetry->event(ProductAnalyticsEventDraft::accountGateViewed());
}

void HomeLoginLogic::selectTab(int index) {
  // A tap on the current tab is ignored except in find-password mode, where it leads back: with
  // m_lastTab 0 and mode 2 the tap on tab 0 gives mode 0.
  if (index == m_lastTab && m_mode != FindPassword) return;
  m_lastTab = index;
  m_mode = index == 1 ? Register : Login;
  Q_EMIT formChanged();
}

void HomeLoginLogic::forgotPassword() {
  if (m_mode == FindPassword) return;
  // m_lastTab stays as it is, since returnToMain derives the mode to go back to from it.
  m_mode = FindPassword;
  Q_EMIT formChanged();
}

void HomeLoginLogic::returnToMain() {
  m_mode = m_lastTab == 1 ? Register : Login;
  Q_EMIT formChanged();
}

std::optional<OauthType> HomeLoginLogic::accountKind() const {
  // The sign-in page uses the text as typed for both tests.
  return account_rules::accountKind(m_accountText, m_accountText);
}

bool HomeLoginLogic::verifyAccount() {
  // Tested before the format, because an empty text has no kind either and would be reported as
  // malformed.
  if (m_accountText.isEmpty()) return fail(m_accountError, accountErrorText("账号为空"));
  if (!accountKind()) return fail(m_accountError, accountErrorText("手机号/邮箱格式错误"));
  return true;
}

bool HomeLoginLogic::verifyPar() {
  if (m_mode != Login && m_codeText.isEmpty()) return fail(m_codeError, qtTrId("验证码为空"));
  if (m_passwordText.isEmpty()) return fail(m_passwordError, qtTrId("密码为空"));
  // Registering asks for at least 8 characters, the other two modes for 6: a password of 7 passes
  // in sign-in and is refused in registration.
  if (!account_rules::passwordLengthOk(m_passwordText, m_mode == Register ? 8 : 6))
    return fail(m_passwordError, qtTrId("密码长度要求为8~16位"));
  return true;
}

// True means that a code may be typed: one was sent now, or the server answered 105. Only a code
// sent now starts the countdown.
QCoro::Task<bool> HomeLoginLogic::clickCodeBtn() {
  QPointer<HomeLoginLogic> self(this);
  if (!m_account || !codeButtonEnabled()) co_return false;
  // Opened before the field checks; the early returns below close it through the destructor.
  LoadingScope loading(m_dialogs);
  if (m_accountText.isEmpty()) co_return false;
  if (!verifyAccount()) co_return false;
  auto call = m_account->getCode(m_accountText);
  const Result<OrderedJson> answer = co_await std::move(call);
  // The scope lives in the coroutine frame, not in the page, so it can be closed before self is
  // tested.
  loading.close();
  if (!self) co_return false;
  if (answer.code != 0) {
    if (m_dialogs) m_dialogs->showSnackBar(answer.msg.value_or(QString()));
    // The server's way of saying that a code sent before may be typed now.
    co_return answer.code == 105;
  }
  m_countdown->start();
  if (m_dialogs) m_dialogs->showSnackBar(qtTrId("发送成功，验证码15分钟内有效"));
  co_return true;
}

void HomeLoginLogic::requestCode() {
  if (m_busy) return;
  runDetached(codeThenFocus(false));
}

// The flag tells who asked. Enter in the account field has already moved the focus to the code
// field, so a failure moves it back; after the code button a failure leaves the focus alone.
QCoro::Task<void> HomeLoginLogic::codeThenFocus(bool backToAccount) {
  QPointer<HomeLoginLogic> self(this);
  auto ask = clickCodeBtn();
  const bool typeCode = co_await std::move(ask);
  if (!self) co_return;
  if (typeCode)
    Q_EMIT focusRequested(u"code"_s);
  else if (backToAccount)
    Q_EMIT focusRequested(u"account"_s);
}

void HomeLoginLogic::accountSubmitted() {
  if (m_mode == Login) {
    Q_EMIT focusRequested(u"password"_s);
    return;
  }
  // The focus moves without waiting for the server. When the code button is disabled it simply
  // stays there and no request goes out.
  Q_EMIT focusRequested(u"code"_s);
  if (!codeButtonEnabled()) return;
  runDetached(codeThenFocus(true));
}

void HomeLoginLogic::submit() {
  if (m_busy) return;
  runDetached(onClickOk());
}

QCoro::Task<void> HomeLoginLogic::onClickOk() {
  QPointer<HomeLoginLogic> self(this);
  if (!m_account) co_return;
  const int mode = m_mode;
  // Fixed before the wait, so the outcome is recorded under the mode that was submitted even if a
  // tab is tapped meanwhile. Finding a password gives an empty flow, for which nothing is
  // recorded.
  const QString flow = mode == Login ? u"login"_s : mode == Register ? u"register"_s : QString();
  if (!verifyAccount() || !verifyPar()) {
    if (!flow.isEmpty()) recordFinished(flow, u"failure"_s, u"validation"_s);
    co_return;
  }
  // The dereference relies on verifyAccount above, which passes only when there is a kind.
  const qint64 kindId = oauthTypeId(*accountKind());
  setBusy(true);
  Result<UserInfo> answer;
  {
    // The inner block closes the dialog before the answer is settled, so it is gone when an error
    // or the next page appears.
    LoadingScope loading(m_dialogs);
    // The texts go as typed: a password may begin or end with a space.
    if (mode == Login) {
      auto call = m_account->loginUser(kindId, m_accountText, m_passwordText);
      answer = co_await std::move(call);
    } else if (mode == Register) {
      auto call = m_account->registerUser(kindId, m_accountText, std::nullopt, m_passwordText, m_codeText,
                                          std::nullopt);
      answer = co_await std::move(call);
    } else {
      auto call = m_account->findPassword(m_accountText, m_passwordText, m_codeText);
      answer = co_await std::move(call);
    }
  }
  // Without the page the answer is dropped and nobody is signed in.
  if (!self) co_return;
  auto settle = handleLoginResult(std::move(answer), flow);
  co_await std::move(settle);
  if (self) setBusy(false);
}

QCoro::Task<bool> HomeLoginLogic::handleLoginResult(Result<UserInfo> answer, QString flow) {
  QPointer<HomeLoginLogic> self(this);
  // Code 0 without a user record, or without a session controller, takes the refusal path below.
  if (answer.code == 0 && answer.data && m_user) {
    const HomeEntryPath path = flow == u"register"_s ? HomeEntryPath::register_ : HomeEntryPath::login;
    // Copied before the wait: once loginNet has signed in, the main window must open even if this
    // page is already gone, and members could not be read then.
    QPointer<UserController> user = m_user;
    QPointer<Navigator> navigator = m_navigator;
    const bool openMain = m_openMainOnSuccess;
    auto signIn = user->loginNet(*answer.data, path);
    const bool signedIn = co_await std::move(signIn);
    if (!signedIn) {
      if (self) showError(qtTrId("网络请求异常"));
      co_return false;
    }
    if (self && !flow.isEmpty()) recordFinished(flow, u"success"_s);
    if (openMain) {
      if (navigator) navigator->replaceAllNamed(u"/main"_s);
    } else if (self) {
      Q_EMIT closeRequested();
    }
    co_return true;
  }
  if (!flow.isEmpty()) {
    const QString category = answer.code == 11 || answer.code == 12 ? u"network"_s
                             : answer.code == 9999                  ? u"server"_s
                                                                    : u"credentials"_s;
    recordFinished(flow, u"failure"_s, category);
  }
  // A missing and an empty message both fall back to the general network text.
  showError(answer.msg && !answer.msg->isEmpty() ? *answer.msg : qtTrId("网络请求异常"));
  co_return false;
}

void HomeLoginLogic::recordFinished(const QString& flow, const QString& outcome,
                                    const std::optional<QString>& category) {
  if (m_telemetry) m_telemetry->event(ProductAnalyticsEventDraft::accountAccessFinished(flow, outcome, category));
}

void HomeLoginLogic::showError(const QString& message) {
  if (m_dialogs) m_dialogs->showSnackBar(message, snackOptions(0, 2, true));
}

void HomeLoginLogic::touristLogin() {
  // The dialogs are required here because askConfirm answers false without them.
  if (m_busy || !m_account || !m_dialogs) return;
  runDetached(touristFlow());
}

QCoro::Task<void> HomeLoginLogic::touristFlow() {
  QPointer<HomeLoginLogic> self(this);
  auto ask = askConfirm(
      m_dialogs,
      qtTrId("游客账号仅为功能体验使用，当卸载或退出账号后即失效，如体验后准备长期使用App，建议及时绑定其他登录方式"));
  const bool confirmed = co_await std::move(ask);
  if (!self || !confirmed) co_return;
  auto signIn = touristSignIn();
  // m_busy is first set inside touristSignIn, so declining the question leaves nothing to reset.
  co_await std::move(signIn);
}

QCoro::Task<bool> HomeLoginLogic::touristSignIn() {
  QPointer<HomeLoginLogic> self(this);
  if (!m_account) co_return false;
  setBusy(true);
  LoadingScope loading(m_dialogs);
  auto ask = m_account->identity(OauthType::tourist);
  const AccountPorts::Identity identity = co_await std::move(ask);
  if (!self) co_return false;
  if (!identity.resp) {
    loading.close();
    recordFinished(u"oauth"_s, u"failure"_s, u"unknown"_s);
    showError(identity.error);
    setBusy(false);
    co_return false;
  }
  // The reference points into identity, which lives in the coroutine frame, so it holds across the
  // wait below.
  const OauthLoginResp& r = *identity.resp;
  // The credential goes where onClickOk passes the password, the token and the name fill the
  // places it leaves empty, and no code is sent.
  auto call = m_account->registerUser(oauthTypeId(r.oauthType), r.oauthId, r.oauthToken, r.credential, std::nullopt,
                                      r.name);
  Result<UserInfo> answer = co_await std::move(call);
  if (!self) co_return false;
  auto settle = handleLoginResult(std::move(answer), u"oauth"_s);
  const bool signedIn = co_await std::move(settle);
  loading.close();
  if (self) setBusy(false);
  co_return signedIn;
}
