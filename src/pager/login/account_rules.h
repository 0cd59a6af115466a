#pragma once

#include "data/info/user_info.h"
#include "data/net/oauth_login_help.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace account_rules {
// The address test of the sign-in forms: dotted runs or a quoted local part, "@", then a
// bracketed dotted quad or dotted labels ending in two or more letters; nothing around it.
bool isEmail(const QString& text);
// E-mail when the test passes on `emailText`, else phone when `phoneText` has exactly 11
// UTF-16 code units, else none. The sign-in page passes the text as typed to both; the bind
// page tests the trimmed text for an address and the untrimmed one for a phone number.
std::optional<OauthType> accountKind(const QString& emailText, const QString& phoneText);
// "密码长度要求为8~16位" is shown for any length outside [minimum, 16].
bool passwordLengthOk(const QString& password, int minimum);
// Unbinding leaves at least one method other than the tourist one.
bool unbindAllowed(const QList<Oauth>& bindings);
// The first binding of the kind, or none.
std::optional<Oauth> bindingOf(const QList<Oauth>& bindings, OauthType kind);
// What a refused account request shows: the server's message, or "未知错误" when it gave none
// or only blanks (an empty bar says nothing).
QString refusalText(const std::optional<QString>& serverMessage);
// The account's name as shown: the server names a new tourist "游客", which is shown in the
// reader's language; the name stored and sent stays as the server gave it.
QString shownName(const QString& stored);
}  // namespace account_rules

// A periodic one-second timer; the program's runs on the event loop, tests fire it by hand.
class PeriodicTimer {
public:
  virtual ~PeriodicTimer() = default;
  virtual void start(std::function<void()> onTick) = 0;
  virtual void stop() = 0;
};
std::unique_ptr<PeriodicTimer> makeSecondTimer();

// The code button's wait after a code was sent: "重新获取(59)" down to "(1)", then "获取"
// again. The button is enabled only while the text is "获取".
class CodeCountdown : public QObject {
  Q_OBJECT
public:
  explicit CodeCountdown(std::unique_ptr<PeriodicTimer> timer = makeSecondTimer(), QObject* parent = nullptr);
  ~CodeCountdown() override;

  [[nodiscard]] QString text() const;
  [[nodiscard]] bool enabled() const { return !m_running; }
  // Does nothing while a countdown runs.
  void start();
  void stop();

Q_SIGNALS:
  void changed();

private:
  void tick();

  std::unique_ptr<PeriodicTimer> m_timer;
  bool m_running = false;
  int m_shown = 0;
  int m_countdown = 59;
};
