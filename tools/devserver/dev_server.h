#pragma once

#include "request_gate.h"

#include <QAbstractHttpServer>
#include <QHash>
#include <QHostAddress>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class DevPictureStore;

namespace SQLite {
class Database;
}

// A development server for the program's account and sync endpoints: it checks the
// request sign, registers accounts (tourist included), signs in with e-mail and password,
// keeps each account's rows, tombstones and server usn in SQLite, answers check-sync and
// sync, and stores pictures behind signed PUT addresses (served back over http). It is for
// development and tests only; the production server is the maker's.
class DevServer : public QAbstractHttpServer {
  Q_OBJECT
public:
  struct Options {
    QString dataDir;     // empty: an in-memory store
    QString fixedCode;   // the one verification code accepted; empty: none is
    QString signSalt;    // default: the program's built-in salt
    QString recordFile;  // append every request (secrets blanked) as a JSON line
    // Sign-in tokens older than this end as an expired session (code 120); 0: never.
    qint64 tokenSeconds = 0;
    // The largest request body read; a larger one is refused before it is read.
    qint64 maxBodyBytes = kDefaultMaxBodyBytes;
    // The update notice "/api/config/updateInfo" answers (a JSON object); none: no notice.
    std::optional<QByteArray> updateNotice;
  };
  // The client's answer cap: a first sync of the largest notebook fits many times over.
  static constexpr qint64 kDefaultMaxBodyBytes = 256LL * 1024 * 1024;
  // Far deeper than any request of the program (a sync row is four levels down).
  static constexpr int kMaxJsonDepth = 64;
  // The size of a sync answer's chunks.
  static constexpr qint64 kSyncAnswerPiece = 128 * 1024;
  // What a test can make the server do to requests of an endpoint.
  enum class Fault { none, dropConnection, status500, stall };
  struct Recorded {
    QString path;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
  };

  explicit DevServer(Options options, QObject* parent = nullptr);
  ~DevServer() override;

  // Listens on the address (loopback unless asked otherwise); gives the port, 0 on failure.
  quint16 start(quint16 port = 0, const QHostAddress& address = QHostAddress::LocalHost);
  // The next `times` requests whose path ends with endpoint (e.g. "/api/data/sync") fail so.
  void setFault(const QString& endpoint, Fault fault, int times = 1);
  void setRecording(bool on) { m_recording = on; }
  // Sync answers built whole and sent with their length, instead of in chunks as they are
  // read (tests compare the two).
  void setWholeSyncAnswers(bool whole) { m_wholeSyncAnswers = whole; }
  [[nodiscard]] const QList<Recorded>& recorded() const { return m_recorded; }
  void clearRecorded() { m_recorded.clear(); }
  // Test hooks: the account's server usn, raising it as another device would, whether a
  // row is stored, and a callback run on each request before it is answered.
  qint64 serverUsn(qint64 accountId);
  void raiseUsn(qint64 accountId, qint64 by);
  bool hasRow(qint64 accountId, const QString& listKey, const QString& uid);
  qint64 rowCount(qint64 accountId, const QString& listKey);
  // Ends every sign-in of the account: its next signed call is answered with code 120.
  void expireTokens(qint64 accountId);
  std::function<void(const QString& path)> onRequest;
  // The picture store, for tests (its clock and address lifetime among them).
  DevPictureStore& pictures();

protected:
  // Looks at a request's head before its body is read: refuses a body over the cap and an
  // API call without a sign.
  std::optional<GateRefusal> screen(const GateHead& head) const;
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
  void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
  // The sync call's answer: in chunks as it is read, or whole (setWholeSyncAnswers).
  void answerSync(const QHttpServerRequest& request, QTcpSocket* socket, qint64 account, const QByteArray& body);
  struct Impl;
  std::unique_ptr<Impl> d;
  Options m_options;
  bool m_recording = false;
  bool m_wholeSyncAnswers = false;
  QList<Recorded> m_recorded;
  QHash<QString, QPair<Fault, int>> m_faults;
};
