#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

// One form field as sent: a field without value goes as an empty part.
using FormField = QPair<QString, std::optional<QString>>;
using FormData = QList<FormField>;

// A request on its way through the interceptors: path (relative or absolute), headers in
// the order they were set, and at most one body (a form wins over a JSON text).
struct NetRequest {
  QByteArray method = "POST";
  QString path;
  QList<QPair<QString, QString>> headers;
  std::optional<FormData> form;
  std::optional<QString> json;
  QString contentType;

  [[nodiscard]] std::optional<QString> header(const QString& name) const;
  // Sets a header, replacing a value already set under the same name.
  void setHeader(const QString& name, const QString& value);
};

// The answer of a request that the transport completed (any status below 400).
struct NetResponse {
  int status = 0;
  QByteArray body;
  QString url;
  // Bytes of a successful answer handed to the caller's sink instead of gathered in body.
  qint64 streamed = 0;
};

// Takes a successful (2xx) answer's bytes as they arrive, in order, instead of their being
// gathered into NetResponse::body; an answer that fails still ends as NetTransportError.
struct BodySink {
  std::function<void(const char* data, qsizetype size)> take;
  // While it says so, the answer is read from the connection no further (a taker that works
  // its bytes off elsewhere and holds them meanwhile); asked again shortly after. The rest is
  // still taken once the answer is complete.
  std::function<bool()> full;

  explicit operator bool() const { return bool(take); }
  void operator()(const char* data, qsizetype size) const { take(data, size); }
  [[nodiscard]] bool isFull() const { return full && full(); }
};

// A transport failure: no connection, a time-out, an error status or a cancelled request.
// Carries the answer's status when there was one.
class NetTransportError : public std::runtime_error {
public:
  NetTransportError(const std::string& what, int status, QByteArray body = {}, int networkError = 0)
      : std::runtime_error(what), m_status(status), m_body(std::move(body)), m_networkError(networkError) {}
  static constexpr const char* kTypeName = "NetTransportError";
  [[nodiscard]] int status() const { return m_status; }
  [[nodiscard]] const QByteArray& body() const { return m_body; }
  // The QNetworkReply::NetworkError of the failed reply; 0 when the transport did not say.
  [[nodiscard]] int networkError() const { return m_networkError; }

private:
  int m_status;
  QByteArray m_body;
  int m_networkError;
};

// Runs on every request of a client before it is sent.
class INetInterceptor {
public:
  virtual ~INetInterceptor() = default;
  virtual void onRequest(NetRequest& request) = 0;
};
