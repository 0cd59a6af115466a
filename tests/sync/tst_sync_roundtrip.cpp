// Two clients of one account, each a sync_client process with its own data folder, through
// the development server: what one makes, edits and deletes appears, changes and vanishes
// on the other, kind by kind.
#include "dev_server.h"

#include "base/json/json_util.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestSyncRoundtrip : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<DevServer> m_server;
  QTemporaryDir m_dir;
  QString m_api;

  struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
  };
  // Runs the client while this process keeps serving.
  Run client(const QString& name, const QStringList& args) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_QPA_PLATFORM"_s, u"offscreen"_s);
    env.insert(u"DBUS_SESSION_BUS_ADDRESS"_s, u"disabled:"_s);
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(SYNC_CLIENT_PATH),
            QStringList{u"--data"_s, m_dir.path() + u'/' + name, u"--api"_s, m_api} + args);
    QEventLoop loop;
    connect(&p, &QProcess::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    if (p.state() != QProcess::NotRunning) loop.exec();
    Run r;
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
  }
  bool ok(const QString& name, const QStringList& args) {
    const Run r = client(name, args);
    if (r.status != 0) qWarning("%s %s failed: %s", qPrintable(name), qPrintable(args.join(u' ')), r.err.constData());
    return r.status == 0;
  }
  OrderedJson dump(const QString& name) { return Json::parse(client(name, {u"dump"_s}).out); }

private Q_SLOTS:
  void initTestCase() {
    m_server = std::make_unique<DevServer>(DevServer::Options{m_dir.path() + u"/server"_s, u"4321"_s, {}, {}});
    const quint16 port = m_server->start();
    QVERIFY(port != 0);
    m_api = u"http://127.0.0.1:"_s + QString::number(port) + u"/v2/"_s;
  }

  void twoClientsAgree() {
    QVERIFY(ok(u"a"_s,
               {u"register"_s, u"--email"_s, u"cook@example.org"_s, u"--password"_s, u"pw"_s, u"--code"_s, u"4321"_s}));
    QVERIFY(ok(u"a"_s, {u"seed"_s, u"8"_s, u"--seed"_s, u"5"_s}));
    QVERIFY(ok(u"a"_s, {u"sync"_s}));
    QVERIFY(ok(u"b"_s, {u"sign-in"_s, u"--email"_s, u"cook@example.org"_s, u"--password"_s, u"pw"_s}));
    QVERIFY(ok(u"b"_s, {u"sync"_s}));
    const OrderedJson first = dump(u"a"_s);
    QCOMPARE(dump(u"b"_s), first);
    for (const char* kind :
         {"recipes", "tags", "recipeTagLinks", "notes", "plans", "planConditions", "inventory", "others"})
      QVERIFY2(!first[kind].empty(), kind);

    // Edits and deletions on b reach a.
    QVERIFY(ok(u"b"_s, {u"mutate"_s, u"2"_s, u"--seed"_s, u"7"_s}));
    QVERIFY(ok(u"b"_s, {u"sync"_s}));
    QVERIFY(ok(u"a"_s, {u"sync"_s}));
    const OrderedJson second = dump(u"a"_s);
    QCOMPARE(dump(u"b"_s), second);
    QVERIFY(second != first);
    QVERIFY(second["recipes"].size() < first["recipes"].size());
    QVERIFY(second["plans"].size() < first["plans"].size());
    QVERIFY(second["inventory"].size() < first["inventory"].size());
    QVERIFY(second["others"] != first["others"]);

    // And back the other way, with both sides changed before they meet.
    QVERIFY(ok(u"a"_s, {u"mutate"_s, u"1"_s, u"--seed"_s, u"8"_s}));
    QVERIFY(ok(u"b"_s, {u"seed"_s, u"2"_s, u"--seed"_s, u"9"_s}));
    QVERIFY(ok(u"a"_s, {u"sync"_s}));
    QVERIFY(ok(u"b"_s, {u"sync"_s}));
    QVERIFY(ok(u"a"_s, {u"sync"_s}));
    QCOMPARE(dump(u"a"_s), dump(u"b"_s));
  }

  void failuresExitNonZero() {
    const Run r = client(u"c"_s, {u"sync"_s});
    QVERIFY(r.status != 0);
    QVERIFY(!r.err.isEmpty());
    const Run wrong = client(u"c"_s, {u"sign-in"_s, u"--email"_s, u"cook@example.org"_s, u"--password"_s, u"nope"_s});
    QVERIFY(wrong.status != 0);
    QVERIFY(ok(u"t"_s, {u"register-tourist"_s}));
    QVERIFY(ok(u"t"_s, {u"sync"_s}));
  }
};

QTEST_GUILESS_MAIN(TestSyncRoundtrip)
#include "tst_sync_roundtrip.moc"
