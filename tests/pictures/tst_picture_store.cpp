/*
 * Checks the development server's picture store from both ends: raw requests against signed upload
 * grants, and the avatar client that goes through prepare, PUT and complete. The Rig starts a
 * server on a loopback port and calls prepare and complete directly in the process, while PUT and
 * GET travel over HTTP. Grants depend on time, so the server's clock is moved through skewSeconds
 * between granting and uploading. The order matters: a grant has to be made first and the clock
 * shifted afterwards, or the grant's expiry would move along with it.
 */
#include "dev_picture_store.h"
#include "dev_server.h"
#include "functionality/image/avatar_signed_upload_client.h"
#include "functionality/image/image_upload_protocol.h"

#include "compression_fixtures.h"
#include "../support/run_task.h"
#include "../support/test_env.h"

#include <QCoroNetworkReply>
#include <QCryptographicHash>
#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {
struct Reply {
  int status = 0;
  QByteArray body;
};

// Sends one request and blocks until the answer is complete, with the event loop running
// meanwhile. An HTTP error status is returned like any other; with no HTTP answer at all the
// status is 0.
Reply send(const QByteArray& verb, const QString& address, const QList<QPair<QString, QString>>& headers,
           const QByteArray& body = {}) {
  QNetworkAccessManager manager;
  QNetworkRequest request{QUrl(address)};
  for (const auto& [name, value] : headers) request.setRawHeader(name.toUtf8(), value.toUtf8());
  QNetworkReply* reply = manager.sendCustomRequest(request, verb, body);
  QCoro::waitFor(qCoro(reply).waitForFinished());
  // Status and body are copied out while the reply still exists: it belongs to the local manager
  // and goes away with it on return.
  Reply out{reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), reply->readAll()};
  reply->deleteLater();
  return out;
}

// A development server on loopback with its clock under the test's hand.
struct Rig {
  TestEnv env;
  DevServer server{DevServer::Options{}};
  QString base;
  qint64 skewSeconds = 0;
  // Built from env.root(), so env has to stay declared above it.
  QString pictures = env.root() + u"/pics/"_s;

  Rig() {
    const quint16 port = server.start();
    base = u"http://127.0.0.1:"_s + QString::number(port);
    // Evaluated at each call, so a change to skewSeconds takes effect on the server's next look at
    // the clock.
    server.pictures().now = [this] { return QDateTime::currentDateTimeUtc().addSecs(skewSeconds); };
    QDir().mkpath(pictures);
  }
  // A grant for a picture file of the given bytes.
  OrderedJson prepare(const QByteArray& bytes, const QString& contentType = u"image/png"_s) {
    const std::string md5 = QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex().toStdString();
    const std::string sha = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString();
    OrderedJson request{{"items", OrderedJson::array({{{"clientLocalId", "c1"},
                                                       {"compressedMd5", md5},
                                                       {"compressedSha256", sha},
                                                       {"compressedContentType", contentType.toStdString()}}})}};
    OrderedJson data;
    const auto refused = server.pictures().prepareImages(1, request, base, data);
    if (refused) qWarning() << refused->message;
    return data["items"][0];
  }
  // The store compares these headers with the grant, so they are passed on exactly as issued;
  // putChecks shows that changing or dropping one gives 403.
  static QList<QPair<QString, QString>> headersOf(const OrderedJson& item) {
    QList<QPair<QString, QString>> headers;
    for (const auto& [k, v] : item["uploadHeaders"].items())
      headers.append({QString::fromStdString(k), QString::fromStdString(v.get<std::string>())});
    return headers;
  }
  // The returned functions hold references to this Rig and to the counter, so both must outlive
  // the client that uses them.
  AvatarSignedUploadClient::Calls avatarCalls(int& prepares) {
    AvatarSignedUploadClient::Calls c;
    c.prepare = [this, &prepares](OrderedJson request) -> QCoro::Task<Result<OrderedJson>> {
      ++prepares;
      OrderedJson data;
      const auto refused = server.pictures().prepareAvatar(1, request, base, data);
      co_return Result<OrderedJson>{refused ? refused->code : 0, std::nullopt,
                                    refused ? std::nullopt : std::optional<OrderedJson>(data)};
    };
    c.complete = [this](OrderedJson request) -> QCoro::Task<Result<UserInfo>> {
      QString url;
      if (const auto refused = server.pictures().completeAvatar(1, request, base, url))
        co_return Result<UserInfo>{refused->code, std::nullopt, std::nullopt};
      UserInfo user;
      user.id = 1;
      user.avatar = url;
      co_return Result<UserInfo>{0, std::nullopt, user};
    };
    c.put = &HttpSignedImageObjectUploader::put;
    // The client keeps real time; only the server is shifted. The client therefore sees a fresh
    // grant and sends the PUT, and the refusal comes from the store.
    c.now = [] { return QDateTime::currentDateTimeUtc(); };
    c.imageFolder = [this] { return pictures; };
    // Matches the "1-h-" at the start of the avatar file names; a file with another uid in front
    // is refused by the client.
    c.userUid = [] { return u"1"_s; };
    return c;
  }
};
}  // namespace

class TestPictureStore : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // Every way a PUT can be refused, each with its status; nothing is stored then.
  void putChecks_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("status");
    QTest::newRow("as granted") << QString() << 200;
    QTest::newRow("signature altered") << u"signature"_s << 403;
    QTest::newRow("expiry altered") << u"expires"_s << 403;
    QTest::newRow("expired") << u"late"_s << 403;
    QTest::newRow("content type differs") << u"content-type"_s << 403;
    QTest::newRow("md5 header differs") << u"content-md5"_s << 403;
    QTest::newRow("session header differs") << u"session"_s << 403;
    QTest::newRow("md5 header missing") << u"no-md5"_s << 403;
    QTest::newRow("body differs") << u"body"_s << 400;
    QTest::newRow("key outside the store") << u"key"_s << 404;
  }
  void putChecks() {
    QFETCH(QString, change);
    QFETCH(int, status);
    Rig rig;
    const QByteArray bytes = CompressionFixtures::encode(20, 10, "png");
    const OrderedJson grant = rig.prepare(bytes);
    QCOMPARE(grant["uploadRequired"].get<bool>(), true);
    QString address = QString::fromStdString(grant["uploadUrl"].get<std::string>());
    QVERIFY(address.startsWith(rig.base + u"/store/"_s));
    auto headers = Rig::headersOf(grant);
    QByteArray body = bytes;
    if (change == u"signature") address.replace(u"signature="_s, u"signature=0"_s);
    // Puts a 9 in front of the number, so 100 would become 9100. The expiry then lies later, not
    // earlier, and the refusal shows that it cannot be extended without a new signature.
    if (change == u"expires") address.replace(u"expires="_s, u"expires=9"_s);
    // The grant was made at skew 0, and 901 seconds later it has to count as expired.
    if (change == u"late") rig.skewSeconds = 901;
    // The slash is percent-encoded so that the address is not shortened on the way and the server
    // itself has to deal with the step out of the store.
    if (change == u"key") address.replace(u"/store/"_s, u"/store/..%2F"_s);
    // Address and headers still match the grant, so the request passes the checks that give 403
    // and fails on its content with 400.
    if (change == u"body") body += 'x';
    for (auto& [name, value] : headers) {
      if (name == u"content-type" && change == u"content-type") value = u"image/webp"_s;
      if (name == u"content-md5" && change == u"content-md5") value = u"AAAAAAAAAAAAAAAAAAAAAA=="_s;
      if (name == u"x-oss-meta-upload-session-id" && change == u"session") value += u'0';
    }
    // Done after the loop, since removing an entry while iterating over the list would invalidate
    // the iteration.
    if (change == u"no-md5") headers.removeIf([](const auto& h) { return h.first == u"content-md5"; });
    QCOMPARE(send("PUT", address, headers, body).status, status);

    // The store names a picture by the SHA-256 of its bytes plus an extension. The unaltered key
    // is asked for in each row, so a refused PUT must leave 404 here.
    const QString key = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    const Reply stored = send("GET", rig.base + u"/store/"_s + key + u".png"_s, {});
    QCOMPARE(stored.status, status == 200 ? 200 : 404);
    if (status == 200) {
      QCOMPARE(stored.body, bytes);
      // The same picture again is reused, not uploaded twice.
      const OrderedJson again = rig.prepare(bytes);
      QCOMPARE(again["reused"].get<bool>(), true);
      QVERIFY(ImageUploadProtocol::isSecureAddress(QString::fromStdString(again["url"].get<std::string>())));
    }
  }

  // The uploader reports a refused PUT with its status and never the signed query.
  void uploaderReportsTheStatus() {
    Rig rig;
    const QByteArray bytes = CompressionFixtures::encode(20, 10, "png");
    const QString file = CompressionFixtures::write(rig.pictures + u"p.png"_s, bytes);
    const OrderedJson grant = rig.prepare(bytes);
    rig.skewSeconds = 1000;
    // Stays empty if the upload does not throw, so the comparison with 403 also fails when the PUT
    // is wrongly accepted.
    std::optional<int> status;
    QString target;
    try {
      runTask(HttpSignedImageObjectUploader::put(file, Rig::headersOf(grant),
                                                 QString::fromStdString(grant["uploadUrl"].get<std::string>())));
    } catch (const SignedImageUploadException& e) {
      status = e.statusCode;
      target = e.safeTarget;
    }
    QCOMPARE(status, 403);
    QVERIFY(!target.contains(u"signature"_s));
  }

  // The avatar goes up through prepare, the signed PUT and complete; the returned address
  // serves the same bytes.
  void avatarRoundTrip() {
    Rig rig;
    const QString file = CompressionFixtures::writePicture(rig.pictures + u"1-h-abc.png"_s, 64, 64, "png");
    int prepares = 0;
    AvatarSignedUploadClient client(rig.avatarCalls(prepares));
    const UserInfo user = runTask(client.upload(file));
    QCOMPARE(prepares, 1);
    QVERIFY(user.avatar->startsWith(rig.base + u"/store/avatar-"_s));
    QFile f(file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Equal bytes mean that the client sent the file as it is, without encoding it again.
    QCOMPARE(send("GET", *user.avatar, {}).body, f.readAll());
  }

  void avatarFailures_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("lateRounds");  // PUTs that reach the store after their expiry
    QTest::addColumn<bool>("extraHeader");
    QTest::addColumn<QString>("code");  // empty: success
    QTest::addColumn<int>("prepares");
    QTest::addColumn<int>("httpStatus");
    // The file holds PNG data under a .bmp name, so the refusal rests on the name. It comes before
    // prepare, hence 0 calls.
    QTest::newRow("bmp refused before any call")
        << u"1-h-a.bmp"_s << 0 << false << u"unsupported_avatar_content_type"_s << 0 << 0;
    QTest::newRow("another user's avatar") << u"2-h-a.png"_s << 0 << false << u"avatar_file_missing"_s << 0 << 0;
    QTest::newRow("not an avatar") << u"a.png"_s << 0 << false << u"avatar_file_missing"_s << 0 << 0;
    QTest::newRow("one refused PUT, fresh grant") << u"1-h-a.png"_s << 1 << false << QString() << 2 << 0;
    QTest::newRow("two refused PUTs") << u"1-h-a.png"_s << 2 << false << u"avatar_put_failed"_s << 2 << 403;
    // A grant that breaks the rules also earns one more prepare call, hence 2. Both grants are
    // turned down before any PUT, so there is no HTTP status.
    QTest::newRow("grant with a fourth header")
        << u"1-h-a.png"_s << 0 << true << u"invalid_avatar_put_grant"_s << 2 << 0;
  }
  void avatarFailures() {
    QFETCH(QString, fileName);
    QFETCH(int, lateRounds);
    QFETCH(bool, extraHeader);
    QFETCH(QString, code);
    QFETCH(int, prepares);
    QFETCH(int, httpStatus);
    Rig rig;
    const QString file = CompressionFixtures::writePicture(rig.pictures + fileName, 32, 32, "png");
    int prepared = 0;
    auto calls = rig.avatarCalls(prepared);
    if (extraHeader) {
      auto real = calls.prepare;
      // Captures the earlier function by value: the local variable is gone when the client runs,
      // and a reference to calls.prepare would make the wrapper call itself.
      calls.prepare = [real](OrderedJson request) -> QCoro::Task<Result<OrderedJson>> {
        auto call = real(std::move(request));
        Result<OrderedJson> answer = co_await std::move(call);
        (*answer.data)["uploadHeaders"]["x-extra"] = "1";
        co_return answer;
      };
    }
    int puts = 0;
    calls.put = [&](QString f, QList<QPair<QString, QString>> headers, QString address,
                    HttpSignedImageObjectUploader::Progress progress) -> QCoro::Task<void> {
      // The skew grows with each late PUT because the second grant is already issued under the
      // first skew. With two late rounds, grant 1 is made at 0 and used at 1000, grant 2 is made
      // at 1000 and used at 2000, so each is 1000 seconds old. With one late round the second PUT
      // runs at skew 0 and passes.
      rig.skewSeconds = ++puts <= lateRounds ? 1000 * puts : 0;
      auto put = HttpSignedImageObjectUploader::put(std::move(f), std::move(headers), std::move(address), progress);
      co_await std::move(put);
    };
    AvatarSignedUploadClient client(calls);
    std::optional<ImageSyncFailure> failure;
    try {
      runTask(client.upload(file));
    } catch (const ImageSyncFailure& e) {
      failure = e;
    }
    // Checked ahead of the success branch, so the row that recovers must also show its second
    // prepare call.
    QCOMPARE(prepared, prepares);
    if (code.isEmpty()) {
      QVERIFY2(!failure, failure ? qPrintable(failure->code) : "");
      return;
    }
    QVERIFY(failure);
    QCOMPARE(failure->code, code);
    // A failure without an HTTP status is compared as 0, the value such rows carry.
    QCOMPARE(failure->httpStatus.value_or(0), httpStatus);
  }
};

// Needs no GUI, but the application object must exist for the event loop that drives the sockets
// and coroutines.
QTEST_GUILESS_MAIN(TestPictureStore)
#include "tst_picture_store.moc"
