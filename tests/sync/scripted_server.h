/*
 * Plays back queued answers to HTTP requests and keeps a copy of each request for later checks. A
 * test fills the queue, calls start() for the port and points its client there. Each request is
 * recorded first, then takes the front answer, then triggers the callback, and only then gets its
 * reply.
 */
#pragma once

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QTcpSocket>

#include <functional>

// A loopback server that answers each request with the next scripted status and body (status
// 0: never answers) and records what it received (path, headers, body).
class ScriptedServer : public QAbstractHttpServer {
public:
  struct Answer {
    int status = 200;
    QByteArray body;
    QList<QPair<QByteArray, QByteArray>> headers;  // besides the content type
  };
  // The names of a multipart body's fields, in order.
  static QStringList formNames(const QByteArray& body) {
    QStringList names;
    qsizetype pos = 0;
    while ((pos = body.indexOf("name=\"", pos)) >= 0) {
      const qsizetype end = body.indexOf('"', pos + 6);
      // The 6 is the length of name=" itself: for name="file" at 0, the closing quote is at 10 and
      // mid(6, 4) gives file.
      names << QString::fromUtf8(body.mid(pos + 6, end - pos - 6));
      pos = end;
    }
    return names;
  }
  struct Received {
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    // Header names compare without regard to case, as HTTP requires, and the first match wins. An
    // empty result can mean absent or empty; hasHeader() tells them apart.
    [[nodiscard]] QByteArray header(const QByteArray& name) const {
      for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return v;
      return {};
    }
    [[nodiscard]] bool hasHeader(const QByteArray& name) const {
      for (const auto& [k, v] : headers)
        if (k.compare(name, Qt::CaseInsensitive) == 0) return true;
      return false;
    }
  };

  // Port 0 lets the system pick a free port, which is returned.
  quint16 start(const QHostAddress& address = QHostAddress::LocalHost) { return listen(address, 0); }
  QList<Answer> answers;
  QList<Received> received;
  std::function<void(const Received&)> onRequest;
  // The connection of the last request answered.
  QPointer<QTcpSocket> lastSocket;

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    received.append({request.url().path(), request.headers(), request.body()});
    // An empty queue is no error: the request gets status 200 and {"code":0}.
    const Answer a = answers.isEmpty() ? Answer{200, QByteArray("{\"code\":0}")} : answers.takeFirst();
    // Runs after the answer is taken, so answers queued from the callback serve later requests.
    if (onRequest) onRequest(received.last());
    // Returning true marks the request as handled, so no 404 is sent; lastSocket keeps its earlier
    // value.
    if (a.status == 0) return true;  // stalled: never answered
    lastSocket = socket;
    if (a.headers.isEmpty()) {
      makeResponder(request, socket).write(a.body, "application/json", QHttpServerResponder::StatusCode(a.status));
      return true;
    }
    QHttpServerResponder responder = makeResponder(request, socket);
    responder.writeStatusLine(QHttpServerResponder::StatusCode(a.status));
    responder.writeHeader("Content-Type", "application/json");
    // The head is written by hand on this path, so the body length must be given too.
    responder.writeHeader("Content-Length", QByteArray::number(a.body.size()));
    for (const auto& [name, value] : a.headers) responder.writeHeader(name, value);
    responder.writeBody(a.body);
    return true;
  }
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
  }
};
