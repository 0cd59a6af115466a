/*
 * Checks and sends the form that binds an account or sets a new password. setPurpose resets the
 * account field, and for the password purposes fills in the bound account and locks it. submit
 * runs onClickOk, which hands the server's new record to the session controller before succeeded
 * is emitted. Pointers needed after a wait are copied first, as the page may be destroyed
 * meanwhile.
 */
#include "pager/login/phone_login_logic.h"

#include "controller/user_controller.h"
#include "pager/login/account_ports.h"
#include "pager/login/loading_scope.h"

using namespace Qt::StringLiterals;

PhoneLoginLogic::PhoneLoginLogic(QObject* parent) : PhoneLoginLogic(nullptr, nullptr, nullptr, BindPhone, nullptr, parent) {}

PhoneLoginLogic::PhoneLoginLogic(AccountPorts* account, UserController* user, DialogKit* dialogs, int purpose,
                                 std::unique_ptr<PeriodicTimer> timer, QObject* parent)
    : AccountFormLogic(std::move(timer), parent), m_account(account), m_user(user), m_dialogs(dialogs) {
  setPurpose(purpose);
}

void PhoneLoginLogic::setUser(UserController* user) {
  // The same user must return early, because setPurpose below clears what was typed.
  if (m_user == user) return;
  m_user = user;
  Q_EMIT inputsChanged();
  setPurpose(m_purpose);
}

void PhoneLoginLogic::setPurpose(int purpose) {
  // An unchanged purpose is not skipped: setUser passes the current one to get the prefill of the
  // new user.
  m_purpose = purpose;
  m_accountLabel.clear();
  m_accountEditable = true;
  m_accountText.clear();
  if (purpose == BindPhone) {
    m_accountLabel = qtTrId("手机号");
  } else if (purpose == BindEmail) {
    m_accountLabel = qtTrId("邮箱");
  } else if (m_user && m_user->user()) {
    // Without a binding of this kind the label stays empty, so accountLabel gives the general
    // text, and the field stays editable.
    const qint64 kind = oauthTypeId(purpose == FindEmailPassword ? OauthType::email : OauthType::phone);
    // The last binding of the kind wins.
    for (const Oauth& o : m_user->user()->oauthList) {
      if (o.oauthType != kind) continue;
      m_accountLabel = purpose == FindEmailPassword ? qtTrId("邮箱") : qtTrId("手机号");
      m_accountText = o.oauthId.value_or(QString());
      m_accountEditable = false;
    }
  }
  Q_EMIT formChanged();
}

QString PhoneLoginLogic::title() const {
  switch (m_purpose) {
  case BindPhone: return qtTrId("手机号绑定");
  case BindEmail: return qtTrId("邮箱绑定");
  default: return qtTrId("修改密码");
  }
}

// An 11-digit number typed with a trailing space counts 12 units and so gives no kind.
std::optional<OauthType> PhoneLoginLogic::accountKind() const {
  // The address is tested trimmed, the phone number's length as typed.
  return account_rules::accountKind(m_accountText.trimmed(), m_accountText);
}

bool PhoneLoginLogic::verifyPar() {
  const auto kind = accountKind();
  if (m_accountText.isEmpty()) return fail(m_accountError, qtTrId("账号为空"));
  // Binding needs the kind of its purpose, so an address typed under BindPhone is refused; the
  // password purposes take either kind.
  if (!kind || (m_purpose == BindPhone && *kind != OauthType::phone) ||
      (m_purpose == BindEmail && *kind != OauthType::email))
    return fail(m_accountError, qtTrId("手机号/邮箱格式错误"));
  if (m_codeText.isEmpty()) return fail(m_codeError, qtTrId("验证码为空"));
  if (m_passwordText.isEmpty()) return fail(m_passwordError, qtTrId("密码为空"));
  if (!account_rules::passwordLengthOk(m_passwordText, 8))
    return fail(m_passwordError, qtTrId("密码长度要求为8~16位"));
  return true;
}

void PhoneLoginLogic::requestCode() {
  if (m_busy || !codeButtonEnabled()) return;
  runDetached(clickCodeBtn());
}

QCoro::Task<void> PhoneLoginLogic::clickCodeBtn() {
  QPointer<PhoneLoginLogic> self(this);
  if (!m_account) co_return;
  LoadingScope loading(m_dialogs);
  if (m_accountText.isEmpty() || !accountKind()) {
    loading.close();
    fail(m_accountError, qtTrId("手机号/邮箱格式错误"));
    co_return;
  }
  QPointer<DialogKit> kit = m_dialogs;
  // Sent trimmed, in the form in which the address was tested.
  auto call = m_account->getCode(m_accountText.trimmed());
  const Result<OrderedJson> answer = co_await std::move(call);
  loading.close();
  if (!self) co_return;
  if (answer.code != 0) {
    if (kit) kit->showSnackBar(answer.msg.value_or(QString()));
    co_return;
  }
  // Started only after code 0, so a refused request can be repeated at once.
  m_countdown->start();
  if (kit) kit->showSnackBar(qtTrId("发送成功，验证码15分钟内有效"));
}

void PhoneLoginLogic::submit() {
  if (m_busy) return;
  // The page is passed as a parameter because parameters are kept in the coroutine frame, while
  // captures would go with the temporary lambda at the first suspension.
  runDetached([](QPointer<PhoneLoginLogic> self) -> QCoro::Task<void> {
    if (!self) co_return;
    auto ok = self->onClickOk();
    const bool done = co_await std::move(ok);
    if (self && done) Q_EMIT self->succeeded();
  }(this));
}

QCoro::Task<bool> PhoneLoginLogic::onClickOk() {
  QPointer<PhoneLoginLogic> self(this);
  if (!m_account || !verifyPar()) co_return false;
  QPointer<DialogKit> kit = m_dialogs;
  QPointer<UserController> user = m_user;
  setBusy(true);
  Result<UserInfo> answer;
  {
    LoadingScope loading(kit);
    const QString account = m_accountText.trimmed();
    if (m_purpose == BindPhone || m_purpose == BindEmail) {
      // verifyPar has made sure that the text is of the kind the purpose names.
      const qint64 kind = oauthTypeId(m_purpose == BindPhone ? OauthType::phone : OauthType::email);
      auto call = m_account->bindingAccount(kind, account, std::nullopt, m_passwordText, m_codeText.trimmed());
      answer = co_await std::move(call);
    } else {
      // Account and code are trimmed but the password is not, since its spaces count.
      auto call = m_account->findPassword(account, m_passwordText, m_codeText.trimmed());
      answer = co_await std::move(call);
    }
  }
  if (self) setBusy(false);
  if (answer.code == 0 && answer.data) {
    // Runs even when the page is gone: the server has already changed the record, and the session
    // must follow.
    if (user) user->updateUser(*answer.data);
    co_return true;
  }
  if (kit) kit->showSnackBar(account_rules::refusalText(answer.msg));
  co_return false;
}
