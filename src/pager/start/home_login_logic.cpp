#include "pager/start/home_login_logic.h"

#include "app/navigation/navigator.h"
#include "base/task/unhandled_task_error.h"
#include "controller/user_controller.h"
#include "data/info/info_tr.h"
#include "data/net/api_clients.h"
#include "data/net/net_api_config.h"
#include "data/net/oauth_login_help.h"
#include "view/kit/dialog_kit.h"

#include <QPointer>

using namespace Qt::StringLiterals;

namespace {
void showError(const QString& text) {
  DialogKit kit;
  kit.showSnackBar(text, {{u"snackBarColor"_s, 0}});
}
}  // namespace

void HomeLoginLogic::setBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  Q_EMIT changed();
}

void HomeLoginLogic::touristLogin() {
  if (m_busy) return;
  runDetached(touristFlow());
}

QCoro::Task<void> HomeLoginLogic::touristFlow() {
  QPointer<HomeLoginLogic> self(this);
  bool confirmed = false;
  auto ask = DialogKit::showMyDialogTask(
      qtTrId("提示"),
      qtTrId("游客账号仅为功能体验使用，当卸载或退出账号后即失效，如体验后准备长期使用App，建议及时绑定其他登录方式"),
      {DialogKit::Action{qtTrId("取消"), false, false, [] { DialogKit::closeDialogWith(); }},
       DialogKit::Action{qtTrId("确定"), true, false, [&confirmed] {
                           confirmed = true;
                           DialogKit::closeDialogWith();
                         }}});
  co_await std::move(ask);
  if (!self || !confirmed) co_return;
  setBusy(true);
  auto* handle = new LoadingDialogHandle(this);
  runDetached(DialogKit::showLoadDialogTask(handle, false));
  auto signIn = touristSignIn();
  const bool signedIn = co_await std::move(signIn);
  if (!self) co_return;
  handle->close();
  handle->deleteLater();
  setBusy(false);
  if (!signedIn) co_return;
  if (m_openMainOnSuccess)
    Navigator::instance()->replaceAllNamed(u"/main"_s);
  else
    Q_EMIT closeRequested();
}

QCoro::Task<bool> HomeLoginLogic::touristSignIn() {
  std::optional<OauthLoginResp> resp;
  QString error;
  // A tourist identity is made on the spot: both callbacks have run when login() returns.
  OauthLoginHelp::instance().setListen([&error](const QString& text) { error = text; },
                                       [&resp](const OauthLoginResp& r) { resp = r; }, {});
  OauthLoginHelp::instance().login(OauthType::tourist);
  OauthLoginHelp::instance().setListen({}, {}, {});
  if (!resp) {
    showError(error.isEmpty() ? infoTr(u"网络请求异常"_s) : error);
    co_return false;
  }
  auto call = ApiCache::find<UserApi>()->registerUser(oauthTypeId(resp->oauthType), resp->oauthId, resp->oauthToken,
                                                      resp->credential, std::nullopt, resp->name);
  const Result<UserInfo> answer = co_await std::move(call);
  if (answer.code != 0 || !answer.data) {
    showError(answer.msg.value_or(infoTr(u"网络请求异常"_s)));
    co_return false;
  }
  auto login = UserController::instance()->loginNet(*answer.data, HomeEntryPath::login);
  co_return co_await std::move(login);
}
