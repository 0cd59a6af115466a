#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QTcpServer>

#include <functional>
#include <optional>

class QTcpSocket;

// What the gate knows of a request before its body: method, path and headers (names in
// lower case).
struct GateHead {
  QByteArray method;
  QString path;
  QHash<QByteArray, QByteArray> headers;
};

// An answer given in place of reading the body; the connection closes after it.
struct GateRefusal {
  int status = 400;
  QByteArray body;
};

// A listening socket whose connections pass a gate before the HTTP server reads them: each
// request's head is read first, and a request the gate refuses (a body over the cap, no
// declared length, an unsigned call) is answered at once and its body never kept.
class GatedTcpServer : public QTcpServer {
public:
  using Screen = std::function<std::optional<GateRefusal>(const GateHead&)>;
  GatedTcpServer(Screen screen, QObject* parent) : QTcpServer(parent), m_screen(std::move(screen)) {}

protected:
  void incomingConnection(qintptr descriptor) override;

private:
  Screen m_screen;
};
