#pragma once

#include "pager/login/account_form_logic.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include "pager/login/account_ports.h"
#include "view/kit/dialog_kit.h"
#include "controller/user_controller.h"

// The bind and password page: binds a phone number or an e-mail address, or sets a new
// password for a bound one, each proved with a code. The page closes with true on success.
class PhoneLoginLogic : public AccountFormLogic {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(AccountPorts* account MEMBER m_account NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(UserController* user READ user WRITE setUser NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(DialogKit* dialogs MEMBER m_dialogs NOTIFY inputsChanged REQUIRED)
  // 0 bind a phone, 1 bind an e-mail, 2 phone password, 3 e-mail password.
  Q_PROPERTY(int purpose READ purpose WRITE setPurpose NOTIFY formChanged)

  Q_PROPERTY(QString title READ title NOTIFY formChanged)
  Q_PROPERTY(QString accountLabel READ accountLabel NOTIFY formChanged)
  Q_PROPERTY(bool accountEditable READ accountEditable NOTIFY formChanged)
  Q_PROPERTY(QString passwordLabel READ passwordLabel NOTIFY formChanged)

public:
  enum Purpose { BindPhone = 0, BindEmail = 1, FindPhonePassword = 2, FindEmailPassword = 3 };
  Q_ENUM(Purpose)

  explicit PhoneLoginLogic(QObject* parent = nullptr);
  PhoneLoginLogic(AccountPorts* account, UserController* user, DialogKit* dialogs, int purpose,
                  std::unique_ptr<PeriodicTimer> timer, QObject* parent = nullptr);

  [[nodiscard]] UserController* user() const { return m_user; }
  // The prefill follows the session user.
  void setUser(UserController* user);
  [[nodiscard]] int purpose() const { return m_purpose; }
  // Sets the label and the prefill of the purpose.
  void setPurpose(int purpose);
  [[nodiscard]] QString title() const;
  [[nodiscard]] QString accountLabel() const { return m_accountLabel.isEmpty() ? qtTrId("手机号/邮箱") : m_accountLabel; }
  [[nodiscard]] bool accountEditable() const { return m_accountEditable; }
  [[nodiscard]] QString passwordLabel() const { return m_purpose >= FindPhonePassword ? qtTrId("新密码") : qtTrId("密码"); }

  Q_INVOKABLE void requestCode();
  Q_INVOKABLE void submit();

  [[nodiscard]] std::optional<OauthType> accountKind() const;
  bool verifyPar();
  QCoro::Task<void> clickCodeBtn();
  // True when the page should close with true.
  QCoro::Task<bool> onClickOk();

Q_SIGNALS:
  void inputsChanged();
  void succeeded();

private:
  QPointer<AccountPorts> m_account;
  QPointer<UserController> m_user;
  QPointer<DialogKit> m_dialogs;
  int m_purpose = BindPhone;
  QString m_accountLabel;
  bool m_accountEditable = true;
};
