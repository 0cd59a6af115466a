// The development server against hostile requests: a deeply nested row, a huge body with
// or without a sign, a usn at the top of 64 bits; its expiring sign-ins; and its sync
// answers sent in chunks as they are read.
#include "client_fixture.h"
#include "sync_data_gen.h"
#include "test_fakes.h"

#include "data/net/net_api_config.h"

#include <QTcpSocket>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
const auto kRaw = [](const OrderedJson& v) { return v; };

// A signed call of the signed-in client with a JSON text of its own.
Result<OrderedJson> signedCall(const QString& path, const QString& json) {
  auto api = ApiCache::find<SyncApi>();
  return runTask(api->requestAddTokenAndSign<OrderedJson>(kRaw, true, path, std::nullopt, true, json));
}

// The raw answer of a sync call that sends nothing up (so it changes nothing on the server).
QByteArray rawSyncAnswer(qint64 lastSyncUsn, bool allInventory) {
  auto api = ApiCache::find<SyncApi>();
  const QString json = u"{\"lastSyncUsn\":"_s + QString::number(lastSyncUsn) + u",\"localMaxUsn\":0,\"data\":{"_s +
                       (allInventory ? u"\"allInventory\":1"_s : QString()) + u"}}"_s;
  const NetResponse response = runTask(api->client().post(api->createPath(u"/sync"_s), std::nullopt, json,
                                                          {{u"is-token"_s, u"2"_s}, {u"is-repeat"_s, u"0"_s}},
                                                          u"application/json"_s));
  return response.body;
}

QString syncBody(qint64 localMaxUsn, const QString& rows) {
  return u"{\"lastSyncUsn\":0,\"localMaxUsn\":"_s + QString::number(localMaxUsn) + u",\"data\":{\"tagList\":["_s +
         rows + u"]}}"_s;
}

const QString kTag = uR"({"uid":"t","usn":1,"updateTime":1,"tagName":"x","level":0,"index":"1"})"_s;

// Sends a request head that declares a body of `declared` bytes, then only `sent` of them,
// and gives whatever answer arrives within a few seconds (the server runs on this thread,
// so the wait runs the event loop).
QByteArray sendHeadOnly(quint16 port, const QByteArray& extraHeaders, qint64 declared, qint64 sent) {
  QTcpSocket socket;
  QByteArray answer;
  QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
  QObject::connect(&socket, &QTcpSocket::connected, [&] {
    socket.write("POST /v2/api/data/sync HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n" +
                 extraHeaders + "Content-Length: " + QByteArray::number(declared) + "\r\n\r\n");
    socket.write(QByteArray(sent, '['));
  });
  socket.connectToHost(QHostAddress::LocalHost, port);
  QTest::qWaitFor([&] { return answer.contains("}"); }, 5000);
  return answer;
}
}  // namespace

class TestDevServer : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // A row nesting 100,000 arrays (200 KB) is refused while it is read, and the server
  // answers the next call as before.
  void deepRowRefused() {
    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    const qint64 account = *f.controller().userId();
    const QString deep = uR"({"uid":"d","usn":1,"updateTime":1,"tagName":)"_s + QString(100'000, u'[') +
                         QString(100'000, u']') + u",\"level\":0,\"index\":\"1\"}"_s;
    const auto refused = signedCall(u"/sync"_s, syncBody(0, deep));
    QCOMPARE(refused.code, qint64(400));
    QVERIFY(refused.msg->contains(u"nested too deeply"_s));
    QVERIFY(!f.server->hasRow(account, u"tagList"_s, u"d"_s));
    const auto next = signedCall(u"/sync"_s, syncBody(0, kTag));
    QCOMPARE(next.code, qint64(0));
    QVERIFY(f.server->hasRow(account, u"tagList"_s, u"t"_s));
  }

  // A body over the cap, and an API call without its sign, are answered from the head:
  // the body (64 KiB of it sent) is never waited for, and nothing reaches the
  // request handler.
  void bodyRefusedBeforeItIsRead_data() {
    QTest::addColumn<QByteArray>("headers");
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("code");
    QTest::addColumn<qint64>("declared");
    QTest::newRow("unsigned 100 MiB") << QByteArray() << QByteArray("HTTP/1.1 200") << QByteArray("\"code\":401")
                                      << (100LL << 20);
    QTest::newRow("unsigned 1 GiB") << QByteArray() << QByteArray("HTTP/1.1 413") << QByteArray("\"code\":413")
                                    << (1LL << 30);
    QTest::newRow("signed 1 GiB") << QByteArray("platform: win\r\nsign: abc\r\n") << QByteArray("HTTP/1.1 413")
                                  << QByteArray("\"code\":413") << (1LL << 30);
  }
  void bodyRefusedBeforeItIsRead() {
    QFETCH(QByteArray, headers);
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, code);
    QFETCH(qint64, declared);
    DevServer server(DevServer::Options{});
    server.setRecording(true);
    const quint16 port = server.start();
    const QByteArray answer = sendHeadOnly(port, headers, declared, 64 * 1024);
    QVERIFY2(answer.startsWith(status), answer.constData());
    QVERIFY2(answer.contains(code), answer.constData());
    QVERIFY(server.recorded().isEmpty());
  }

  // The client's usn bounds: a localMaxUsn of 2^63-1 is refused and the account's usn
  // stays where it was.
  // A development run asks its own server for the no-state configuration: an empty one.
  void noStateConfigServed() {
    ClientFixture f;
    QUrl address(f.api);
    address.setPath(u"/config/no_state_config.json"_s);
    const auto config = runTask(ApiCache::find<ConfigApi>()->getNoStateConfig(address.toString()));
    QVERIFY(config.has_value());
    QVERIFY(!config->privacyInfo);
    QVERIFY(!config->recipeWebImporter);
  }

  void usnAtTheTopRefused() {
    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    const qint64 account = *f.controller().userId();
    QCOMPARE(signedCall(u"/sync"_s, syncBody(5, kTag)).code, qint64(0));
    const qint64 before = f.server->serverUsn(account);
    const auto refused = signedCall(u"/sync"_s, syncBody(std::numeric_limits<qint64>::max(), kTag));
    QCOMPARE(refused.code, qint64(400));
    QCOMPARE(f.server->serverUsn(account), before);
    QCOMPARE(signedCall(u"/sync"_s, syncBody(before, kTag)).code, qint64(0));
    QCOMPARE(f.server->serverUsn(account), before + 1);
  }

  // A sync answer goes out in chunks while it is read: its bytes are exactly those of the
  // answer built whole, for a notebook of three passes (rows of several usns, deletions,
  // non-ASCII texts), asked from the start, the middle and the top, and with the whole pantry.
  void streamedSyncAnswerIsTheWholeOne() {
    ClientFixture f;
    QVERIFY(runTask(f.session->registerTourist()));
    const qint64 account = *f.controller().userId();
    SyncDataGen::seed(f.db(), 400, 1);
    QVERIFY(runTask(f.session->sync()));
    const qint64 middle = f.server->serverUsn(account);
    SyncDataGen::mutate(f.db(), 40, 2);
    QVERIFY(runTask(f.session->sync()));
    SyncDataGen::seed(f.db(), 60, 3);
    QVERIFY(runTask(f.session->sync()));
    const qint64 top = f.server->serverUsn(account);
    QVERIFY(middle < top);
    const std::pair<qint64, bool> asks[] = {{0, false}, {middle, false}, {top, false}, {middle, true}};
    for (const auto& [last, allInventory] : asks) {
      f.server->setWholeSyncAnswers(true);
      const QByteArray whole = rawSyncAnswer(last, allInventory);
      f.server->setWholeSyncAnswers(false);
      const QByteArray streamed = rawSyncAnswer(last, allInventory);
      QVERIFY2(whole.startsWith("{\"code\":0,"), whole.left(200).constData());
      QCOMPARE(streamed.size(), whole.size());
      QVERIFY2(streamed == whole, qPrintable(u"from usn "_s + QString::number(last)));
      if (last == 0) QVERIFY(whole.size() > 3 * DevServer::kSyncAnswerPiece);
      if (last == middle && !allInventory) QVERIFY(whole.contains("\"recipeDel\":[\""));
    }
  }

  // Expired sign-ins, by age or by the test call, answer code 120: the client's envelope
  // 9999 and its sign-out one second later.
  void expiredSignIn_data() {
    QTest::addColumn<bool>("byAge");
    QTest::newRow("--token-seconds 1") << true;
    QTest::newRow("expireTokens") << false;
  }
  void expiredSignIn() {
    QFETCH(bool, byAge);
    DevServer::Options options = ClientFixture::serverOptions();
    if (byAge) options.tokenSeconds = 1;
    ClientFixture f({}, options);
    auto channel = std::make_shared<CountingAppChannel>();
    IAppChannel::registerInstance(channel);
    QVERIFY(runTask(f.session->registerTourist()));
    auto sync = ApiCache::find<SyncApi>();
    QCOMPARE(runTask(sync->checkSync()).code, qint64(0));
    if (byAge)
      QTest::qWait(1100);  // the token's age is what is tested: it outlives its one second
    else
      f.server->expireTokens(*f.controller().userId());
    const auto answer = runTask(sync->checkSync());
    QCOMPARE(answer.code, qint64(9999));
    QTRY_COMPARE_WITH_TIMEOUT(channel->logouts, 1, 3000);
  }
};

QTEST_GUILESS_MAIN(TestDevServer)
#include "tst_dev_server.moc"
