/*
 * Turns the chosen account kind into a call on one of the callbacks that setListen installed. The
 * tourist path produces a result, Apple and Google end in the error callback, and WeChat reports
 * through showSnackBar instead. The object is shared, so setListen must come before login, or the
 * outcome reaches the previous listener or none.
 */
#include "data/net/oauth_login_help.h"

#include "base/service/i_logger.h"
#include "base/service/root_service.h"
#include "base/task/unhandled_task_error.h"
#include "base/uuid.h"
#include "data/info/info_tr.h"

using namespace Qt::StringLiterals;

// The ids belong to the protocol and do not follow the enumerators' order, so a cast would not do:
// tourist is 4 but phone is 100. A value outside the enumerators gives -1.
qint64 oauthTypeId(OauthType type) {
  switch (type) {
  case OauthType::apple: return 0;
  case OauthType::qq: return 1;
  case OauthType::weibo: return 2;
  case OauthType::wechat: return 3;
  case OauthType::tourist: return 4;
  case OauthType::email: return 5;
  case OauthType::google: return 6;
  case OauthType::phone: return 100;
  }
  return -1;
}

OauthLoginHelp& OauthLoginHelp::instance() { return *rootService<OauthLoginHelp>("OauthLoginHelp"); }

void OauthLoginHelp::setListen(std::function<void(const QString&)> onError,
                               std::function<void(const OauthLoginResp&)> onResult,
                               std::function<void(OauthType)> onLoading) {
  // The callbacks stay until the next call, so whatever they capture must live that long.
  m_onError = std::move(onError);
  m_onResult = std::move(onResult);
  m_onLoading = std::move(onLoading);
}

void OauthLoginHelp::callError(const QString& text) {
  if (m_onError) m_onError(text);
}

void OauthLoginHelp::login(OauthType kind) {
  switch (kind) {
  case OauthType::tourist: {
    // With nobody to receive it, no credential is made.
    if (!m_onResult) return;
    // A v7 UUID: time-ordered, its random bits from the system CSPRNG.
    OauthLoginResp resp;
    resp.oauthType = OauthType::tourist;
    resp.credential = Uuid::v7();
    m_onResult(resp);
    return;
  }
  case OauthType::apple: runDetached(handleAppleLogin()); return;
  case OauthType::google: {
    if (!m_onError) return;
    // Worked out before the try, so that the second call in the handler can show the same message
    // when the first one throws.
    const QString text = infoTr(u"登录失败"_s);
    try {
      m_onError(text);
    } catch (const std::exception& e) {
      m_onError(text);
      ILogger::ifRegistered(
          [&](ILogger& log) { log.error(u"onGoogleClick Exception"_s, QString::fromUtf8(e.what()), std::nullopt); });
    }
    return;
  }
  case OauthType::wechat: runDetached(onWechatLoginClick()); return;
  case OauthType::qq:
  case OauthType::weibo:
  case OauthType::email:
  case OauthType::phone: return;
  }
}

// Refers to showSnackBar only after the support check, so the function may be set late; unset, the
// refusal passes silently.
QCoro::Task<void> OauthLoginHelp::onWechatLoginClick() {
  auto task = isSupWechat();
  const bool supported = co_await std::move(task);
  if (!supported && showSnackBar) showSnackBar(infoTr(u"请检查是否安装微信最新版本"_s));
}

QCoro::Task<void> OauthLoginHelp::handleAppleLogin() {
  // No Apple sign-in service exists on this platform: the availability check answers no.
  callError(infoTr(u"当前设备不支持苹果登录"_s));
  co_return;
}
