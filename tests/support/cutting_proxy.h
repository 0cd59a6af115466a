#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

// A loopback TCP proxy in front of a server (the development server) that cuts chosen
// exchanges: `cut(path, n)` is asked for every request (n counts the requests of that path
// from 0) and answers how to cut it, or nothing to pass it through. A request cut before the
// server has it never arrives; an answer cut after some of its bytes has been handled and
// stored by the server, but the client never reads it whole. Requests are taken one at a time
// per connection, as the network access manager sends them.
class CuttingProxy : public QTcpServer {
public:
  enum class Cut {
    // Half the request's body goes on, then both connections close.
    request,
    // The answer's first bytes (`answerBytes`) come back, then both connections close.
    answer,
  };
  qint64 answerBytes = 64;
  std::function<std::optional<Cut>(const QString& path, int n)> cut;
  // Exchanges cut so far.
  int cuts = 0;

  CuttingProxy(QString upstreamHost, quint16 upstreamPort)
      : m_host(std::move(upstreamHost)), m_port(upstreamPort) {}
  quint16 start() { return listen(QHostAddress::LocalHost, 0) ? serverPort() : 0; }

protected:
  void incomingConnection(qintptr descriptor) override {
    auto* client = new QTcpSocket(this);
    client->setSocketDescriptor(descriptor);
    auto* server = new QTcpSocket(this);
    m_links.push_back(std::make_unique<Link>(Link{client, server}));
    Link* link = m_links.back().get();
    server->connectToHost(m_host, m_port);
    const auto close = [link] {
      if (link->closed) return;
      link->closed = true;
      for (QTcpSocket* socket : {link->client.data(), link->server.data()}) {
        if (!socket) continue;
        socket->abort();
        socket->deleteLater();
      }
    };
    connect(client, &QTcpSocket::disconnected, this, close);
    connect(server, &QTcpSocket::disconnected, this, close);
    connect(server, &QTcpSocket::connected, this, [this, link, close] { fromClient(*link, close); });
    connect(client, &QTcpSocket::readyRead, this, [this, link, close] {
      if (link->server->state() == QAbstractSocket::ConnectedState) fromClient(*link, close);
    });
    connect(server, &QTcpSocket::readyRead, this, [this, link, close] {
      if (link->closed || !link->server || !link->client) return;
      const QByteArray bytes = link->server->readAll();
      if (link->answerLeft < 0) {
        link->client->write(bytes);
        return;
      }
      link->client->write(bytes.left(link->answerLeft));
      link->answerLeft -= std::min<qint64>(link->answerLeft, bytes.size());
      if (link->answerLeft == 0) {
        link->client->flush();
        ++cuts;
        close();
      }
    });
  }

private:
  struct Link {
    QPointer<QTcpSocket> client;
    QPointer<QTcpSocket> server;
    QByteArray pending;  // the request being read
    qint64 answerLeft = -1;  // bytes of the answer still let through; -1: all
    bool closed = false;
  };

  // Passes each whole request on (or cuts it); the body's length comes from its head.
  template <typename Close> void fromClient(Link& link, const Close& close) {
    if (link.closed || !link.client || !link.server) return;
    link.pending.append(link.client->readAll());
    for (;;) {
      const qsizetype end = link.pending.indexOf("\r\n\r\n");
      if (end < 0) return;
      const QByteArray head = link.pending.left(end);
      qint64 length = 0;
      for (const QByteArray& line : head.split('\n'))
        if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
      if (link.pending.size() < end + 4 + length) return;
      const QByteArray request = link.pending.left(end + 4 + length);
      link.pending.remove(0, request.size());
      const QString path = QString::fromLatin1(head.left(head.indexOf('\r')).split(' ').value(1));
      const int n = m_seen[path]++;
      const std::optional<Cut> how = cut ? cut(path, n) : std::nullopt;
      if (how == Cut::request) {
        link.server->write(request.left(end + 4 + length / 2));
        link.server->flush();
        ++cuts;
        close();
        return;
      }
      if (how == Cut::answer) link.answerLeft = answerBytes;
      link.server->write(request);
    }
  }

  QString m_host;
  quint16 m_port;
  QHash<QString, int> m_seen;
  std::vector<std::unique_ptr<Link>> m_links;
};
