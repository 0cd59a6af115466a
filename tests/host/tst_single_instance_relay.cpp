// The single-instance relay: a later start hands its file to the running instance, which
// turns it into WM_COPYDATA on the platform thread; malformed frames and stale sockets.

#include "base/channel/method_channel.h"
#include "handed_files.h"
#include "plugin_host.h"
#include "plugin_loader.h"
#include "single_instance_relay.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cstring>
#include <mutex>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// Helper mode: the test executable plays a later start of the program.
constexpr char kHelperFlag[] = "--as-later-start";

int runAsLaterStart(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QStringList args = QCoreApplication::arguments();
  const QString server = args.at(2);
  args.remove(1, 2);  // what is left is the program's own command line
  QString data;
  if (args.size() > 1 && args.at(1).startsWith(u"--data="_s)) data = args.takeAt(1).mid(7);
  SingleInstanceRelay relay(server, data);
  const SingleInstanceRelay::Role role = relay.start();
  if (role == SingleInstanceRelay::Role::Refused) return 11;
  if (role != SingleInstanceRelay::Role::Secondary) return 10;
  return relay.handOver(args);
}

// What the test's window delegate saw, copied on the platform thread.
struct CopyDataLog {
  std::mutex mutex;
  QList<QByteArray> payloads;  // exactly cbData bytes
  int messages = 0;

  static int delegate(void*, uint32_t message, uint64_t, int64_t lparam, int64_t*, void* user) {
    auto* log = static_cast<CopyDataLog*>(user);
    std::lock_guard lock(log->mutex);
    ++log->messages;
    if (message == SL_WM_COPYDATA) {
      const auto* data = reinterpret_cast<const SlCopyData*>(lparam);
      log->payloads.append(QByteArray(static_cast<const char*>(data->lpData), data->cbData));
    }
    return 0;
  }
  QList<QByteArray> snapshot() {
    std::lock_guard lock(mutex);
    return payloads;
  }
};

QByteArray frame(quint32 declared, const QByteArray& body) {
  QByteArray out(4, '\0');
  qToLittleEndian<quint32>(declared, out.data());
  return out + body;
}

}  // namespace

class TestSingleInstanceRelay : public QObject {
  Q_OBJECT

private:
  QTemporaryDir m_dir;
  std::unique_ptr<PluginHost> m_host;
  std::unique_ptr<SingleInstanceRelay> m_relay;
  std::unique_ptr<HandedFiles> m_handed;
  CopyDataLog m_log;
  QString m_server;

  // The relay as the program wires it, with the plug-ins loaded unless said otherwise.
  void useRelay(std::unique_ptr<SingleInstanceRelay> relay, bool pluginsLoaded = true) {
    m_handed.reset();
    m_relay = std::move(relay);
    m_handed = std::make_unique<HandedFiles>(*m_relay, *m_host);
    if (pluginsLoaded) m_handed->pluginsLoaded();
  }

  // busy: this thread waits for the helper without running its event loop, as a first
  // instance busy with other work does.
  int laterStart(const QStringList& programArgs, const QString& workingDir = {}, bool busy = false) {
    QProcess process;
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(QStringList{QString::fromLatin1(kHelperFlag), m_server} + programArgs);
    if (!workingDir.isEmpty()) process.setWorkingDirectory(workingDir);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    QSignalSpy finished(&process, &QProcess::finished);
    process.start();
    if (busy) {
      if (!process.waitForFinished(20000)) return -1;
    } else if (!finished.wait(20000)) {
      return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
  }

private Q_SLOTS:
  void init() {
    static int serial = 0;
    m_server = m_dir.filePath(u"relay-%1"_s.arg(++serial));  // a fresh socket per case
    {
      std::lock_guard lock(m_log.mutex);
      m_log.payloads.clear();
      m_log.messages = 0;
    }
    m_host = std::make_unique<PluginHost>();
    m_host->start();
    SlPluginRegistrar* registrar = m_host->createRegistrar(u"probe"_s);
    QVERIFY(registrar->api->add_window_delegate(registrar, &CopyDataLog::delegate, &m_log) > 0);
    useRelay(std::make_unique<SingleInstanceRelay>(m_server));
  }
  void cleanup() {
    m_handed.reset();
    m_relay.reset();
    m_host.reset();
  }

  void laterStartHandsItsFileOver_data() {
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("expected");  // relative to the helper's folder when not absolute
    QTest::newRow("relative") << u"sub/recipes 1.cb1"_s << u"sub/recipes 1.cb1"_s;
    QTest::newRow("absolute non-ASCII") << u"/data/汤谱.cb1"_s << u"/data/汤谱.cb1"_s;
  }
  void laterStartHandsItsFileOver() {
    QFETCH(QString, argument);
    QFETCH(QString, expected);
    QCOMPARE(m_relay->start(), SingleInstanceRelay::Role::Primary);
    const QString workDir = m_dir.path();
    QCOMPARE(laterStart({argument}, workDir), 0);
    const QString absolute = QDir::isAbsolutePath(expected) ? expected : QDir(workDir).filePath(expected);
    QTRY_COMPARE(m_log.snapshot().size(), 1);
    // cbData counts the terminating NUL; the bytes are the UTF-8 path and that NUL.
    QCOMPARE(m_log.snapshot().first(), absolute.toUtf8() + '\0');
  }

  // A later start while the first instance is busy (its UI thread stuck in other work, and
  // before its plug-ins are loaded): the start is answered at once, and the file reaches the
  // program when the thread is free and the file-open plug-in is there. Waiting on the UI thread
  // for the answer, the start gave up after 5 s and the file was lost.
  void busyFirstInstanceTakesTheFileLater() {
    useRelay(std::make_unique<SingleInstanceRelay>(m_server), false);
    QCOMPARE(m_relay->start(), SingleInstanceRelay::Role::Primary);
    QCOMPARE(laterStart({u"/x/busy 1.cb1"_s}, {}, true), 0);
    QCOMPARE(laterStart({u"/x/busy 2.cb1"_s}, {}, true), 0);
    QCoreApplication::processEvents();
    QCOMPARE(m_log.snapshot().size(), 0);  // no file-open plug-in yet
    m_handed->pluginsLoaded();
    QTRY_COMPARE(m_log.snapshot().size(), 2);
    QCOMPARE(m_log.snapshot(), (QList<QByteArray>{QByteArrayLiteral("/x/busy 1.cb1\0"), QByteArrayLiteral("/x/busy 2.cb1\0")}));
  }

  void laterStartWithoutFileDeliversNothing() {
    QCOMPARE(m_relay->start(), SingleInstanceRelay::Role::Primary);
    QCOMPARE(laterStart({u"--some-option"_s}), 0);
    QCOMPARE(laterStart({u"/x/after.cb1"_s}), 0);
    QTRY_COMPARE(m_log.snapshot().size(), 1);  // only the second start had a file
    QCOMPARE(m_log.snapshot().first(), QByteArrayLiteral("/x/after.cb1\0"));
  }

  // Two starts on one data folder whose runtime folders (and so sockets) differ: the later one
  // finds the first through the data folder and hands its file over; with the holder not
  // answering it refuses to run.
  void oneInstancePerDataFolder() {
    const QString data = m_dir.filePath(u"data-%1"_s.arg(QFileInfo(m_server).fileName()));
    useRelay(std::make_unique<SingleInstanceRelay>(m_server, data));
    QCOMPARE(m_relay->start(), SingleInstanceRelay::Role::Primary);
    const QString otherRuntime = m_server + u"-other-runtime"_s;
    const auto start = [&](const QString& file) {
      QProcess process;
      process.setProgram(QCoreApplication::applicationFilePath());
      process.setArguments({QString::fromLatin1(kHelperFlag), otherRuntime, u"--data="_s + data, file});
      process.setProcessChannelMode(QProcess::ForwardedChannels);
      QSignalSpy finished(&process, &QProcess::finished);
      process.start();
      if (!finished.wait(20000)) return -1;
      return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    };
    QCOMPARE(start(u"/x/other.cb1"_s), 0);
    QTRY_COMPARE(m_log.snapshot().size(), 1);
    QCOMPARE(m_log.snapshot().first(), QByteArrayLiteral("/x/other.cb1\0"));
    // The holder stops answering (its socket gone) while it still holds the data folder.
    QVERIFY(QFile::remove(m_server));
    QCOMPARE(start(u"/x/late.cb1"_s), 11);
    QCOMPARE(m_log.snapshot().size(), 1);
  }

  void laterStartFailsWhenNoInstanceRuns() {
    // Nobody listens, so the helper becomes the first instance itself.
    QCOMPARE(laterStart({u"/x/a.cb1"_s}), 10);
  }

  // A crashed first instance leaves its socket file behind; the next start takes over.
  void staleSocketIsReplaced() {
    const QByteArray path = QFile::encodeName(m_server);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    QVERIFY(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    QVERIFY(size_t(path.size()) < sizeof(address.sun_path));
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    QCOMPARE(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ::close(fd);  // never listened, never removed: a dead socket file
    QVERIFY(QFile::exists(m_server));

    QCOMPARE(m_relay->start(), SingleInstanceRelay::Role::Primary);
    QCOMPARE(laterStart({u"/x/b.cb1"_s}), 0);
    QTRY_COMPARE(m_log.snapshot().size(), 1);
  }

  // Qt's listen() with access options would replace a live socket; a second relay must defer.
  void secondRelayDoesNotTakeOverARunningOne() {
    QCOMPARE(m_relay->start(), SingleInstanceRelay::Role::Primary);
    SingleInstanceRelay other(m_server);
    QCOMPARE(other.start(), SingleInstanceRelay::Role::Secondary);
    QCOMPARE(laterStart({u"/x/c.cb1"_s}), 0);
    QTRY_COMPARE(m_log.snapshot().size(), 1);
  }

  void socketIsUserOnly() {
    QCOMPARE(m_relay->start(), SingleInstanceRelay::Role::Primary);
    const QFile::Permissions perms = QFileInfo(m_relay->fullServerName()).permissions();
    QVERIFY(!(perms & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther)));
  }

  void malformedFramesAreRefused_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("answered");  // a refusal byte comes back before the close
    QTest::newRow("too long") << frame(SingleInstanceRelay::kMaxPathBytes + 1, "x") << true;
    QTest::newRow("huge length") << frame(0xffffffffu, "x") << true;
    QTest::newRow("empty path") << frame(0, {}) << true;
    QTest::newRow("NUL inside") << frame(5, QByteArrayLiteral("/a\0bc")) << true;
    QTest::newRow("not UTF-8") << frame(3, QByteArrayLiteral("/\xff\xfe")) << true;
    QTest::newRow("truncated") << frame(10, "/abc") << false;
    QTest::newRow("header only part") << QByteArrayLiteral("\x05\x00") << false;
  }
  void malformedFramesAreRefused() {
    QFETCH(QByteArray, bytes);
    QFETCH(bool, answered);
    QCOMPARE(m_relay->start(), SingleInstanceRelay::Role::Primary);
    QSignalSpy received(m_relay.get(), &SingleInstanceRelay::pathReceived);
    {
      QLocalSocket socket;
      socket.connectToServer(m_server);
      QVERIFY(socket.waitForConnected(5000));
      socket.write(bytes);
      QVERIFY(socket.waitForBytesWritten(5000));
      if (answered) {
        QTRY_VERIFY(socket.bytesAvailable() > 0 || socket.state() == QLocalSocket::UnconnectedState);
        QCOMPARE(socket.read(1), QByteArray(1, '\0'));
      }
      socket.abort();
    }
    // The server still serves a good start afterwards, and only that one got through.
    QCOMPARE(laterStart({u"/x/good.cb1"_s}), 0);
    QTRY_COMPARE(m_log.snapshot().size(), 1);
    QCOMPARE(received.size(), 1);
    QCOMPARE(m_log.snapshot().first(), QByteArrayLiteral("/x/good.cb1\0"));
  }

  // The whole road: a later start's file reaches the program as "openFile" through the
  // file-open plug-in.
  void fileOpenPluginTurnsTheFileIntoOpenFile() {
#ifndef SL_DOCKLATCH_DIR
    QSKIP("the file-open plug-in is not built");
#else
    const auto outcomes =
        PluginLoader::load(*m_host, QStringLiteral(SL_DOCKLATCH_DIR), {PluginLoader::defaultPlugins().at(1)});
    QVERIFY2(outcomes.first().loaded, qPrintable(outcomes.first().error));
    MethodChannel channel(*m_host, u"com.vennic/docklatch"_s);
    QStringList opened;
    channel.setMethodCallHandler([&](const sl::MethodCall& call, MethodChannel::Responder respond) {
      if (call.method == "openFile") opened.append(sl_qt::str(call.arguments));
      respond(sl::MethodReply::success());
    });
    QCOMPARE(m_relay->start(), SingleInstanceRelay::Role::Primary);
    QCOMPARE(laterStart({u"/r/汤.cb1"_s}), 0);
    QTRY_COMPARE(opened, QStringList{u"/r/汤.cb1"_s});
    // The plug-in does not consume the message: the host's other delegates still see it.
    QTRY_COMPARE(m_log.snapshot().size(), 1);
#endif
  }

  void fileArgument_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("expected");
    const QString cwd = QDir::currentPath();
    QTest::newRow("none") << QStringList{u"savorlark"_s} << u""_s;
    QTest::newRow("options only") << QStringList{u"savorlark"_s, u"--self-test"_s} << u""_s;
    QTest::newRow("relative") << QStringList{u"savorlark"_s, u"a.cb1"_s} << cwd + u"/a.cb1"_s;
    QTest::newRow("absolute after option") << QStringList{u"savorlark"_s, u"-v"_s, u"/r/b.cb1"_s} << u"/r/b.cb1"_s;
    QTest::newRow("dash file after --") << QStringList{u"savorlark"_s, u"--"_s, u"-c.cb1"_s} << cwd + u"/-c.cb1"_s;
  }
  void fileArgument() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, expected);
    QCOMPARE(SingleInstanceRelay::fileArgument(arguments), expected);
  }
};

int main(int argc, char** argv) {
  if (argc >= 3 && qstrcmp(argv[1], kHelperFlag) == 0) return runAsLaterStart(argc, argv);
  QCoreApplication app(argc, argv);
  TestSingleInstanceRelay test;
  QTEST_SET_MAIN_SOURCE_PATH
  return QTest::qExec(&test, argc, argv);
}

#include "tst_single_instance_relay.moc"
