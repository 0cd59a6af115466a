// Web pictures for shares: fetched from a loopback server, cached, bounded, http(s) only.
#include "functionality/share/share_image_fetcher.h"
#include "run_task.h"
#include "test_env.h"

#include <QHttpServer>
#include <QNetworkAccessManager>
#include <QTcpServer>
#include <QTest>

using namespace Qt::StringLiterals;

// Serves a good, an oversized and a missing picture from a local server and runs the fetcher
// against it, so no outside network is involved. The good picture is asked for twice before the
// hit counter is read.
class TestShareImageFetcher : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void fetchesCachesAndRefuses() {
    TestEnv env;
    QHttpServer server;
    int hits = 0;
    server.route(u"/a.png"_s, [&hits]() {
      ++hits;
      return QHttpServerResponse("image/png", QByteArray("PNGDATA"));
    });
    // One byte over the limit is the smallest body that has to be refused.
    server.route(u"/big"_s,
                 []() { return QHttpServerResponse("image/png", QByteArray(ShareImageFetcher::kMaxBytes + 1, 'x')); });
    server.route(u"/missing"_s, []() { return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound); });
    const quint16 port = server.listen(QHostAddress::LocalHost);
    QVERIFY(port != 0);
    const QString base = u"http://127.0.0.1:"_s + QString::number(port);

    QNetworkAccessManager network;
    ShareImageFetcher fetcher(&network, env.root() + u"/cache"_s);
    QCOMPARE(runTask(fetcher.fetch(base + u"/a.png"_s)), std::optional<QByteArray>("PNGDATA"));
    // The spaces around the address must be dropped before the cache is consulted, or this would
    // count as another picture and raise the hits to 2.
    QCOMPARE(runTask(fetcher.fetch(u"  "_s + base + u"/a.png "_s)), std::optional<QByteArray>("PNGDATA"));
    QCOMPARE(hits, 1);  // the second share came from the cache
    QVERIFY(!runTask(fetcher.fetch(base + u"/big"_s)));
    QVERIFY(!runTask(fetcher.fetch(base + u"/missing"_s)));
    QVERIFY(!runTask(fetcher.fetch(u"ftp://127.0.0.1/a.png"_s)));
    QVERIFY(!runTask(fetcher.fetch(u"file:///etc/passwd"_s)));
    // An address without a scheme is refused too, here through the loader that drawing uses.
    QVERIFY(!runTask(fetcher.loader().fetch(u"img.example.com/a.png"_s)));
  }
};

QTEST_MAIN(TestShareImageFetcher)
#include "tst_share_image_fetcher.moc"
