/*
 * Checks how picture sync reports itself: progress messages and failure messages for the user, and
 * text for logs. A progress value becomes a message and a diagnostic line, and the reporter
 * decides from the phase, the time and the changed text which of them go out. A failure becomes a
 * message key, a translated text and a log form that can be parsed back into fields. The expected
 * texts are Chinese, so the translation has to be installed before the tests run. Time is moved by
 * hand and nothing is sent over a network.
 */
#include "app/i18n/app_translation.h"
#include "base/file/app_file_manager.h"
#include "data/net/net_request.h"
#include "functionality/image/image_sync_progress.h"
#include "functionality/image/image_upload_batch.h"

#include <QNetworkReply>
#include <QTest>

#include <filesystem>

using namespace Qt::StringLiterals;

namespace {
// completed and total count pictures, while the two byte numbers describe the current picture
// only; no total means the count is unknown.
ImageSyncProgress uploading(int done, std::optional<int> total, qint64 sent, qint64 of, bool retrying = false) {
  ImageSyncProgress p;
  p.phase = u"uploading"_s;
  p.completed = done;
  p.total = total;
  p.sentBytes = sent;
  p.totalBytes = of;
  p.retrying = retrying;
  return p;
}

// A reporter with a hand-moved clock that keeps what it handed out.
struct Recorder {
  qint64 now = 1000;
  QStringList messages, lines;
  // Declared last, after the members its callbacks use; they capture this, so a Recorder must not
  // be copied or moved.
  ImageSyncProgressReporter reporter{[this](const QString& m) { messages << m; }, [this] { return now; },
                                     [this](const QString& l) { lines << l; }};
};
}  // namespace

class TestSyncProgress : public QObject {
  Q_OBJECT
  AppTranslation m_translation;

private Q_SLOTS:
  void initTestCase() { m_translation.install(u"zh_CN"_s); }

  void messages_data() {
    QTest::addColumn<QString>("phase");
    QTest::addColumn<int>("done");
    QTest::addColumn<int>("total");  // -1: absent
    QTest::addColumn<qint64>("sent");
    QTest::addColumn<qint64>("of");
    QTest::addColumn<bool>("retrying");
    QTest::addColumn<QString>("message");
    QTest::newRow("checking, no total") << u"checking"_s << 5 << -1 << 0LL << 0LL << false
                                        << u"正在检查本地图片，已检查 5 张"_s;
    QTest::newRow("mapping local") << u"mapping_local"_s << 1 << 4 << 0LL << 0LL << false
                                   << u"正在保存图片结果，1 / 4 张"_s;
    QTest::newRow("uploading") << u"uploading"_s << 3 << 10 << 50LL << 200LL << false
                               << u"正在上传图片，3 / 10 张，本张 25%"_s;
    QTest::newRow("retrying") << u"uploading"_s << 3 << 10 << 50LL << 200LL << true
                              << u"正在重试上传，3 / 10 张，本张 25%"_s;
    // With a total of 0 bytes the share is shown as 0%, and nothing is divided by it.
    QTest::newRow("no bytes yet") << u"uploading"_s << 0 << 2 << 10LL << 0LL << false
                                  << u"正在上传图片，0 / 2 张，本张 0%"_s;
    // 300 of 200 bytes would be 150%, so the share is capped at 100%.
    QTest::newRow("more sent than total")
        << u"uploading"_s << 1 << 2 << 300LL << 200LL << false << u"正在上传图片，1 / 2 张，本张 100%"_s;
    // An absent total is shown as 0 here, whereas the checking phase leaves it out of its text.
    QTest::newRow("upload without total")
        << u"uploading"_s << 1 << -1 << 1LL << 3LL << false << u"正在上传图片，1 / 0 张，本张 33%"_s;
    QTest::newRow("unknown phase") << u"warming_up"_s << 1 << 2 << 0LL << 0LL << false << u"正在连接图片服务"_s;
    QTest::newRow("confirming") << u"confirming"_s << 0 << -1 << 0LL << 0LL << false << u"正在确认图片上传结果"_s;
  }
  void messages() {
    QFETCH(QString, phase);
    QFETCH(int, done);
    QFETCH(int, total);
    QFETCH(qint64, sent);
    QFETCH(qint64, of);
    QFETCH(bool, retrying);
    QFETCH(QString, message);
    ImageSyncProgress p = uploading(done, total < 0 ? std::nullopt : std::optional<int>(total), sent, of, retrying);
    p.phase = phase;
    QCOMPARE(p.message(), message);
  }

  void diagnosticLine() {
    // An absent total is written as -1 and an absent task stage as none, so the line keeps the
    // same keys in both cases.
    ImageSyncProgress p = uploading(2, std::nullopt, 10, 20, true);
    QCOMPARE(p.diagnostic(),
             u"phase=uploading completed=2 total=-1 sentBytes=10 totalBytes=20 retrying=true "
             "passthrough=0 taskStage=none retryCount=0"_s);
    p.taskStage = u"encoding"_s;
    p.passthrough = 1;
    p.retryCount = 3;
    p.total = 4;
    QCOMPARE(p.diagnostic(),
             u"phase=uploading completed=2 total=4 sentBytes=10 totalBytes=20 retrying=true "
             "passthrough=1 taskStage=encoding retryCount=3"_s);
  }

  // A burst of one phase: one message and one log line; the last step goes through at
  // once; 250 ms later a changed text goes again, an unchanged one does not.
  void throttlesBursts() {
    Recorder r;
    // The clock goes from 1000 to 1090 during the ten reports, so just the first gets through,
    // although the percentage rises from 0% to 90%.
    for (int i = 0; i < 10; ++i) {
      r.reporter.report(uploading(1, 10, i * 10, 100));
      r.now += 10;
    }
    QCOMPARE(r.messages.size(), 1);
    QCOMPARE(r.lines.size(), 1);
    // Comes at 1100, only 100 ms after the first message, but completed equals total, which passes
    // the limits on both message and log.
    r.reporter.report(uploading(10, 10, 100, 100));
    QCOMPARE(r.messages.size(), 2);
    QCOMPARE(r.lines.size(), 2);
    QCOMPARE(r.messages.last(), u"正在上传图片，10 / 10 张，本张 100%"_s);

    r.now += 250;
    // The clock is at 1350. 10 of 11 is no last step, but the text differs and 250 ms have passed,
    // so the message goes; the last log line is only 250 ms old.
    r.reporter.report(uploading(10, 11, 100, 100));
    QCOMPARE(r.messages.size(), 3);
    QCOMPARE(r.lines.size(), 2);  // the log waits 10 s
    r.now += 250;
    r.reporter.report(uploading(10, 11, 100, 100));
    QCOMPARE(r.messages.size(), 3);  // same text is not sent twice
    r.now += 10000;
    // Now 11600, which is 10.5 s after the log line of 1100, so a line is written even though the
    // message text is unchanged.
    r.reporter.report(uploading(10, 11, 100, 100));
    QCOMPARE(r.lines.size(), 3);

    ImageSyncProgress next;
    next.phase = u"confirming"_s;
    // The clock has not moved since the last log line, so a second line is written only because
    // the phase is new.
    r.reporter.report(next);  // a new phase always goes through
    QCOMPARE(r.messages.last(), u"正在确认图片上传结果"_s);
    QCOMPARE(r.lines.size(), 4);

    r.reporter.close();
    next.phase = u"mapping"_s;
    // Another new phase, which would pass if the reporter were open; after close() it is dropped.
    r.reporter.report(next);
    QCOMPARE(r.messages.size(), 4);
  }

  void userMessages_data() {
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("network");
    QTest::addColumn<int>("status");  // 0: none
    QTest::addColumn<QString>("key");
    const QString local = u"存在无法读取的本地图片，请重新添加或删除对应图片后再同步"_s;
    QTest::newRow("file missing") << u"image_file_missing"_s << QString() << 0 << local;
    QTest::newRow("decode failed") << u"image_decode_failed"_s << QString() << 0 << local;
    QTest::newRow("avatar content type") << u"unsupported_avatar_content_type"_s << QString() << 0 << local;
    // The failure code is looked at first: a picture that cannot be read needs the user's action,
    // so neither connectionError nor 500 changes the message.
    QTest::newRow("local wins over network") << u"invalid_input_image"_s << u"connectionError"_s << 500 << local;
    QTest::newRow("timeout") << u"avatar_put_failed"_s << u"sendTimeout"_s << 0 << u"sync_image_network_error"_s;
    // badResponse comes with a status, so the server did answer, and the message is the service
    // one and not the network one.
    QTest::newRow("status") << u"put_failed"_s << u"badResponse"_s << 403 << u"sync_image_service_error"_s;
    QTest::newRow("server code") << u"server_9999"_s << QString() << 0 << u"sync_image_service_error"_s;
    QTest::newRow("avatar server") << u"avatar_server_7"_s << QString() << 0 << u"sync_image_service_error"_s;
    QTest::newRow("expired") << u"signed_url_expired"_s << QString() << 0 << u"sync_image_service_error"_s;
    QTest::newRow("other") << u"invalid_prepare_response"_s << QString() << 0 << u"图片上传异常，请检查网络"_s;
  }
  void userMessages() {
    QFETCH(QString, code);
    QFETCH(QString, network);
    QFETCH(int, status);
    QFETCH(QString, key);
    ImageSyncFailure failure(ImageSyncStage::putObject, code);
    // Empty and 0 stand for absent in the table and must not be set, since an optional holding an
    // empty string is not the same as none.
    if (!network.isEmpty()) failure.networkType = network;
    if (status) failure.httpStatus = status;
    QCOMPARE(imageSyncUserMessageKey(failure), key);
    QVERIFY(!imageSyncUserMessage(failure).isEmpty());
  }

  void networkTextIsTranslated() {
    ImageSyncFailure failure(ImageSyncStage::putObject, u"x"_s);
    failure.networkType = u"connectionTimeout"_s;
    QCOMPARE(imageSyncUserMessage(failure), u"图片上传连接失败或超时，请检查网络后重试"_s);
  }

  // The log form names the picture only by a short digest, never by its identity.
  void safeDescription() {
    // The third argument is the picture's identity; the log shows 16 hex digits derived from it
    // and not abc itself.
    ImageSyncFailure failure(ImageSyncStage::putObject, u"put_failed"_s, u"abc"_s);
    failure.causeType = u"SignedImageUploadException"_s;
    failure.httpStatus = 403;
    failure.causeMessage = u"refused"_s;
    const QString text = imageSyncSafeDescription(failure);
    QCOMPARE(text,
             u"stage=putObject code=put_failed causeType=SignedImageUploadException httpStatus=403 "
             "imageRef=ba7816bf8f01cfea causeMessage=refused"_s);
  }

  // The text forms of a refused PUT and of a waiting picture, as logs print them.
  void textForms() {
    const SignedImageUploadException refused(403, u"https://store.example/a/b.webp"_s, u"badResponse"_s);
    QCOMPARE(refused.toString(), u"Signed image upload failed status=403 target=https://store.example/a/b.webp"_s);
    QCOMPARE(QString::fromUtf8(refused.what()), refused.toString());
    const SignedImageUploadException unanswered(std::nullopt, u"invalid-url"_s, u"connectionError"_s);
    QCOMPARE(unanswered.toString(), u"Signed image upload failed status=network target=invalid-url"_s);

    // With no asset yet the MD5 is empty and the size 0.0, and a missing address is printed as
    // null.
    ImageUploadEntry entry;
    entry.fileName = u"a.png"_s;
    entry.filePath = u"/pics/a.png"_s;
    QCOMPARE(entry.toString(),
             u"WaitUploadImageInfo{md5Text: , url: null, fileName: a.png, filePath: /pics/a.png, size: 0.0}"_s);
    CompressionUploadAsset asset;
    asset.sourceMeta.md5 = u"0cc175b9c0f1b6a831c399e269772661"_s;
    asset.sourceMeta.sizeBytes = 1572864;  // 1.5 MiB
    // Differs from the source MD5 to show that the text is made from sourceMeta and not from
    // uploadMeta.
    asset.uploadMeta.md5 = u"ffffffffffffffffffffffffffffffff"_s;
    entry.asset = asset;
    entry.url = u"https://store.example/p/a.webp"_s;
    QCOMPARE(entry.toString(), u"WaitUploadImageInfo{md5Text: 0cc175b9c0f1b6a831c399e269772661, "
                               "url: https://store.example/p/a.webp, fileName: a.png, filePath: /pics/a.png, size: 1.5}"_s);
    // Whole megabytes keep their decimal place: 2097152 / 1048576 is printed as 2.0, not 2.
    entry.asset->sourceMeta.sizeBytes = 2 * 1024 * 1024;
    QVERIFY(entry.toString().endsWith(u", size: 2.0}"_s));
  }

  // A failure made from a cause keeps what may be logged of it: the OS error of a
  // file-system error, the kind and status of an HTTP failure, a cause text without
  // addresses or paths, cut to 512 characters; and where it was made.
  void failureFromCause() {
    const auto from = [](const std::exception& e) {
      return ImageSyncFailure::fromCause(ImageSyncStage::compressionResolve, u"x"_s, e);
    };
    const ImageSyncFailure denied = from(FileSystemError(u"cannot open"_s, u"/home/alice/pics/a.png"_s, 5));
    QCOMPARE(denied.osErrorCode, 5);
    QCOMPARE(*denied.causeType, u"FileSystemException"_s);
    QCOMPARE(*denied.causeMessage, u"cannot open"_s);
    QVERIFY(imageSyncSafeDescription(denied).contains(u"osErrorCode=5"_s));
    QVERIFY(!imageSyncSafeDescription(denied).contains(u"alice"_s));
    // The what() text of this standard exception usually contains the paths, so it cannot be taken
    // over as it is; the number comes from its error_code.
    const ImageSyncFailure gone = from(std::filesystem::filesystem_error(
        "copy", "/home/alice/a.png", std::make_error_code(std::errc::no_such_file_or_directory)));
    QCOMPARE(gone.osErrorCode, ENOENT);
    QVERIFY(!gone.causeMessage->contains(u"alice"_s));

    // An address goes together with its query, even with an upper-case scheme, and an absolute
    // path is replaced, but the relative dir/y.png stays.
    const ImageSyncFailure redacted = from(std::runtime_error(
        "GET HTTPS://store.example/a/b.png?sig=1 failed, see /var/tmp/x.png and dir/y.png or 'C:/z'"));
    QVERIFY2(!redacted.causeMessage->contains(u"store.example"_s), qPrintable(*redacted.causeMessage));
    QVERIFY2(!redacted.causeMessage->contains(u"sig=1"_s), qPrintable(*redacted.causeMessage));
    QVERIFY2(redacted.causeMessage->startsWith(u"GET <url:redacted>"_s), qPrintable(*redacted.causeMessage));
    QVERIFY2(redacted.causeMessage->contains(u"see <path:redacted> and dir/y.png"_s), qPrintable(*redacted.causeMessage));
    QVERIFY(!redacted.osErrorCode);

    const ImageSyncFailure longCause = from(std::runtime_error(std::string(3000, 'a')));
    QCOMPARE(*longCause.causeMessage, QString(512, u'a') + u"<truncated>"_s);

    // The HTTP client's time-out shows the network text; its message (the address) stays out.
    const ImageSyncFailure timedOut = ImageSyncFailure::fromCause(
        ImageSyncStage::prepareRequest, u"NetTransportError"_s,
        NetTransportError("timeout of https://api.example/x", 0, {}, QNetworkReply::OperationCanceledError));
    QCOMPARE(*timedOut.networkType, u"receiveTimeout"_s);
    QVERIFY(!timedOut.causeMessage);
    QCOMPARE(imageSyncUserMessageKey(timedOut), u"sync_image_network_error"_s);
    // Here the server did answer, so the status is kept and leads to the service message.
    const ImageSyncFailure refused = ImageSyncFailure::fromCause(
        ImageSyncStage::completeRequest, u"NetTransportError"_s,
        NetTransportError("503", 503, {}, QNetworkReply::ServiceUnavailableError));
    QCOMPARE(refused.httpStatus, 503);
    QCOMPARE(imageSyncUserMessageKey(refused), u"sync_image_service_error"_s);

    QVERIFY(denied.stackTrace && !denied.stackTrace->isEmpty());
    QVERIFY(ImageSyncFailure(ImageSyncStage::putObject, u"y"_s).stackTrace);
  }

  // Crash monitoring gets a failure as its text form and reads the fields back from it.
  void fieldsFromTheTextForm() {
    ImageSyncFailure failure(ImageSyncStage::putObject, u"put_failed"_s, u"abc"_s);
    failure.causeType = u"DioException"_s;
    failure.networkType = u"sendTimeout"_s;
    failure.osErrorCode = 13;
    // The cause message itself looks like two more fields, so everything after causeMessage= has
    // to be taken as one value.
    failure.causeMessage = u"a=b stage=x"_s;
    QCOMPARE(imageSyncDiagnosticFieldsOf(imageSyncSafeDescription(failure)), imageSyncDiagnosticFields(failure));
    QVERIFY(!imageSyncDiagnosticFieldsOf(u"refused"_s));
    // The same two keys in the other order are refused, and so is the unknown key below, so text
    // that merely resembles the log form yields no fields.
    QVERIFY(!imageSyncDiagnosticFieldsOf(u"code=x stage=putObject"_s));
    QVERIFY(!imageSyncDiagnosticFieldsOf(u"stage=putObject code=x secret=1"_s));
  }
};

QTEST_GUILESS_MAIN(TestSyncProgress)
#include "tst_sync_progress.moc"
