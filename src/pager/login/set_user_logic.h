#pragma once

#include "base/service/telemetry.h"
#include "data/info/user_info.h"
#include "pager/login/account_rules.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QJSValue>
#include <QObject>
#include <QPointer>

#include "pager/login/account_ports.h"
#include "app/i18n/app_translation.h"
#include "view/kit/dialog_kit.h"
#include "view/image_pick/i_stored_image_picker.h"
#include "app/navigation/navigator.h"
#include "controller/user_controller.h"

// The account page: avatar, id, name, the bound sign-in methods (bind, unbind, password),
// sign-out and the way to the account deletion page.
class SetUserLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(AccountPorts* account MEMBER m_account NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(UserController* user READ user WRITE setUser NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(DialogKit* dialogs MEMBER m_dialogs NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(Navigator* navigator MEMBER m_navigator NOTIFY inputsChanged REQUIRED)
  // The UI language: the Weibo and QQ rows show in simplified Chinese or when bound.
  Q_PROPERTY(AppTranslation* translation MEMBER m_translation NOTIFY inputsChanged)
  Q_PROPERTY(IStoredImagePicker* picker MEMBER m_picker NOTIFY inputsChanged)
  // Where a failed picture upload is reported.
  Q_PROPERTY(Telemetry* telemetry MEMBER m_telemetry NOTIFY inputsChanged)

  Q_PROPERTY(QString avatar READ avatar NOTIFY userChanged)
  Q_PROPERTY(QString uid READ uid NOTIFY userChanged)
  Q_PROPERTY(QString name READ name NOTIFY userChanged)
  Q_PROPERTY(QString phone READ phone NOTIFY userChanged)
  Q_PROPERTY(QString email READ email NOTIFY userChanged)
  Q_PROPERTY(bool hasPhone READ hasPhone NOTIFY userChanged)
  Q_PROPERTY(bool hasEmail READ hasEmail NOTIFY userChanged)
  // Bound flags by kind id (0 apple, 1 qq, 2 weibo, 3 wechat, 6 google).
  Q_PROPERTY(QVariantMap bound READ bound NOTIFY userChanged)
  Q_PROPERTY(bool chinaRows READ chinaRows NOTIFY inputsChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
  explicit SetUserLogic(QObject* parent = nullptr) : QObject(parent) {}

  [[nodiscard]] UserController* user() const { return m_user; }
  void setUser(UserController* user);
  [[nodiscard]] QString avatar() const;
  [[nodiscard]] QString uid() const;
  [[nodiscard]] QString name() const;
  [[nodiscard]] QString phone() const;
  [[nodiscard]] QString email() const;
  [[nodiscard]] bool hasPhone() const { return account_rules::bindingOf(m_bindings, OauthType::phone).has_value(); }
  [[nodiscard]] bool hasEmail() const { return account_rules::bindingOf(m_bindings, OauthType::email).has_value(); }
  [[nodiscard]] QVariantMap bound() const;
  [[nodiscard]] bool chinaRows() const;
  [[nodiscard]] bool busy() const { return m_busy; }
  [[nodiscard]] const QList<Oauth>& bindings() const { return m_bindings; }

  // The page is shown: the bindings, and the user refreshed from the server (not awaited).
  Q_INVOKABLE void start();
  // Copies the session user's bindings.
  Q_INVOKABLE void updateBoundState();
  Q_INVOKABLE void onClickHead();
  Q_INVOKABLE void onClickId();
  // The name dialog's check: an error text, or empty when the name may be sent.
  Q_INVOKABLE QString checkName(const QString& text) const;
  // The name dialog's "确定": done(errorText or null) when the server has answered.
  Q_INVOKABLE void rename(const QString& text, const QJSValue& done);
  // The phone and e-mail rows: 0 phone, 1 e-mail. Bound: unbinding; else the bind page.
  Q_INVOKABLE void onClickPhone(int row);
  // "修改密码" of the phone (0) or e-mail (1) row.
  Q_INVOKABLE void modifyPassword(int row);
  // The outside-account rows by kind id.
  Q_INVOKABLE void handOauth(int kindId);
  // "退出账号"'s dialog answer.
  Q_INVOKABLE void logout(bool isDel);
  Q_INVOKABLE void openCancellation();

  // The steps, for tests.
  bool judgeBundleAllow();
  QCoro::Task<bool> unbind(qint64 kindId);
  QCoro::Task<QString> renameTask(QString text);
  QCoro::Task<void> uploadHead(QString pictureName);
  QCoro::Task<void> logoutTask(bool isDel);

Q_SIGNALS:
  void inputsChanged();
  void userChanged();
  void busyChanged();

private:
  QCoro::Task<void> pickHead();
  QCoro::Task<void> askUnbind(qint64 kindId);
  QCoro::Task<void> openBindPage(int purpose, bool isPassword);
  void setBusy(bool busy);
  [[nodiscard]] std::shared_ptr<UserInfo> info() const;

  QPointer<AccountPorts> m_account;
  QPointer<UserController> m_user;
  QPointer<DialogKit> m_dialogs;
  QPointer<Navigator> m_navigator;
  QPointer<AppTranslation> m_translation;
  QPointer<IStoredImagePicker> m_picker;
  QPointer<Telemetry> m_telemetry;
  QList<Oauth> m_bindings;
  bool m_busy = false;
};
