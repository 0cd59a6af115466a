#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

class QLockFile;

// Keeps one running instance per user and notebook: the first start listens on a user-only
// local socket and, with a data folder, holds a lock beside the data naming that socket; a
// later start hands its file argument to the first and exits, also when its runtime folder
// (where the socket lives) differs, and one that can reach no instance holding the data refuses.
//
// Wire form (client -> server): a 4-byte little-endian length and that many bytes of UTF-8
// path; the server answers one byte (1 = accepted, 0 = refused) and closes.
//
// The socket is served on a thread of its own: a start that hands its file over while this
// instance's UI thread is busy (a long load or plan run) is answered at once, and the path
// waits in the UI thread's queue until it is free, instead of the later start giving up.
class SingleInstanceRelay : public QObject {
  Q_OBJECT

public:
  // Refused: another live instance holds the data folder and cannot be reached.
  enum class Role { Primary, Secondary, Failed, Refused };

  // A local peer is still outside input: frames are bounded and slow peers are cut off.
  static constexpr qint64 kMaxPathBytes = 64 * 1024;
  static constexpr int kPeerTimeoutMs = 5000;

  // serverName: a plain name or an absolute socket path.
  // dataFolder: the folder of the notebooks (none: the socket alone decides).
  explicit SingleInstanceRelay(QString serverName, QString dataFolder = {}, QObject* parent = nullptr);
  ~SingleInstanceRelay() override;

  // The socket of this OS user, in the user's private runtime folder.
  static QString defaultServerName();
  // The file argument of a start: the first argument that is not an option (everything
  // after "--" counts as a file), made absolute against the starting process's folder.
  static QString fileArgument(const QStringList& arguments);

  // Listens when no instance runs (removing the socket a crashed instance left behind);
  // Secondary when another instance answers.
  Role start();
  // For a start that found another instance running: hands it this start's file argument,
  // if any. Returns the exit code for this start.
  int handOver(const QStringList& arguments) const;
  // Client side: sends one path to the running instance and waits for its answer.
  bool sendPath(const QString& path, int timeoutMs = kPeerTimeoutMs) const;

  [[nodiscard]] QString serverName() const { return m_serverName; }
  [[nodiscard]] QString fullServerName() const;

Q_SIGNALS:
  // A path sent by a later start, as NUL-free UTF-8; emitted on this object's thread.
  void pathReceived(const QByteArray& utf8Path);

private:
  class Listener;

  bool listen();
  [[nodiscard]] bool otherInstanceAnswers() const;
  // The data folder's lock: taken (true), or held by another live process.
  bool takeDataLock();
  [[nodiscard]] QString socketNoteOfData() const;

  QString m_serverName;
  QString m_dataFolder;
  std::unique_ptr<QLockFile> m_dataLock;
  QThread m_thread;
  Listener* m_listener = nullptr;  // lives on m_thread
  QString m_listeningName;         // the socket's full name once listening
};
