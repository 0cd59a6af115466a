/*
 * Runs ImageUploadBatchCoordinator from prepare through PUT to complete, with the two API calls
 * faked in Rig and the PUTs sent over real HTTP to a loopback Store. prepare hands out a signed
 * address with headers and expiry times, the uploader sends the file there, and complete turns the
 * upload session into the final address stored in the entries. Tests shape a run beforehand
 * through the expiry list, the status list and the hooks, then count calls and inspect the
 * failure. The Rig's clock stands still, so expiry depends on the numbers given and not on speed.
 */
#include "functionality/image/image_upload_batch.h"
#include "image_compression/image_file_validator.h"

#include "compression_fixtures.h"
#include "../support/run_task.h"
#include "../support/app_test_env.h"

#include <QAbstractHttpServer>
#include <QFileInfo>
#include <QImage>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QTcpSocket>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace CompressionFixtures;

namespace {
// A loopback object store: answers PUTs with a chosen status and keeps the bodies.
class Store : public QAbstractHttpServer {
public:
  QList<int> statuses;  // used in order; 200 once empty
  // Keyed by the path alone, so an upload is found without the query that carries the signature.
  QHash<QString, QByteArray> objects;
  // One entry per request, refused ones too, so an empty list proves that no PUT arrived.
  QList<QHash<QString, QString>> headers;
  quint16 port = listen(QHostAddress::LocalHost);
  QString address(const QString& name) const {
    return u"http://127.0.0.1:"_s + QString::number(port) + u"/put/"_s + name + u"?sig=secret"_s;
  }

protected:
  bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override {
    QHash<QString, QString> seen;
    for (const auto& [name, value] : request.headers())
      seen.insert(QString::fromLatin1(name).toLower(), QString::fromLatin1(value));
    headers << seen;
    const int status = statuses.isEmpty() ? 200 : statuses.takeFirst();
    if (status == 200) objects.insert(request.url().path(), request.body());
    makeResponder(request, socket).write(QByteArray(), "text/plain", QHttpServerResponder::StatusCode(status));
    return true;
  }
  // Must be defined because it is pure virtual in QAbstractHttpServer; it is not reached, as
  // handleRequest always returns true.
  void missingHandler(const QHttpServerRequest&, QTcpSocket*) override {}
};

struct Rig {
  AppTestEnv env;
  Store store;
  // Taken once and used for both the grants and the coordinator, so no time passes between prepare
  // and PUT.
  QDateTime now = QDateTime::currentDateTimeUtc();
  int prepares = 0, completes = 0;
  QList<int> prepareExpirySeconds;  // per prepare call; 600 once empty
  std::function<void()> onPrepare;                // runs inside each prepare call
  std::function<void(OrderedJson& item)> editGrant;  // changes each granted item
  std::unique_ptr<ImageUploadBatchCoordinator> batch;
  QList<ImageUploadProgress> progress;

  Rig() {
    ImageUploadBatchCoordinator::Calls calls;
    calls.now = [this] { return now; };
    calls.prepare = [this](OrderedJson request) -> QCoro::Task<Result<OrderedJson>> {
      ++prepares;
      if (onPrepare) onPrepare();
      // Each call uses up one value: {10} gives the first grant 10 seconds and the second one 600.
      const int expiry = prepareExpirySeconds.isEmpty() ? 600 : prepareExpirySeconds.takeFirst();
      OrderedJson items = OrderedJson::array();
      int n = 0;
      for (const auto& item : request["items"]) {
        const std::string id = item["clientLocalId"];
        // Call number and item number: s1-2 is the second item of the first prepare, and a
        // repeated prepare starts at s2-1, so no session name comes twice.
        const QString session = u"s"_s + QString::number(prepares) + u'-' + QString::number(++n);
        const QString md5 = QString::fromStdString(item["compressedMd5"].get<std::string>());
        items.push_back({{"clientLocalId", id},
                         {"assetId", 1},
                         {"objectId", 2},
                         {"uploadRequired", true},
                         {"reused", false},
                         {"uploadSessionId", session.toStdString()},
                         {"uploadUrl",
                          store.address(QString::fromStdString(id)).replace(u"http://"_s, u"https://"_s).toStdString()},
                         {"uploadHeaders",
                          {{"content-type", item["compressedContentType"]},
                           {"content-md5", ImageUploadBatchCoordinator::base64Md5(md5)->toStdString()},
                           {"x-oss-meta-upload-session-id", session.toStdString()}}},
                         {"uploadUrlExpiresAt", now.addSecs(expiry).toString(Qt::ISODate).toStdString()},
                         {"uploadSessionExpiresAt", now.addSecs(3600).toString(Qt::ISODate).toStdString()}});
        if (editGrant) editGrant(items.back());
      }
      co_return Result<OrderedJson>{0, std::nullopt, OrderedJson{{"items", items}}};
    };
    // Answers with the session it was given and an address built from the clientLocalId, so a test
    // can tell which entry got which address.
    calls.complete = [this](OrderedJson request) -> QCoro::Task<Result<OrderedJson>> {
      ++completes;
      OrderedJson items = OrderedJson::array();
      for (const auto& item : request["items"]) {
        const std::string id = item["clientLocalId"];
        items.push_back({{"clientLocalId", id},
                         {"assetId", 1},
                         {"objectId", 2},
                         {"uploadRequired", false},
                         {"reused", false},
                         {"uploadSessionId", item["uploadSessionId"]},
                         {"url", "https://cdn.example/" + id + ".png"}});
      }
      co_return Result<OrderedJson>{0, std::nullopt, OrderedJson{{"items", items}}};
    };
    // The test store speaks plain http on loopback; the grant says https.
    calls.put = [](QString file, QList<QPair<QString, QString>> headers, QString address,
                   HttpSignedImageObjectUploader::Progress p) -> QCoro::Task<void> {
      auto task = HttpSignedImageObjectUploader::put(file, headers, address.replace(u"https://"_s, u"http://"_s), p);
      co_await std::move(task);
    };
    batch = std::make_unique<ImageUploadBatchCoordinator>(calls);
  }

  ImageUploadEntry entry(const QString& name, int w) { return entryOf(writePicture(env.root() + u'/' + name, w, 20, "png")); }
  ImageUploadEntry entryOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    ImageUploadEntry e;
    e.reference = u"local_"_s + name;
    e.fileName = name;
    e.filePath = path;
    CompressionUploadAsset asset;
    asset.sourceFilePath = asset.uploadFilePath = path;
    asset.originalFileName = name;
    // The facts are read here once and kept in the entry; a file written over afterwards no longer
    // matches them, which the tests on changed files rely on.
    asset.sourceMeta = asset.uploadMeta = runTask(ImageFileValidator::read(path));
    asset.compressPolicy = u"passthrough"_s;
    e.asset = asset;
    // Derived from the asset, so it has to come after the meta data is filled in.
    e.clientLocalId = ImageUploadProtocol::clientLocalId(asset);
    return e;
  }
  // Turns a thrown ImageSyncFailure into a return value, with no value for success; other
  // exceptions pass through. entries is a reference because the run writes the addresses into it.
  std::optional<ImageSyncFailure> run(QList<ImageUploadEntry>& entries) {
    try {
      runTask(batch->run(
          entries, [this](const ImageUploadProgress& p) { progress << p; }, [] {}));
    } catch (const ImageSyncFailure& f) {
      return f;
    }
    return std::nullopt;
  }
};
}  // namespace

class TestUploadBatch : public QObject {
  Q_OBJECT

private Q_SLOTS:

  void uploadsEachPictureOnceAndFillsEveryEntry() {
    Rig rig;
    QList<ImageUploadEntry> entries{rig.entry(u"a.png"_s, 30), rig.entry(u"b.png"_s, 31)};
    entries << entries[0];  // the same picture in a second row
    QVERIFY(!rig.run(entries));
    // Three entries but two objects: the repeated picture is not stored again, yet its entry still
    // gets an address below.
    QCOMPARE(rig.store.objects.size(), 2);
    for (const auto& e : entries) QCOMPARE(*e.url, u"https://cdn.example/"_s + *e.clientLocalId + u".png"_s);
    const auto& seen = rig.store.headers.first();
    QCOMPARE(seen.value(u"content-type"_s), u"image/png"_s);
    QCOMPARE(seen.value(u"x-oss-meta-upload-session-id"_s), u"s1-1"_s);
    QCOMPARE(seen.value(u"content-md5"_s), *ImageUploadBatchCoordinator::base64Md5(entries[0].asset->uploadMeta.md5));
    QCOMPARE(rig.progress.last().phase, u"confirming"_s);
    QVERIFY(!rig.batch->isRunning());
  }

  // An expired grant is asked for again once; a second expiry ends the run.
  void expiredSignatureRetriedOnce_data() {
    QTest::addColumn<QList<int>>("expiries");
    QTest::addColumn<QList<int>>("statuses");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("prepares");
    // 10 seconds are still in the future, yet count as expired: the coordinator wants more time
    // left than that, so it asks again and gets 600.
    QTest::newRow("prepare expiry, then fine") << QList<int>{10} << QList<int>{} << QString() << 2;
    QTest::newRow("prepare expiry twice") << QList<int>{10, 10} << QList<int>{} << u"signed_url_expired"_s << 2;
    // A 403 from the store is treated as an expired signature, so it leads to a second prepare.
    QTest::newRow("403 once") << QList<int>{} << QList<int>{403} << QString() << 2;
    QTest::newRow("403 twice") << QList<int>{} << QList<int>{403, 403} << u"signed_url_expired"_s << 2;
    // Other refusals are not tried again, and the redirect below is reported as 302 instead of
    // being followed.
    QTest::newRow("500") << QList<int>{} << QList<int>{500} << u"put_failed"_s << 1;
    QTest::newRow("redirect") << QList<int>{} << QList<int>{302} << u"put_failed"_s << 1;
  }
  void expiredSignatureRetriedOnce() {
    QFETCH(QList<int>, expiries);
    QFETCH(QList<int>, statuses);
    QFETCH(QString, code);
    QFETCH(int, prepares);
    Rig rig;
    rig.prepareExpirySeconds = expiries;
    rig.store.statuses = statuses;
    QList<ImageUploadEntry> entries{rig.entry(u"a.png"_s, 30)};
    const auto failure = rig.run(entries);
    QCOMPARE(failure ? failure->code : QString(), code);
    QCOMPARE(rig.prepares, prepares);
    QCOMPARE(rig.completes, code.isEmpty() ? 1 : 0);
    if (failure && code == u"put_failed") {
      QCOMPARE(failure->stage, ImageSyncStage::putObject);
      QCOMPARE(*failure->httpStatus, statuses.first());
      QCOMPARE(failure->clientLocalId, entries[0].clientLocalId);
    }
    QVERIFY(!rig.batch->isRunning());
  }

  void fileChangedAfterResolveFails() {
    Rig rig;
    QList<ImageUploadEntry> entries{rig.entry(u"a.png"_s, 30)};
    // Changed before run() starts, so the check of the file against its facts fails before prepare
    // is called.
    writePicture(entries[0].filePath, 44, 20, "png");
    const auto failure = rig.run(entries);
    QVERIFY(failure);
    QCOMPARE(failure->code, u"image_file_changed"_s);
    QCOMPARE(failure->stage, ImageSyncStage::compressionResolve);
    QCOMPARE(rig.prepares, 0);
  }

  // A file rewritten after its facts were read, with other content of the same size, is
  // refused before its PUT.
  void sameSizeChangeIsRefusedBeforeThePut() {
    Rig rig;
    // The size of an uncompressed BMP follows from its dimensions, so red and blue give the same
    // number of bytes and a size check alone would miss the change.
    const auto bmp = [&rig](Qt::GlobalColor colour) {
      QImage image(24, 16, QImage::Format_RGB32);
      image.fill(colour);
      const QString path = rig.env.root() + u"/a.bmp"_s;
      image.save(path, "BMP");
      return path;
    };
    QList<ImageUploadEntry> entries{rig.entryOf(bmp(Qt::red))};
    const qint64 size = QFileInfo(entries[0].filePath).size();
    // Rewrites the file during prepare, after the first check has passed and before the PUT, so it
    // is the check right before sending that has to notice.
    rig.onPrepare = [&] {
      bmp(Qt::blue);
      QCOMPARE(QFileInfo(entries[0].filePath).size(), size);
    };
    const auto failure = rig.run(entries);
    QVERIFY(failure);
    QCOMPARE(failure->code, u"image_file_changed"_s);
    QCOMPARE(failure->stage, ImageSyncStage::putObject);
    QCOMPARE(rig.store.headers.size(), 0);  // nothing was sent
    QCOMPARE(rig.completes, 0);
  }

  // A grant that signs another MD5 than the file's would store other bytes under this
  // picture's name: refused as a signed-header mismatch, before any PUT.
  void grantForOtherBytesIsRefused() {
    Rig rig;
    // Only content-md5 is changed and the other fields stay as granted, so the refusal can have no
    // other cause.
    rig.editGrant = [](OrderedJson& item) { item["uploadHeaders"]["content-md5"] = "AAAAAAAAAAAAAAAAAAAAAA=="; };
    QList<ImageUploadEntry> entries{rig.entry(u"a.png"_s, 30)};
    const auto failure = rig.run(entries);
    QVERIFY(failure);
    QCOMPARE(failure->code, u"signed_header_mismatch"_s);
    QCOMPARE(failure->stage, ImageSyncStage::prepareProtocol);
    QCOMPARE(failure->clientLocalId, entries[0].clientLocalId);
    QCOMPARE(rig.store.headers.size(), 0);
    QVERIFY(!entries[0].url);
  }

  void safeTargetDropsSignature() {
    // User, password, port and query are dropped, so what remains can go into a log or an error
    // text.
    QCOMPARE(HttpSignedImageObjectUploader::safeTarget(u"https://u:p@host:9000/a/b.webp?sig=1"_s),
             u"https://host/a/b.webp"_s);
    QCOMPARE(HttpSignedImageObjectUploader::safeTarget(u"nonsense"_s), u"invalid-url"_s);
    // The 32 hex digits are turned into 16 bytes first and those into base64, which makes 24
    // characters; encoding the hex text itself would give 44.
    QCOMPARE(*ImageUploadBatchCoordinator::base64Md5(u"d41d8cd98f00b204e9800998ecf8427e"_s),
             u"1B2M2Y8AsgTpgAmY7PhCfg=="_s);
    QVERIFY(!ImageUploadBatchCoordinator::base64Md5(u"xyz"_s));
  }
};

QTEST_GUILESS_MAIN(TestUploadBatch)
#include "tst_upload_batch.moc"
