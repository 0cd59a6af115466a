/*
 * Checks the way of a picture from its descriptor to decoded pixels, along with size lookup,
 * failure reports and the text menu's entries. MyImageInfo sorts a reference into a type and path
 * and packs them into an image address; ImageDecode::parseId turns that address back into a
 * request, and decodeLocal or decodeBytes answers with an image or a cause. Tests that touch
 * stored files first call signedInEnv and keep its result alive, because the file manager they
 * then use is one shared instance. Two tests drive SavorlarkImageProvider itself, to check how it
 * behaves when threads wait for each other or the pool is full.
 */
#include "app/image/image_decode.h"
#include "app/image/image_load_failure.h"
#include "app/image/my_image_info.h"
#include "run_task.h"
#include "app_test_env.h"
#include "base/task/call_on_thread.h"
#include "base/task/worker_pools.h"
#include "view/image/image_size.h"
#include "view/image/savorlark_image_provider.h"
#include "view/kit/text_menu.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHttpServer>
#include <QImageWriter>
#include <QNetworkAccessManager>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

using namespace Qt::StringLiterals;
using Type = MyImageInfo::ImageType;

namespace {
// A fresh environment with a signed-in user's picture folder.
std::unique_ptr<AppTestEnv> signedInEnv() {
  // The order matters: the environment comes first, then the base paths, then the folder of user
  // 7. Callers keep the returned pointer to the end of the test, even where they never use it,
  // since dropping it ends the environment.
  auto env = std::make_unique<AppTestEnv>();
  AppFileManager::instance().initPath();
  AppFileManager::instance().initUserPath(u"7"_s);
  return env;
}
}  // namespace

// Picture descriptors, decoding bounds, reference checks, failure reports and the text
// field's menu entries.
class TestImages : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Qt Test does not run a slot ending in _data as a test of its own. It calls it to fill the
  // table for the slot with the same name, so the two names must be changed together.
  void descriptors_data();
  void descriptors();
  void sourceRoundTrip();
  void smallDecodeLimit_data();
  void smallDecodeLimit();
  void decodeBytesStaysWithinLimit();
  void brokenReferencesAreNeverRead_data();
  void brokenReferencesAreNeverRead();
  void userPictureDecodesAndTints();
  void decodeSizeFollowsTheFit_data();
  void decodeSizeFollowsTheFit();
  void failureKeysAndReporter();
  void fileImageSizeReadsTheHeader();
  void networkPictureAskedFromTwoThreadsAtOnce();
  void drawingWithTextLeavesThePoolAlone();
  void createImageSize_data();
  void createImageSize();
  void menuEntries_data();
  void menuEntries();
};

void TestImages::descriptors_data() {
  QTest::addColumn<int>("maker");  // 0 create, 1 userImage, 2 cbImage
  QTest::addColumn<QString>("path");
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("storedPath");
  // userImage trims the blanks around the address and takes it as net only for http or https with
  // a host. The next two rows fail that rule and fall back to file, with their text kept as it
  // was.
  QTest::newRow("https with blanks") << 1 << u" https://a/x "_s << int(Type::net) << u"https://a/x"_s;
  QTest::newRow("ftp is no http") << 1 << u"ftp://a/x"_s << int(Type::file) << u"ftp://a/x"_s;
  QTest::newRow("no host") << 1 << u"http:///x"_s << int(Type::file) << u"http:///x"_s;
  QTest::newRow("stored reference") << 1 << u"local_a.jpg"_s << int(Type::file) << u"local_a.jpg"_s;
  // create tells bundled files by the assets path. Two rows down, the scheme is matched whatever
  // its case, while the stored path keeps the capitals.
  QTest::newRow("asset") << 0 << u"assets/error404.svg"_s << int(Type::assets) << u"assets/error404.svg"_s;
  QTest::newRow("plain name") << 0 << u"a.jpg"_s << int(Type::file) << u"a.jpg"_s;
  QTest::newRow("create http") << 0 << u"HTTP://a/x"_s << int(Type::net) << u"HTTP://a/x"_s;
  QTest::newRow("recipe file picture") << 2 << u"p1.jpg"_s << int(Type::cbFile) << u"p1.jpg"_s;
  QTest::newRow("recipe file net") << 2 << u" https://a/y"_s << int(Type::net) << u"https://a/y"_s;
  QTest::newRow("empty") << 1 << QString() << int(Type::file) << QString();
}

void TestImages::descriptors() {
  QFETCH(int, maker);
  QFETCH(QString, path);
  QFETCH(int, type);
  QFETCH(QString, storedPath);
  const MyImageInfo info = maker == 0   ? MyImageInfo::create(path)
                           : maker == 1 ? MyImageInfo::userImage(path)
                                        : MyImageInfo::cbImage(path);
  QCOMPARE(int(info.type), type);
  QCOMPARE(info.path, storedPath);
  // The fit is cover whichever maker built the descriptor, so a caller that wants another fit has
  // to set it afterwards.
  QCOMPARE(info.fit, MyImageInfo::BoxFit::cover);
  QCOMPARE(info.isEmpty(), path.isEmpty());
  // An empty reference gives an empty source, not an address with nothing behind its type.
  QCOMPARE(info.source().isEmpty(), path.isEmpty());
  // An icon shows without a path.
  QVERIFY(!MyImageInfo::iconGlyph(0xE145, 24).isEmpty());
  // The third argument scales the base size of 24: 24 × 1.5 = 36.
  QCOMPARE(MyImageInfo::svg24(u"assets/a.svg"_s, {}, 1.5).width, 36.0);
}

// The path holds a blank, a question mark, slashes and two dots, which would cut or change an
// address if they were not escaped. Parsing gives the text back unchanged and does not judge it;
// refusing such a reference is left to the decoding step.
void TestImages::sourceRoundTrip() {
  MyImageInfo info = MyImageInfo::userImage(u"local_a b?c/../d.png"_s, 200, 100);
  info.color = QColor(0x80112233);
  info.errorGround = QColor(0xff445566);
  const QString source = info.source();
  QVERIFY(source.startsWith(u"image://savorlark/file/"_s));
  // parseId takes what follows the provider's name, which is the form in which Qt hands an id to
  // an image provider, so the prefix is cut off first.
  const auto request = ImageDecode::parseId(source.mid(QStringLiteral("image://savorlark/").size()));
  QVERIFY(request);
  QCOMPARE(request->path, info.path);
  QCOMPARE(request->type, Type::file);
  QCOMPARE(request->tint, QColor(0x80112233));
  QCOMPARE(request->width, 200.0);
  QCOMPARE(request->height, 100.0);
  QCOMPARE(request->errorGround, QColor(0xff445566));
  // An id that cannot be read gives an empty optional, so callers must check it before using the
  // request.
  QVERIFY(!ImageDecode::parseId(u"icon/x"_s));
  QVERIFY(!ImageDecode::parseId(u"nothing"_s));
}

// A side of -1 means that none was given. One small side is enough for the reduced bound: 249 ×
// 400 gets it although 400 alone would not, while 300 × 300 and a request without sides do not.
void TestImages::smallDecodeLimit_data() {
  QTest::addColumn<double>("width");
  QTest::addColumn<double>("height");
  QTest::addColumn<bool>("reduced");
  QTest::newRow("200 wide") << 200.0 << -1.0 << true;
  QTest::newRow("100 high") << -1.0 << 100.0 << true;
  QTest::newRow("300x300") << 300.0 << 300.0 << false;
  QTest::newRow("none") << -1.0 << -1.0 << false;
  QTest::newRow("249 x 400") << 249.0 << 400.0 << true;
}

void TestImages::smallDecodeLimit() {
  QFETCH(double, width);
  QFETCH(double, height);
  QFETCH(bool, reduced);
  const QSize original(4000, 3000);
  const auto size = ImageDecode::smallDecodeSize(original, width, height);
  QCOMPARE(size.has_value(), reduced);
  if (size) {
    // The bound is counted at four bytes a pixel; the original would need 4000 × 3000 × 4 =
    // 48,000,000 bytes. The ratio below gets a tolerance because rounding to whole pixels moves it
    // slightly away from 4:3.
    QVERIFY(qint64(size->width()) * size->height() * 4 <= ImageDecode::kSmallDecodeBytes);
    QVERIFY(std::abs(double(size->width()) / size->height() - 4.0 / 3.0) < 0.02);
  }
  // A picture already within the bound is never enlarged.
  QVERIFY(!ImageDecode::smallDecodeSize(QSize(100, 100), width, height));
}

// Decodes one 2000 × 1500 JPG under two requests. The sides in the request only choose whether the
// small bound applies: with 300 × 300 the picture comes back in full size, because the separate
// size argument, which does the scaling, is left empty.
void TestImages::decodeBytesStaysWithinLimit() {
  QImage big(2000, 1500, QImage::Format_RGB32);
  big.fill(Qt::red);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QVERIFY(big.save(&buffer, "JPG"));
  ImageDecode::Request small{Type::net, u"https://a/x"_s, {}, 200, -1};
  const auto reduced = ImageDecode::decodeBytes(bytes, small, {});
  QVERIFY(reduced.causeType.isEmpty());
  QVERIFY(reduced.image.sizeInBytes() <= ImageDecode::kSmallDecodeBytes);
  ImageDecode::Request full{Type::net, u"https://a/x"_s, {}, 300, 300};
  QCOMPARE(ImageDecode::decodeBytes(bytes, full, {}).image.size(), QSize(2000, 1500));
  // Bytes that are no picture are reported through causeType, not by an exception, so callers have
  // to look at it before they use the image.
  QVERIFY(!ImageDecode::decodeBytes("not a picture", full, {}).causeType.isEmpty());
}

// A file reference must be the local_ prefix and a bare name, so a mere subfolder is refused as
// well. Pictures of recipe files may lie in folders but must not climb out or be absolute, and
// assets must stay below assets/.
void TestImages::brokenReferencesAreNeverRead_data() {
  QTest::addColumn<int>("type");
  QTest::addColumn<QString>("reference");
  QTest::newRow("parent folder") << int(Type::file) << u"local_../x.png"_s;
  QTest::newRow("sub folder") << int(Type::file) << u"local_a/b.png"_s;
  // Refused on every platform, though a backslash separates folders only on some.
  QTest::newRow("backslash") << int(Type::file) << u"local_..\\x.png"_s;
  QTest::newRow("absolute") << int(Type::file) << u"/etc/passwd"_s;
  QTest::newRow("no prefix") << int(Type::file) << u"x.png"_s;
  QTest::newRow("recipe file parent") << int(Type::cbFile) << u"../x.png"_s;
  QTest::newRow("recipe file absolute") << int(Type::cbFile) << u"/tmp/x.png"_s;
  QTest::newRow("asset outside") << int(Type::assets) << u"assets/../x.png"_s;
}

void TestImages::brokenReferencesAreNeverRead() {
  QFETCH(int, type);
  QFETCH(QString, reference);
  const auto env = signedInEnv();
  // A real picture where the traversal would land.
  QImage pixel(2, 2, QImage::Format_RGB32);
  pixel.fill(Qt::blue);
  // Without this file a lost check could go unnoticed, since the decoder would merely report a
  // missing picture. With it, following the first row's reference would find a real image and the
  // comparison below would fail.
  QVERIFY(pixel.save(AppFileManager::instance().imagePath() + u"../x.png"_s));
  const auto result = ImageDecode::decodeLocal({static_cast<Type>(type), reference, {}, -1, -1}, {});
  QCOMPARE(result.causeType, u"BrokenReference"_s);
  // The empty path shows that the reference was refused before it was turned into a file name. A
  // well-formed reference to a missing file does carry a resolved path.
  QVERIFY(result.resolvedFile.isEmpty());
  QVERIFY(result.image.isNull());
}

void TestImages::userPictureDecodesAndTints() {
  const auto env = signedInEnv();
  QImage pic(40, 20, QImage::Format_ARGB32);
  pic.fill(Qt::transparent);
  for (int x = 0; x < 20; ++x)
    for (int y = 0; y < 20; ++y) pic.setPixelColor(x, y, Qt::white);
  QVERIFY(pic.save(AppFileManager::instance().imagePath() + u"a.png"_s));
  const auto plain = ImageDecode::decodeLocal({Type::file, u"local_a.png"_s, {}, -1, -1}, {});
  QVERIFY(plain.causeType.isEmpty());
  QCOMPARE(plain.image.size(), QSize(40, 20));
  // Halving 40 × 20 to 20 × 10 puts the border between the halves at x = 10, so x = 2 samples the
  // painted side and x = 18 the clear one.
  const auto tinted = ImageDecode::decodeLocal({Type::file, u"local_a.png"_s, QColor(Qt::red), -1, -1}, QSize(20, 10));
  QCOMPARE(tinted.image.size(), QSize(20, 10));
  QCOMPARE(tinted.image.pixelColor(2, 2).red(), 255);
  QCOMPARE(tinted.image.pixelColor(2, 2).green(), 0);
  QCOMPARE(tinted.image.pixelColor(18, 2).alpha(), 0);  // source-in keeps the transparency
  // The cause differs from that of a broken reference, and the path that was tried is kept for the
  // failure report.
  const auto missing = ImageDecode::decodeLocal({Type::file, u"local_gone.png"_s, {}, -1, -1}, {});
  QCOMPARE(missing.causeType, u"FileNotFound"_s);
  QVERIFY(!missing.resolvedFile.isEmpty());
  // The vector assets are ours and decode, tinted.
  const auto svg = ImageDecode::decodeLocal({Type::svg, u"assets/icons/add.svg"_s, QColor(Qt::green), 24, 24}, {});
  QVERIFY2(svg.causeType.isEmpty(), qPrintable(svg.causeType));
  QCOMPARE(svg.image.pixelColor(12, 12).green(), 255);
}

// A picture is decoded at the size it is shown: filling the view for a cover (which the view
// crops, so it is drawn without scaling up), within it for the other fits, and never larger
// than the file. The fit travels in the picture's address.
void TestImages::decodeSizeFollowsTheFit_data() {
  // The file is 400 × 200. Cover takes the larger of the two scales and contain the smaller: for a
  // 100 × 100 view these are 0.5 and 0.25, giving 200 × 100 and 100 × 50. A scale above 1 is cut
  // to 1, so a 100 × 300 view, which needs 1.5 for its height, gets the file's own size.
  QTest::addColumn<int>("fit");
  QTest::addColumn<QSize>("requested");
  QTest::addColumn<QSize>("decoded");
  const int cover = int(MyImageInfo::BoxFit::cover);
  const int contain = int(MyImageInfo::BoxFit::contain);
  QTest::newRow("cover, square view") << cover << QSize(100, 100) << QSize(200, 100);
  QTest::newRow("cover, wide view") << cover << QSize(150, 30) << QSize(150, 75);
  QTest::newRow("cover, same shape") << cover << QSize(100, 50) << QSize(100, 50);
  QTest::newRow("contain, square view") << contain << QSize(100, 100) << QSize(100, 50);
  QTest::newRow("cover, view larger than the file") << cover << QSize(800, 800) << QSize(400, 200);
  QTest::newRow("cover, view taller than the file") << cover << QSize(100, 300) << QSize(400, 200);
  QTest::newRow("contain, view larger than the file") << contain << QSize(800, 800) << QSize(400, 200);
  QTest::newRow("no size asked") << cover << QSize() << QSize(400, 200);
}

void TestImages::decodeSizeFollowsTheFit() {
  QFETCH(int, fit);
  QFETCH(QSize, requested);
  QFETCH(QSize, decoded);
  const auto env = signedInEnv();
  QImage pic(400, 200, QImage::Format_RGB32);
  pic.fill(Qt::darkGreen);
  QVERIFY(pic.save(AppFileManager::instance().imagePath() + u"wide.jpg"_s, "JPG"));
  // For the row without a size, an empty QSize has sides of -1, which is also how a descriptor
  // says that no size was given.
  MyImageInfo info = MyImageInfo::userImage(u"local_wide.jpg"_s, requested.width(), requested.height());
  info.fit = static_cast<MyImageInfo::BoxFit>(fit);
  // The request is read back from the address instead of being filled in by hand, so a fit lost on
  // the way fails here and not only in the decoded size.
  const auto request = ImageDecode::parseId(info.source().mid(QStringLiteral("image://savorlark/").size()));
  QVERIFY(request);
  QCOMPARE(int(request->fit), fit);
  const auto result = ImageDecode::decodeLocal(*request, requested);
  QVERIFY2(result.causeType.isEmpty(), qPrintable(result.causeType));
  QCOMPARE(result.image.size(), decoded);
}

// The key changes with the source and with fileExists, where unknown is a third state apart from
// false. The printed form leaves the path out, so a new field with a path or name in it should not
// simply be added there.
void TestImages::failureKeysAndReporter() {
  const ImageLoadFailure a{ImageLoadSource::file, u"local_a.png"_s, u"FileNotFound"_s, false};
  const ImageLoadFailure b = a;
  QCOMPARE(a.deduplicationKey(), b.deduplicationKey());
  ImageLoadFailure c = a;
  c.fileExists = std::nullopt;
  QVERIFY(c.deduplicationKey() != a.deduplicationKey());
  ImageLoadFailure d = a;
  d.source = ImageLoadSource::cbFile;
  QVERIFY(d.deduplicationKey() != a.deduplicationKey());
  QCOMPARE(a.toString(), u"ImageLoadFailure(source=file, causeType=FileNotFound, fileExists=false)"_s);
  QCOMPARE(c.toString(), u"ImageLoadFailure(source=file, causeType=FileNotFound, fileExists=unknown)"_s);

  ImageLoadFailureReporter::report(a, {});  // no hook: nothing happens
  QList<ImageLoadFailure> seen;
  // The hook throws on purpose. The exception must stay inside the reporter, or a broken monitor
  // would turn a missing picture into a crash. Both reports still arrive, so the reporter drops no
  // repeats itself; equal keys let the receiver do that.
  ImageLoadFailureReporter::setHook([&seen](const ImageLoadFailure& f, const QString&) {
    seen.append(f);
    throw std::runtime_error("monitoring down");
  });
  // reportLocal is given no fileExists value; it finds out from the resolved path, which is why
  // the report carries false and not unknown.
  ImageLoadFailureReporter::reportLocal(ImageLoadSource::file, u"local_gone.png"_s, u"/nonexistent/gone.png"_s,
                                        u"FileNotFound"_s);
  ImageLoadFailureReporter::reportLocal(ImageLoadSource::file, u"local_gone.png"_s, u"/nonexistent/gone.png"_s,
                                        u"FileNotFound"_s);
  // The hook is shared by the whole program and refers to the local list seen, so it has to be
  // removed before this function returns.
  ImageLoadFailureReporter::setHook({});
  QCOMPARE(seen.size(), 2);
  QCOMPARE(seen[0].fileExists, std::optional<bool>(false));
  QCOMPARE(seen[0].deduplicationKey(), seen[1].deduplicationKey());
}

// A broken reference and a vector drawing both give no size here, without an exception.
// createImageSize is stricter and throws for the broken reference.
void TestImages::fileImageSizeReadsTheHeader() {
  const auto env = signedInEnv();
  QImage pic(30, 17, QImage::Format_RGB32);
  pic.fill(Qt::gray);
  QVERIFY(pic.save(AppFileManager::instance().imagePath() + u"s.jpg"_s));
  QCOMPARE(ImageDecode::fileImageSize(MyImageInfo::userImage(u"local_s.jpg"_s)), std::optional(QSize(30, 17)));
  QCOMPARE(ImageDecode::fileImageSize(MyImageInfo::userImage(u"local_../s.jpg"_s)), std::nullopt);
  QCOMPARE(ImageDecode::fileImageSize(MyImageInfo::svg24(u"assets/icons/add.svg"_s)), std::nullopt);
}

// Local and network failures differ: a stored or recipe-file picture that cannot be read throws,
// while a network picture gives an empty size after three requests. A vector asset has no size
// either, but that is no failure. The last column counts what reached the server, so local rows
// must leave it at 0.
void TestImages::createImageSize_data() {
  QTest::addColumn<int>("kind");  // 0 file, 1 net (path on the loopback server), 2 svg, 3 an opened recipe file's
  QTest::addColumn<QString>("path");
  QTest::addColumn<std::optional<QSize>>("size");
  QTest::addColumn<bool>("throws");
  QTest::addColumn<int>("requests");
  QTest::newRow("stored picture") << 0 << u"local_s.jpg"_s << std::optional(QSize(30, 17)) << false << 0;
  QTest::newRow("missing file fails") << 0 << u"local_none.jpg"_s << std::optional<QSize>() << true << 0;
  QTest::newRow("not a picture fails") << 0 << u"local_t.jpg"_s << std::optional<QSize>() << true << 0;
  QTest::newRow("broken reference fails") << 0 << u"local_../s.jpg"_s << std::optional<QSize>() << true << 0;
  QTest::newRow("network picture") << 1 << u"/p.png"_s << std::optional(QSize(40, 25)) << false << 1;
  QTest::newRow("missing network picture: three tries") << 1 << u"/missing"_s << std::optional<QSize>() << false << 3;
  QTest::newRow("network text: three tries") << 1 << u"/text"_s << std::optional<QSize>() << false << 3;
  QTest::newRow("recipe-file picture") << 3 << u"open1/img/s.png"_s << std::optional(QSize(30, 17)) << false << 0;
  QTest::newRow("recipe-file picture outside its folder fails")
      << 3 << u"open1/../../s.png"_s << std::optional<QSize>() << true << 0;
  QTest::newRow("vector asset") << 2 << u"assets/icons/add.svg"_s << std::optional<QSize>() << false << 0;
}

void TestImages::createImageSize() {
  QFETCH(int, kind);
  QFETCH(QString, path);
  QFETCH(std::optional<QSize>, size);
  QFETCH(bool, throws);
  QFETCH(int, requests);
  const auto env = signedInEnv();
  QImage pic(30, 17, QImage::Format_RGB32);
  pic.fill(Qt::gray);
  QVERIFY(pic.save(AppFileManager::instance().imagePath() + u"s.jpg"_s));
  // Stands for a recipe file that has been unpacked: its pictures are referred to relative to the
  // temporary folder, as in open1/img/s.png.
  const QString unpacked = AppFileManager::instance().cbTemporaryPath() + u"/open1/img"_s;
  QVERIFY(QDir().mkpath(unpacked));
  QVERIFY(pic.save(unpacked + u"/s.png"_s));
  QFile text(AppFileManager::instance().imagePath() + u"t.jpg"_s);
  QVERIFY(text.open(QIODevice::WriteOnly));
  text.write("no picture here");
  text.close();

  QByteArray png;
  {
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(40, 25, QImage::Format_ARGB32).save(&buffer, "PNG");
  }
  // A plain int is enough: the server lives on this thread, so its handlers run here, while
  // runTask keeps the events going.
  int hits = 0;
  QHttpServer server;
  server.route(u"/p.png"_s, [&] {
    ++hits;
    return QHttpServerResponse("image/png", png);
  });
  server.route(u"/text"_s, [&] {
    ++hits;
    return QHttpServerResponse("text/plain", QByteArray("hello"));
  });
  server.route(u"/missing"_s, [&] {
    ++hits;
    return QHttpServerResponse(QHttpServerResponder::StatusCode::NotFound);
  });
  // With no port named, the system picks a free one, so parallel test runs do not collide. 0 means
  // that listening failed.
  const quint16 port = server.listen(QHostAddress::LocalHost);
  QVERIFY(port != 0);
  QNetworkAccessManager network;

  const MyImageInfo info = kind == 0   ? MyImageInfo::userImage(path)
                           : kind == 1 ? MyImageInfo::userImage(u"http://127.0.0.1:"_s + QString::number(port) + path)
                           : kind == 3 ? MyImageInfo::cbImage(path)
                                       : MyImageInfo::svg24(path);
  if (throws) {
    // The exception is thrown inside the coroutine and has to come out of runTask again for this
    // check to see it.
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(ImageSize::createImageSize(info, &network)));
  } else {
    QCOMPARE(runTask(ImageSize::createImageSize(info, &network)), size);
  }
  // Without a network manager a net picture has no size and nothing is fetched.
  if (kind == 1) QCOMPARE(runTask(ImageSize::createImageSize(info, nullptr)), std::optional<QSize>());
  // Compared last, so it covers the call without a network manager too: a request from that call
  // would raise the count above the expected 1 or 3.
  QCOMPARE(hits, requests);
}

void TestImages::menuEntries_data() {
  // Cut needs a selection in a field that is neither read-only nor obscured, copy a selection that
  // is not obscured, and paste a field that can be changed. An obscured field thus offers no way
  // to put its hidden text on the clipboard.
  QTest::addColumn<bool>("selection");
  QTest::addColumn<bool>("readOnly");
  QTest::addColumn<bool>("obscured");
  QTest::addColumn<QStringList>("entries");
  QTest::newRow("selection") << true << false << false << QStringList{u"cut"_s, u"copy"_s, u"paste"_s, u"selectAll"_s};
  QTest::newRow("none") << false << false << false << QStringList{u"paste"_s, u"selectAll"_s};
  QTest::newRow("read-only") << true << true << false << QStringList{u"copy"_s, u"selectAll"_s};
  QTest::newRow("obscured") << true << false << true << QStringList{u"paste"_s, u"selectAll"_s};
}

void TestImages::menuEntries() {
  QFETCH(bool, selection);
  QFETCH(bool, readOnly);
  QFETCH(bool, obscured);
  QFETCH(QStringList, entries);
  QCOMPARE(TextMenuModel().entries(selection, readOnly, obscured, true, true, false), entries);
  // Whatever order the platform gives, cut, copy and paste lead; a second one is dropped.
  using K = TextMenu::Kind;
  // The input holds copy twice and starts with selectAll. The result keeps one copy, and selectAll
  // moves behind the three leading entries.
  QCOMPARE(TextMenu::reorder({K::selectAll, K::paste, K::copy, K::cut, K::copy}),
           (QList<K>{K::cut, K::copy, K::paste, K::selectAll}));
}

// The program's cache folder source waits for the main thread. A network picture asked for by
// an image item (on Qt's picture loader thread) while a card asks for one on the main thread:
// the provider must not hold its lock while the source waits, or both wait for ever.
void TestImages::networkPictureAskedFromTwoThreadsAtOnce() {
  // Set before the source starts to wait, so this thread can tell that the worker has got that
  // far. It is atomic because two threads use it.
  std::atomic<bool> sourceEntered{false};
  SavorlarkImageProvider provider([&sourceEntered] {
    sourceEntered = true;
    QString dir;
    callOnThreadOf(QCoreApplication::instance(), [&dir] { dir = QDir::tempPath(); });
    return dir;
  });
  const QString id = QStringLiteral("net/http://127.0.0.1:9/cover.jpg");
  std::atomic<bool> workerDone{false};
  std::thread worker([&] {
    // Only the return of this call matters. The response is deleted at once and the picture itself
    // is never waited for.
    delete provider.requestImageResponse(id, QSize(40, 40));
    workerDone = true;
  });
  // The worker is inside the source and about to wait for this thread, which runs no events
  // meanwhile (so it cannot answer first) and then asks too. Before the mend this never returned.
  while (!sourceEntered.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The flag is set slightly before the worker really waits, and this pause covers the gap. A
  // plain sleep runs no events, so the worker's call stays unanswered, which a QTest wait would
  // spoil.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  QQuickImageResponse* mine = provider.requestImageResponse(id, QSize(40, 40));
  QVERIFY(mine);
  // This wait runs the event loop, which at last answers the worker's call. Joining first would
  // block the very thread the worker is waiting for.
  QTRY_VERIFY_WITH_TIMEOUT(workerDone.load(), 5000);
  worker.join();
  delete mine;
}

// Qt keeps the fonts a thread lays text out in for that thread alone: a drawing with text is
// decoded on the thread that asks for it, never on the pool, whose every thread would keep its
// own copy of the fonts. Drawings without text still go to the pool. With every pool thread
// held, the drawing with text is shown and the icon waits for the pool.
void TestImages::drawingWithTextLeavesThePoolAlone() {
  auto env = signedInEnv();
  SavorlarkImageProvider provider([] { return QDir::tempPath(); });
  // Shared with the held jobs, which outlive this function when a check fails.
  struct Hold {
    std::atomic<bool> release{false};
    std::atomic<int> held{0};
  };
  const auto hold = std::make_shared<Hold>();
  // A failed check returns from the function early. The guard then still frees the pool threads,
  // which would otherwise loop for ever.
  const auto letGo = qScopeGuard([hold] { hold->release = true; });
  const int threads = WorkerPools::compute().maxThreadCount();
  for (int i = 0; i < threads; ++i) {
    WorkerPools::compute().start([hold] {
      ++hold->held;
      while (!hold->release.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
  }
  // Starting the jobs is not enough. Until all of them are running, a free thread could take the
  // icon and the later check for 0 would prove nothing.
  QTRY_COMPARE_WITH_TIMEOUT(hold->held.load(), threads, 5000);
  // The spy is handed out through a pointer because a QObject cannot be copied. It has to be
  // attached before events run again, as it counts only signals sent after that.
  auto shown = [](QQuickImageResponse* response) {
    return std::make_shared<QSignalSpy>(response, &QQuickImageResponse::finished);
  };
  std::unique_ptr<QQuickImageResponse> text(provider.requestImageResponse(u"svg/assets/error404.svg"_s, QSize(120, 100)));
  std::unique_ptr<QQuickImageResponse> icon(provider.requestImageResponse(u"svg/assets/icons/add.svg"_s, QSize(24, 24)));
  const auto textDone = shown(text.get());
  const auto iconDone = shown(icon.get());
  // Finished after the asker had the response (a signal sent before it listened is lost).
  QVERIFY(textDone->isEmpty());
  // The pool is still full here, so the drawing can only have been made outside it. The signal
  // arrives while this wait runs events.
  QTRY_COMPARE_WITH_TIMEOUT(textDone->size(), 1, 5000);
  // textureFactory returns a new object that the caller owns, so the temporary pointer deletes it
  // once the image has been taken out.
  const QImage drawn = std::unique_ptr<QQuickTextureFactory>(text->textureFactory())->image();
  QCOMPARE(drawn.size(), QSize(120, 100));
  // A decode that lost its content could still have the right size, so one pixel that is not fully
  // clear is looked for as well.
  bool painted = false;
  for (int y = 0; y < drawn.height() && !painted; ++y)
    for (int x = 0; x < drawn.width() && !painted; ++x) painted = qAlpha(drawn.pixel(x, y)) > 0;
  QVERIFY2(painted, "the drawing came back empty");
  // Gives a signal that was already queued for the icon time to arrive, so the 0 below means that
  // the icon is really waiting.
  QTest::qWait(50);
  QCOMPARE(iconDone->size(), 0);
  hold->release = true;
  QTRY_COMPARE_WITH_TIMEOUT(iconDone->size(), 1, 5000);
  // The held jobs and the icon's decode must have left the pool before the environment goes away
  // and another test uses the same pool.
  QVERIFY(WorkerPools::compute().waitForDone(5000));
}

// Unlike a guiless main, this one sets up a GUI application, which drawing text with fonts needs.
// The moc file is included below because the class with Q_OBJECT is declared in a source file, not
// in a header.
QTEST_MAIN(TestImages)
#include "tst_images.moc"
