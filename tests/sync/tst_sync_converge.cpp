// Two and three devices of one account, each a sync_client process over the real storage
// and sync code with its own data folder, through the development server (and through a
// proxy that cuts exchanges): each makes its own shopping list, meal times and pantry
// groups before its first sync and edits them between syncs, the syncs come in the order of
// each row of the table, and afterwards every device holds the same notebook and a further
// sync changes nothing.
#include "cutting_proxy.h"
#include "dev_server.h"
#include "sync_client_runner.h"

#include "base/json/json_util.h"

#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const QString kEmail = u"converge@example.org"_s;
const QString kPassword = u"pw"_s;
}  // namespace

class TestSyncConverge : public QObject {
  Q_OBJECT

private:
  // Runs one script on fresh devices: "a+" makes device a (signed in, its own lists and a few
  // recipes), "a" syncs it, "a*" edits its lists (and "a!" edits and deletes some of its
  // rows besides). Then every device syncs in turn, once per device, and all must agree.
  void converge(const QString& script, bool cutting) {
    QTemporaryDir dir;
    DevServer server(DevServer::Options{dir.path() + u"/server"_s, u"4321"_s, {}, {}});
    const quint16 port = server.start();
    QVERIFY(port != 0);
    std::unique_ptr<CuttingProxy> proxy;
    quint16 entry = port;
    if (cutting) {
      proxy = std::make_unique<CuttingProxy>(u"127.0.0.1"_s, port);
      // Every second sync call loses its answer after the server stored what it sent, and
      // every fifth never reaches the server whole.
      proxy->cut = [](const QString& path, int n) -> std::optional<CuttingProxy::Cut> {
        if (!path.endsWith(u"/api/data/sync"_s)) return std::nullopt;
        if (n % 5 == 4) return CuttingProxy::Cut::request;
        if (n % 2 == 1) return CuttingProxy::Cut::answer;
        return std::nullopt;
      };
      entry = proxy->start();
      QVERIFY(entry != 0);
    }
    const SyncClientRunner clients(QStringLiteral(SYNC_CLIENT_PATH), dir.path(),
                                   u"http://127.0.0.1:"_s + QString::number(entry) + u"/v2/"_s);
    QStringList devices;
    quint32 seed = 1;
    bool registered = false;
    for (const QString& step : script.split(u' ', Qt::SkipEmptyParts)) {
      const QString device = step.left(1);
      const QString what = step.mid(1);
      if (what == u"+"_s) {
        const QStringList account{u"--email"_s, kEmail, u"--password"_s, kPassword};
        QVERIFY(clients.ok(device, (registered ? QStringList{u"sign-in"_s}
                                               : QStringList{u"register"_s, u"--code"_s, u"4321"_s}) +
                                       account));
        registered = true;
        devices << device;
        QVERIFY(clients.ok(device, {u"seed"_s, u"2"_s, u"--seed"_s, QString::number(seed++)}));
      } else if (what == u"*"_s || what == u"!"_s) {
        if (what == u"!"_s) QVERIFY(clients.ok(device, {u"mutate"_s, u"1"_s, u"--seed"_s, QString::number(seed++)}));
        QVERIFY(clients.ok(device, {u"edit-lists"_s, u"--seed"_s, QString::number(seed++)}));
      } else {
        QVERIFY2(what.isEmpty(), qPrintable(step));
        // Through the proxy a sync may fail: what it sent or missed goes at a later one.
        const auto run = clients.client(device, {u"sync"_s});
        if (!cutting) QVERIFY2(run.status == 0, run.err.constData());
      }
    }
    if (proxy) proxy->cut = nullptr;

    for (int round = 0; round < devices.size(); ++round)
      for (const QString& device : devices) QVERIFY(clients.ok(device, {u"sync"_s}));
    const auto dump = [&](const QString& device) { return Json::parse(clients.client(device, {u"dump"_s}).out); };
    const OrderedJson first = dump(devices.first());
    QCOMPARE(first["others"].size(), size_t(3));
    for (const QString& device : devices.mid(1)) {
      const OrderedJson other = dump(device);
      for (const auto& [kind, rows] : first.items())
        QVERIFY2(other[kind] == rows, qPrintable(device + u" differs from "_s + devices.first() + u" in "_s +
                                                 QString::fromStdString(kind) + u":\n"_s +
                                                 QString::fromStdString(other[kind].dump()) + u"\n"_s +
                                                 QString::fromStdString(rows.dump())));
    }

    // A further sync of every device sends nothing and changes nothing.
    const qint64 account = 10001;  // the server's first account
    const qint64 usn = server.serverUsn(account);
    QVERIFY(usn > 0);
    for (const QString& device : devices) {
      QVERIFY(clients.ok(device, {u"sync"_s}));
      QCOMPARE(dump(device), first);
    }
    QCOMPARE(server.serverUsn(account), usn);
    if (proxy) QVERIFY(proxy->cuts > 0);
  }

  void table() {
    QTest::addColumn<QString>("script");
    // Own lists on both before either syncs, then the first syncs in either order.
    QTest::newRow("own lists, a first") << u"a+ b+ a b"_s;
    QTest::newRow("own lists, b first") << u"a+ b+ b a"_s;
    QTest::newRow("own lists, a twice first") << u"a+ b+ a a b b a"_s;
    // Edits on both sides between syncs, in turn and crossing.
    QTest::newRow("edits in turn") << u"a+ b+ a b a* b* a b b* a a* b"_s;
    QTest::newRow("edits crossing") << u"a+ b+ b a a* b* b* a b a* a*"_s;
    QTest::newRow("edits, one device behind") << u"a+ b+ a a* a a* a b* b"_s;
    QTest::newRow("edits of every kind") << u"a+ b+ a b a! b! b a a! b"_s;
    // Three devices; the third starts after the first two have met.
    QTest::newRow("three, in turn") << u"a+ b+ c+ a b c a* b* c* c b a"_s;
    QTest::newRow("three, crossing") << u"a+ b+ c+ c a b b* a* a b c* c"_s;
    QTest::newRow("three, the third late") << u"a+ b+ a b a* b* b a c+ c"_s;
    QTest::newRow("three, all edit before any sync") << u"a+ b+ c+ a* b* c* b c a"_s;
  }

private Q_SLOTS:
  void converges_data() { table(); }
  void converges() {
    QFETCH(QString, script);
    converge(script, false);
  }

  void convergesThroughCuts_data() { table(); }
  void convergesThroughCuts() {
    QFETCH(QString, script);
    converge(script, true);
  }
};

QTEST_GUILESS_MAIN(TestSyncConverge)
#include "tst_sync_converge.moc"
