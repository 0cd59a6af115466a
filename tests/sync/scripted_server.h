#pragma once

#include <QAbstractHttpServer>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QList>
#include <QPair>
#include <QTcpSocket>

// A loopback server that answers each request with the next scripted status and body and
// records what it received (method, path, headers, body).
class ScriptedServer : public QAbstractHttpServer {
public:
  struct Answer {
    int status = 200;
    QByteArray body;
  };
  struct Received {
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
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

  quint16 start() { return listen(QHostAddress::LocalHost, 0); }
  QList<Answer> answers;
  QList<Received> received;

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    received.append({request.url().path(), request.headers(), request.body()});
    const Answer a = answers.isEmpty() ? Answer{200, QByteArray("{\"code\":0}")} : answers.takeFirst();
    makeResponder(request, socket).write(a.body, "application/json", QHttpServerResponder::StatusCode(a.status));
    return true;
  }
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override {
    makeResponder(request, socket).write(QHttpServerResponder::StatusCode::NotFound);
  }
};
