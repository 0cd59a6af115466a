#include "request_gate.h"

#include <QTcpSocket>
#include <QTimer>

namespace {
// A head larger than this is not a request of the program.
constexpr qsizetype kMaxHeadBytes = 64 * 1024;

// Follows the byte stream of one connection, request after request, looking at each head
// before the HTTP server's own reader (connected later) takes the bytes.
class RequestGate : public QObject {
public:
  RequestGate(QTcpSocket* socket, GatedTcpServer::Screen screen)
      : QObject(socket), m_socket(socket), m_screen(std::move(screen)) {}

  void onReadyRead() {
    const QByteArray fresh = m_socket->peek(m_socket->bytesAvailable());
    qsizetype pos = 0;
    while (pos < fresh.size()) {
      if (m_bodyLeft > 0) {
        const qint64 take = qMin<qint64>(m_bodyLeft, fresh.size() - pos);
        m_bodyLeft -= take;
        pos += take;
        continue;
      }
      const qsizetype before = m_head.size();
      m_head.append(fresh.constData() + pos, fresh.size() - pos);
      const qsizetype end = m_head.indexOf("\r\n\r\n", qMax<qsizetype>(0, before - 3));
      if (end < 0) {
        if (m_head.size() > kMaxHeadBytes) refuse({431, "{\"code\":431,\"msg\":\"request head too large\"}"});
        return;
      }
      if (end > kMaxHeadBytes) {
        refuse({431, "{\"code\":431,\"msg\":\"request head too large\"}"});
        return;
      }
      pos += end + 4 - before;
      const GateHead head = parse(m_head.left(end));
      m_head.clear();
      if (head.method.isEmpty()) continue;  // blank lines between requests
      if (head.headers.contains("transfer-encoding")) {
        refuse({411, "{\"code\":411,\"msg\":\"a declared length is required\"}"});
        return;
      }
      if (auto refusal = m_screen(head)) {
        refuse(*refusal);
        return;
      }
      m_bodyLeft = head.headers.value("content-length").toLongLong();
    }
  }

private:
  static GateHead parse(const QByteArray& text) {
    GateHead head;
    const QList<QByteArray> lines = text.trimmed().split('\n');
    if (lines.isEmpty() || lines.first().trimmed().isEmpty()) return head;
    const QList<QByteArray> first = lines.first().trimmed().split(' ');
    head.method = first.value(0);
    head.path = QString::fromUtf8(first.value(1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
      const qsizetype colon = lines[i].indexOf(':');
      if (colon > 0) head.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    return head;
  }

  // Answers at once and closes; whatever body follows is read and dropped, so the answer
  // is not lost to a reset, and the connection ends after a short grace.
  void refuse(const GateRefusal& refusal) {
    QObject::disconnect(m_socket, &QIODevice::readyRead, nullptr, nullptr);
    m_socket->readAll();
    QTcpSocket* socket = m_socket;
    connect(socket, &QIODevice::readyRead, socket, [socket] { socket->skip(socket->bytesAvailable()); });
    socket->write("HTTP/1.1 " + QByteArray::number(refusal.status) +
                  " Refused\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
                  QByteArray::number(refusal.body.size()) + "\r\n\r\n" + refusal.body);
    QTimer::singleShot(2000, socket, [socket] { socket->abort(); });
  }

  QTcpSocket* m_socket;
  GatedTcpServer::Screen m_screen;
  QByteArray m_head;
  qint64 m_bodyLeft = 0;
};
}  // namespace

void GatedTcpServer::incomingConnection(qintptr descriptor) {
  auto* socket = new QTcpSocket(this);
  if (!socket->setSocketDescriptor(descriptor)) {
    delete socket;
    return;
  }
  // Connected before the HTTP server's reader, so the gate sees every byte first.
  auto* gate = new RequestGate(socket, m_screen);
  connect(socket, &QIODevice::readyRead, gate, &RequestGate::onReadyRead);
  addPendingConnection(socket);
}
