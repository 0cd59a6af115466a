// Two clients of one account, each a sync_client process with its own data folder, through
// the development server: what one makes, edits and deletes appears, changes and vanishes
// on the other, kind by kind.
#include "dev_server.h"
#include "sync_client_runner.h"

#include "base/json/json_util.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestSyncRoundtrip : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<DevServer> m_server;
  QTemporaryDir m_dir;
  QString m_api;

  std::unique_ptr<SyncClientRunner> m_clients;
  SyncClientRunner::Run client(const QString& name, const QStringList& args) { return m_clients->client(name, args); }
  bool ok(const QString& name, const QStringList& args) { return m_clients->ok(name, args); }
  OrderedJson dump(const QString& name) { return Json::parse(client(name, {u"dump"_s}).out); }

private Q_SLOTS:
  void initTestCase() {
    m_server = std::make_unique<DevServer>(DevServer::Options{m_dir.path() + u"/server"_s, u"4321"_s, {}, {}});
    const quint16 port = m_server->start();
    QVERIFY(port != 0);
    m_api = u"http://127.0.0.1:"_s + QString::number(port) + u"/v2/"_s;
    m_clients = std::make_unique<SyncClientRunner>(QStringLiteral(SYNC_CLIENT_PATH), m_dir.path(), m_api);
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
    // Both edited the same list: b's upload replaced a's newer copy on the server, a sent its
    // copy again when it saw b's, and b takes it at its next sync.
    QVERIFY(ok(u"b"_s, {u"sync"_s}));
    QCOMPARE(dump(u"a"_s), dump(u"b"_s));
  }

  void failuresExitNonZero() {
    const auto r = client(u"c"_s, {u"sync"_s});
    QVERIFY(r.status != 0);
    QVERIFY(!r.err.isEmpty());
    const auto wrong = client(u"c"_s, {u"sign-in"_s, u"--email"_s, u"cook@example.org"_s, u"--password"_s, u"nope"_s});
    QVERIFY(wrong.status != 0);
    QVERIFY(ok(u"t"_s, {u"register-tourist"_s}));
    QVERIFY(ok(u"t"_s, {u"sync"_s}));
  }
};

QTEST_GUILESS_MAIN(TestSyncRoundtrip)
#include "tst_sync_roundtrip.moc"
