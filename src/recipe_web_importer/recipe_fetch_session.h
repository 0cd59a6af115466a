#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// The cookie jar of one import: at most 100 cookies, each kept for the exact host that set it.
class RecipeFetchSession {
public:
  struct Cookie {
    QString host;
    QString path;
    QString name;
    QString value;
    bool secure = false;
    std::optional<qint64> expiresMs;  // ms since the Unix epoch; none for a session cookie
  };

  // The "cookie" header for a request to the address, or none.
  std::optional<QString> header(const QUrl& address);
  // Takes the set-cookie header text (several cookies joined by commas) of a response.
  void receive(const QUrl& address, const std::optional<QString>& setCookie);

  [[nodiscard]] const QList<Cookie>& cookies() const { return m_cookies; }

  static std::optional<QDateTime> parseHttpDate(const QString& text);

private:
  QList<Cookie> m_cookies;
};
