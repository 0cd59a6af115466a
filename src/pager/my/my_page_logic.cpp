/*
 * Backs the user card and the entry rows of a tab. The card's getters read the user controller
 * afresh on each call and keep no copy, so userChanged, which setUser also relays from the
 * controller's own signals, is what makes bound QML read them again. The row handlers pass the
 * navigator a module path or a route and do nothing without one. The sync button runs manualSync
 * as a detached task.
 */
#include "pager/my/my_page_logic.h"

#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "base/task/unhandled_task_error.h"
#include "controller/user_controller.h"
#include "data/settings/no_sql_data.h"
#include "pager/login/account_rules.h"
#include "view/kit/dialog_kit.h"

using namespace Qt::StringLiterals;

MyPageLogic::MyPageLogic(UserController* user, Navigator* navigator, DialogKit* dialogs, NoSqlData* settings,
                         QObject* parent)
    : QObject(parent), m_navigator(navigator), m_dialogs(dialogs), m_settings(settings) {
  // Goes through the setter, not the initialiser list, because the setter also connects the
  // controller's signals.
  setUser(user);
}

void MyPageLogic::setUser(UserController* user) {
  // Setting the same controller again must not connect a second time, or each change would be
  // relayed twice.
  if (m_user == user) return;
  if (m_user) disconnect(m_user, nullptr, this, nullptr);
  m_user = user;
  if (user) {
    connect(user, &UserController::userChanged, this, &MyPageLogic::userChanged);
    connect(user, &UserController::syncStatusChanged, this, &MyPageLogic::userChanged);
    connect(user, &UserController::isSyncingChanged, this, &MyPageLogic::userChanged);
  }
  Q_EMIT inputsChanged();
  Q_EMIT userChanged();
}

QString MyPageLogic::userName() const {
  const auto info = m_user ? m_user->user() : nullptr;
  // No controller, no user and an empty name all end in the same placeholder.
  if (!info || info->name.isEmpty()) return qtTrId("用户8771");
  return account_rules::shownName(info->name);
}

QString MyPageLogic::avatar() const {
  const auto info = m_user ? m_user->user() : nullptr;
  return info && info->avatar ? *info->avatar : QString();
}

QString MyPageLogic::syncStatus() const {
  // The controller keeps some states as keys ("未同步") and writes others already translated.
  return m_user ? qtTrId(m_user->syncStatus().toUtf8().constData()) : QString();
}

bool MyPageLogic::isSyncing() const { return m_user && m_user->isSyncing(); }

bool MyPageLogic::rootMode() const { return m_settings && m_settings->isRoot(); }

void MyPageLogic::openPage(const QString& modulePath, const QVariantMap& properties) {
  if (m_navigator) m_navigator->openPage(AppPage::modulePage(modulePath), properties);
}

void MyPageLogic::onInfoClick() { openPage(u"pager/login/SetUserPage.qml"_s); }

void MyPageLogic::onSyncClick() {
  // The pointer is a parameter and not a capture: the coroutine frame copies parameters, while the
  // lambda object is gone once this statement ends.
  runDetached([](QPointer<MyPageLogic> self) -> QCoro::Task<void> {
    if (!self) co_return;
    auto sync = self->manualSync();
    co_await std::move(sync);
  }(this));
}

// Also false without a user. True says only that a pass was started and waited for, even if it did
// not complete.
QCoro::Task<bool> MyPageLogic::manualSync() {
  if (!m_user) co_return false;
  if (m_user->isSyncing()) {
    if (m_dialogs) m_dialogs->showSnackBar(qtTrId("正在同步数据中"), {{u"snackBarColor"_s, 3}});
    co_return false;
  }
  // These copies live in the coroutine frame, so the code after the wait never touches this
  // object, which may be destroyed by then.
  QPointer<UserController> user = m_user;
  QPointer<DialogKit> kit = m_dialogs;
  auto pass = user->sync(true);
  co_await std::move(pass);
  // The card shows a failure's reason; an ending that went well is said once.
  if (user && kit && !user->isSyncing() && user->lastPassCompleted())
    kit->showSnackBar(qtTrId("完成同步"), {{u"snackBarColor"_s, 2}});
  co_return true;
}

void MyPageLogic::onOpenTagClick() { openPage(u"pager/tag/TagPage.qml"_s); }

void MyPageLogic::onConditionClick() { openPage(u"pager/plan_condition/PlanConditionPage.qml"_s); }

void MyPageLogic::onOpenMealTime() {
  if (m_navigator) m_navigator->open(u"/meal_time"_s);
}

void MyPageLogic::onOpenSettingClick() {
  openPage(u"pager/my/SetPager.qml"_s, {{u"mainLogic"_s, QVariant::fromValue<QObject*>(m_mainLogic.data())}});
}

void MyPageLogic::onOpenSettingLongPress() {
  // Root mode is read again at the press, so the handler does nothing outside it, whatever the
  // page was built with.
  if (rootMode() && m_navigator) m_navigator->open(u"/dev"_s);
}

void MyPageLogic::onOpenHelperClick() {
  if (m_navigator) AppPage::openAppDoc(*m_navigator, u"normal"_s);
}

void MyPageLogic::onOpenFeedbackClick() { openPage(u"pager/start/FeedBackPager.qml"_s); }

void MyPageLogic::onOpenDiagnosticLogClick() { openPage(u"pager/my/DiagnosticLogPager.qml"_s); }

void MyPageLogic::onAboutClick() {
  if (m_navigator) m_navigator->open(u"/about"_s);
}
