/*
 * Checks how pictures are recognised, measured, refused and remembered, by reading small generated
 * files through ImageFileValidator::read. Many cases go through outcome(), which turns a result or
 * an exception into one string, so a table row needs just bytes and an expected text. Two helpers
 * build HEIF input: ftyp() makes a recognisable header with no picture behind it, encodeHeic() a
 * picture that can be decoded. The validator is a shared instance, so inspection counts are
 * compared as differences and a replaced probe is taken out again. Digests, format detection and
 * the opening of the HEIF library are also tested directly.
 */
#include "image_compression/compression_exceptions.h"
#include "image_compression/heif_library.h"
#include "image_compression/image_digests.h"
#include "image_compression/image_file_validator.h"
#include "image_compression/image_worker.h"

#include "compression_fixtures.h"
#include "run_task.h"
#include "app_test_env.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>
#include <QtEndian>

#include <libheif/heif.h>

#include <cstring>

using namespace Qt::StringLiterals;
using namespace CompressionFixtures;

namespace {
// The failure code of a validation, "ok:<format>:<w>x<h>" on success, or the state error text.
QString outcome(const QString& file) {
  try {
    const auto meta = runTask(ImageFileValidator::read(file));
    // A missing side shows as -1, so a format reported without a size cannot match an expected
    // text such as "ok:png:40x30".
    return u"ok:%1:%2x%3"_s.arg(meta.format).arg(meta.width.value_or(-1)).arg(meta.height.value_or(-1));
  } catch (const InvalidInputImageException& e) {
    // The code is dereferenced, so an InvalidInputImageException that arrives here has to carry
    // one.
    return *e.code();
  } catch (const UnsupportedImageFormatException&) {
    return u"unsupported"_s;
  } catch (const CompressionStateError& e) {
    return e.message();
  }
}

// Builds an ISO media "ftyp" box: size, type, major brand, four zero bytes of minor version, then
// the compatible brands. The big-endian size is written before the 64 filler bytes are added, so
// it covers the box alone: ftyp("heic", {"mif1"}) says 20 in a file of 84 bytes.
QByteArray ftyp(const QByteArray& major, const QList<QByteArray>& compatible) {
  QByteArray box(8, '\0');
  box.replace(4, 4, "ftyp");
  box += major + QByteArray(4, '\0');
  for (const auto& c : compatible) box += c;
  qToBigEndian<quint32>(quint32(box.size()), box.data());
  return box + QByteArray(64, '\x01');
}

// The write callback of libheif. The last argument is the pointer given to heif_context_write,
// here the QByteArray to fill; appending keeps the result right if the data comes in several
// pieces.
heif_error appendBytes(heif_context*, const void* data, size_t size, void* into) {
  static_cast<QByteArray*>(into)->append(static_cast<const char*>(data), qsizetype(size));
  return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
}

// A real HEIC picture of that size, encoded by libheif's HEVC encoder; empty when there is none.
QByteArray encodeHeic(int width, int height) {
  // The owners are declared in the order context, encoder, image, so on each return they are
  // released in reverse and the context goes last.
  std::unique_ptr<heif_context, decltype(&heif_context_free)> ctx(heif_context_alloc(), heif_context_free);
  heif_encoder* rawEncoder = nullptr;
  if (heif_context_get_encoder_for_format(ctx.get(), heif_compression_HEVC, &rawEncoder).code != heif_error_Ok)
    return {};
  std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder, heif_encoder_release);
  heif_image* rawImage = nullptr;
  if (heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage).code !=
      heif_error_Ok)
    return {};
  std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, heif_image_release);
  heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, 8);
  int stride = 0;
  uint8_t* pixels = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  // A row may be padded, so its start is found with the stride while width * 3 bytes are filled.
  // Each row gets its own grey: 0x80 for the first, 0x81 for the next.
  for (int y = 0; y < height; ++y) std::memset(pixels + y * stride, 0x80 + y, size_t(width) * 3);
  if (heif_context_encode_image(ctx.get(), image.get(), encoder.get(), nullptr, nullptr).code != heif_error_Ok)
    return {};
  QByteArray bytes;
  heif_writer writer{1, appendBytes};
  if (heif_context_write(ctx.get(), &writer, &bytes).code != heif_error_Ok) return {};
  return bytes;
}
}  // namespace

// Qt Test runs a slot ending in _data first, then the slot of the same name once per row. The
// column names and types there must match the QFETCH lines of the test.
class TestImageFileValidator : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void table_data();
  void table();
  void detectFormat_data();
  void detectFormat();
  void sizeLimitIsInclusive();
  void rememberedByContentNotPath();
  void digestsMatchTheToolkit_data();
  void digestsMatchTheToolkit();
  void decodedElsewhereIsRememberedAsInspected_data();
  void decodedElsewhereIsRememberedAsInspected();
  void heifThatCannotBeDecoded();
  void heifDecodedByTheLibraryOpenedAtFirstUse();
  void heifLibraryThatCannotServe_data();
  void heifLibraryThatCannotServe();
  void heifProbeBusyAfterStall();

private:
  AppTestEnv* m_env = nullptr;
};

void TestImageFileValidator::table_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("expected");
  const QByteArray jpeg = encode(40, 30, "jpeg");
  const QByteArray png = encode(40, 30, "png");
  const QByteArray webp = encode(40, 30, "webp");
  const QByteArray gif = tinyGif();
  const QByteArray bmp = encode(40, 30, "bmp");
  QTest::newRow("jpeg") << jpeg << u"ok:jpeg:40x30"_s;
  QTest::newRow("png") << png << u"ok:png:40x30"_s;
  QTest::newRow("webp") << webp << u"ok:webp:40x30"_s;
  QTest::newRow("gif") << gif << u"ok:gif:1x1"_s;
  QTest::newRow("bmp") << bmp << u"ok:bmp:40x30"_s;
  QTest::newRow("jpeg with trailing bytes") << jpeg + QByteArray(10, 'x') << u"ok:jpeg:40x30"_s;
  QTest::newRow("empty") << QByteArray() << u"image_file_empty"_s;
  QTest::newRow("11 bytes") << QByteArray(11, 'a') << u"unsupported"_s;
  // FF D9 is the JPEG end marker. Pairs within the kept half are broken up too, so that none of
  // them can pass for the end of the picture.
  QTest::newRow("jpeg cut before end marker")
      << jpeg.left(jpeg.size() / 2).replace("\xFF\xD9", "\xFF\x00") << u"image_decode_failed"_s;
  QByteArray pngBadEnd = png;
  pngBadEnd.insert(pngBadEnd.size() - 12 + 3, '\0');
  pngBadEnd[pngBadEnd.size() - 13] = 1;  // IEND length 1
  QTest::newRow("png IEND with length") << pngBadEnd.left(pngBadEnd.size() - 1) << u"image_decode_failed"_s;
  // Both chunk names have four bytes, so the replacement moves nothing and just takes the IDAT
  // type away.
  QTest::newRow("png without IDAT") << pngHeaderOnly(4, 4).replace("IDAT", "tEXt") << u"image_decode_failed"_s;
  QByteArray webpShort = webp;
  // The RIFF size at offset 4 is the file size less 8, little-endian. One less is stored here: a
  // file of 100 bytes would say 91 instead of 92.
  qToLittleEndian<quint32>(quint32(webp.size() - 8 - 1), webpShort.data() + 4);
  QTest::newRow("webp riff size one short") << webpShort << u"image_decode_failed"_s;
  // The last byte is exchanged, not dropped, so the length stays the same and the missing trailer
  // is the one difference.
  QTest::newRow("gif without trailer") << gif.left(gif.size() - 1) + "x" << u"image_decode_failed"_s;
  // A BMP header states the file size, so two more bytes contradict it. The expected result is an
  // unknown format, whereas bytes after a JPEG are accepted.
  QByteArray bmpWrong = bmp + "xx";
  QTest::newRow("bmp size field differs") << bmpWrong << u"unsupported"_s;
  QTest::newRow("side above 12000") << pngHeaderOnly(12001, 1) << u"image_dimensions_too_large"_s;
  // 8192 * 5121 is 41951232 pixels, one row of 8192 more than the 41943040 of the row at the
  // limit. Neither side is above 12000, so the area alone decides.
  QTest::newRow("area just above the limit") << pngHeaderOnly(8192, 5121) << u"image_dimensions_too_large"_s;
  // At the limit the header passes and the (empty) pixel data is what fails.
  QTest::newRow("area at the limit") << pngHeaderOnly(8192, 5120) << u"image_decode_failed"_s;
  QTest::newRow("avif with heic brand") << ftyp("avif", {"heic"}) << u"unsupported"_s;
}

void TestImageFileValidator::table() {
  QFETCH(QByteArray, bytes);
  QFETCH(QString, expected);
  AppTestEnv env;
  // The file name has no extension, so the format in the outcome has to come from the bytes.
  QCOMPARE(outcome(write(env.root() + u"/pic"_s, bytes)), expected);
}

void TestImageFileValidator::detectFormat_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<int>("format");
  QTest::newRow("mif1 alone") << ftyp("mif1", {}) << int(ImageFormat::heic);
  QTest::newRow("heic among others") << ftyp("isom", {"mp41", "heix"}) << int(ImageFormat::heic);
  // The major brand mif1 alone counts as HEIC, as the first row shows; an avis among the
  // compatible brands turns the same box into an unknown format.
  QTest::newRow("avif wins over heic") << ftyp("mif1", {"avis"}) << int(ImageFormat::unknown);
  QTest::newRow("plain mp4") << ftyp("isom", {"mp41"}) << int(ImageFormat::unknown);
  QByteArray tooBig = ftyp("heic", {});
  // The box of 16 bytes and its filler make 80 bytes. The size field now says 81, one past the end
  // of the data.
  qToBigEndian<quint32>(quint32(tooBig.size() + 1), tooBig.data());
  QTest::newRow("box larger than the file") << tooBig << int(ImageFormat::unknown);
}

void TestImageFileValidator::detectFormat() {
  QFETCH(QByteArray, bytes);
  QFETCH(int, format);
  QCOMPARE(int(detectSupportedImageFormat(bytes)), format);
}

void TestImageFileValidator::sizeLimitIsInclusive() {
  AppTestEnv env;
  QByteArray png = encode(8, 8, "png");
  // Fills the file up to exactly kMaxFileBytes; the "x" added for the second file then goes over
  // the limit by a single byte.
  png += QByteArray(ImageFileValidator::kMaxFileBytes - png.size(), '\0');  // after IEND: ignored
  QCOMPARE(outcome(write(env.root() + u"/exact.png"_s, png)), u"ok:png:8x8"_s);
  QCOMPARE(outcome(write(env.root() + u"/over.png"_s, png + "x")), u"image_file_too_large"_s);
  QCOMPARE(outcome(env.root() + u"/nothing-here.png"_s), u"image_file_missing"_s);
  QCOMPARE(outcome(env.root()), u"image_file_missing"_s);  // a folder is not a picture
}

void TestImageFileValidator::rememberedByContentNotPath() {
  AppTestEnv env;
  const QString a = writePicture(env.root() + u"/a.png"_s, 20, 10, "png");
  QCOMPARE(outcome(a), u"ok:png:20x10"_s);
  // Taken after the first read, which may inspect or not. What counts is that reading the copy,
  // with another path but equal bytes, leaves it unchanged.
  const int inspected = ImageFileValidator::instance().inspectCount();
  const QString copy = env.root() + u"/copy.png"_s;
  QVERIFY(QFile::copy(a, copy));
  QCOMPARE(outcome(copy), u"ok:png:20x10"_s);
  QCOMPARE(ImageFileValidator::instance().inspectCount(), inspected);  // no second decode
  QVERIFY(QFile::remove(copy));
  // Remembered content does not stand in for the file: once the copy is gone, reading its path
  // fails although its bytes are known.
  QCOMPARE(outcome(copy), u"image_file_missing"_s);
}

void TestImageFileValidator::digestsMatchTheToolkit_data() {
  QTest::addColumn<int>("size");
  // Around the slice the two digests share a pass over.
  for (const int size : {0, 1, 55, 64, (1 << 18) - 1, 1 << 18, (1 << 18) + 1, 3 * (1 << 18) + 17})
    QTest::addRow("%d bytes", size) << size;
}

void TestImageFileValidator::digestsMatchTheToolkit() {
  QFETCH(int, size);
  QByteArray bytes(size, Qt::Uninitialized);
  // Seeded from the size, so a failing row gets the same bytes at the next run.
  QRandomGenerator rng(quint32(size) + 7);
  for (auto& b : bytes) b = char(rng.bounded(256));
  const QString md5 = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
  const QString sha = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
  const ImageDigests both = imageDigests(bytes);
  QCOMPARE(both.md5, md5);
  QCOMPARE(both.sha256, sha);
  QCOMPARE(md5Hex(bytes), md5);
  QCOMPARE(sha256Hex(bytes), sha);
}

void TestImageFileValidator::decodedElsewhereIsRememberedAsInspected_data() {
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QSize>("frame");
  QTest::addColumn<bool>("taken");
  const QByteArray webp = encode(40, 30, "webp");
  QByteArray webpShort = webp;
  qToLittleEndian<quint32>(quint32(webp.size() - 8 - 1), webpShort.data() + 4);
  QTest::newRow("webp") << webp << QSize(40, 30) << true;
  QTest::newRow("png") << encode(40, 30, "png") << QSize(40, 30) << true;
  QTest::newRow("jpeg") << encode(40, 30, "jpeg") << QSize(40, 30) << true;
  // The analysis turns a JPEG upright; the inspection gives it as stored.
  QTest::newRow("jpeg turned upright") << jpegWithOrientation(40, 30, 6) << QSize(30, 40) << false;
  QTest::newRow("frame of another size") << webp << QSize(20, 15) << false;
  QTest::newRow("webp riff size one short") << webpShort << QSize(40, 30) << false;
  QTest::newRow("not a picture") << QByteArray(64, 'x') << QSize(40, 30) << false;
}

void TestImageFileValidator::decodedElsewhereIsRememberedAsInspected() {
  QFETCH(QByteArray, bytes);
  QFETCH(QSize, frame);
  QFETCH(bool, taken);
  AppTestEnv env;
  auto& validator = ImageFileValidator::instance();
  const QString file = write(env.root() + u"/out"_s, bytes);
  // Must come before the count is read: the difference below then belongs to the file read alone,
  // none for content that was taken and one for content that was refused.
  QCOMPARE(validator.rememberDecoded(bytes, imageDigests(bytes), frame), taken);
  const int inspected = validator.inspectCount();
  const QString first = outcome(file);
  QCOMPARE(validator.inspectCount(), inspected + (taken ? 0 : 1));
  if (!taken) return;
  // What was remembered is what the inspection itself finds.
  const auto remembered = runTask(ImageFileValidator::read(file));
  // With the memory cleared, the next read has to inspect the file itself. Equal results show that
  // a remembered entry cannot be told from an inspected one, and the count rises by exactly one.
  validator.forgetForTests();
  QCOMPARE(runTask(ImageFileValidator::read(file)), remembered);
  QCOMPARE(validator.inspectCount(), inspected + 1);
  QVERIFY(first.startsWith(u"ok:"_s));
}

void TestImageFileValidator::heifThatCannotBeDecoded() {
  AppTestEnv env;
  // The brands are enough to recognise HEIC, but filler follows the box, so the failure comes from
  // decoding and not from detection.
  QCOMPARE(outcome(write(env.root() + u"/x.heic"_s, ftyp("heic", {"mif1"}))), u"image_decode_failed"_s);
  try {
    // outcome() drops the message when there is a code, so the file is read once more to see the
    // text. QFAIL covers a read that does not throw.
    runTask(ImageFileValidator::read(env.root() + u"/x.heic"_s));
    QFAIL("accepted");
  } catch (const InvalidInputImageException& e) {
    QCOMPARE(e.message(), u"HEIF image cannot be decoded on this device."_s);
  }
}

void TestImageFileValidator::heifDecodedByTheLibraryOpenedAtFirstUse() {
  AppTestEnv env;
  const QByteArray heic = encodeHeic(64, 48);
  if (heic.isEmpty()) QSKIP("libheif has no HEVC encoder here");
  // Checked on its own first, so a library that did not open shows here and not as a failed decode
  // below.
  QVERIFY(HeifLibrary::shared());
  QCOMPARE(outcome(write(env.root() + u"/real.heic"_s, heic)), u"ok:heic:64x48"_s);
  // Cut short, the same picture is refused through the same library.
  QCOMPARE(outcome(write(env.root() + u"/cut.heic"_s, heic.left(heic.size() * 2 / 3))), u"image_decode_failed"_s);
}

// A library that is missing, or that is not libheif, serves nothing instead of half a decoder.
void TestImageFileValidator::heifLibraryThatCannotServe_data() {
  QTest::addColumn<QByteArray>("soname");
  QTest::newRow("missing") << QByteArray("libsavorlark-no-such-library.so.1");
  // zlib can be loaded where it is installed but has none of libheif's functions, so a successful
  // load must not be enough for open().
  QTest::newRow("another library") << QByteArray("libz.so.1");
}
void TestImageFileValidator::heifLibraryThatCannotServe() {
  QFETCH(QByteArray, soname);
  QVERIFY(!HeifLibrary::open(soname.constData()));
}

void TestImageFileValidator::heifProbeBusyAfterStall() {
  AppTestEnv env;
  auto& validator = ImageFileValidator::instance();
  auto& limits = ImageWorkLimits::current();
  const auto saved = limits.activeTimeout;
  // Set in place through the reference, hence the saved value. The probe sleeps 900 ms against a
  // limit of 150 ms, so the read of the first file gives up while the probe is still running.
  limits.activeTimeout = std::chrono::milliseconds(150);
  validator.setHeifProbe([](const QByteArray&) {
    QThread::msleep(900);
    return QSize(10, 20);
  });
  // The brands differ so that the two files have different content and one cannot be answered from
  // what is known of the other.
  const QString a = write(env.root() + u"/a.heic"_s, ftyp("heic", {"a"}));
  const QString b = write(env.root() + u"/b.heic"_s, ftyp("heic", {"b"}));
  QCOMPARE(outcome(a), u"Platform image decoder stalled; restart required."_s);
  // Has to follow at once, while the first probe still sleeps: the second file is then refused as
  // busy and not as stalled.
  QCOMPARE(outcome(b), u"Platform image decoder is still busy; restart required."_s);
  limits.activeTimeout = saved;
  // Answers at once. Its 10x20 also shows that the reported size is the probe's, since the file
  // holds no picture.
  validator.setHeifProbe([](const QByteArray&) { return QSize(10, 20); });
  // Busy until the stalled probe ends by itself, then served again.
  QTRY_COMPARE(outcome(b), u"ok:heic:10x20"_s);
  // An empty function takes the test's probe out of the shared validator.
  validator.setHeifProbe({});
}

QTEST_GUILESS_MAIN(TestImageFileValidator)
#include "tst_image_file_validator.moc"
