// Pictures through the whole path: a sync_client imports generated photos, syncs them to the
// development server's store, and a second client of the account receives rows whose every
// picture is an address of that store, each serving a picture within the upload size.
#include "dev_server.h"
#include "sync_client_runner.h"

#include "base/json/json_util.h"

#include <QCoroNetworkReply>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestPicturesRoundtrip : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<DevServer> m_server;
  QTemporaryDir m_dir;
  QString m_base;

  std::unique_ptr<SyncClientRunner> m_clients;
  static constexpr int kTimeoutMs = 240000;
  bool ok(const QString& name, const QStringList& args) { return m_clients->ok(name, args, kTimeoutMs); }
  QByteArray dump(const QString& name) { return m_clients->client(name, {u"dump"_s}).out; }

private Q_SLOTS:
  void initTestCase() {
    // The 4321 given here is repeated as --code when the account is registered, so change both
    // together.
    m_server = std::make_unique<DevServer>(DevServer::Options{m_dir.path() + u"/server"_s, u"4321"_s, {}, {}});
    // The port is known only after start(), so the store address and the client runner, which both
    // use it, are built afterwards; 0 means the server did not come up.
    const quint16 port = m_server->start();
    QVERIFY(port != 0);
    m_base = u"http://127.0.0.1:"_s + QString::number(port);
    m_clients = std::make_unique<SyncClientRunner>(QStringLiteral(SYNC_CLIENT_PATH), m_dir.path(), m_base + u"/v2/"_s);
  }

  void photosReachTheOtherClient() {
    constexpr int kPhotos = 6;
    QVERIFY(ok(u"a"_s,
               {u"register"_s, u"--email"_s, u"pics@example.org"_s, u"--password"_s, u"pw"_s, u"--code"_s, u"4321"_s}));
    const auto added = m_clients->client(u"a"_s, {u"add-pictures"_s, QString::number(kPhotos)}, kTimeoutMs);
    QCOMPARE(added.status, 0);
    QCOMPARE(added.out.trimmed(), QByteArray::number(kPhotos));
    // Client a has to sync before b does, because b gets the rows only through the server.
    QVERIFY(ok(u"a"_s, {u"sync"_s}));
    QVERIFY(ok(u"b"_s, {u"sign-in"_s, u"--email"_s, u"pics@example.org"_s, u"--password"_s, u"pw"_s}));
    QVERIFY(ok(u"b"_s, {u"sync"_s}));

    const QByteArray first = dump(u"a"_s);
    // Compared as parsed JSON, so differences in white space between the two dumps do not count.
    QCOMPARE(Json::parse(dump(u"b"_s)), Json::parse(first));
    const QString text = QString::fromUtf8(first);
    QVERIFY2(!text.contains(u"local_"_s), "a picture reference was not replaced");
    // The base is escaped because its dots would otherwise match any character; the name must be
    // 64 lower-case hex digits and one of three extensions.
    const QRegularExpression address(QRegularExpression::escape(m_base) + u"/store/[0-9a-f]{64}\\.(webp|jpg|png)"_s);
    // A set, so an address that occurs twice in the dump counts once and the size below means six
    // different addresses.
    QSet<QString> addresses;
    for (const auto& match : address.globalMatch(text)) addresses.insert(match.captured(0));
    QCOMPARE(addresses.size(), kPhotos);

    QNetworkAccessManager manager;
    for (const QString& url : addresses) {
      QNetworkReply* reply = manager.get(QNetworkRequest(QUrl(url)));
      // Runs the event loop until the reply has finished; without it the request would make no
      // progress.
      QCoro::waitFor(qCoro(reply).waitForFinished());
      QCOMPARE(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
      const QImage image = QImage::fromData(reply->readAll());
      reply->deleteLater();
      QVERIFY2(!image.isNull(), qPrintable(url));
      // The longer side counts, so 2560 x 1920 passes and 1920 x 2561 fails.
      QVERIFY2(std::max(image.width(), image.height()) <= 2560, qPrintable(url));
    }
  }
};

QTEST_GUILESS_MAIN(TestPicturesRoundtrip)
#include "tst_pictures_roundtrip.moc"
