#pragma once

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include "view/kit/dialog_kit.h"
#include "app/navigation/navigator.h"
#include "data/settings/no_sql_data.h"
#include "pager/main/main_pager_logic.h"
#include "controller/user_controller.h"

// The My tab: the user card with its sync button and one handler per entry.
class MyPageLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(UserController* user READ user WRITE setUser NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(Navigator* navigator MEMBER m_navigator NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(DialogKit* dialogs MEMBER m_dialogs NOTIFY inputsChanged REQUIRED)
  // Root mode (read when the page is built): a long press on "设置" opens the developer page.
  Q_PROPERTY(NoSqlData* settings MEMBER m_settings NOTIFY inputsChanged REQUIRED)
  // The main window's logic, handed to the settings page for its rows on the plan tab.
  Q_PROPERTY(MainPagerLogic* mainLogic MEMBER m_mainLogic NOTIFY inputsChanged)

  // The card: the name ("用户8771" without one), the avatar address (empty: the default head),
  // the translated sync status and whether a pass runs.
  Q_PROPERTY(QString userName READ userName NOTIFY userChanged)
  Q_PROPERTY(QString avatar READ avatar NOTIFY userChanged)
  Q_PROPERTY(QString syncStatus READ syncStatus NOTIFY userChanged)
  Q_PROPERTY(bool isSyncing READ isSyncing NOTIFY userChanged)

public:
  using QObject::QObject;
  MyPageLogic(UserController* user, Navigator* navigator, DialogKit* dialogs, NoSqlData* settings,
              QObject* parent = nullptr);

  [[nodiscard]] UserController* user() const { return m_user; }
  void setUser(UserController* user);
  [[nodiscard]] QString userName() const;
  [[nodiscard]] QString avatar() const;
  [[nodiscard]] QString syncStatus() const;
  [[nodiscard]] bool isSyncing() const;
  // Read when the page builds: root mode then gives the settings row its long press.
  Q_INVOKABLE bool rootMode() const;
  // The card reads the user again (the tab shows again after the account page changed it).
  Q_INVOKABLE void refresh() { Q_EMIT userChanged(); }

  Q_INVOKABLE void onInfoClick();
  Q_INVOKABLE void onSyncClick();
  Q_INVOKABLE void onOpenTagClick();
  Q_INVOKABLE void onConditionClick();
  Q_INVOKABLE void onOpenMealTime();
  Q_INVOKABLE void onOpenSettingClick();
  Q_INVOKABLE void onOpenSettingLongPress();
  Q_INVOKABLE void onOpenHelperClick();
  Q_INVOKABLE void onOpenFeedbackClick();
  Q_INVOKABLE void onAboutClick();
  // The local diagnostic log's page, also reached by its search code.
  Q_INVOKABLE void onOpenDiagnosticLogClick();

  // The manual sync; false when it was refused because a pass runs.
  QCoro::Task<bool> manualSync();

Q_SIGNALS:
  void inputsChanged();
  void userChanged();

private:
  void openPage(const QString& modulePath, const QVariantMap& properties = {});

  QPointer<UserController> m_user;
  QPointer<Navigator> m_navigator;
  QPointer<DialogKit> m_dialogs;
  QPointer<NoSqlData> m_settings;
  QPointer<MainPagerLogic> m_mainLogic;
};
