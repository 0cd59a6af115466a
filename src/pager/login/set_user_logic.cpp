/*
 * Serves the account settings: it shows the session user's record and changes it through account
 * requests. m_bindings is a copy of the record's binding list, read by the rows, the unbind rule
 * and logout. Avatar, name and unbind requests take the same path: the reply's record goes to the
 * session controller, then updateBoundState copies the list again if the page still exists.
 * Pointers needed after a wait are copied beforehand, since the page may be destroyed while a
 * request runs.
 */
#include "pager/login/set_user_logic.h"

#include "app/i18n/app_translation.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "controller/user_controller.h"
#include "functionality/image/image_sync_progress.h"
#include "functionality/image/image_upload_batch.h"
#include "pager/login/account_ports.h"
#include "pager/login/loading_scope.h"
#include "view/image_pick/i_stored_image_picker.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QJSEngine>

using namespace Qt::StringLiterals;

void SetUserLogic::setUser(UserController* user) {
  if (m_user == user) return;
  // Cuts every connection from the old user to this object, whose changes would otherwise still be
  // announced here.
  if (m_user) disconnect(m_user, nullptr, this, nullptr);
  m_user = user;
  if (user) connect(user, &UserController::userChanged, this, &SetUserLogic::userChanged);
  updateBoundState();
  Q_EMIT inputsChanged();
}

// Null without a controller or a user; the getters below then give empty strings.
std::shared_ptr<UserInfo> SetUserLogic::info() const { return m_user ? m_user->user() : nullptr; }

QString SetUserLogic::avatar() const {
  const auto u = info();
  return u && u->avatar ? *u->avatar : QString();
}

QString SetUserLogic::uid() const {
  const auto u = info();
  return u ? u->uid : QString();
}

QString SetUserLogic::name() const {
  const auto u = info();
  return u ? account_rules::shownName(u->name) : QString();
}

QString SetUserLogic::phone() const {
  const auto b = account_rules::bindingOf(m_bindings, OauthType::phone);
  return b ? b->oauthId.value_or(QString()) : QString();
}

QString SetUserLogic::email() const {
  const auto b = account_rules::bindingOf(m_bindings, OauthType::email);
  return b ? b->oauthId.value_or(QString()) : QString();
}

// The keys are the type ids as decimal strings and the values tell whether such a binding exists.
// Phone, e-mail and tourist are not among them.
QVariantMap SetUserLogic::bound() const {
  QVariantMap out;
  for (const OauthType kind : {OauthType::apple, OauthType::qq, OauthType::weibo, OauthType::wechat, OauthType::google})
    out.insert(QString::number(oauthTypeId(kind)), account_rules::bindingOf(m_bindings, kind).has_value());
  return out;
}

bool SetUserLogic::chinaRows() const { return m_translation && m_translation->locale() == u"zh_CN"_s; }

void SetUserLogic::setBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  Q_EMIT busyChanged();
}

void SetUserLogic::start() {
  // Shows the record at hand first; the request for a fresh one goes out only when somebody is
  // logged in.
  updateBoundState();
  if (m_user && m_user->isLogin()) m_user->updateUserNet();
}

void SetUserLogic::updateBoundState() {
  const auto u = info();
  // Without a user the list is emptied, so no binding of an earlier one stays in the rows.
  m_bindings = u ? u->oauthList : QList<Oauth>();
  Q_EMIT userChanged();
}

void SetUserLogic::onClickHead() {
  if (m_busy || !m_picker) return;
  runDetached(pickHead());
}

QCoro::Task<void> SetUserLogic::pickHead() {
  QPointer<SetUserLogic> self(this);
  auto pick = m_picker->getSingleImage(ImageResType::head);
  const std::optional<QString> name = co_await std::move(pick);
  // No name or an empty one means there is no picture to upload.
  if (!self || !name || name->isEmpty()) co_return;
  auto upload = uploadHead(*name);
  co_await std::move(upload);
}

QCoro::Task<void> SetUserLogic::uploadHead(QString pictureName) {
  QPointer<SetUserLogic> self(this);
  if (!m_account) co_return;
  QPointer<DialogKit> kit = m_dialogs;
  QPointer<UserController> user = m_user;
  QPointer<Telemetry> telemetry = m_telemetry;
  setBusy(true);
  LoadingScope loading(kit);
  // At most one of these two is set after the try block, and the steps below go by which one it
  // is.
  std::optional<UserInfo> updated;
  std::optional<ImageSyncFailure> failure;
  try {
    auto upload = m_account->uploadAvatar(pictureName);
    updated = co_await std::move(upload);
  } catch (const ImageSyncFailure& caught) {
    failure = caught;
  } catch (const std::exception& e) {
    // Other exceptions are wrapped with the unknown stage, so that both kinds are reported and
    // shown by the same code below.
    failure = ImageSyncFailure::fromCause(ImageSyncStage::unknown, imageSyncTypeName(e), e);
  }
  QString failureText;
  if (failure) {
    // The failure's own trace is preferred; when it is missing or empty, the trace of this place
    // is taken instead.
    const QString stack = failure->stackTrace && !failure->stackTrace->isEmpty() ? *failure->stackTrace
                                                                                  : currentStackTrace();
    if (telemetry) telemetry->error(u"avatar_upload_failure"_s, imageSyncSafeDescription(*failure), stack);
    failureText = qtTrId(imageSyncUserMessageKey(*failure).toUtf8().constData());
  }
  loading.close();
  // Not tied to the page: the upload has succeeded, so the session gets the new record even if the
  // page was closed.
  if (updated && user) user->updateUser(*updated);
  if (updated && self) updateBoundState();
  if (!failureText.isEmpty() && kit) kit->showSnackBar(failureText, snackOptions(0));
  if (self) setBusy(false);
}

void SetUserLogic::onClickId() {
  if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(uid());
  if (m_dialogs) m_dialogs->showSnackBar(qtTrId("已复制到粘贴板"));
}

QString SetUserLogic::checkName(const QString& text) const {
  if (text.isEmpty()) return qtTrId("内容为空");
  // The size counts UTF-16 code units: 50 pass and 51 are refused, and a character outside the
  // basic plane, such as most emoji, counts as two.
  if (text.size() > 50) return qtTrId("最大长度为50");
  return {};
}

void SetUserLogic::rename(const QString& text, const QJSValue& done) {
  // Page, name and callback are parameters, not captures: the lambda object is gone after the
  // first suspension, while parameters stay in the coroutine frame.
  runDetached([](QPointer<SetUserLogic> self, QString name, QJSValue reply) -> QCoro::Task<void> {
    if (!self) co_return;
    auto task = self->renameTask(name);
    const QString error = co_await std::move(task);
    if (!reply.isCallable()) co_return;
    // The callback gets one argument, null on success or else the text to show.
    reply.call({error.isEmpty() ? QJSValue(QJSValue::NullValue) : QJSValue(error)});
  }(this, text, done));
}

// An empty result means success. A refusal is returned for the caller to show, while the success
// message is shown here.
QCoro::Task<QString> SetUserLogic::renameTask(QString text) {
  // Tested here too, so a caller that did not use checkName is held to the same limits.
  const QString refused = checkName(text);
  if (!refused.isEmpty()) co_return refused;
  if (!m_account) co_return qtTrId("未知错误");
  QPointer<SetUserLogic> self(this);
  QPointer<UserController> user = m_user;
  QPointer<DialogKit> kit = m_dialogs;
  auto call = m_account->putUserName(text);
  const Result<UserInfo> answer = co_await std::move(call);
  if (answer.code != 0 || !answer.data) co_return account_rules::refusalText(answer.msg);
  if (user) user->updateUser(*answer.data);
  // The controller keeps the record in place without a signal: the rows read it again.
  if (self) updateBoundState();
  if (kit) kit->showSnackBar(qtTrId("修改成功"), snackOptions(2));
  co_return QString();
}

bool SetUserLogic::judgeBundleAllow() {
  if (account_rules::unbindAllowed(m_bindings)) return true;
  if (m_dialogs) m_dialogs->showSnackBar(qtTrId("至少需要绑定一个登录方式，否则影响您之后的正常登录"), snackOptions(1, 3.5));
  return false;
}

void SetUserLogic::onClickPhone(int row) {
  const OauthType kind = row == 0 ? OauthType::phone : OauthType::email;
  if (!account_rules::bindingOf(m_bindings, kind)) {
    // 0 and 1 are BindPhone and BindEmail of the page's Purpose; modifyPassword passes 2 and 3,
    // its two password purposes.
    runDetached(openBindPage(row == 0 ? 0 : 1, false));
    return;
  }
  if (judgeBundleAllow()) runDetached(askUnbind(oauthTypeId(kind)));
}

void SetUserLogic::modifyPassword(int row) { runDetached(openBindPage(row == 0 ? 2 : 3, true)); }

QCoro::Task<void> SetUserLogic::openBindPage(int purpose, bool isPassword) {
  QPointer<SetUserLogic> self(this);
  if (!m_navigator) co_return;
  auto shown = m_navigator->push(AppPage::modulePage(u"pager/login/PhoneLoginPager.qml"_s), {{u"purpose"_s, purpose}});
  // Resumes when the page is closed. A page left without a result gives an invalid QVariant, which
  // reads as false and ends the flow silently.
  const QVariant result = co_await std::move(shown);
  if (!self || !result.toBool()) co_return;
  if (isPassword) {
    if (m_dialogs) m_dialogs->showSnackBar(qtTrId("修改成功"), snackOptions(2));
  } else {
    if (m_dialogs) m_dialogs->showSnackBar(qtTrId("绑定成功"), snackOptions(2, 1));
    // The bind page has already handed the new record to the controller, so reading it again finds
    // the new binding.
    updateBoundState();
  }
}

void SetUserLogic::handOauth(int kindId) {
  const auto it = std::find_if(m_bindings.begin(), m_bindings.end(),
                               [kindId](const Oauth& o) { return o.oauthType == kindId; });
  // Outside sign-in services do not exist on this platform: nothing can be bound here.
  if (it == m_bindings.end()) {
    if (m_dialogs) m_dialogs->showSnackBar(qtTrId("暂时只支持在手机APP上进行此操作"));
    return;
  }
  if (judgeBundleAllow()) runDetached(askUnbind(kindId));
}

QCoro::Task<void> SetUserLogic::askUnbind(qint64 kindId) {
  QPointer<SetUserLogic> self(this);
  auto ask = askConfirm(m_dialogs, qtTrId("是否要解除绑定"), {}, ConfirmKind::removes);
  const bool confirmed = co_await std::move(ask);
  if (!self || !confirmed) co_return;
  auto run = unbind(kindId);
  co_await std::move(run);
}

QCoro::Task<bool> SetUserLogic::unbind(qint64 kindId) {
  QPointer<SetUserLogic> self(this);
  if (!m_account) co_return false;
  // Tested again because the bindings may have changed while the question was open, and because
  // this method can be called without it.
  if (!account_rules::unbindAllowed(m_bindings)) co_return false;
  QPointer<DialogKit> kit = m_dialogs;
  QPointer<UserController> user = m_user;
  LoadingScope loading(kit);
  auto call = m_account->unboundAccount(kindId);
  const Result<UserInfo> answer = co_await std::move(call);
  loading.close();
  if (answer.code != 0 || !answer.data) {
    if (kit) kit->showSnackBar(account_rules::refusalText(answer.msg), snackOptions(0));
    co_return false;
  }
  // Must come before updateBoundState, which copies the bindings from the controller's record and
  // would otherwise find the old list.
  if (user) user->updateUser(*answer.data);
  if (self) updateBoundState();
  if (kit) kit->showSnackBar(qtTrId("解绑成功"), snackOptions(2));
  co_return true;
}

void SetUserLogic::logout(bool isDel) { runDetached(logoutTask(isDel)); }

QCoro::Task<void> SetUserLogic::logoutTask(bool isDel) {
  QPointer<UserController> user = m_user;
  QPointer<DialogKit> kit = m_dialogs;
  if (!user) co_return;
  const qint64 tourist = oauthTypeId(OauthType::tourist);
  // Asks only when the tourist binding is the single one; with a phone number bound as well the
  // list has two entries and the logout runs at once.
  if (m_bindings.size() == 1 && m_bindings.first().oauthType == tourist && kit) {
    auto ask = askConfirm(kit, qtTrId("你当前只使用游客账号登入,退出登入后将无法登入"), qtTrId("是，继续退出"), ConfirmKind::destructive);
    const bool confirmed = co_await std::move(ask);
    // After the question only locals and the parameter are used, so the logout goes on even if
    // this page was destroyed meanwhile.
    if (!confirmed || !user) co_return;
  }
  // The controller ends the session and leaves for the start page; it outlives this page.
  auto out = user->logout(isDel);
  co_await std::move(out);
}

void SetUserLogic::openCancellation() {
  if (m_navigator) m_navigator->openPage(AppPage::modulePage(u"pager/login/CancellationAccountPager.qml"_s));
}
