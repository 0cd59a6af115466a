#pragma once

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

// The account kinds of the protocol with the ids the server uses.
enum class OauthType { apple, qq, weibo, wechat, tourist, email, google, phone };
qint64 oauthTypeId(OauthType type);

// The outcome of a password-less sign-in; the last three fields fill the register and
// binding forms.
struct OauthLoginResp {
  std::optional<QString> name;
  OauthType oauthType = OauthType::tourist;
  std::optional<QString> oauthId;
  std::optional<QString> oauthToken;
  std::optional<QString> credential;
};

// Obtains a password-less identity: a tourist credential made on the spot, or an outside
// account. This platform has no outside sign-in services: Apple reports that the device
// does not support it, WeChat is not installed, Google fails, QQ and Weibo do nothing.
class OauthLoginHelp {
public:
  static OauthLoginHelp& instance();

  // Replaces all three callbacks; the last page to install wins.
  void setListen(std::function<void(const QString&)> onError, std::function<void(const OauthLoginResp&)> onResult,
                 std::function<void(OauthType)> onLoading);
  void login(OauthType kind);
  QCoro::Task<bool> isSupWechat() { co_return false; }
  // Shows a snack bar; the composition root sets it (the WeChat path uses it).
  std::function<void(const QString&)> showSnackBar;

private:
  QCoro::Task<void> handleAppleLogin();
  QCoro::Task<void> onWechatLoginClick();
  void callError(const QString& text);

  std::function<void(const QString&)> m_onError;
  std::function<void(const OauthLoginResp&)> m_onResult;
  std::function<void(OauthType)> m_onLoading;
};
