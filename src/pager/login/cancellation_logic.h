#pragma once

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

#include <optional>

#include "view/kit/dialog_kit.h"
#include "controller/user_controller.h"

// The account deletion request with an optional reminder address, sent once the user has
// confirmed it in a dialog naming what is deleted; the session controller sends it and signs
// out, keeping the local data, and the user is told the request went.
class CancellationLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(UserController* user READ user WRITE setUser NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(DialogKit* dialogs MEMBER m_dialogs NOTIFY inputsChanged REQUIRED)
  // Starts as the user's e-mail binding.
  Q_PROPERTY(QString email MEMBER m_email NOTIFY emailChanged)
  Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
  using QObject::QObject;
  [[nodiscard]] UserController* user() const { return m_user; }
  void setUser(UserController* user);
  [[nodiscard]] bool busy() const { return m_busy; }
  // The address sent: the field's text when it is an address as typed, else none.
  [[nodiscard]] std::optional<QString> reminder() const;
  // Asks first, then sends.
  Q_INVOKABLE void submit();
  QCoro::Task<void> confirmAndSubmit();
  // Sends at once.
  QCoro::Task<void> submitTask();

Q_SIGNALS:
  void inputsChanged();
  void emailChanged();
  void busyChanged();

private:
  QPointer<UserController> m_user;
  QPointer<DialogKit> m_dialogs;
  QString m_email;
  bool m_busy = false;
};
