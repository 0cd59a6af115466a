#include "single_instance_relay.h"

#include "app/app.h"
#include "base/file/safe_file_writer.h"

#include "host_log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTimer>
#include <QtEndian>

#include <cstdio>

#ifdef Q_OS_LINUX
#include <sys/socket.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kHeaderBytes = 4;
constexpr int kMaxConnections = 16;
constexpr char kAccepted = 1;
constexpr char kRefused = 0;

QString userTag() {
#ifdef Q_OS_UNIX
  return QString::number(::getuid());
#else
  return qEnvironmentVariable("USERNAME", u"user"_s);
#endif
}

bool isAcceptablePath(const QByteArray& utf8) {
  if (utf8.isEmpty() || utf8.contains('\0')) return false;
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(utf8);
  return !decoder.hasError() && !text.isEmpty();
}

bool peerIsSameUser(QLocalSocket* socket) {
#ifdef Q_OS_LINUX
  struct ucred cred {};
  socklen_t len = sizeof(cred);
  const auto fd = static_cast<int>(socket->socketDescriptor());
  if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
  return cred.uid == ::geteuid();
#else
  Q_UNUSED(socket);
  return true;  // the socket's file permissions already limit it to this user
#endif
}

}  // namespace

// The server side, on the relay's thread: reads frames, answers them and hands each good path
// to the relay's thread through its event queue.
class SingleInstanceRelay::Listener : public QObject {
public:
  explicit Listener(SingleInstanceRelay* relay) : m_relay(relay) {}

  // On the listener's thread. The full socket name, or none with the error in why.
  QString listen(const QString& name, QString& why) {
    m_server = std::make_unique<QLocalServer>();
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    m_server->setMaxPendingConnections(kMaxConnections);
    connect(m_server.get(), &QLocalServer::newConnection, this, [this] { onNewConnection(); });
    if (m_server->listen(name)) return m_server->fullServerName();
    why = m_server->errorString();
    m_server.reset();
    return {};
  }

private:
  void onNewConnection() {
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
      socket->setParent(this);
      connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
      const auto open = findChildren<QLocalSocket*>(Qt::FindDirectChildrenOnly).size();
      if (open > kMaxConnections || !peerIsSameUser(socket)) {
        socket->abort();
        socket->deleteLater();
        continue;
      }
      socket->setReadBufferSize(kHeaderBytes + kMaxPathBytes);
      QTimer::singleShot(kPeerTimeoutMs, socket, [socket] { socket->abort(); });
      connect(socket, &QLocalSocket::readyRead, this, [this, socket] { readFrame(socket); });
    }
  }

  void readFrame(QLocalSocket* socket) {
    if (socket->property("sl_done").toBool()) return;
    if (socket->bytesAvailable() < kHeaderBytes) return;
    char header[kHeaderBytes];
    socket->peek(header, kHeaderBytes);
    const qint64 length = qFromLittleEndian<quint32>(header);
    const auto finish = [socket](char answer) {
      socket->setProperty("sl_done", true);
      socket->write(&answer, 1);
      socket->flush();
      socket->disconnectFromServer();
    };
    if (length == 0 || length > kMaxPathBytes) {
      finish(kRefused);
      return;
    }
    if (socket->bytesAvailable() < kHeaderBytes + length) return;
    socket->skip(kHeaderBytes);
    const QByteArray path = socket->read(length);
    if (!isAcceptablePath(path)) {
      finish(kRefused);
      return;
    }
    // Queued before the answer: a start told "taken" has its path in the queue already.
    SingleInstanceRelay* relay = m_relay;
    QMetaObject::invokeMethod(relay, [relay, path] { Q_EMIT relay->pathReceived(path); }, Qt::QueuedConnection);
    finish(kAccepted);
  }

  SingleInstanceRelay* m_relay;
  std::unique_ptr<QLocalServer> m_server;
};

SingleInstanceRelay::SingleInstanceRelay(QString serverName, QString dataFolder, QObject* parent)
    : QObject(parent), m_serverName(std::move(serverName)), m_dataFolder(std::move(dataFolder)) {}

SingleInstanceRelay::~SingleInstanceRelay() {
  if (!m_listener) return;
  // Closed on its own thread; nothing is queued to this object after it is gone.
  Listener* listener = m_listener;
  QMetaObject::invokeMethod(listener, [listener] { delete listener; }, Qt::BlockingQueuedConnection);
  m_thread.quit();
  m_thread.wait();
}

QString SingleInstanceRelay::defaultServerName() {
  const QString name = u"savorlark-"_s + userTag();
  // The runtime folder is private to the user (0700), so no other user can squat the name.
  const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return runtime.isEmpty() ? name : QDir(runtime).filePath(name);
}

QString SingleInstanceRelay::fileArgument(const QStringList& arguments) {
  // The receiving instance runs in another folder, so a relative path is resolved here.
  return App::launchFile(arguments);
}

QString SingleInstanceRelay::fullServerName() const {
  if (!m_listeningName.isEmpty()) return m_listeningName;
  return QDir::isAbsolutePath(m_serverName) ? m_serverName : QDir(QDir::tempPath()).filePath(m_serverName);
}

QString SingleInstanceRelay::socketNoteOfData() const { return QDir(m_dataFolder).filePath(u".instance-socket"_s); }

bool SingleInstanceRelay::takeDataLock() {
  if (m_dataFolder.isEmpty() || m_dataLock) return true;
  QDir().mkpath(m_dataFolder);
  auto lock = std::make_unique<QLockFile>(QDir(m_dataFolder).filePath(u".instance.lock"_s));
  // Never stale by age: only a lock whose process has ended is.
  lock->setStaleLockTime(0);
  if (!lock->tryLock(0)) {
    // A lock that cannot even be written (a read-only folder) keeps no one out.
    if (lock->error() != QLockFile::LockFailedError) return true;
    return false;
  }
  m_dataLock = std::move(lock);
  return true;
}

SingleInstanceRelay::Role SingleInstanceRelay::start() {
  if (!m_listeningName.isEmpty()) return Role::Primary;
  if (!takeDataLock()) {
    // Another instance runs on these notebooks: its socket, where its runtime folder put it.
    QFile note(socketNoteOfData());
    const QString named = note.open(QIODevice::ReadOnly) ? QString::fromUtf8(note.read(4096)).trimmed() : QString();
    if (!named.isEmpty()) m_serverName = named;
    if (otherInstanceAnswers()) return Role::Secondary;
    return Role::Refused;
  }
  // Two starts at once must not both remove the socket and listen.
  QLockFile lock(fullServerName() + u".lock"_s);
  if (!lock.tryLock(kPeerTimeoutMs)) hostWarning(u"The single-instance lock was not taken"_s);

  // Ask first: with access options Qt's listen() replaces an existing socket file instead
  // of failing, which would silently take the name from a running instance.
  if (otherInstanceAnswers()) return Role::Secondary;
  // Nobody answers: any socket file left is from an instance that crashed.
  QLocalServer::removeServer(m_serverName);
  if (listen()) {
    // Later starts with another runtime folder find the socket through the data folder.
    if (m_dataLock) SafeFileWriter::tryReplace(socketNoteOfData(), m_listeningName.toUtf8());
    return Role::Primary;
  }
  return Role::Failed;
}

bool SingleInstanceRelay::listen() {
  if (!m_listener) {
    m_thread.setObjectName(u"single-instance"_s);
    m_listener = new Listener(this);
    m_listener->moveToThread(&m_thread);
    m_thread.start();
  }
  QString why;
  QString full;
  Listener* listener = m_listener;
  const QString name = m_serverName;
  QMetaObject::invokeMethod(
      listener, [listener, name, &why, &full] { full = listener->listen(name, why); }, Qt::BlockingQueuedConnection);
  if (full.isEmpty()) {
    hostWarning(u"The single-instance socket %1 could not be opened: %2"_s.arg(m_serverName, why));
    return false;
  }
  m_listeningName = full;
  return true;
}

bool SingleInstanceRelay::otherInstanceAnswers() const {
  QLocalSocket socket;
  socket.connectToServer(m_serverName);
  const bool answered = socket.waitForConnected(1000);
  socket.abort();
  return answered;
}

int SingleInstanceRelay::handOver(const QStringList& arguments) const {
  const QString file = fileArgument(arguments);
  if (file.isEmpty()) {
    std::fprintf(stderr, "savorlark: already running\n");
    return 0;
  }
  if (!sendPath(file)) {
    std::fprintf(stderr, "savorlark: the running instance did not take the file\n");
    return 1;
  }
  return 0;
}

bool SingleInstanceRelay::sendPath(const QString& path, int timeoutMs) const {
  const QByteArray utf8 = path.toUtf8();
  if (!isAcceptablePath(utf8) || utf8.size() > kMaxPathBytes) return false;
  QLocalSocket socket;
  socket.connectToServer(m_serverName);
  if (!socket.waitForConnected(timeoutMs)) return false;
  // The path goes only to this user's own instance (the socket may be named by a file).
  if (!peerIsSameUser(&socket)) return false;
  QByteArray frame(kHeaderBytes, '\0');
  qToLittleEndian<quint32>(static_cast<quint32>(utf8.size()), frame.data());
  frame.append(utf8);
  socket.write(frame);
  if (!socket.waitForBytesWritten(timeoutMs)) return false;
  if (socket.bytesAvailable() < 1 && !socket.waitForReadyRead(timeoutMs)) return false;
  char answer = kRefused;
  return socket.getChar(&answer) && answer == kAccepted;
}
