#pragma once

#include "app/shell/main_shell_ports.h"
#include "view/kit/dialog_kit.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>

// The sign-in page as it stands until the account screens exist: the tourist entry only.
// After a sign-in the page replaces every page by the main window, or, opened by a flow
// that waits for it (the version-1 migration), closes itself.
class HomeLoginLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // The tourist sign-in and the navigator.
  Q_PROPERTY(MainShellPorts* ports MEMBER m_ports NOTIFY changed REQUIRED)
  // The window's dialogs: the tourist confirmation, the loading dialog, the error bar.
  Q_PROPERTY(DialogKit* dialogs MEMBER m_dialogs NOTIFY changed REQUIRED)
  Q_PROPERTY(bool openMainOnSuccess MEMBER m_openMainOnSuccess NOTIFY changed)
  Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
  using QObject::QObject;
  explicit HomeLoginLogic(MainShellPorts* ports, DialogKit* dialogs = nullptr, QObject* parent = nullptr)
      : QObject(parent), m_ports(ports), m_dialogs(dialogs) {}
  [[nodiscard]] bool busy() const { return m_busy; }
  // The tourist entry: confirmation, then a tourist account from the server.
  Q_INVOKABLE void touristLogin();
  // The sign-in after the confirmation; true when a user is signed in.
  QCoro::Task<bool> touristSignIn();

Q_SIGNALS:
  void changed();
  // The page should close (signed in without opening the main window).
  void closeRequested();

private:
  QCoro::Task<void> touristFlow();
  void setBusy(bool busy);

  MainShellPorts* m_ports = nullptr;
  QPointer<DialogKit> m_dialogs;
  bool m_openMainOnSuccess = true;
  bool m_busy = false;
};
