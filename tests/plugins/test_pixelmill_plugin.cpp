// The codec plug-in loaded through the C host interface and driven with encoded calls on
// "pixelmill": argument rules, the pipeline's sizes, orientation, formats and metadata.

#include "pixelmill_fixtures.h"
#include "plugin_test_host.h"

#include <QDir>
#include <QFileInfo>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

Q_DECLARE_METATYPE(sl::Value)

using namespace fixtures;

namespace {

const std::string kChannel = "pixelmill";
constexpr int kNoBound = 100000;  // bounds far above the picture: no scaling

enum Expect { Success, Error, NotImplemented };

sl::Bytes toBytes(const QByteArray& b) { return sl::Bytes(b.begin(), b.end()); }
QByteArray toQByteArray(const sl::Bytes& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}
sl::Value text(const QString& s) { return sl::Value(s.toStdString()); }
sl::Value i64(int64_t v) { return sl::Value(v); }

// [source, minWidth, minHeight, quality, rotate, autoOrient, format, keepMetadata (, sampleSize)]
sl::ValueList fileArgs(sl::Value source, int minW, int minH, int quality, int rotate, bool autoOrient,
                       int format, bool keep) {
  return {std::move(source), minW, minH, quality, rotate, autoOrient, format, keep};
}
sl::ValueList with(sl::ValueList list, sl::Value extra) {
  list.push_back(std::move(extra));
  return list;
}
sl::ValueList replaced(sl::ValueList list, size_t index, sl::Value v) {
  list[index] = std::move(v);
  return list;
}

}  // namespace

class TestPixelmillPlugin : public QObject {
  Q_OBJECT

private:
  QTemporaryDir m_dir;
  std::unique_ptr<PluginTestHost> m_host;
  QString m_png;       // 400 × 300 quadrants
  QString m_jpeg6;     // 300 × 400 stored, EXIF orientation 6: upright 400 × 300
  QString m_empty;
  QByteArray m_pngBytes;

  QString path(const QString& name) const { return m_dir.filePath(name); }

  sl::MethodReply call(const std::string& method, sl::Value args) {
    return m_host->call(kChannel, method, std::move(args));
  }
  sl::MethodReply compressList(const QByteArray& bytes, int minW, int minH, int quality, int rotate,
                               bool autoOrient, int format, bool keep, int sampleSize = 1) {
    return call("compressWithList", with(fileArgs(sl::Value(toBytes(bytes)), minW, minH, quality, rotate,
                                                  autoOrient, format, keep), sampleSize));
  }
  static QImage replyImage(const sl::MethodReply& reply) {
    return QImage::fromData(toQByteArray(reply.result.bytes()));
  }

private Q_SLOTS:
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_host = std::make_unique<PluginTestHost>();
    QVERIFY2(m_host->load(QStringLiteral(PIXELMILL_PLUGIN_PATH),
                          "PixelmillWindowsPluginRegisterWithRegistrar"),
             qPrintable(m_host->errorString()));
    QVERIFY(m_host->hasHandler(kChannel));

    m_png = path(QStringLiteral("source.png"));
    m_pngBytes = encode(quadrants(400, 300), "PNG");
    QVERIFY(writeFile(m_png, m_pngBytes));
    m_jpeg6 = path(QStringLiteral("oriented6.jpg"));
    QVERIFY(writeFile(m_jpeg6, encode(storedForOrientation(quadrants(400, 300), 6), "JPG")));
    setOrientation(m_jpeg6, 6);
    m_empty = path(QStringLiteral("empty.png"));
    QVERIFY(writeFile(m_empty, QByteArray()));
  }
  void cleanupTestCase() { m_host.reset(); }

  void channelCalls_data() {
    QTest::addColumn<QString>("method");
    QTest::addColumn<sl::Value>("args");
    QTest::addColumn<int>("expect");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QSize>("size");  // of the returned picture or the written target
    QTest::addColumn<bool>("upright");

    const sl::Value src = text(m_png);
    const sl::Value target = text(path(QStringLiteral("out.png")));
    const auto file = fileArgs(src, kNoBound, kNoBound, 95, 0, true, 1, false);
    // [source, w, h, quality, target, rotate, autoOrient, format, keep]
    const sl::ValueList toTarget{src, kNoBound, kNoBound, 95, target, 0, true, 1, false};
    const QString bad = QStringLiteral("bad_args");
    const QSize full(400, 300);

    QTest::newRow("file, 8 elements: sample size 1") << "compressWithFile" << sl::Value(file)
        << int(Success) << "" << "" << full << true;
    QTest::newRow("file, 9 elements: [8] is the sample size") << "compressWithFile"
        << sl::Value(with(file, 4)) << int(Success) << "" << "" << QSize(100, 75) << true;
    QTest::newRow("file, 7 elements") << "compressWithFile"
        << sl::Value(sl::ValueList(file.begin(), file.end() - 1)) << int(Error) << bad
        << "Arguments length mismatch" << QSize() << true;
    QTest::newRow("target, 8 elements") << "compressWithFileAndGetFile"
        << sl::Value(sl::ValueList(toTarget.begin(), toTarget.end() - 1)) << int(Error) << bad
        << "Arguments length mismatch" << QSize() << true;
    QTest::newRow("target, 9 elements: sample size 1") << "compressWithFileAndGetFile"
        << sl::Value(toTarget) << int(Success) << "" << "" << full << true;
    QTest::newRow("target, 10 elements: [9] is the sample size") << "compressWithFileAndGetFile"
        << sl::Value(with(toTarget, 4)) << int(Success) << "" << "" << QSize(100, 75) << true;
    QTest::newRow("program's 11-element call") << "compressWithFileAndGetFile"
        << sl::Value(sl::ValueList{src, kNoBound, kNoBound, 85, target, 0, true, 1, false, 2, 1})
        << int(Success) << "" << "" << QSize(200, 150) << true;
    QTest::newRow("compressAndGetFile is the same call") << "compressAndGetFile"
        << sl::Value(with(toTarget, 2)) << int(Success) << "" << "" << QSize(200, 150) << true;
    QTest::newRow("list of bytes") << "compressWithList"
        << sl::Value(fileArgs(sl::Value(toBytes(m_pngBytes)), 200, 150, 95, 0, true, 1, false))
        << int(Success) << "" << "" << QSize(200, 150) << true;

    QTest::newRow("64-bit integer: low 32 bits") << "compressWithFile"
        << sl::Value(replaced(replaced(file, 1, i64((int64_t(1) << 32) + 200)), 2, 150))
        << int(Success) << "" << "" << QSize(200, 150) << true;
    QTest::newRow("real bound keeps the default") << "compressWithFile"
        << sl::Value(replaced(replaced(file, 1, 200.0), 2, 150)) << int(Success) << "" << "" << full << true;
    QTest::newRow("null bound keeps the default") << "compressWithFile"
        << sl::Value(replaced(replaced(file, 1, sl::Value()), 2, 150)) << int(Success) << "" << ""
        << full << true;
    QTest::newRow("autoOrient false") << "compressWithFile"
        << sl::Value(replaced(replaced(file, 0, text(m_jpeg6)), 5, false)) << int(Success) << ""
        << "" << QSize(300, 400) << false;
    QTest::newRow("autoOrient as integer 0 keeps true") << "compressWithFile"
        << sl::Value(replaced(replaced(file, 0, text(m_jpeg6)), 5, 0)) << int(Success) << "" << ""
        << QSize(400, 300) << true;
    QTest::newRow("sample size as real keeps 1") << "compressWithFile" << sl::Value(with(file, 4.0))
        << int(Success) << "" << "" << full << true;

    QTest::newRow("map arguments") << "compressWithFile"
        << sl::Value(sl::ValueMap{{sl::Value("path"), src}}) << int(Error) << bad
        << "Invalid arguments" << QSize() << true;
    QTest::newRow("no arguments") << "compressWithFileAndGetFile" << sl::Value() << int(Error) << bad
        << "Invalid arguments" << QSize() << true;
    QTest::newRow("list: text instead of bytes") << "compressWithList" << sl::Value(file)
        << int(Error) << bad << "Missing image bytes" << QSize() << true;
    QTest::newRow("file: bytes instead of path") << "compressWithFile"
        << sl::Value(replaced(file, 0, sl::Value(toBytes(m_pngBytes)))) << int(Error) << bad
        << "Missing source path" << QSize() << true;
    QTest::newRow("target: integer path") << "compressAndGetFile"
        << sl::Value(replaced(toTarget, 0, 7)) << int(Error) << bad << "Missing source path" << QSize() << true;

    const QString missing = path(QStringLiteral("missing.png"));
    QTest::newRow("source missing") << "compressWithFile" << sl::Value(replaced(file, 0, text(missing)))
        << int(Error) << "read_error" << QStringLiteral("Failed to open file: ") + missing << QSize() << true;
    QTest::newRow("source empty") << "compressWithFileAndGetFile"
        << sl::Value(replaced(toTarget, 0, text(m_empty))) << int(Error) << "read_error"
        << QStringLiteral("Empty file: ") + m_empty << QSize() << true;
    QTest::newRow("list: empty bytes") << "compressWithList"
        << sl::Value(replaced(file, 0, sl::Value(sl::Bytes()))) << int(Error) << "compress_error"
        << "Empty input" << QSize() << true;
    QTest::newRow("target not a text") << "compressWithFileAndGetFile"
        << sl::Value(replaced(toTarget, 4, 12)) << int(Error) << "compress_error"
        << "Failed to write file: " << QSize() << true;
    const QString noFolder = path(QStringLiteral("no/such/folder/out.png"));
    QTest::newRow("target in a missing folder") << "compressWithFileAndGetFile"
        << sl::Value(replaced(toTarget, 4, text(noFolder))) << int(Error) << "compress_error"
        << QStringLiteral("Failed to write file: ") + noFolder << QSize() << true;

    QTest::newRow("getSystemVersion") << "getSystemVersion" << sl::Value(sl::ValueMap{}) << int(Success)
        << "" << "0" << QSize() << true;
    QTest::newRow("showLog") << "showLog" << sl::Value(1) << int(Success) << "" << "" << QSize() << true;
    QTest::newRow("compress is not a method") << "compress" << sl::Value(file) << int(NotImplemented)
        << "" << "" << QSize() << true;
    QTest::newRow("names compare exactly") << "compressWithFile " << sl::Value(file)
        << int(NotImplemented) << "" << "" << QSize() << true;
  }
  void channelCalls() {
    QFETCH(QString, method);
    QFETCH(sl::Value, args);
    QFETCH(int, expect);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QSize, size);
    QFETCH(bool, upright);

    QFile::remove(path(QStringLiteral("out.png")));
    const sl::MethodReply reply = call(method.toStdString(), args);
    switch (expect) {
    case NotImplemented: QCOMPARE(reply.kind, sl::MethodReply::Kind::NotImplemented); return;
    case Error:
      QCOMPARE(reply.kind, sl::MethodReply::Kind::Error);
      QCOMPARE(QString::fromStdString(reply.errorCode), code);
      QVERIFY(reply.errorMessage.has_value());
      QCOMPARE(QString::fromStdString(*reply.errorMessage), message);
      QVERIFY(reply.errorDetails.isNull());
      QVERIFY(!QFileInfo::exists(path(QStringLiteral("out.png"))));
      return;
    default: break;
    }
    QCOMPARE(reply.kind, sl::MethodReply::Kind::Success);
    if (method == u"showLog") {
      QVERIFY(reply.result.isNull());
    } else if (method == u"getSystemVersion") {
      QCOMPARE(QString::fromStdString(reply.result.toString()), message);
    } else if (reply.result.isString()) {
      const QString written = QString::fromStdString(reply.result.toString());
      QCOMPARE(written, path(QStringLiteral("out.png")));
      QCOMPARE(QImage(written).size(), size);
    } else {
      QVERIFY(reply.result.isBytes());
      const QImage out = replyImage(reply);
      QCOMPARE(out.size(), size);
      QString why;
      QVERIFY2(facesUp(out, &why) == upright, qPrintable(why));
    }
  }

  void missingFolderIsNotCreated() {
    const QString folder = path(QStringLiteral("absent"));
    const auto reply = call("compressAndGetFile",
                            sl::ValueList{text(m_png), 1920, 1080, 90, text(folder + QStringLiteral("/x.jpg")), 0, true, 0, false});
    QCOMPARE(reply.kind, sl::MethodReply::Kind::Error);
    QVERIFY(!QFileInfo::exists(folder));
  }

  void targetEqualToSourceReplacesIt() {
    const QString file = path(QStringLiteral("same.png"));
    QVERIFY(writeFile(file, m_pngBytes));
    const auto reply = call("compressWithFileAndGetFile",
                            sl::ValueList{text(file), 200, 150, 90, text(file), 0, true, 0, false});
    QVERIFY(reply.isSuccess());
    const QByteArray now = readFile(file);
    QVERIFY(now.startsWith("\xFF\xD8"));  // the PNG source became the JPEG result
    QCOMPARE(QImage::fromData(now).size(), QSize(200, 150));
  }

  void integerQualityUsesLowBits() {
    const auto wide = call("compressWithFile", replaced(fileArgs(text(m_png), kNoBound, kNoBound, 0, 0, true, 0,
                                                                  false), 3, i64((int64_t(1) << 32) + 80)));
    const auto plain = call("compressWithFile", fileArgs(text(m_png), kNoBound, kNoBound, 80, 0, true, 0, false));
    const auto real = call("compressWithFile", replaced(fileArgs(text(m_png), kNoBound, kNoBound, 0, 0, true, 0,
                                                                  false), 3, 80.0));
    const auto fallback = call("compressWithFile", fileArgs(text(m_png), kNoBound, kNoBound, 95, 0, true, 0, false));
    QVERIFY(wide.isSuccess() && plain.isSuccess() && real.isSuccess() && fallback.isSuccess());
    QCOMPARE(wide.result, plain.result);
    QCOMPARE(real.result, fallback.result);  // a real quality leaves 95
    QVERIFY(!(plain.result == fallback.result));
  }
};

QTEST_GUILESS_MAIN(TestPixelmillPlugin)
#include "test_pixelmill_plugin.moc"
