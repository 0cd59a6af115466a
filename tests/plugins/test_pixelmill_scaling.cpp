// The codec's scaling that follows its JPEG decoder on a second thread: the very pixels of
// decoding whole and scaling after, and a decode that fails part-way leaves nothing behind.

#include "image_pipeline.h"
#include "pixelmill_fixtures.h"

#include <QSize>
#include <QTest>

#include <string>

using namespace pixelmill_windows;
using namespace fixtures;

namespace {

ByteBuffer jpegOf(const QImage& image) {
  const QByteArray bytes = encode(image, "JPG", 90);
  return ByteBuffer(bytes.begin(), bytes.end());
}

}  // namespace

class TestPixelmillScaling : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void sameAsDecodeThenScale_data() {
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("eighths");
    QTest::addColumn<QSize>("target");
    QTest::addColumn<bool>("withoutAlpha");
    QTest::newRow("photo to six eighths and a bit") << QSize(1600, 1200) << 6 << QSize(1024, 768) << true;
    QTest::newRow("four channels") << QSize(1600, 1200) << 6 << QSize(1024, 768) << false;
    QTest::newRow("odd sides, seven eighths") << QSize(1001, 667) << 7 << QSize(800, 533) << true;
    QTest::newRow("an eighth, then far smaller") << QSize(803, 601) << 1 << QSize(60, 45) << true;
    QTest::newRow("tall, upscaled rows") << QSize(300, 2000) << 4 << QSize(120, 1100) << true;
    QTest::newRow("one row") << QSize(640, 8) << 2 << QSize(100, 1) << true;
  }
  void sameAsDecodeThenScale() {
    QFETCH(QSize, stored);
    QFETCH(int, eighths);
    QFETCH(QSize, target);
    QFETCH(bool, withoutAlpha);
    const ByteBuffer jpeg = jpegOf(noise(stored.width(), stored.height()));
    std::string message;
    RgbaImage decoded;
    QVERIFY(DecodeJpegEighths(jpeg, unsigned(eighths), withoutAlpha, decoded, message));
    RgbaImage expected;
    QVERIFY(ResizeBilinear(decoded, target.width(), target.height(), expected, message));
    RgbaImage streamed;
    QVERIFY2(DecodeJpegEighthsResized(jpeg, unsigned(eighths), withoutAlpha, target.width(), target.height(),
                                      streamed, message),
             message.c_str());
    QCOMPARE(streamed.width, target.width());
    QCOMPARE(streamed.height, target.height());
    QCOMPARE(streamed.channels, expected.channels);
    QVERIFY(streamed.pixels == expected.pixels);
  }

  void failedDecodeLeavesNothing_data() {
    QTest::addColumn<double>("keep");
    // Cut inside the header: no row was ever decoded. Cut in the data: rows were scaled.
    QTest::newRow("header") << 0.002;
    QTest::newRow("first rows") << 0.1;
    QTest::newRow("most rows") << 0.9;
  }
  void failedDecodeLeavesNothing() {
    QFETCH(double, keep);
    const ByteBuffer jpeg = jpegOf(noise(800, 600));
    const ByteBuffer cut(jpeg.begin(), jpeg.begin() + std::ptrdiff_t(double(jpeg.size()) * keep));
    // Several times: the thread that scales is stopped at whatever row it has reached.
    for (int round = 0; round < 20; ++round) {
      RgbaImage out;
      out.width = 7;  // a caller's picture stays as it was
      std::string message;
      QVERIFY(!DecodeJpegEighthsResized(cut, 6, true, 512, 384, out, message));
      QCOMPARE(message, std::string("JPEG decode failed"));
      QCOMPARE(out.width, 7);
      QVERIFY(out.pixels.empty());
    }
  }

  void refusedSizesFailBeforeDecoding() {
    const ByteBuffer jpeg = jpegOf(noise(64, 48));
    std::string message;
    RgbaImage out;
    QVERIFY(!DecodeJpegEighthsResized(jpeg, 4, true, 0, 10, out, message));
    QCOMPARE(message, std::string(kImageTooLarge));
  }
};

QTEST_GUILESS_MAIN(TestPixelmillScaling)
#include "test_pixelmill_scaling.moc"
