// The signed HTTP client, the envelope and the endpoints against a scripted loopback server.
#include "data/net/add_head_and_sign_interceptor.h"
#include "data/net/api_clients.h"
#include "data/net/net_api_config.h"
#include "data/net/net_util.h"
#include "data/net/release_net_settings.h"
#include "run_task.h"
#include "scripted_server.h"
#include "app_test_env.h"
#include "test_fakes.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Both the interceptor's sources and the signs worked out in signTable use these two values. The
// sign literals in signGoldenVector and signTable were made with them, so changing either one
// breaks those literals.
const QString kUuid = u"123e4567-e89b-42d3-a456-426614174000"_s;
const QString kSalt = u"0123456789abcdef"_s;

AddHeadAndSignInterceptor::Sources fixedSources() {
  AddHeadAndSignInterceptor::Sources s;
  s.nowMs = [] { return qint64(1709784306123); };
  s.uuid = [] { return kUuid; };
  s.userId = [] { return std::optional<qint64>(42); };
  s.userToken = [] { return std::optional<QString>(u"tok"_s); };
  s.buildNumber = [] { return 200; };
  s.salt = [] { return kSalt; };
  s.locale = [] { return u"en_us"_s; };
  return s;
}

// A signed API object of the given kind on the scripted server.
template <typename Api> std::shared_ptr<Api> api(QNetworkAccessManager& manager, quint16 port, const QString& basePath,
                                                 std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
  // The manager is handed over as a plain pointer, so it has to outlive the API object built here.
  // Tests keep that object local and cleanup() drops m_manager only afterwards.
  HttpClient::Settings s;
  s.manager = &manager;
  // The base ends with a slash and the API paths begin with one; the join folds the pair into one,
  // so "/v2/" with "/api/user" and "/getCode" arrives at the server as "/v2/api/user/getCode".
  s.baseAddress = u"http://127.0.0.1:"_s + QString::number(port) + u"/v2/"_s;
  // Being static inside a template, there is one interceptor for each Api type, shared by all
  // tests that ask for that type. That works because fixedSources() returns constants; a test that
  // needs other sources must build its own interceptor, as twoRequestsDiffer does.
  static auto interceptor = std::make_shared<AddHeadAndSignInterceptor>(fixedSources());
  s.interceptors = {interceptor};
  s.timeout = timeout;
  return std::make_shared<Api>(std::make_shared<HttpNetClient>(s), basePath);
}

// Hands the answer's data back as it came, for tests that look at the request or the code and not
// at how the data is read.
const auto kRaw = [](const OrderedJson& v) { return v; };
}  // namespace

// Drives the client end to end: a test scripts m_server->answers, runs a call to its end with
// runTask, then checks the returned code, message and data as well as the request kept in
// m_server->received. QtTest runs init() and cleanup() around each data row, so the server,
// network manager, logger and sign-out counter start fresh and counts such as received.size()
// cover that row alone.
class TestNetClient : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<AppTestEnv> m_env;
  std::unique_ptr<ScriptedServer> m_server;
  std::unique_ptr<QNetworkAccessManager> m_manager;
  std::shared_ptr<RecordingLogger> m_log;
  std::shared_ptr<CountingAppChannel> m_channel;
  quint16 m_port = 0;

private Q_SLOTS:
  void init() {
    m_env = std::make_unique<AppTestEnv>();
    m_server = std::make_unique<ScriptedServer>();
    m_port = m_server->start();
    // A failed check in init() makes QtTest skip the test function, so no test runs against a
    // server that did not get a port.
    QVERIFY(m_port != 0);
    m_manager = std::make_unique<QNetworkAccessManager>();
    // A new recorder for each row: the envelope tests compare the whole error list, which must
    // hold nothing from an earlier row.
    m_log = std::make_shared<RecordingLogger>();
    ILogger::registerInstance(m_log);
    m_channel = std::make_shared<CountingAppChannel>();
    IAppChannel::registerInstance(m_channel);
    // Clients cached by an earlier test would point at a manager and a port that are gone.
    HttpClientCache::instance().clear();
  }
  void cleanup() {
    // Order matters: cached clients go before the manager they were given by plain pointer, and
    // the environment, built first, is taken down last.
    HttpClientCache::instance().clear();
    m_manager.reset();
    m_server.reset();
    m_env.reset();
  }

  // The code request: fixed date, uuid, salt and build give these exact bytes.
  void signGoldenVector() {
    // Compares against a literal sign and not against NetUtil::createV2Sign, so a change in the
    // signing itself is noticed too; a sign computed on both sides would move together and still
    // match.
    auto user = api<UserApi>(*m_manager, m_port, u"/api/user"_s);
    const auto answer = runTask(user->getCode(u"13800000000"_s));
    QCOMPARE(answer.code, 0);
    QCOMPARE(m_server->received.size(), 1);
    const auto& got = m_server->received.first();
    QCOMPARE(got.path, u"/v2/api/user/getCode"_s);
    QCOMPARE(got.header("sign"), QByteArray("rz5nn5azbtkvttiuuz05xvhdtl5oyyaevg25z+orfk8="));
    QCOMPARE(got.header("date"), QByteArray("1709784306123"));
    QCOMPARE(got.header("is-token"), QByteArray("0"));
    QCOMPARE(got.header("is-repeat"), QByteArray("0"));
    QCOMPARE(got.header("platform"), QByteArray("win"));
    QCOMPARE(got.header("version"), QByteArray("200"));
    QCOMPARE(got.header("locale"), QByteArray("en_us"));
    // The sources do offer a token and a user id; with is-token 0 neither may leave the client.
    QVERIFY(!got.hasHeader("token"));
    QVERIFY(!got.hasHeader("user-id"));
    QVERIFY(got.header("content-type").startsWith("multipart/form-data; boundary="));
    // The protocol headers go out in their fixed order.
    QList<QByteArray> own;
    // The network stack adds headers of its own, so only the protocol's names are kept, in the
    // order they arrived. Names are lowered first because header names are not case-sensitive.
    for (const auto& [k, v] : got.headers) {
      const QByteArray name = k.toLower();
      if (QList<QByteArray>{"date", "is-token", "is-repeat", "uuid", "platform", "version", "sign", "locale"}.contains(
              name))
        own << name;
    }
    QCOMPARE(own,
             (QList<QByteArray>{"date", "is-token", "is-repeat", "uuid", "platform", "version", "sign", "locale"}));
  }

  void signTable_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QByteArray>("expectedSign");  // empty: no sign header at all
    QTest::addColumn<QString>("expectedPath");
    QTest::newRow("json with token") << u"json"_s << QByteArray("5heczkj4weymbwstk9mj768luns/6a6kpkxqgvdirge=")
                                     << u"/v2/api/data/x"_s;
    // The empty sign in this row and the next is only a placeholder: signTable computes the
    // expected value before it compares. In the last two rows it stays empty and means that no
    // sign header may be present.
    QTest::newRow("no body") << u"none"_s << QByteArray() << u"/v2/api/data/x"_s;
    QTest::newRow("empty form field") << u"emptyField"_s << QByteArray() << u"/v2/api/data/x"_s;
    QTest::newRow("absolute address") << u"absolute"_s << QByteArray() << u"/abs/path"_s;
    QTest::newRow("plain client") << u"plain"_s << QByteArray() << u"/plain"_s;
  }
  void signTable() {
    QFETCH(QString, kind);
    QFETCH(QByteArray, expectedSign);
    QFETCH(QString, expectedPath);
    auto sync = api<SyncApi>(*m_manager, m_port, u"/api/data"_s);
    const QString base = u"http://127.0.0.1:"_s + QString::number(m_port);
    // The entries that go into the sign of a call with a token, with the same values that
    // fixedSources() supplies. Locale is not among them, so a different language leaves the sign
    // unchanged; is-repeat is 2 because these calls do not ask for anything else.
    QMap<QString, QString> entries{{u"date"_s, u"1709784306123"_s}, {u"is-token"_s, u"2"_s}, {u"is-repeat"_s, u"2"_s},
                                   {u"user-id"_s, u"42"_s},         {u"token"_s, u"tok"_s},  {u"uuid"_s, kUuid},
                                   {u"platform"_s, u"win"_s},       {u"version"_s, u"200"_s}};
    if (kind == u"json"_s) {
      runTask(sync->requestAddTokenAndSign<OrderedJson>(kRaw, true, u"/x"_s, std::nullopt, true, u"{\"a\":1}"_s));
    } else if (kind == u"none"_s) {
      runTask(sync->requestAddTokenAndSign<OrderedJson>(kRaw, true, u"/x"_s));
      // The header carries the sign in lower case, so the computed one is lowered before the
      // comparison.
      expectedSign = NetUtil::createV2Sign(entries, kSalt).toLower().toUtf8();
    } else if (kind == u"emptyField"_s) {
      runTask(sync->requestAddTokenAndSign<OrderedJson>(kRaw, true, u"/x"_s,
                                                        FormData{{u"code"_s, std::nullopt}, {u"a"_s, u"b"_s}}));
      // A form field without a value still counts: it enters the sign as an empty text and is sent
      // as an empty part. Dropping it on one side only would make the sign and the body disagree.
      entries.insert(u"code"_s, QString());
      entries.insert(u"a"_s, u"b"_s);
      expectedSign = NetUtil::createV2Sign(entries, kSalt).toLower().toUtf8();
      // The first line break ends the part's header line, the second is the blank line before the
      // value, and the third follows a value of zero length.
      QVERIFY(m_server->received.last().body.contains("name=\"code\"\r\n\r\n\r\n"));
    } else if (kind == u"absolute"_s) {
      // A full address replaces the base, and the call then goes out without the protocol headers,
      // although it uses the same signed API object as the rows above. The target is on the
      // scripted server so that the request can be inspected.
      runTask(sync->requestAddTokenAndSign<OrderedJson>(kRaw, true, base + u"/abs/path"_s));
    } else {
      // Neither a base address nor interceptors are set, so the call needs a full address and
      // nothing adds a sign to it.
      HttpNetClient plain(HttpClient::Settings{m_manager.get(), std::nullopt, {}, true});
      OrdinaryApi ordinary(std::make_shared<HttpNetClient>(plain.settings()), std::nullopt);
      runTask(ordinary.get(base + u"/plain"_s));
    }
    const auto& got = m_server->received.last();
    QCOMPARE(got.path, expectedPath);
    // Tested after the branches above have filled in the computed signs, so only the absolute and
    // the plain row arrive here empty. Date and token are checked as well: the protocol headers
    // are left out together, not just the sign.
    if (expectedSign.isEmpty()) {
      QVERIFY(!got.hasHeader("sign"));
      QVERIFY(!got.hasHeader("date"));
      QVERIFY(!got.hasHeader("token"));
    } else {
      QCOMPARE(got.header("sign"), expectedSign);
      QCOMPARE(got.header("token"), QByteArray("tok"));
      QCOMPARE(got.header("user-id"), QByteArray("42"));
    }
  }

  // Base and path are put together as plain text, then runs of slashes shrink to one, except the
  // pair after the scheme. A path that is itself a full address wins over the base.
  void urlJoin_data() {
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("joined");
    QTest::newRow("slash at the seam") << u"https://h/v2/"_s << u"/api/user/loginV2"_s
                                       << u"https://h/v2/api/user/loginV2"_s;
    // No slash is put in where both sides lack one: "v2" and "api/x" become "v2api/x". A base
    // address therefore has to end with a slash, or the path has to begin with one.
    QTest::newRow("no slash") << u"https://h/v2"_s << u"api/x"_s << u"https://h/v2api/x"_s;
    // The seam holds four slashes, two from each side, and one is left; the "//" after "http:"
    // stays.
    QTest::newRow("double inside") << u"http://127.0.0.1:8/v2//"_s << u"//a"_s << u"http://127.0.0.1:8/v2/a"_s;
    QTest::newRow("absolute path") << u"https://h/v2/"_s << u"https://other/x"_s << u"https://other/x"_s;
  }
  void urlJoin() {
    QFETCH(QString, base);
    QFETCH(QString, path);
    QFETCH(QString, joined);
    QCOMPARE(NetUtil::joinUrl(base, path), joined);
  }

  void twoRequestsDiffer() {
    // With the real uuid source, two calls in the same millisecond carry different signs.
    AddHeadAndSignInterceptor::Sources s = fixedSources();
    // Everything else, the date included, stays fixed, so a difference between the two signs can
    // only come from the uuid.
    s.uuid = AddHeadAndSignInterceptor::defaultSources().uuid;
    AddHeadAndSignInterceptor interceptor(s);
    NetRequest a, b;
    a.path = b.path = u"/x"_s;
    // Calling the interceptor directly needs no server: it writes its headers into the request it
    // is given, where they can be compared.
    interceptor.onRequest(a);
    interceptor.onRequest(b);
    QVERIFY(a.header(u"uuid"_s) != b.header(u"uuid"_s));
    QVERIFY(a.header(u"sign"_s) != b.header(u"sign"_s));
  }

  // How an HTTP answer becomes a code for the caller. A readable envelope keeps the server's own
  // code; an empty body gives 9999 without a log line; a body that cannot be read as the expected
  // envelope gives 12, and a failed HTTP status gives 11, each with one logged line that names the
  // call's relative path.
  void envelope_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<qint64>("code");
    QTest::addColumn<QString>("msg");  // "-": none
    QTest::addColumn<bool>("hasData");
    QTest::addColumn<QString>("logged");
    QTest::newRow("bare success") << 200 << QByteArray("{\"code\":0}") << qint64(0) << u"-"_s << false << QString();
    QTest::newRow("null data") << 200 << QByteArray("{\"code\":0,\"data\":null}") << qint64(0) << u"-"_s << false
                               << QString();
    // The time is written as 12.0 on purpose: a whole number in decimal notation must still be
    // read, not refused as the wrong type.
    QTest::newRow("data read") << 200
                               << QByteArray("{\"code\":0,\"msg\":\"ok\",\"data\":{\"time\":12.0,\"serverMaxUsn\":42}}")
                               << qint64(0) << u"ok"_s << true << QString();
    // A code other than 0 is not a failure of the client: the code, the message and the data all
    // pass through. The empty object also shows that data with its fields missing is still read as
    // data.
    QTest::newRow("server code kept") << 200 << QByteArray("{\"code\":5,\"msg\":\"nope\",\"data\":{}}") << qint64(5)
                                      << u"nope"_s << true << QString();
    // The text "0" is not taken for the number 0. Accepting it would report success for an
    // envelope of the wrong shape.
    QTest::newRow("code as text") << 200 << QByteArray("{\"code\":\"0\"}") << qint64(12) << u"网络请求异常（1）"_s
                                  << false << u"requestV2=>catch:uri:/checkSync"_s;
    QTest::newRow("empty body") << 200 << QByteArray() << qint64(9999) << u"网络请求异常（3）"_s << false << QString();
    QTest::newRow("array body") << 200 << QByteArray("[]") << qint64(12) << u"网络请求异常（1）"_s << false
                                << u"requestV2=>catch:uri:/checkSync"_s;
    QTest::newRow("not json") << 200 << QByteArray("<html>") << qint64(12) << u"网络请求异常（1）"_s << false
                              << u"requestV2=>catch:uri:/checkSync"_s;
    // The envelope itself is fine here, but its data is an array where an object is expected. The
    // whole answer turns into code 12; the 0 sent by the server is not kept.
    QTest::newRow("unreadable data") << 200 << QByteArray("{\"code\":0,\"data\":[1]}") << qint64(12)
                                     << u"网络请求异常（1）"_s << false << u"requestV2=>catch:uri:/checkSync"_s;
    // The status decides before the body is looked at: the body says code 0, yet the caller gets
    // 11.
    QTest::newRow("http 500") << 500 << QByteArray("{\"code\":0}") << qint64(11) << u"网络请求异常（2）"_s << false
                              << u"requestV2=>NetTransportError:uri:/checkSync"_s;
  }
  void envelope() {
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(qint64, code);
    QFETCH(QString, msg);
    QFETCH(bool, hasData);
    QFETCH(QString, logged);
    m_server->answers = {{status, body}};
    auto sync = api<SyncApi>(*m_manager, m_port, u"/api/data"_s);
    const auto answer = runTask(sync->checkSync());
    QCOMPARE(answer.code, code);
    // The dash stands for a missing message, which keeps it apart from one that is present but
    // empty.
    QCOMPARE(answer.msg.value_or(u"-"_s), msg);
    QCOMPARE(answer.data.has_value(), hasData);
    if (logged.isEmpty())
      QVERIFY(m_log->errors.isEmpty());
    else
      QCOMPARE(m_log->errors, QStringList{logged});
  }

  // With "data":null the reader must not be called at all. The reader here counts its calls, and
  // returning that count would also give the answer a value if it ran.
  void nullDataSkipsReader() {
    m_server->answers = {{200, "{\"code\":0,\"data\":null}"}};
    auto sync = api<SyncApi>(*m_manager, m_port, u"/api/data"_s);
    int calls = 0;
    const auto answer =
        runTask(sync->requestAddTokenAndSign<int>([&](const OrderedJson&) { return ++calls; }, true, u"/x"_s));
    QCOMPARE(answer.code, 0);
    QCOMPARE(calls, 0);
  }

  // Two expired answers lead to two sign-outs: the delayed calls are not merged into one.
  void code120SignsOutOneSecondLater_data() {
    QTest::addColumn<int>("answers");
    QTest::newRow("once") << 1;
    QTest::newRow("twice") << 2;
  }
  void code120SignsOutOneSecondLater() {
    QFETCH(int, answers);
    auto sync = api<SyncApi>(*m_manager, m_port, u"/api/data"_s);
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < answers; ++i) {
      // Scripted anew before each call, so that every pass of the loop meets code 120.
      m_server->answers = {{200, "{\"code\":120,\"msg\":\"expired\"}"}};
      const auto answer = runTask(sync->checkSync());
      // The caller sees neither 120 nor the server's "expired", but the client's general code and
      // its own text asking for a new sign-in.
      QCOMPARE(answer.code, qint64(9999));
      QCOMPARE(answer.msg.value_or(QString()), u"为了您的账号安全，请重新登录"_s);
    }
    QCOMPARE(m_channel->logouts, 0);  // not before the second has passed
    QTRY_COMPARE_WITH_TIMEOUT(m_channel->logouts, answers, 3000);
    // The timer started before the first call, so this is a lower bound: a sign-out sent at once,
    // or after less than a second, would let the wait above end too early.
    QVERIFY(timer.elapsed() >= 1000);
  }

  // The scripted status 0 stands for an answer that never comes. The client's own limit of 300 ms
  // ends the call, with the same code 11 as a failed HTTP status; the helper's usual five seconds
  // would only make the test slower.
  void stalledAnswerTimesOutAsTransportFailure() {
    m_server->answers = {{0, {}}};
    auto sync = api<SyncApi>(*m_manager, m_port, u"/api/data"_s, std::chrono::milliseconds(300));
    const auto answer = runTask(sync->checkSync());
    QCOMPARE(answer.code, qint64(11));
  }

  // A streamed answer goes to its sink whole and in order; while the sink says it is full,
  // nothing more is handed to it until the answer is complete, and the sink is asked again;
  // meanwhile the connection is held back: the server still has most of the answer to send.
  void fullSinkHoldsTheAnswerBack() {
    // Larger than the connection's buffers can hold on their own while the sink is full.
    QByteArray body(24 * 1024 * 1024, Qt::Uninitialized);
    // Each byte moves on seven letters and each 4 KiB block adds one more: index 0 gives 'a',
    // index 1 gives 'h', and index 4096 gives 'v' where it would be 'u' without the block term. A
    // piece handed over twice or out of order then shows in the final comparison.
    for (qsizetype i = 0; i < body.size(); ++i) body[i] = char('a' + (i * 7 + i / 4096) % 26);
    m_server->answers = {{200, body}};
    // A bare client without interceptors: this test is about how the body flows, not about signs.
    // The base ends with a slash because the path "big" has none.
    HttpClient::Settings s;
    s.manager = m_manager.get();
    s.baseAddress = u"http://127.0.0.1:"_s + QString::number(m_port) + u"/"_s;
    HttpClient client(s);
    QByteArray taken;
    int asks = 0, fullAnswers = 0;
    // Hand-overs right after the sink said it was full: only the last, once the answer is
    // complete.
    int tookWhileFull = 0;
    // Holds the sink's latest reply. The client asks and hands over in separate calls, so the
    // taking side needs it to notice bytes that arrive after a "full".
    bool saidFull = false;
    // About a fifth of a second (the sink is asked again each millisecond), long enough for
    // the connection's reader to take in the whole answer if nothing held it back.
    constexpr int kFullAsks = 200;
    // Stays at -1 until it is measured, so a run that never gets to measure fails the size check
    // at the end.
    qint64 unsentWhileFull = -1;
    // The first function takes the bytes, the second answers whether the sink is full. Together
    // they act as a slow reader: it accepts the first MiB, reports full 200 times, then accepts
    // the rest.
    BodySink sink{[&](const char* data, qsizetype size) {
                    if (saidFull) ++tookWhileFull;
                    taken.append(data, size);
                  },
                  [&] {
                    ++asks;
                    // Full for a while once a first MB is in.
                    saidFull = taken.size() >= 1024 * 1024 && fullAnswers < kFullAsks;
                    fullAnswers += saidFull ? 1 : 0;
                    // Measured at the 200th "full", when the connection has had the longest time
                    // to read ahead. The counter stays at 200 during later asks, so the check for
                    // a negative value keeps the first measurement from being overwritten while
                    // the rest drains.
                    if (fullAnswers == kFullAsks && unsentWhileFull < 0 && m_server->lastSocket)
                      unsentWhileFull = m_server->lastSocket->bytesToWrite();
                    return saidFull;
                  }};
    NetRequest request;
    request.path = u"big"_s;
    request.json = u"{}"_s;
    const NetResponse response = runTask(client.send(request, sink));
    // Bytes given to a sink are only counted in the response; its body stays empty, so a large
    // answer is not also held in memory there.
    QCOMPARE(response.streamed, body.size());
    QVERIFY(response.body.isEmpty());
    QCOMPARE(fullAnswers, kFullAsks);
    // The sink is also asked while it has room, not only when it is full.
    QVERIFY(asks > fullAnswers);
    QVERIFY(tookWhileFull <= 1);
    // The kernel's buffers and the reply's hold a few MB at most.
    QVERIFY2(unsentWhileFull > 8 * 1024 * 1024, qPrintable(QString::number(unsentWhileFull)));
    QVERIFY(taken == body);
  }

  // A signed call redirected to another host sends nothing there (no token, user id or
  // sign) and ends as a transport failure.
  void redirectToAnotherHostSendsNothing_data() {
    // A client that follows 307 repeats the method and the body, while 302 commonly turns a POST
    // into a GET. Both have to be stopped, since either could carry the headers to the other host.
    QTest::addColumn<int>("status");
    QTest::newRow("307 keeps the method") << 307;
    QTest::newRow("302") << 302;
  }
  void redirectToAnotherHostSendsNothing() {
    QFETCH(int, status);
    ScriptedServer other;
    // Another loopback address counts as a different host, yet the test stays on this machine.
    const quint16 otherPort = other.start(QHostAddress(u"127.0.0.2"_s));
    QVERIFY(otherPort != 0);
    // The target is a complete sync address, so a followed redirect would reach the second server
    // as an ordinary call and be recorded there.
    const QByteArray target = "http://127.0.0.2:" + QByteArray::number(otherPort) + "/v2/api/data/sync";
    m_server->answers = {{status, "{}", {{"Location", target}}}};
    auto sync = api<SyncApi>(*m_manager, m_port, u"/api/data"_s);
    const auto answer = runTask(sync->requestAddTokenAndSign<OrderedJson>(kRaw, true, u"/sync"_s, std::nullopt, true,
                                                                          u"{\"lastSyncUsn\":0}"_s));
    // Code 11 means that the redirect is reported as a transport failure; the "{}" in its body is
    // not read as an envelope.
    QCOMPARE(answer.code, qint64(11));
    QCOMPARE(m_server->received.size(), 1);
    QCOMPARE(m_server->received.first().header("token"), QByteArray("tok"));  // it was a signed call
    QTest::qWait(100);  // nothing may come: time for a followed redirect to reach the other host
    QCOMPARE(other.received.size(), 0);
  }

  // A form field name holding a quote cannot end its Content-Disposition early.
  void formFieldNameQuoteEscaped() {
    auto user = api<UserApi>(*m_manager, m_port, u"/api/user"_s);
    // Left as it is, this name would close its quotes after "a" and add a second name, "b". With
    // each quote written as %22 the server reads a single field called a%22; name=%22b.
    const FormData form{{u"a\"; name=\"b"_s, u"v"_s}};
    runTask(user->requestAddTokenAndSign<OrderedJson>(kRaw, false, u"/x"_s, form));
    QCOMPARE(m_server->received.size(), 1);
    const QByteArray body = m_server->received.first().body;
    QVERIFY2(body.contains("form-data; name=\"a%22; name=%22b\""), body.constData());
    QCOMPARE(ScriptedServer::formNames(body), QStringList{u"a%22; name=%22b"_s});
  }

  // This call leaves failures to its caller: the 500 and the array body, which the envelope test
  // sees as codes 11 and 12, come out of runTask as exceptions, and nothing is logged. An empty
  // body is no exception even here; it still gives 9999.
  void noCatchTwin() {
    auto user = api<UserApi>(*m_manager, m_port, u"/api/user"_s);
    m_server->answers = {{200, {}}};
    const auto empty = runTask(user->prepareAvatarUpload(OrderedJson::object()));
    QCOMPARE(empty.code, qint64(9999));
    QCOMPARE(empty.msg.value_or(QString()), u"网络请求异常（3）"_s);
    QCOMPARE(m_server->received.last().path, u"/v2/api/user/avatar/prepare-upload"_s);
    QCOMPARE(m_server->received.last().header("is-repeat"), QByteArray("2"));
    m_server->answers = {{500, "{}"}};
    QVERIFY_THROWS_EXCEPTION(NetTransportError, runTask(user->prepareAvatarUpload(OrderedJson::object())));
    m_server->answers = {{200, "[]"}};
    QVERIFY_THROWS_EXCEPTION(JsonTypeError, runTask(user->prepareAvatarUpload(OrderedJson::object())));
    QVERIFY(m_log->errors.isEmpty());
  }

  // One row for each request shape: the path, the form fields in sending order, and the two flags.
  // The order is part of the check because the names are compared as a list.
  void endpoints_data() {
    QTest::addColumn<QString>("call");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("fields");  // form field names in order; "json" for a JSON body
    QTest::addColumn<QByteArray>("isToken");
    QTest::addColumn<QByteArray>("isRepeat");
    const QStringList none;
    QTest::newRow("loginUser") << u"loginUser"_s << u"/v2/api/user/loginV2"_s
                               << QStringList{u"oauthType"_s, u"oauthId"_s, u"password"_s} << QByteArray("0")
                               << QByteArray("2");
    QTest::newRow("register email") << u"registerEmail"_s << u"/v2/api/user/registerV2"_s
                                    << QStringList{u"oauthType"_s, u"oauthId"_s, u"password"_s, u"code"_s}
                                    << QByteArray("0") << QByteArray("2");
    // The call passes no account id, token or code, yet all seven fields are expected: missing
    // values are sent as fields and not dropped. The email row above goes to another path with
    // four fields.
    QTest::newRow("register tourist") << u"registerTourist"_s << u"/v2/api/user/register"_s
                                      << QStringList{u"oauthType"_s, u"oauthId"_s, u"oauthToken"_s, u"credential"_s,
                                                     u"code"_s,      u"name"_s,    u"avatar"_s}
                                      << QByteArray("0") << QByteArray("2");
    QTest::newRow("bind phone") << u"bindPhone"_s << u"/v2/api/user/bindingAccountV2"_s
                                << QStringList{u"oauthType"_s, u"oauthId"_s, u"password"_s, u"code"_s}
                                << QByteArray("2") << QByteArray("2");
    QTest::newRow("bind apple") << u"bindApple"_s << u"/v2/api/user/bindingAccount"_s
                                << QStringList{u"oauthType"_s, u"oauthId"_s, u"oauthToken"_s, u"credential"_s,
                                               u"code"_s}
                                << QByteArray("2") << QByteArray("2");
    QTest::newRow("findPassword") << u"findPassword"_s << u"/v2/api/user/findPasswordV2"_s
                                  << QStringList{u"phone"_s, u"password"_s, u"code"_s} << QByteArray("0")
                                  << QByteArray("2");
    QTest::newRow("getCode") << u"getCode"_s << u"/v2/api/user/getCode"_s << QStringList{u"phone"_s} << QByteArray("0")
                             << QByteArray("0");
    QTest::newRow("getUser") << u"getUser"_s << u"/v2/api/user/getUser"_s << none << QByteArray("2") << QByteArray("2");
    // An empty email leaves the form field out altogether, unlike the missing values of a
    // tourist's registration.
    QTest::newRow("cancellation empty") << u"cancelEmpty"_s << u"/v2/api/user/cancellation"_s << none << QByteArray("2")
                                        << QByteArray("0");
    QTest::newRow("cancellation email") << u"cancelEmail"_s << u"/v2/api/user/cancellation"_s << QStringList{u"email"_s}
                                        << QByteArray("2") << QByteArray("0");
    QTest::newRow("unboundAccount") << u"unbound"_s << u"/v2/api/user/unboundAccount"_s << QStringList{u"oauthType"_s}
                                    << QByteArray("2") << QByteArray("2");
    QTest::newRow("putUserData") << u"putUserData"_s << u"/v2/api/user/putUserData"_s
                                 << QStringList{u"userSetType"_s, u"v"_s} << QByteArray("2") << QByteArray("2");
    QTest::newRow("migrationV1User") << u"migration"_s << u"/v2/api/user/migrationV1User"_s << QStringList{u"uid"_s}
                                     << QByteArray("0") << QByteArray("0");
    QTest::newRow("updateInfo") << u"updateInfo"_s << u"/v2/api/config/updateInfo"_s << none << QByteArray("0")
                                << QByteArray("2");
    QTest::newRow("monitoring") << u"monitoring"_s << u"/v2/api/config/monitoring"_s << none << QByteArray("0")
                                << QByteArray("0");
    QTest::newRow("checkSync") << u"checkSync"_s << u"/v2/api/data/checkSync"_s << none << QByteArray("2")
                               << QByteArray("2");
    QTest::newRow("sync") << u"sync"_s << u"/v2/api/data/sync"_s << QStringList{u"json"_s} << QByteArray("2")
                          << QByteArray("0");
    QTest::newRow("saveImageList") << u"saveImageList"_s << u"/v2/api/data/saveImageList"_s << QStringList{u"json"_s}
                                   << QByteArray("2") << QByteArray("2");
    QTest::newRow("image prepare") << u"imagePrepare"_s << u"/v2/api/images/prepare-upload"_s << QStringList{u"json"_s}
                                   << QByteArray("2") << QByteArray("2");
  }
  void endpoints() {
    QFETCH(QString, call);
    QFETCH(QString, path);
    QFETCH(QStringList, fields);
    QFETCH(QByteArray, isToken);
    QFETCH(QByteArray, isRepeat);
    auto user = api<UserApi>(*m_manager, m_port, u"/api/user"_s);
    auto config = api<ConfigApi>(*m_manager, m_port, u"/api/config"_s);
    auto sync = api<SyncApi>(*m_manager, m_port, u"/api/data"_s);
    const QString a = u"a@b.c"_s;
    // A row's call name matches one of these lines. A name that matches none sends nothing, and
    // the check for exactly one received request below then fails.
    if (call == u"loginUser"_s) runTask(user->loginUser(5, a, u"p"_s));
    if (call == u"registerEmail"_s) runTask(user->registerUser(5, a, std::nullopt, u"p"_s, u"1"_s));
    if (call == u"registerTourist"_s) runTask(user->registerUser(4, std::nullopt, std::nullopt, u"c"_s, std::nullopt));
    if (call == u"bindPhone"_s) runTask(user->bindingAccount(100, a, std::nullopt, u"p"_s, u"1"_s));
    if (call == u"bindApple"_s) runTask(user->bindingAccount(0, a, u"t"_s, u"c"_s, std::nullopt));
    if (call == u"findPassword"_s) runTask(user->findPassword(a, u"p"_s, u"1"_s));
    if (call == u"getCode"_s) runTask(user->getCode(a));
    if (call == u"getUser"_s) runTask(user->getUser());
    if (call == u"cancelEmpty"_s) runTask(user->cancellation(QString()));
    if (call == u"cancelEmail"_s) runTask(user->cancellation(a));
    if (call == u"unbound"_s) runTask(user->unboundAccount(5));
    // The enum travels as its number, not its name; the check near the end expects 0 for
    // UserSetType::name.
    if (call == u"putUserData"_s) runTask(user->putUserData(UserSetType::name, u"N"_s));
    if (call == u"migration"_s) runTask(user->migrationV1User(u"u1"_s));
    if (call == u"updateInfo"_s) runTask(config->getUpdateData());
    if (call == u"monitoring"_s) runTask(config->getMonitoringConfig());
    if (call == u"checkSync"_s) runTask(sync->checkSync());
    if (call == u"sync"_s) runTask(sync->syncData(SyncReceiveInfo{}));
    if (call == u"saveImageList"_s) runTask(sync->saveImageList(OrderedJson::object()));
    if (call == u"imagePrepare"_s) runTask(sync->prepareImageUpload(OrderedJson::object()));
    QCOMPARE(m_server->received.size(), 1);
    const auto& got = m_server->received.first();
    QCOMPARE(got.path, path);
    QCOMPARE(got.header("is-token"), isToken);
    QCOMPARE(got.header("is-repeat"), isRepeat);
    // The single entry "json" marks a JSON body, of which only the type and presence are checked
    // here. Otherwise the form's names must equal the list; for rows without fields, that means no
    // form part was sent.
    if (fields == QStringList{u"json"_s}) {
      QVERIFY(got.header("content-type").startsWith("application/json"));
      QVERIFY(!got.body.isEmpty());
    } else {
      QCOMPARE(ScriptedServer::formNames(got.body), fields);
    }
    if (call == u"putUserData"_s) QVERIFY(got.body.contains("name=\"userSetType\"\r\n\r\n0\r\n"));
    if (call == u"registerTourist"_s) QVERIFY(got.body.contains("name=\"oauthType\"\r\n\r\n4\r\n"));
  }

  // Comparing the dumped text fixes the order of the keys as well as their names. Lists that were
  // never filled leave no key behind, so an untouched request carries "data":{}.
  void syncRequestKeys() {
    auto sync = api<SyncApi>(*m_manager, m_port, u"/api/data"_s);
    SyncReceiveInfo request;
    request.lastSyncUsn = 3;
    request.localMaxUsn = 9;
    runTask(sync->syncData(request));
    const OrderedJson body = Json::parse(m_server->received.last().body);
    QCOMPARE(QString::fromStdString(body.dump()), u"{\"lastSyncUsn\":3,\"localMaxUsn\":9,\"data\":{}}"_s);
  }

  // The rule for a server address: https to any named host, plain http only to this machine, and
  // no other scheme.
  void acceptableApiBase_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("ok");
    QTest::newRow("https") << u"https://api.example.org/v2/"_s << true;
    QTest::newRow("http loopback v4") << u"http://127.0.0.1:8080/v2/"_s << true;
    QTest::newRow("http loopback v6") << u"http://[::1]:8080/v2/"_s << true;
    QTest::newRow("http localhost") << u"http://localhost:8080/v2/"_s << true;
    QTest::newRow("http elsewhere") << u"http://api.example.org/v2/"_s << false;
    // A private network address is still another machine, so plain http is refused there too.
    QTest::newRow("http private") << u"http://192.168.1.2/v2/"_s << false;
    // Loopback does not excuse the scheme: the host is the same as in the accepted v4 row.
    QTest::newRow("ftp") << u"ftp://127.0.0.1/"_s << false;
    QTest::newRow("no host") << u"https:///v2/"_s << false;
  }
  void acceptableApiBase() {
    QFETCH(QString, url);
    QFETCH(bool, ok);
    QCOMPARE(ReleaseNetSettings::isAcceptableApiBase(url), ok);
  }

  // A development run (API from the environment) asks its own server for the no-state
  // configuration, unless net.json names an address; a release run keeps the built-in one.
  void noStateConfigFollowsTheApiServer_data() {
    QTest::addColumn<QString>("environment");
    QTest::addColumn<QString>("netJson");
    QTest::addColumn<QString>("expected");
    // Taken from the settings and not written out, so the rows that expect the default follow it
    // when it changes.
    const QString builtIn = ReleaseNetSettings::builtIn().noStateConfigUrl;
    QTest::newRow("release") << QString() << QString() << builtIn;
    // Scheme, host and port come from the API address and its path is replaced: "/v2/" gives way
    // to "/config/no_state_config.json".
    QTest::newRow("development") << u"http://127.0.0.1:18480/v2/"_s << QString()
                                 << u"http://127.0.0.1:18480/config/no_state_config.json"_s;
    QTest::newRow("net.json wins") << u"http://127.0.0.1:18480/v2/"_s
                                   << u"{\"noStateConfigUrl\": \"https://cfg.example.org/a.json\"}"_s
                                   << u"https://cfg.example.org/a.json"_s;
    // It feeds the importer's rule packages: plain http to another host is refused like an API base.
    QTest::newRow("net.json http refused") << QString() << u"{\"noStateConfigUrl\": \"http://cfg.example.org/a.json\"}"_s
                                           << builtIn;
  }
  void noStateConfigFollowsTheApiServer() {
    QFETCH(QString, environment);
    QFETCH(QString, netJson);
    QFETCH(QString, expected);
    QTemporaryDir folder;
    if (!netJson.isEmpty()) {
      // The file lives only inside this block: leaving it closes the file and writes out its
      // contents, which has to happen before load() reads the folder.
      QFile file(folder.path() + u"/net.json"_s);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write(netJson.toUtf8());
    }
    // The variable belongs to the whole process, so a value set by whoever runs the tests is kept
    // and put back. That happens right after load(), before the comparison, because a failed
    // QCOMPARE leaves the function at once and later rows would see this row's value.
    const QByteArray saved = qgetenv("SAVORLARK_API_BASE");
    // Removes the variable instead of setting it to an empty text, so the release rows run as if
    // it had never been set.
    if (environment.isEmpty()) qunsetenv("SAVORLARK_API_BASE");
    else qputenv("SAVORLARK_API_BASE", environment.toUtf8());
    const auto settings = ReleaseNetSettings::load(folder.path());
    if (saved.isEmpty()) qunsetenv("SAVORLARK_API_BASE");
    else qputenv("SAVORLARK_API_BASE", saved);
    QCOMPARE(settings.noStateConfigUrl, expected);
  }

  // A debug address replaces the normal one only if it is present, not empty, and acceptable as an
  // API base. Otherwise the normal address stays in use and no error is raised.
  void debugUrlOverride_data() {
    QTest::addColumn<std::optional<QString>>("debugUrl");
    QTest::addColumn<bool>("active");
    QTest::newRow("unset") << std::optional<QString>() << false;
    QTest::newRow("empty") << std::optional<QString>(QString()) << false;
    QTest::newRow("http elsewhere refused") << std::optional<QString>(u"http://example.org/v2/"_s) << false;
    QTest::newRow("loopback") << std::optional<QString>(u"http://127.0.0.1:9/v2/"_s) << true;
  }
  void debugUrlOverride() {
    QFETCH(std::optional<QString>, debugUrl);
    QFETCH(bool, active);
    NetApiConfig config({m_manager.get(), u"https://api.example.org/v2/"_s, debugUrl});
    // The base address is chosen and the API objects are looked up only after this call.
    config.init();
    QCOMPARE(config.isDebugUrlActive(), active);
    // The optional is opened only in the active row, which has a value; the unset row must not get
    // there.
    QCOMPARE(config.chosenBaseUrl(), active ? *debugUrl : u"https://api.example.org/v2/"_s);
    // The APIs must be available whether or not the debug address was accepted.
    QVERIFY(ApiCache::find<SyncApi>() != nullptr);
    QVERIFY(ApiCache::find<OrdinaryApi>() != nullptr);
  }
};

// Runs the tests with a core application and no windows; the network classes need its event loop,
// a display is not required.
QTEST_GUILESS_MAIN(TestNetClient)
#include "tst_net_client.moc"
