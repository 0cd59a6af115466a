// The codec plug-in loaded through the C host interface and driven with encoded calls on
// "pixelmill": argument rules, the pipeline's sizes, orientation, formats and metadata.

#include "pixelmill_fixtures.h"
#include "plugin_test_host.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageWriter>
#include <QSize>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

using namespace Qt::StringLiterals;

// Drives the codec plug-in as its host application would: positional argument lists go in on one
// channel, and the reply's kind, error text or returned picture is checked. Slots ending in _data
// fill tables, and the slot of the same name runs once for each row. Pictures come from synthetic
// quadrants or noise, and Qt's own readers decode the results, so a mistake in the plug-in's
// decoder cannot hide one in its encoder. The plug-in host, the source files and the TMPDIR
// setting made in initTestCase are shared by the later slots. Slot order matters, because the last
// slot inspects the temporary folder the earlier ones used.
Q_DECLARE_METATYPE(sl::Value)

using namespace fixtures;

namespace {

const std::string kChannel = "pixelmill";
// Scaling down happens only when both sides exceed their bounds, so a bound this large switches
// the size rule off and leaves the sample size as the one thing that can shrink a picture.
constexpr int kNoBound = 100000;  // bounds far above the picture: no scaling

// Stored as int in the test table, because a plain int column needs no metatype of its own; hence
// the int(...) casts in the rows.
enum Expect { Success, Error, NotImplemented };

sl::Bytes toBytes(const QByteArray& b) { return sl::Bytes(b.begin(), b.end()); }
// The constructor taking a pointer and a length makes a deep copy, so the result outlives the
// reply it came from and may contain zero bytes.
QByteArray toQByteArray(const sl::Bytes& b) {
  return QByteArray(reinterpret_cast<const char*>(b.data()), static_cast<qsizetype>(b.size()));
}
sl::Value text(const QString& s) { return sl::Value(s.toStdString()); }
// Forces the 64-bit alternative of the value. A bare literal such as 200 is an int, which would
// not exercise the conversion from a wide integer to a 32-bit argument.
sl::Value i64(int64_t v) { return sl::Value(v); }

// [source, minWidth, minHeight, quality, rotate, autoOrient, format, keepMetadata (, sampleSize)]
sl::ValueList fileArgs(sl::Value source, int minW, int minH, int quality, int rotate, bool autoOrient, int format,
                       bool keep) {
  // Positions are the contract: source is [0], the bounds [1] and [2], quality [3], rotation [4],
  // autoOrient [5], format [6] and keepMetadata [7]. The indexes passed to replaced() rely on this
  // order, so inserting an element here shifts what those rows change.
  return {std::move(source), minW, minH, quality, rotate, autoOrient, format, keep};
}
// Takes the list by value, so the caller's base list stays as it was and can be reused for the
// next row. Appending to an 8-element file list fills [8], the sample size.
sl::ValueList with(sl::ValueList list, sl::Value extra) {
  list.push_back(std::move(extra));
  return list;
}
// Works on a copy like with(), which lets calls nest: the inner one changes the source, the outer
// one another argument. The index must already exist, since nothing here grows the list.
sl::ValueList replaced(sl::ValueList list, size_t index, sl::Value v) {
  list[index] = std::move(v);
  return list;
}

}  // namespace

// Qt Test runs the private slots in the order they are declared, with initTestCase first and
// cleanupTestCase last. A new test that uses metadata belongs above noTemporaryFilesLeft, or its
// leftovers escape that check.
class TestPixelmillPlugin : public QObject {
  Q_OBJECT

private:
  // Declared before m_host, so it is destroyed after it: the folder still exists when the plug-in
  // host goes away, even if cleanupTestCase did not run.
  QTemporaryDir m_dir;
  std::unique_ptr<PluginTestHost> m_host;
  QString m_png;    // 400 × 300 quadrants
  QString m_jpeg6;  // 300 × 400 stored, EXIF orientation 6: upright 400 × 300
  QString m_empty;
  // The same bytes as the file at m_png, kept in memory for calls that pass a picture instead of a
  // path.
  QByteArray m_pngBytes;

  QString path(const QString& name) const { return m_dir.filePath(name); }

  sl::MethodReply call(const std::string& method, sl::Value args) {
    return m_host->call(kChannel, method, std::move(args));
  }
  // Appends the sample size even when it is 1, so these calls have nine elements. The shorter form
  // with eight is covered by the calls that use fileArgs directly.
  sl::MethodReply compressList(const QByteArray& bytes, int minW, int minH, int quality, int rotate, bool autoOrient,
                               int format, bool keep, int sampleSize = 1) {
    return call(
        "compressWithList",
        with(fileArgs(sl::Value(toBytes(bytes)), minW, minH, quality, rotate, autoOrient, format, keep), sampleSize));
  }
  // Expects a reply that holds bytes; callers check for success first. The format is recognised
  // from the content, so it works for JPEG, PNG and WebP output alike.
  static QImage replyImage(const sl::MethodReply& reply) {
    return QImage::fromData(toQByteArray(reply.result.bytes()));
  }

private Q_SLOTS:
  // A failed check here makes Qt Test skip the test slots, so they can rely on a loaded plug-in
  // and on the source files being present.
  void initTestCase() {
    QVERIFY(m_dir.isValid());
    m_host = std::make_unique<PluginTestHost>();
    QVERIFY2(m_host->load(QStringLiteral(PIXELMILL_PLUGIN_PATH), "PixelmillWindowsPluginRegisterWithRegistrar"),
             qPrintable(m_host->errorString()));
    QVERIFY(m_host->hasHandler(kChannel));

    m_png = path(u"source.png"_s);
    m_pngBytes = encode(quadrants(400, 300), "PNG");
    QVERIFY(writeFile(m_png, m_pngBytes));
    m_jpeg6 = path(u"oriented6.jpg"_s);
    // The pixels are stored turned, and the tag that turns them back is added to the finished file
    // on the next line. A reader that ignores the tag sees 300 × 400, one that follows it sees the
    // upright 400 × 300.
    QVERIFY(writeFile(m_jpeg6, encode(storedForOrientation(quadrants(400, 300), 6), "JPG")));
    setOrientation(m_jpeg6, 6);
    // The metadata copy's temporary files go here, so the test can see none is left.
    QVERIFY(QDir(m_dir.path()).mkdir(u"tmp"_s));
    // Set before the first call that copies metadata. noTemporaryFolderFailsTheMetadataCopy swaps
    // this value for a moment and puts it back.
    qputenv("TMPDIR", QFile::encodeName(path(u"tmp"_s)));
    m_empty = path(u"empty.png"_s);
    QVERIFY(writeFile(m_empty, QByteArray()));
  }
  void cleanupTestCase() { m_host.reset(); }

  // One table covers the protocol: argument counts, accepted types, defaults, error codes and
  // method names. Columns must be filled in the order they are added. For error rows the size and
  // upright values are placeholders that channelCalls never reads.
  void channelCalls_data() {
    QTest::addColumn<QString>("method");
    // This column type is the reason for the metatype declaration at the top: Qt Test stores and
    // fetches table cells by metatype.
    QTest::addColumn<sl::Value>("args");
    QTest::addColumn<int>("expect");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QSize>("size");  // of the returned picture or the written target
    QTest::addColumn<bool>("upright");

    const sl::Value src = text(m_png);
    const sl::Value target = text(path(u"out.png"_s));
    // Base list for the file rows. PNG output is lossless, and bounds above the picture leave its
    // size alone, so a row's expected size changes only through the argument it replaces or
    // appends.
    const auto file = fileArgs(src, kNoBound, kNoBound, 95, 0, true, 1, false);
    // [source, w, h, quality, target, rotate, autoOrient, format, keep]
    const sl::ValueList toTarget{src, kNoBound, kNoBound, 95, target, 0, true, 1, false};
    const QString bad = u"bad_args"_s;
    const QSize full(400, 300);

    QTest::newRow("file, 8 elements: sample size 1") << "compressWithFile" << sl::Value(file) << int(Success) << ""
                                                     << "" << full << true;
    // 400 / 4 by 300 / 4 gives 100 × 75. The same appended 4 would mean nothing to the call with a
    // target, where [8] is still keepMetadata.
    QTest::newRow("file, 9 elements: [8] is the sample size")
        << "compressWithFile" << sl::Value(with(file, 4)) << int(Success) << ""
        << "" << QSize(100, 75) << true;
    // Seven elements is one short of the required eight. The call is refused as a whole; the
    // missing keepMetadata is not given a default.
    QTest::newRow("file, 7 elements") << "compressWithFile" << sl::Value(sl::ValueList(file.begin(), file.end() - 1))
                                      << int(Error) << bad << "Arguments length mismatch" << QSize() << true;
    // The target path takes position [4] and pushes the later arguments up by one, so eight
    // elements, enough for compressWithFile, are too few here.
    QTest::newRow("target, 8 elements") << "compressWithFileAndGetFile"
                                        << sl::Value(sl::ValueList(toTarget.begin(), toTarget.end() - 1)) << int(Error)
                                        << bad << "Arguments length mismatch" << QSize() << true;
    QTest::newRow("target, 9 elements: sample size 1")
        << "compressWithFileAndGetFile" << sl::Value(toTarget) << int(Success) << ""
        << "" << full << true;
    QTest::newRow("target, 10 elements: [9] is the sample size")
        << "compressWithFileAndGetFile" << sl::Value(with(toTarget, 4)) << int(Success) << ""
        << "" << QSize(100, 75) << true;
    // Element [9] is 2, which halves 400 × 300 to 200 × 150. The eleventh element does not make
    // the call fail, so the length rule is a minimum and not an exact count.
    QTest::newRow("program's 11-element call")
        << "compressWithFileAndGetFile"
        << sl::Value(sl::ValueList{src, kNoBound, kNoBound, 85, target, 0, true, 1, false, 2, 1}) << int(Success) << ""
        << "" << QSize(200, 150) << true;
    QTest::newRow("compressAndGetFile is the same call")
        << "compressAndGetFile" << sl::Value(with(toTarget, 2)) << int(Success) << ""
        << "" << QSize(200, 150) << true;
    QTest::newRow("list of bytes") << "compressWithList"
                                   << sl::Value(
                                          fileArgs(sl::Value(toBytes(m_pngBytes)), 200, 150, 95, 0, true, 1, false))
                                   << int(Success) << ""
                                   << "" << QSize(200, 150) << true;

    // 2^32 + 200 keeps 200 after the upper half is dropped. With a height bound of 150 both ratios
    // are 2, giving 200 × 150; a saturating conversion would give a huge bound and leave the
    // picture at full size.
    QTest::newRow("64-bit integer: low 32 bits")
        << "compressWithFile" << sl::Value(replaced(replaced(file, 1, i64((int64_t(1) << 32) + 200)), 2, 150))
        << int(Success) << ""
        << "" << QSize(200, 150) << true;
    // 200.0 is not converted to 200. The height ratio is 300 / 150 = 2, yet the picture stays at
    // 400 × 300, which shows that the default width bound is not below 400 and that the smaller
    // ratio decides.
    QTest::newRow("real bound keeps the default")
        << "compressWithFile" << sl::Value(replaced(replaced(file, 1, 200.0), 2, 150)) << int(Success) << ""
        << "" << full << true;
    QTest::newRow("null bound keeps the default")
        << "compressWithFile" << sl::Value(replaced(replaced(file, 1, sl::Value()), 2, 150)) << int(Success) << ""
        << "" << full << true;
    // With the tag ignored the stored pixels come out as they are: 300 × 400 and not facing up,
    // hence false in the last column.
    QTest::newRow("autoOrient false") << "compressWithFile"
                                      << sl::Value(replaced(replaced(file, 0, text(m_jpeg6)), 5, false)) << int(Success)
                                      << ""
                                      << "" << QSize(300, 400) << false;
    // An integer is not read as a boolean, so the default of true stays and the picture is turned
    // upright. Together with the row above this shows that only a real false switches the turning
    // off.
    QTest::newRow("autoOrient as integer 0 keeps true")
        << "compressWithFile" << sl::Value(replaced(replaced(file, 0, text(m_jpeg6)), 5, 0)) << int(Success) << ""
        << "" << QSize(400, 300) << true;
    QTest::newRow("sample size as real keeps 1")
        << "compressWithFile" << sl::Value(with(file, 4.0)) << int(Success) << ""
        << "" << full << true;

    QTest::newRow("map arguments") << "compressWithFile" << sl::Value(sl::ValueMap{{sl::Value("path"), src}})
                                   << int(Error) << bad << "Invalid arguments" << QSize() << true;
    QTest::newRow("no arguments") << "compressWithFileAndGetFile" << sl::Value() << int(Error) << bad
                                  << "Invalid arguments" << QSize() << true;
    // The base list carries a path at [0], which is right for compressWithFile and wrong for
    // compressWithList; the message names what the method looked for.
    QTest::newRow("list: text instead of bytes")
        << "compressWithList" << sl::Value(file) << int(Error) << bad << "Missing image bytes" << QSize() << true;
    QTest::newRow("file: bytes instead of path")
        << "compressWithFile" << sl::Value(replaced(file, 0, sl::Value(toBytes(m_pngBytes)))) << int(Error) << bad
        << "Missing source path" << QSize() << true;
    QTest::newRow("target: integer path") << "compressAndGetFile" << sl::Value(replaced(toTarget, 0, 7)) << int(Error)
                                          << bad << "Missing source path" << QSize() << true;

    const QString missing = path(u"missing.png"_s);
    QTest::newRow("source missing") << "compressWithFile" << sl::Value(replaced(file, 0, text(missing))) << int(Error)
                                    << "read_error" << u"Failed to open file: "_s + missing << QSize() << true;
    // Uses the call with a target, so channelCalls also checks that no output file appears when
    // the source has no bytes.
    QTest::newRow("source empty") << "compressWithFileAndGetFile" << sl::Value(replaced(toTarget, 0, text(m_empty)))
                                  << int(Error) << "read_error" << u"Empty file: "_s + m_empty << QSize() << true;
    QTest::newRow("source is a folder") << "compressWithFile" << sl::Value(replaced(file, 0, text(m_dir.path())))
                                        << int(Error) << "read_error" << u"Failed to open file: "_s + m_dir.path()
                                        << QSize() << true;
    // Sizes are 32-bit positions: a file of 2 GiB has no usable size.
    const QString huge = path(u"huge.jpg"_s);
    {
      // 2^31 is one more than the largest signed 32-bit value. The file is only extended, never
      // filled, and the reply reports it as empty instead of trying to read it.
      QFile f(huge);
      QVERIFY(f.open(QIODevice::WriteOnly) && f.resize(qint64(1) << 31));  // sparse: no disk used
    }
    QTest::newRow("source of 2 GiB") << "compressWithFile" << sl::Value(replaced(file, 0, text(huge))) << int(Error)
                                     << "read_error" << u"Empty file: "_s + huge << QSize() << true;
    // Empty bytes are still of the right type, so the argument check passes and the failure comes
    // from the compression step: compress_error, not bad_args.
    QTest::newRow("list: empty bytes") << "compressWithList" << sl::Value(replaced(file, 0, sl::Value(sl::Bytes())))
                                       << int(Error) << "compress_error"
                                       << "Empty input" << QSize() << true;
    // A target of the wrong type is not an argument error. It counts as an empty path, so the
    // picture is processed and the write fails, with nothing after the colon in the message.
    QTest::newRow("target not a text") << "compressWithFileAndGetFile" << sl::Value(replaced(toTarget, 4, 12))
                                       << int(Error) << "compress_error"
                                       << "Failed to write file: " << QSize() << true;
    const QString noFolder = path(u"no/such/folder/out.png"_s);
    QTest::newRow("target in a missing folder")
        << "compressWithFileAndGetFile" << sl::Value(replaced(toTarget, 4, text(noFolder))) << int(Error)
        << "compress_error" << u"Failed to write file: "_s + noFolder << QSize() << true;

    // For this row the message column holds the expected result, a text and not a number;
    // channelCalls compares it in the success branch.
    QTest::newRow("getSystemVersion") << "getSystemVersion" << sl::Value(sl::ValueMap{}) << int(Success) << ""
                                      << "0" << QSize() << true;
    QTest::newRow("showLog") << "showLog" << sl::Value(1) << int(Success) << ""
                             << "" << QSize() << true;
    QTest::newRow("compress is not a method") << "compress" << sl::Value(file) << int(NotImplemented) << ""
                                              << "" << QSize() << true;
    // The name has a trailing space, which must not be trimmed before the lookup.
    QTest::newRow("names compare exactly") << "compressWithFile " << sl::Value(file) << int(NotImplemented) << ""
                                           << "" << QSize() << true;
  }
  void channelCalls() {
    QFETCH(QString, method);
    QFETCH(sl::Value, args);
    QFETCH(int, expect);
    QFETCH(QString, code);
    QFETCH(QString, message);
    QFETCH(QSize, size);
    QFETCH(bool, upright);

    // Several rows write the same target. Removing it first means that a file found afterwards was
    // made by this row, which the error branch depends on when it checks that none exists.
    QFile::remove(path(u"out.png"_s));
    const sl::MethodReply reply = call(method.toStdString(), args);
    switch (expect) {
    case NotImplemented: QCOMPARE(reply.kind, sl::MethodReply::Kind::NotImplemented); return;
    case Error:
      QCOMPARE(reply.kind, sl::MethodReply::Kind::Error);
      QCOMPARE(QString::fromStdString(reply.errorCode), code);
      // Checked before the dereference on the next line: QVERIFY returns from the slot on failure,
      // so an absent message is reported and not read.
      QVERIFY(reply.errorMessage.has_value());
      QCOMPARE(QString::fromStdString(*reply.errorMessage), message);
      QVERIFY(reply.errorDetails.isNull());
      QVERIFY(!QFileInfo::exists(path(u"out.png"_s)));
      return;
    default: break;
    }
    QCOMPARE(reply.kind, sl::MethodReply::Kind::Success);
    if (method == u"showLog") {
      QVERIFY(reply.result.isNull());
    } else if (method == u"getSystemVersion") {
      QCOMPARE(QString::fromStdString(reply.result.toString()), message);
    } else if (reply.result.isString()) {
      // Calls with a target reply with its path and leave the picture on disk, while the other
      // compress calls return the bytes. The branch follows the type of the result, so one table
      // can hold both.
      const QString written = QString::fromStdString(reply.result.toString());
      QCOMPARE(written, path(u"out.png"_s));
      QCOMPARE(QImage(written).size(), size);
    } else {
      QVERIFY(reply.result.isBytes());
      const QImage out = replyImage(reply);
      QCOMPARE(out.size(), size);
      QString why;
      // Compares with the expected value instead of requiring true: the autoOrient false row
      // passes only when the quadrants are not the right way up.
      QVERIFY2(facesUp(out, &why) == upright, qPrintable(why));
    }
  }

  // A failed write must leave the disk as it was, so the folder itself is checked and not just the
  // file in it.
  void missingFolderIsNotCreated() {
    const QString folder = path(u"absent"_s);
    const auto reply = call("compressAndGetFile",
                            sl::ValueList{text(m_png), 1920, 1080, 90, text(folder + u"/x.jpg"_s), 0, true, 0, false});
    QCOMPARE(reply.kind, sl::MethodReply::Kind::Error);
    QVERIFY(!QFileInfo::exists(folder));
  }

  void targetEqualToSourceReplacesIt() {
    const QString file = path(u"same.png"_s);
    QVERIFY(writeFile(file, m_pngBytes));
    // Format 0 is JPEG, whatever the target's extension says. Both ratios are 2, so 400 × 300
    // becomes 200 × 150. The source has to be read completely before the target is opened, or the
    // call would truncate its own input.
    const auto reply =
        call("compressWithFileAndGetFile", sl::ValueList{text(file), 200, 150, 90, text(file), 0, true, 0, false});
    QVERIFY(reply.isSuccess());
    const QByteArray now = readFile(file);
    QVERIFY(now.startsWith("\xFF\xD8"));  // the PNG source became the JPEG result
    QCOMPARE(QImage::fromData(now).size(), QSize(200, 150));
  }

  // Equal bytes stand for equal quality, since the picture and the other arguments match. 2^32 +
  // 80 must act as 80, and 80.0 as the default.
  void integerQualityUsesLowBits() {
    const auto wide = call("compressWithFile", replaced(fileArgs(text(m_png), kNoBound, kNoBound, 0, 0, true, 0, false),
                                                        3, i64((int64_t(1) << 32) + 80)));
    const auto plain = call("compressWithFile", fileArgs(text(m_png), kNoBound, kNoBound, 80, 0, true, 0, false));
    const auto real =
        call("compressWithFile", replaced(fileArgs(text(m_png), kNoBound, kNoBound, 0, 0, true, 0, false), 3, 80.0));
    const auto fallback = call("compressWithFile", fileArgs(text(m_png), kNoBound, kNoBound, 95, 0, true, 0, false));
    QVERIFY(wide.isSuccess() && plain.isSuccess() && real.isSuccess() && fallback.isSuccess());
    QCOMPARE(wide.result, plain.result);
    QCOMPARE(real.result, fallback.result);  // a real quality leaves 95
    // Without this the two comparisons above would prove nothing: had 80 and 95 produced the same
    // bytes, ignoring the quality altogether would pass too.
    QVERIFY(!(plain.result == fallback.result));
  }

  // Bounds are minimums on the smaller ratio; a sample size shrinks further; JPEG sources
  // are shrunk by the decoder itself, by the largest power of two not above the sample size.
  void sizeRule_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("minHeight");
    QTest::addColumn<int>("sampleSize");
    QTest::addColumn<QSize>("expected");

    const QByteArray png = encode(quadrants(4000, 3000), "PNG");
    const QByteArray jpeg = encode(quadrants(4000, 3000), "JPG", 90);
    // The ratios are 4000 / 1920 = 2.083 and 3000 / 1080 = 2.778. Dividing by the smaller gives
    // 1920 × 1440, so the width meets its bound and the height stays above.
    QTest::newRow("png bounds 1920x1080") << png << 1920 << 1080 << 1 << QSize(1920, 1440);
    // The sample size applies first: 4000 × 3000 becomes 1000 × 750, already below both bounds, so
    // the size rule leaves it. Scaling first and sampling afterwards would give 480 × 360.
    QTest::newRow("png sample 4") << png << 1920 << 1080 << 4 << QSize(1000, 750);
    QTest::newRow("png sample 3") << png << kNoBound << kNoBound << 3 << QSize(1333, 1000);
    QTest::newRow("jpeg sample 4: decoded small, not resized") << jpeg << 1920 << 1080 << 4 << QSize(1000, 750);
    // The largest power of two not above 3 is 2, hence 2000 × 1500. PNG has no such step in its
    // decoder and divides by 3 itself, which is why the row for it expects 1333 × 1000.
    QTest::newRow("jpeg sample 3: half") << jpeg << kNoBound << kNoBound << 3 << QSize(2000, 1500);
    QTest::newRow("jpeg sample 5: quarter") << jpeg << kNoBound << kNoBound << 5 << QSize(1000, 750);
    QTest::newRow("jpeg sample 7: quarter") << jpeg << kNoBound << kNoBound << 7 << QSize(1000, 750);
    // The decoder's reduction stops at an eighth, and the remaining factor of 2 is not made up by
    // resizing: 500 × 375, not 250 × 188.
    QTest::newRow("jpeg sample 16: eighth") << jpeg << kNoBound << kNoBound << 16 << QSize(500, 375);
    QTest::newRow("jpeg sample 0 and -3: full") << jpeg << kNoBound << kNoBound << -3 << QSize(4000, 3000);
    // Both ratios are below 1, and the rule never enlarges.
    QTest::newRow("smaller than the bounds") << m_pngBytes << 1920 << 1080 << 1 << QSize(400, 300);
    const QByteArray square = encode(quadrants(500, 500), "PNG");
    QTest::newRow("bounds 1x1") << square << 1 << 1 << 1 << QSize(1, 1);
    // Zero bounds neither divide by zero nor produce an empty picture; the result is held at one
    // pixel a side.
    QTest::newRow("bounds 0x0") << square << 0 << 0 << 1 << QSize(1, 1);
    QTest::newRow("bounds -5x-5") << m_pngBytes << -5 << -5 << 1 << QSize(1, 1);
    // Ratios 4 and 1.5: dividing by 1.5 gives 266.67 × 200, and the width is rounded to 267.
    QTest::newRow("one side stays above its bound") << m_pngBytes << 100 << 200 << 1 << QSize(267, 200);
  }
  void sizeRule() {
    QFETCH(QByteArray, input);
    QFETCH(int, minWidth);
    QFETCH(int, minHeight);
    QFETCH(int, sampleSize);
    QFETCH(QSize, expected);
    // PNG output keeps rounding and size free of any effect of the encoder, and the ninth argument
    // carries the sample size of the row.
    const auto reply = compressList(input, minWidth, minHeight, 90, 0, true, 1, false, sampleSize);
    QVERIFY2(reply.isSuccess(), reply.errorMessage.value_or("").c_str());
    QCOMPARE(replyImage(reply).size(), expected);
  }

  // A JPEG that the size rule shrinks is decoded at fewer eighths of its size: the result
  // has the size and, within a small tolerance, the pixels of decoding it whole and shrinking
  // that (the same picture handed over as PNG, which is always decoded whole).
  void scaledJpegDecodeMatchesWholeDecode_data() {
    QTest::addColumn<QSize>("stored");
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("rotate");
    QTest::addColumn<int>("minWidth");
    QTest::addColumn<int>("minHeight");
    QTest::addColumn<QSize>("expected");
    QTest::newRow("12 MP to 2560, seven eighths") << QSize(4000, 3000) << 1 << 0 << 2560 << 1920 << QSize(2560, 1920);
    QTest::newRow("to a quarter and a bit") << QSize(4000, 3000) << 1 << 0 << 1100 << 800 << QSize(1100, 825);
    QTest::newRow("exactly an eighth") << QSize(4000, 3000) << 1 << 0 << 500 << 375 << QSize(500, 375);
    // Turning comes first, so the rule sees 3000 × 4000: ratios 1.172 and 2.083, giving 2560 ×
    // 3413.
    QTest::newRow("orientation 6") << QSize(4000, 3000) << 6 << 0 << 2560 << 1920 << QSize(2560, 3413);
    QTest::newRow("rotated a quarter") << QSize(4000, 3000) << 1 << 90 << 1500 << 1500 << QSize(1500, 2000);
    // 3001 / 1000 = 3.001 and 2001 / 1000 = 2.001. The smaller gives 1499.75 × 1000, rounded to
    // 1500 × 1000, so a size decoded in eighths must still be brought to the exact target.
    QTest::newRow("odd sides") << QSize(3001, 2001) << 1 << 0 << 1000 << 1000 << QSize(1500, 1000);
  }
  void scaledJpegDecodeMatchesWholeDecode() {
    QFETCH(QSize, stored);
    QFETCH(int, orientation);
    QFETCH(int, rotate);
    QFETCH(int, minWidth);
    QFETCH(int, minHeight);
    QFETCH(QSize, expected);
    // Photo-like: smooth light and shade in every direction.
    QImage picture(stored, QImage::Format_RGB32);
    for (int y = 0; y < stored.height(); ++y) {
      auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
      for (int x = 0; x < stored.width(); ++x) {
        // The value stays within -1 to 1, so red runs from 38 to 218, green from 50 to 170 and
        // blue from 30 to 150. Nothing is clipped, and the slow waves keep differences between
        // resampling methods small.
        const double v = std::sin(x / 90.0) * std::cos(y / 70.0);
        line[x] = qRgb(int(128 + 90 * v), int(110 + 60 * std::sin((x + y) / 150.0)), int(90 - 60 * v));
      }
    }
    const QString jpegFile = path(u"scaled.jpg"_s);
    QVERIFY(writeFile(jpegFile, encode(picture, "JPG", 90)));
    if (orientation != 1) setOrientation(jpegFile, orientation);
    const QString pngFile = path(u"scaled_whole.png"_s);
    // The reference starts from the decoded JPEG, not from the generated picture. The loss of the
    // first JPEG encoding is then in both inputs and does not count as a difference.
    QImage whole = QImage::fromData(readFile(jpegFile), "JPG");  // decoded whole, not turned
    QVERIFY(!whole.isNull());
    // PNG gets no orientation tag here, so the turn that the plug-in makes for value 6 is done by
    // hand. Another orientation in the table would need its own transform.
    if (orientation == 6) whole = whole.transformed(QTransform().rotate(90));
    QVERIFY(writeFile(pngFile, encode(whole, "PNG")));

    const auto scaled =
        call("compressWithFile", fileArgs(text(jpegFile), minWidth, minHeight, 90, rotate, true, 1, false));
    // Same arguments as the call above, and PNG output in both, so the differences measured below
    // come from decoding and scaling, not from a lossy encoder.
    const auto reference =
        call("compressWithFile", fileArgs(text(pngFile), minWidth, minHeight, 90, rotate, true, 1, false));
    QVERIFY2(scaled.isSuccess(), scaled.errorMessage.value_or("").c_str());
    QVERIFY(reference.isSuccess());
    const QImage a = replyImage(scaled).convertToFormat(QImage::Format_RGB32);
    const QImage b = replyImage(reference).convertToFormat(QImage::Format_RGB32);
    QCOMPARE(a.size(), expected);
    QCOMPARE(b.size(), expected);
    // 64 bits, because the largest row has 2560 × 3413 pixels with three channels, and a total
    // mismatch could add up to about 6.7 thousand million.
    qint64 sum = 0;
    int worst = 0;
    for (int y = 0; y < a.height(); ++y) {
      const auto* la = reinterpret_cast<const QRgb*>(a.constScanLine(y));
      const auto* lb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
      for (int x = 0; x < a.width(); ++x) {
        for (const int d : {qRed(la[x]) - qRed(lb[x]), qGreen(la[x]) - qGreen(lb[x]), qBlue(la[x]) - qBlue(lb[x])}) {
          sum += std::abs(d);
          worst = std::max(worst, std::abs(d));
        }
      }
    }
    // The mean catches a slight shift or a change of brightness over the whole picture, while the
    // largest single difference catches a local fault, such as a bad edge row, that the mean would
    // dilute.
    const double mean = double(sum) / (3.0 * a.width() * a.height());
    QVERIFY2(mean <= 1.5, qPrintable(u"mean difference %1"_s.arg(mean)));
    QVERIFY2(worst <= 16, qPrintable(u"largest difference %1"_s.arg(worst)));
  }

  void orientationIsTurnedBeforeScaling() {
    const QString file = path(u"big6.jpg"_s);
    // Stored 4000 × 3000, upright 3000 × 4000.
    QVERIFY(writeFile(file, encode(storedForOrientation(quadrants(3000, 4000), 6), "JPG", 90)));
    setOrientation(file, 6);
    const auto reply = call("compressWithFile", fileArgs(text(file), 2560, 1920, 90, 0, true, 0, false));
    QVERIFY(reply.isSuccess());
    const QImage out = replyImage(reply);
    // From the upright 3000 × 4000 the ratios are 1.172 and 2.083, giving 2560 × 3413. Had the
    // stored 4000 × 3000 been measured, both ratios would be 1.5625 and the turned result 1920 ×
    // 2560.
    QCOMPARE(out.size(), QSize(2560, 3413));
    QVERIFY(facesUp(out));
  }

  void exifOrientation_data() {
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("keepMetadata");
    QTest::addColumn<int>("format");
    // Values 1 to 8 are the whole range EXIF defines: four turns, with and without mirroring.
    // Mirrored ones cannot be told from plain turns by size alone, so exifOrientation also looks
    // at the quadrants.
    for (int n = 1; n <= 8; ++n) {
      QTest::addRow("orientation %d", n) << n << false << 0;
      QTest::addRow("orientation %d, metadata kept", n) << n << true << 0;
    }
    QTest::newRow("orientation 6 to png, metadata kept") << 6 << true << 1;
    QTest::newRow("orientation 8 to webp, metadata kept") << 8 << true << 3;
  }
  void exifOrientation() {
    QFETCH(int, orientation);
    QFETCH(bool, keepMetadata);
    QFETCH(int, format);
    const QImage upright = quadrants(64, 48);
    const QString file = path(u"orient%1.jpg"_s.arg(orientation));
    QVERIFY(writeFile(file, encode(storedForOrientation(upright, orientation), "JPG")));
    setOrientation(file, orientation);
    const QByteArray sourceBytes = readFile(file);

    // Through a file and through bytes: the orientation comes from either.
    const auto fromFile =
        call("compressWithFile", fileArgs(text(file), kNoBound, kNoBound, 95, 0, true, format, keepMetadata));
    const auto fromBytes = compressList(sourceBytes, kNoBound, kNoBound, 95, 0, true, format, keepMetadata);
    // Pointers in the list avoid copying the replies, which contain the whole encoded pictures.
    for (const auto* reply : {&fromFile, &fromBytes}) {
      QVERIFY2(reply->isSuccess(), reply->errorMessage.value_or("").c_str());
      const QByteArray bytes = toQByteArray(reply->result.bytes());
      const QImage out = QImage::fromData(bytes);
      QCOMPARE(out.size(), QSize(64, 48));
      QString why;
      QVERIFY2(facesUp(out, &why), qPrintable(why));
      // Nothing in the output may turn the upright pixels again.
      const MetadataSummary meta = readMetadata(bytes);
      QVERIFY(meta.readable);
      if (keepMetadata) {
        QCOMPARE(meta.orientation.value_or("missing"), std::string("1"));
      } else {
        // Without metadata the tag may be absent, and 1 is harmless too. A different value would
        // make a viewer turn the picture twice.
        QVERIFY(!meta.orientation.has_value() || *meta.orientation == "1");
      }
    }
  }

  void orientationKeptWithoutAutoOrient() {
    const auto reply = call("compressWithFile", fileArgs(text(m_jpeg6), kNoBound, kNoBound, 95, 0, false, 0, true));
    QVERIFY(reply.isSuccess());
    const QByteArray bytes = toQByteArray(reply.result.bytes());
    QCOMPARE(QImage::fromData(bytes).size(), QSize(300, 400));
    // The pixels were left as stored, so the tag must keep its 6: resetting it here would leave
    // viewers with a sideways picture.
    QCOMPARE(readMetadata(bytes).orientation.value_or("missing"), std::string("6"));
    // A rotation turns the pixels, so the old value would be wrong: it is reset.
    const auto rotated = call("compressWithFile", fileArgs(text(m_jpeg6), kNoBound, kNoBound, 95, 90, false, 0, true));
    QVERIFY(rotated.isSuccess());
    QCOMPARE(readMetadata(toQByteArray(rotated.result.bytes())).orientation.value_or("missing"), std::string("1"));
  }

  void metadataKeptAndDropped_data() {
    QTest::addColumn<QString>("sourceFormat");
    QTest::addColumn<int>("format");
    QTest::addColumn<bool>("keep");
    QTest::newRow("jpeg to jpeg, kept") << "JPG" << 0 << true;
    QTest::newRow("jpeg to jpeg, dropped") << "JPG" << 0 << false;
    QTest::newRow("jpeg to png, kept") << "JPG" << 1 << true;
    QTest::newRow("jpeg to webp, kept") << "JPG" << 3 << true;
    QTest::newRow("png to jpeg, kept") << "PNG" << 0 << true;
  }
  void metadataKeptAndDropped() {
    QFETCH(QString, sourceFormat);
    QFETCH(int, format);
    QFETCH(bool, keep);
    const QString file = path(u"meta."_s + sourceFormat.toLower());
    QVERIFY(writeFile(file, encode(quadrants(80, 60), sourceFormat.toLatin1().constData())));
    // Written into the finished file, since encoding a QImage again would not carry these fields
    // over.
    addSampleMetadata(file);
    const auto reply = call("compressWithFile", fileArgs(text(file), kNoBound, kNoBound, 90, 0, true, format, keep));
    QVERIFY2(reply.isSuccess(), reply.errorMessage.value_or("").c_str());
    const QByteArray bytes = toQByteArray(reply.result.bytes());
    QCOMPARE(QImage::fromData(bytes).size(), QSize(80, 60));
    const MetadataSummary meta = readMetadata(bytes);
    // Checks presence and absence in one step. It also guards the dereference below, because a
    // failed QCOMPARE leaves the slot.
    QCOMPARE(meta.artist.has_value(), keep);
    if (keep) {
      QCOMPARE(*meta.artist, std::string("Savorlark cook"));
      if (format != 3) {  // WebP has no IPTC container
        QCOMPARE(meta.caption.value_or("missing"), std::string("Braised tofu"));
      }
      QVERIFY(meta.title.has_value());
    } else {
      QVERIFY(!meta.caption && !meta.title);
    }
  }

  void keepMetadataWithoutAnyGivesPlainBytes() {
    const auto kept = call("compressWithFile", fileArgs(text(m_png), kNoBound, kNoBound, 90, 0, true, 0, true));
    const auto plain = call("compressWithFile", fileArgs(text(m_png), kNoBound, kNoBound, 90, 0, true, 0, false));
    QVERIFY(kept.isSuccess() && plain.isSuccess());
    // Asking to keep metadata that the source lacks must not add an empty block or touch the
    // encoded bytes in any other way.
    QCOMPARE(kept.result, plain.result);
  }

  void outputFormats_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<QByteArray>("magic");  // empty: an error with this message
    QTest::addColumn<QString>("message");
    QTest::newRow("jpeg") << 0 << QByteArray("\xFF\xD8\xFF") << "";
    QTest::newRow("png") << 1 << QByteArray("\x89PNG") << "";
    // Code 2 is a known format with its own message, unlike 4 and -1, which lie outside the known
    // codes.
    QTest::newRow("heif") << 2 << QByteArray() << "HEIC not supported";
    QTest::newRow("webp") << 3 << QByteArray("RIFF") << "";
    QTest::newRow("code 4") << 4 << QByteArray() << "Unsupported output format";
    QTest::newRow("code -1") << -1 << QByteArray() << "Unsupported output format";
  }
  void outputFormats() {
    QFETCH(int, format);
    QFETCH(QByteArray, magic);
    QFETCH(QString, message);
    const auto reply = compressList(m_pngBytes, kNoBound, kNoBound, 80, 0, true, format, false);
    // An empty signature marks a row that must fail. The check comes first because startsWith with
    // an empty array is true for any input and would prove nothing.
    if (magic.isEmpty()) {
      QCOMPARE(QString::fromStdString(reply.errorCode), u"compress_error"_s);
      QCOMPARE(QString::fromStdString(reply.errorMessage.value_or("")), message);
      return;
    }
    QVERIFY(reply.isSuccess());
    const QByteArray bytes = toQByteArray(reply.result.bytes());
    QVERIFY(bytes.startsWith(magic));
    const QImage out = QImage::fromData(bytes);
    QCOMPARE(out.size(), QSize(400, 300));
    QVERIFY(facesUp(out));
  }

  void inputFormats_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");  // empty: decodes
    const QImage picture = quadrants(120, 90);
    QTest::newRow("jpeg") << encode(picture, "JPG") << "";
    QTest::newRow("png") << encode(picture, "PNG") << "";
    QTest::newRow("webp") << encode(picture, "WEBP") << "";
    QTest::newRow("grey jpeg") << encode(picture.convertToFormat(QImage::Format_Grayscale8), "JPG") << "";
    // Four colour components are refused with a specific message, so the caller can tell an
    // unsupported JPEG from a damaged one.
    QTest::newRow("cmyk jpeg") << cmykJpeg(32, 32) << "Unsupported JPEG components";
    QTest::newRow("bmp") << encode(picture, "BMP") << "Unknown image format";
    // The explicit length is needed, as a C string would end at the first zero byte.
    QTest::newRow("gif header") << QByteArray("GIF89a\x10\x00\x10\x00\x00\x00\x00", 13) << "Unknown image format";
    // The literal is split after \x18 because a hex escape takes as many hex digits as follow, and
    // the f of ftyp is one.
    QTest::newRow("heif") << QByteArray(
                                 "\x00\x00\x00\x18"
                                 "ftypheic\x00\x00\x00\x00mif1heic",
                                 24)
                          << "HEIC not supported";
    // The first box gives its length as 0x1C, 28 bytes, while 16 are handed over. The answer is
    // the same as for a complete one, so the type is told from the opening bytes alone.
    QTest::newRow("avif") << QByteArray(
                                 "\x00\x00\x00\x1C"
                                 "ftypavif\x00\x00\x00\x00",
                                 16)
                          << "HEIC not supported";
    QTest::newRow("11 bytes") << QByteArray("hello world") << "Unknown image format";
    // The PNG signature has 8 bytes. One fewer is not taken for a PNG, while the complete
    // signature alone is, as a row of brokenInputs_data shows.
    QTest::newRow("png signature start, 7 bytes") << QByteArray("\x89PNG\r\n\x1A", 7) << "Unknown image format";
  }
  void inputFormats() {
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    const auto reply = compressList(input, kNoBound, kNoBound, 90, 0, true, 1, false);
    if (message.isEmpty()) {
      QVERIFY2(reply.isSuccess(), reply.errorMessage.value_or("").c_str());
      const QImage out = replyImage(reply);
      QCOMPARE(out.size(), QSize(120, 90));
      return;
    }
    QCOMPARE(QString::fromStdString(reply.errorCode), u"compress_error"_s);
    QCOMPARE(QString::fromStdString(reply.errorMessage.value_or("")), message);
  }

  // JPEG to JPEG with neither turn nor scale streams rows from decoder to encoder; the
  // other calls decode the whole picture. Both keep size, colours and the way up.
  void jpegToJpeg_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("bound");
    QTest::addColumn<int>("sampleSize");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("colour");  // grey has no quadrant colours to check
    const QImage picture = quadrants(160, 120);
    QByteArray progressive;
    {
      // The buffer and writer live in their own block, so both are finished with the array before
      // it is used as input. QImageWriter is used directly because the progressive option has to
      // be set.
      QBuffer buffer(&progressive);
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, "JPG");
      writer.setProgressiveScanWrite(true);
      writer.setQuality(95);
      QVERIFY(writer.write(picture));
    }
    const QByteArray baseline = encode(picture, "JPG");
    QTest::newRow("baseline") << baseline << kNoBound << 1 << QSize(160, 120) << true;
    QTest::newRow("progressive") << progressive << kNoBound << 1 << QSize(160, 120) << true;
    QTest::newRow("grey") << encode(picture.convertToFormat(QImage::Format_Grayscale8), "JPG") << kNoBound << 1
                          << QSize(160, 120) << false;
    QTest::newRow("sample size 2") << baseline << kNoBound << 2 << QSize(80, 60) << true;
    QTest::newRow("sample size 8") << progressive << kNoBound << 8 << QSize(20, 15) << true;
    // Ratios 2 and 1.5: dividing by 1.5 gives 106.67 × 80, rounded to 107 × 80. This row takes the
    // whole-picture path, as the baseline row with the same input does not.
    QTest::newRow("scaled by the size rule") << baseline << 80 << 1 << QSize(107, 80) << true;
  }
  void jpegToJpeg() {
    QFETCH(QByteArray, input);
    QFETCH(int, bound);
    QFETCH(int, sampleSize);
    QFETCH(QSize, size);
    QFETCH(bool, colour);
    const auto reply = compressList(input, bound, bound, 90, 0, true, 0, false, sampleSize);
    QVERIFY2(reply.isSuccess(), reply.errorMessage.value_or("").c_str());
    const QByteArray bytes = toQByteArray(reply.result.bytes());
    QVERIFY(bytes.startsWith("\xFF\xD8"));
    const QImage out = QImage::fromData(bytes);
    QCOMPARE(out.size(), size);
    if (colour) {
      QString why;
      QVERIFY2(facesUp(out, &why), qPrintable(why));
    }
  }

  // Broken and hostile files end in an error reply, never in a crash of the host.
  void brokenInputs_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QString>("message");
    const QImage picture = quadrants(120, 90);
    const QByteArray jpeg = encode(picture, "JPG");
    const QByteArray png = encode(picture, "PNG");
    const QByteArray webp = encode(picture, "WEBP");
    QTest::newRow("jpeg cut in half") << jpeg.left(jpeg.size() / 2) << "JPEG decode failed";
    // The two marker bytes are enough to choose the JPEG decoder, so the failure comes from
    // decoding and not from an unknown format.
    QTest::newRow("jpeg marker only") << jpeg.left(2) << "JPEG decode failed";
    QTest::newRow("jpeg header only") << jpeg.left(200) << "JPEG decode failed";
    // Decoding fails after the streamed output has outgrown its first buffer.
    const QByteArray large = encode(noise(1000, 800), "JPG");
    // The picture fits inside the 1920 × 1080 bounds used by brokenInputs, so it is not scaled and
    // takes the streaming path. Multiplying before dividing keeps the cut at nine tenths.
    QTest::newRow("large jpeg cut near the end") << large.left(large.size() * 9 / 10) << "JPEG decode failed";
    QTest::newRow("png cut in half") << png.left(png.size() / 2) << "PNG decode failed";
    QTest::newRow("png signature only") << png.left(8) << "PNG read header failed";
    QTest::newRow("png bad header crc") << QByteArray(png).replace(29, 1, "\x00") << "PNG read header failed";
    QTest::newRow("webp cut in half") << webp.left(webp.size() / 2) << "WebP decode failed";
    QTest::newRow("webp riff header only") << webp.left(12) << "WebP header parse failed";
    QByteArray garbledJpeg = jpeg;
    // Starts at index 2 to leave the opening marker intact. Without it the input would be rejected
    // as an unknown format before reaching the JPEG decoder.
    for (int i = 0; i < 40; ++i) garbledJpeg[i + 2] = char(0xFF);
    QTest::newRow("jpeg garbled header") << garbledJpeg << "JPEG decode failed";
    // The size is refused on the header's word: 60000 × 60000 pixels at 4 bytes each would ask for
    // more than 14 thousand million bytes.
    QTest::newRow("jpeg claiming 60000x60000") << jpegClaiming(60000, 60000) << "Image too large";
    QTest::newRow("png claiming 100000x100000") << pngClaiming(100000, 100000) << "Image too large";
    // 2^31 - 1 is the largest side the PNG format permits. Here reading the header fails before
    // the size check has its say, hence a different message from the row above.
    QTest::newRow("png claiming 2^31-1 wide") << pngClaiming(0x7FFFFFFF, 1) << "PNG read header failed";
  }
  void brokenInputs() {
    QFETCH(QByteArray, input);
    QFETCH(QString, message);
    // Asking for metadata must not change which failure is reported: the decode error has to come
    // out before any copying of metadata can.
    for (bool keep : {false, true}) {
      const auto reply = compressList(input, 1920, 1080, 90, 0, true, 0, keep);
      QCOMPARE(QString::fromStdString(reply.errorCode), u"compress_error"_s);
      QCOMPARE(QString::fromStdString(reply.errorMessage.value_or("")), message);
    }
  }

  // A picture wider than an encoder allows fails in that encoder, not in the host.
  // A source beyond 12,000 pixels a side is refused from its header, before any buffer
  // exists, so the encoders' own width limits (JPEG 65500, WebP 16383) are never reached.
  void encoderLimits_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("message");
    QTest::newRow("jpeg source 70000 wide") << 0 << 70000 << "Image too large";
    QTest::newRow("webp source 70000 wide") << 3 << 70000 << "Image too large";
    QTest::newRow("png source 70000 wide") << 1 << 70000 << "Image too large";
    QTest::newRow("png source 12001 wide") << 1 << 12001 << "Image too large";
    // The limit is inclusive: 12000 passes and 12001, in the row above, is refused.
    QTest::newRow("png source 12000 wide") << 1 << 12000 << "";
  }
  void encoderLimits() {
    QFETCH(int, format);
    QFETCH(int, width);
    QFETCH(QString, message);
    // Two rows are enough to keep the quadrants while a width of 70000 stays cheap, at 140,000
    // pixels.
    const QByteArray wide = encode(quadrants(width, 2), "PNG");
    const auto reply = compressList(wide, kNoBound, kNoBound, 80, 0, true, format, false);
    if (message.isEmpty()) {
      QVERIFY(reply.isSuccess());
      QCOMPARE(replyImage(reply).size(), QSize(width, 2));
      return;
    }
    QCOMPARE(QString::fromStdString(reply.errorCode), u"compress_error"_s);
    QCOMPARE(QString::fromStdString(reply.errorMessage.value_or("")), message);
  }

  void rotation_data() {
    QTest::addColumn<int>("degrees");
    QTest::addColumn<int>("sameAs");  // -1: no twin
    QTest::newRow("360 is none") << 360 << 0;
    QTest::newRow("-360 is none") << -360 << 0;
    // Angles are reduced to one turn and negative ones wrap: -90 + 360 = 270, and in the next row
    // 450 - 360 = 90.
    QTest::newRow("-90 is 270") << -90 << 270;
    QTest::newRow("450 is 90") << 450 << 90;
  }
  void rotation() {
    QFETCH(int, degrees);
    QFETCH(int, sameAs);
    const auto a = compressList(m_pngBytes, kNoBound, kNoBound, 90, degrees, true, 1, false);
    const auto b = compressList(m_pngBytes, kNoBound, kNoBound, 90, sameAs, true, 1, false);
    QVERIFY(a.isSuccess() && b.isSuccess());
    // Identical PNG bytes mean identical pixels went through the same path, so a full turn may not
    // leave a trace of resampling.
    QCOMPARE(a.result, b.result);
  }

  void rotationTurnsClockwise() {
    const auto reply = compressList(m_pngBytes, kNoBound, kNoBound, 90, 90, true, 1, false);
    QVERIFY(reply.isSuccess());
    const QImage out = replyImage(reply);
    QCOMPARE(out.size(), QSize(300, 400));
    // Clockwise: the top-left red quadrant lands at the top right.
    QCOMPARE(out.pixelColor(225, 100), quadrantColor(0));
    // The result has quadrants of 150 × 200, so these points are the centres of the top right and
    // top left ones. Quadrant 2, the lower left of the source, moves to the top left; a
    // counter-clockwise turn would put quadrant 1 there.
    QCOMPARE(out.pixelColor(75, 100), quadrantColor(2));
  }

  void oddAngleGrowsWithTransparentCorners() {
    const auto reply = compressList(m_pngBytes, kNoBound, kNoBound, 90, 45, true, 1, false);
    QVERIFY(reply.isSuccess());
    const QImage out = replyImage(reply);
    // ceil(300 sin 45 + 400 cos 45) and ceil(300 cos 45 + 400 sin 45)
    QCOMPARE(out.size(), QSize(495, 495));
    QCOMPARE(qAlpha(out.pixel(0, 0)), 0);
    QCOMPARE(qAlpha(out.pixel(494, 494)), 0);
    QCOMPARE(qAlpha(out.pixel(247, 247)), 255);
  }

  void jpegOutputDropsAlphaKeepsColour() {
    // This format stores colour unmultiplied, so the values survive an alpha of 0. A premultiplied
    // format would reduce them to black before the plug-in saw them.
    QImage clear(32, 32, QImage::Format_ARGB32);
    clear.fill(qRgba(200, 100, 50, 0));
    const auto reply = compressList(encode(clear, "PNG"), kNoBound, kNoBound, 100, 0, true, 0, false);
    QVERIFY(reply.isSuccess());
    const QColor c = replyImage(reply).pixelColor(16, 16);
    // The original colour has to come back, which rules out blending onto black or white. The
    // tolerance of 3 allows for JPEG's colour conversion and rounding at quality 100.
    QVERIFY2(qAbs(c.red() - 200) <= 3 && qAbs(c.green() - 100) <= 3 && qAbs(c.blue() - 50) <= 3, qPrintable(c.name()));
  }

  void qualityIsClampedForJpegOnly_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("quality");
    QTest::addColumn<int>("sameAs");  // -1: an encode failure
    QTest::newRow("jpeg 0 is 1") << 0 << 0 << 1;
    QTest::newRow("jpeg -20 is 1") << 0 << -20 << 1;
    QTest::newRow("jpeg 150 is 100") << 0 << 150 << 100;
    // WebP accepts qualities from 0 to 100, so 150 passed through unclamped makes the encoder
    // refuse. Clamping it would turn this error into a success.
    QTest::newRow("webp 150 is passed on unchanged") << 3 << 150 << -1;
  }
  void qualityIsClampedForJpegOnly() {
    QFETCH(int, format);
    QFETCH(int, quality);
    QFETCH(int, sameAs);
    const auto a = compressList(m_pngBytes, kNoBound, kNoBound, quality, 0, true, format, false);
    if (sameAs < 0) {
      QCOMPARE(QString::fromStdString(a.errorMessage.value_or("")), u"WebP encode failed"_s);
      return;
    }
    const auto b = compressList(m_pngBytes, kNoBound, kNoBound, sameAs, 0, true, format, false);
    QVERIFY(a.isSuccess() && b.isSuccess());
    QCOMPARE(a.result, b.result);
  }

  void qualityChangesTheEncoding() {
    // Noise has detail everywhere, so a lower quality must save many bytes. Flat quadrants
    // compress so well that the two sizes might hardly differ.
    const QByteArray photo = encode(noise(300, 200), "PNG");
    for (int format : {0, 3}) {
      const auto low = compressList(photo, kNoBound, kNoBound, 10, 0, true, format, false);
      const auto high = compressList(photo, kNoBound, kNoBound, 95, 0, true, format, false);
      QVERIFY(low.isSuccess() && high.isSuccess());
      QVERIFY(low.result.bytes().size() < high.result.bytes().size());
    }
  }

  void garbageCallBytesGetAnErrorReply() {
    // Skips the encoding that call() goes through, so the plug-in's own decoder receives the
    // malformed bytes and has to answer with an error reply.
    const sl::Bytes reply = m_host->sendRaw(kChannel, sl::Bytes{6, 0x80});
    QCOMPARE(sl::decodeReply(reply).kind, sl::MethodReply::Kind::Error);
  }

  void noTemporaryFolderFailsTheMetadataCopy() {
    const QByteArray saved = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(path(u"no-such-tmp"_s)));
    // The source carries a tag and keepMetadata is true, so a temporary file is needed. The call
    // must fail as a whole and not return a picture that has quietly lost its metadata.
    const auto reply = call("compressWithFile", fileArgs(text(m_jpeg6), kNoBound, kNoBound, 90, 0, true, 0, true));
    // Restored before the checks, because a failing QCOMPARE returns at once and would leave the
    // later slot with a folder that does not exist.
    qputenv("TMPDIR", saved);
    QCOMPARE(QString::fromStdString(reply.errorCode), u"compress_error"_s);
    QCOMPARE(QString::fromStdString(reply.errorMessage.value_or("")), u"Failed to create temp path"_s);
  }

  // Runs last: every metadata copy above removed its temporary file.
  void noTemporaryFilesLeft() {
    // Comparing with an empty list, instead of testing a count, makes a failure report more about
    // what was left behind.
    QCOMPARE(QDir(path(u"tmp"_s)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
  }
};

// Provides main with a QCoreApplication, so the test runs without a display; QImage needs no GUI
// application. The moc include after it is required because the class with Q_OBJECT is defined in
// a source file.
QTEST_GUILESS_MAIN(TestPixelmillPlugin)
#include "test_pixelmill_plugin.moc"
