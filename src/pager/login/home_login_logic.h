#pragma once

#include "data/info/user_info.h"
#include "data/net/result.h"
#include "pager/login/account_form_logic.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

#include "pager/login/account_ports.h"
#include "view/kit/dialog_kit.h"
#include "app/navigation/navigator.h"
#include "base/service/telemetry.h"
#include "controller/user_controller.h"

// The account gate: sign in with an e-mail address or phone number and a password, register
// with a code, reset a forgotten password, or enter as a tourist. After a sign-in the page
// replaces every page by the main window, or, opened by a flow that waits for it (the
// version-1 migration), closes itself.
class HomeLoginLogic : public AccountFormLogic {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(AccountPorts* account MEMBER m_account NOTIFY inputsChanged REQUIRED)
  // The session controller; a sign-in hands it the server's user record.
  Q_PROPERTY(UserController* user MEMBER m_user NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(DialogKit* dialogs MEMBER m_dialogs NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(Navigator* navigator MEMBER m_navigator NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(bool openMainOnSuccess MEMBER m_openMainOnSuccess NOTIFY inputsChanged)
  // Where the gate's views and the outcome of each sign-in are recorded.
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry NOTIFY inputsChanged)

  // 0 sign in, 1 register, 2 find password.
  Q_PROPERTY(int mode READ mode NOTIFY formChanged)
  Q_PROPERTY(int lastTab READ lastTab NOTIFY formChanged)
  Q_PROPERTY(QString mainButtonText READ mainButtonText NOTIFY formChanged)

public:
  enum Mode { Login = 0, Register = 1, FindPassword = 2 };
  Q_ENUM(Mode)

  explicit HomeLoginLogic(QObject* parent = nullptr);
  HomeLoginLogic(AccountPorts* account, UserController* user, DialogKit* dialogs, Navigator* navigator,
                 std::unique_ptr<PeriodicTimer> timer, QObject* parent = nullptr);
  ~HomeLoginLogic() override;

  [[nodiscard]] int mode() const { return m_mode; }
  [[nodiscard]] int lastTab() const { return m_lastTab; }
  [[nodiscard]] QString mainButtonText() const;
  // The language changed: the button text is read again.
  Q_INVOKABLE void retranslate() { Q_EMIT formChanged(); }

  // The page is shown: the two analytics views of the gate.
  Q_INVOKABLE void recordViewed();
  // A tab tap (0 sign in, 1 register); the same tab again changes nothing.
  Q_INVOKABLE void selectTab(int index);
  // "忘记密码", and the undo button that leaves it for the last tab's mode.
  Q_INVOKABLE void forgotPassword();
  Q_INVOKABLE void returnToMain();
  // Enter in the account field: asks the page to move the focus (focusRequested), requesting
  // a code first in the modes that need one.
  Q_INVOKABLE void accountSubmitted();
  // The code button; focusRequested("code") follows when a code may be typed now.
  Q_INVOKABLE void requestCode();
  // The main button and Enter in the password field.
  Q_INVOKABLE void submit();
  // The tourist entry: a confirmation first.
  Q_INVOKABLE void touristLogin();

  // The steps, for tests and the page's own flows.
  [[nodiscard]] std::optional<OauthType> accountKind() const;
  bool verifyAccount();
  bool verifyPar();
  QCoro::Task<bool> clickCodeBtn();
  QCoro::Task<void> onClickOk();
  // Settles an answer of this page; flow is "login", "register", "oauth" or empty (none).
  QCoro::Task<bool> handleLoginResult(Result<UserInfo> answer, QString flow);
  // The tourist sign-in after the confirmation; true when a user is signed in.
  QCoro::Task<bool> touristSignIn();

Q_SIGNALS:
  void inputsChanged();
  // The page moves the keyboard focus: "account", "code" or "password".
  void focusRequested(const QString& field);
  // Signed in without opening the main window: the page should close.
  void closeRequested();

private:
  QCoro::Task<void> codeThenFocus(bool backToAccount);
  QCoro::Task<void> touristFlow();
  void recordFinished(const QString& flow, const QString& outcome, const std::optional<QString>& category = {});
  void showError(const QString& message);

  QPointer<AccountPorts> m_account;
  QPointer<UserController> m_user;
  QPointer<DialogKit> m_dialogs;
  QPointer<Navigator> m_navigator;
  QPointer<Telemetry> m_telemetry;
  bool m_openMainOnSuccess = true;
  int m_mode = Login;
  int m_lastTab = 0;
};
