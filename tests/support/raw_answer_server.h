#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>
#include <functional>

// A loopback HTTP server written by hand, for answers a well-behaved server never gives:
// requests whose path ends with `hostilePath` get an answer that is huge, endless, that
// drips a byte at a time, or (mode pieces) `pieces` (its whole length declared) sent a few bytes
// at a time, the connection closed after `closeAfter` bytes of it when that is set; every
// other request gets `normal(path)` as a JSON answer.
class RawAnswerServer : public QTcpServer {
public:
  enum class Mode { declaredHuge, endless, drip, pieces };
  Mode mode = Mode::endless;
  QByteArray pieces;
  qint64 pieceSize = 1000;
  qint64 closeAfter = -1;
  QString hostilePath;
  std::function<QByteArray(const QString& path)> normal;
  // Bytes of the hostile answer sent so far; it stops by itself after `sendLimit`.
  qint64 sent = 0;
  qint64 sendLimit = 64LL * 1024 * 1024;

  quint16 start() { return listen(QHostAddress::LocalHost, 0) ? serverPort() : 0; }

protected:
  void incomingConnection(qintptr descriptor) override {
    auto* socket = new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
    auto* pending = new QByteArray;
    connect(socket, &QTcpSocket::disconnected, socket, [socket, pending] {
      delete pending;
      socket->deleteLater();
    });
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, pending] {
      pending->append(socket->readAll());
      for (;;) {
        const qsizetype end = pending->indexOf("\r\n\r\n");
        if (end < 0) return;
        const QByteArray head = pending->left(end);
        qint64 length = 0;
        for (const QByteArray& line : head.split('\n'))
          if (line.toLower().startsWith("content-length:")) length = line.mid(15).trimmed().toLongLong();
        if (pending->size() < end + 4 + length) return;
        const QString path = QString::fromLatin1(head.left(head.indexOf('\r')).split(' ').value(1));
        pending->remove(0, end + 4 + length);
        answer(socket, path);
      }
    });
  }

private:
  void answer(QTcpSocket* socket, const QString& path) {
    if (!path.endsWith(hostilePath)) {
      const QByteArray body = normal ? normal(path) : QByteArray("{\"code\":0}");
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                    QByteArray::number(body.size()) + "\r\n\r\n" + body);
      return;
    }
    if (mode == Mode::pieces) {
      sendInPieces(socket);
      return;
    }
    switch (mode) {
    case Mode::pieces: break;
    case Mode::declaredHuge:
      socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 4294967296\r\n\r\n");
      break;
    case Mode::endless: socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n"); break;
    case Mode::drip: socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100000\r\n\r\n");
    }
    auto* timer = new QTimer(socket);
    const bool drip = mode == Mode::drip;
    timer->start(drip ? 100 : 1);
    connect(timer, &QTimer::timeout, socket, [this, socket, timer, drip] {
      if (socket->state() != QAbstractSocket::ConnectedState || sent >= sendLimit) {
        timer->stop();
        return;
      }
      // Keep the socket's own buffer small: write only what the peer has taken.
      if (socket->bytesToWrite() > 1024 * 1024) return;
      const QByteArray chunk(drip ? 1 : 256 * 1024, ' ');
      sent += socket->write(chunk);
    });
  }

  void sendInPieces(QTcpSocket* socket) {
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  QByteArray::number(pieces.size()) + "\r\n\r\n");
    auto* timer = new QTimer(socket);
    timer->start(1);
    connect(timer, &QTimer::timeout, socket, [this, socket, timer] {
      const qint64 end = closeAfter >= 0 ? std::min(closeAfter, qint64(pieces.size())) : qint64(pieces.size());
      if (socket->state() != QAbstractSocket::ConnectedState) {
        timer->stop();
        return;
      }
      if (sent >= end) {
        timer->stop();
        if (closeAfter >= 0) socket->disconnectFromHost();
        return;
      }
      const qint64 n = std::min(pieceSize, end - sent);
      sent += socket->write(pieces.mid(sent, n));
      socket->flush();
    });
  }
};

