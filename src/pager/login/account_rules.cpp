/*
 * Checks what is typed into the account forms, picks texts for the user and runs the code button's
 * countdown. The countdown shows one number while holding the next: start() shows the first at
 * once, each tick() shows the one after, and stop() makes it ready for another start.
 */
#include "pager/login/account_rules.h"

#include <QRegularExpression>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace account_rules {

bool isEmail(const QString& text) {
  static const QRegularExpression pattern(
      uR"(^(([^<>()\[\]\\.,;:\s@"]+(\.[^<>()\[\]\\.,;:\s@"]+)*)|(".+"))@((\[[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\.[0-9]{1,3}\])|(([a-zA-Z\-0-9]+\.)+[a-zA-Z]{2,}))$)"_s);
  return pattern.match(text).hasMatch();
}

// The e-mail wins when both texts fit; the phone is judged by its length alone.
std::optional<OauthType> accountKind(const QString& emailText, const QString& phoneText) {
  if (isEmail(emailText)) return OauthType::email;
  if (phoneText.size() == 11) return OauthType::phone;
  return std::nullopt;
}

bool passwordLengthOk(const QString& password, int minimum) {
  return password.size() >= minimum && password.size() <= 16;
}

// One binding besides the tourist's must remain: tourist and e-mail (2 > 2) is refused, tourist,
// e-mail and phone (3 > 2) is allowed.
bool unbindAllowed(const QList<Oauth>& bindings) {
  const qint64 tourist = oauthTypeId(OauthType::tourist);
  const bool hasTourist =
      std::any_of(bindings.begin(), bindings.end(), [tourist](const Oauth& o) { return o.oauthType == tourist; });
  return bindings.size() > (hasTourist ? 1 : 0) + 1;
}

std::optional<Oauth> bindingOf(const QList<Oauth>& bindings, OauthType kind) {
  const qint64 id = oauthTypeId(kind);
  for (const Oauth& o : bindings)
    if (o.oauthType == id) return o;
  return std::nullopt;
}

// A missing, empty or blank message becomes the unknown-error text.
QString refusalText(const std::optional<QString>& serverMessage) {
  const QString text = serverMessage.value_or(QString()).trimmed();
  return text.isEmpty() ? qtTrId("未知错误") : text;
}

// Only the exact stored word is translated; other names are shown as they are.
QString shownName(const QString& stored) {
  return stored == u"游客"_s ? qtTrId("游客") : stored;
}

}  // namespace account_rules

namespace {
class QtSecondTimer : public PeriodicTimer {
public:
  void start(std::function<void()> onTick) override {
    // Without this a second start would run the old callback too.
    QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
    QObject::connect(&m_timer, &QTimer::timeout, std::move(onTick));
    m_timer.start(1000);
  }
  void stop() override { m_timer.stop(); }

private:
  QTimer m_timer;
};
}  // namespace

std::unique_ptr<PeriodicTimer> makeSecondTimer() { return std::make_unique<QtSecondTimer>(); }

CodeCountdown::CodeCountdown(std::unique_ptr<PeriodicTimer> timer, QObject* parent)
    : QObject(parent), m_timer(std::move(timer)) {}

CodeCountdown::~CodeCountdown() {
  if (m_timer) m_timer->stop();
}

QString CodeCountdown::text() const {
  if (!m_running) return qtTrId("获取");
  return qtTrId("重新获取(%s)").replace(u"%s"_s, QString::number(m_shown));
}

void CodeCountdown::start() {
  if (m_running) return;
  m_running = true;
  m_shown = m_countdown;
  --m_countdown;
  m_timer->start([this] { tick(); });
  Q_EMIT changed();
}

// From 59, start() shows 59 and holds 58; the ticks show 58 down to 1, and the 59th tick stops.
void CodeCountdown::tick() {
  if (m_countdown > 0) {
    m_shown = m_countdown;
    --m_countdown;
  } else {
    stop();
    return;
  }
  Q_EMIT changed();
}

void CodeCountdown::stop() {
  if (!m_running) return;
  m_timer->stop();
  m_running = false;
  // Set here so that the next start counts in full, also after an early stop.
  m_countdown = 59;
  Q_EMIT changed();
}
