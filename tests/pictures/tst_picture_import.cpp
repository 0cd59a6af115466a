/*
 * Drives picture import through DiskImageImageManager with its outside links replaced by fakes,
 * and checks the files, queue entries and notices that result. A Rig sets up the user's folders,
 * then hands the manager a fake picker, a queue, a notice list and a uid that can change later. An
 * accepted picture is copied from the rig's source folder into the app's image folder under a new
 * name and comes back as a reference. Coroutines are run to their end by runTask, except where a
 * pick has to be watched while still open.
 */
#include "functionality/image/disk_image_image_manager.h"
#include "functionality/image/image_util.h"
#include "image_compression/image_file_validator.h"

#include "compression_fixtures.h"
#include "../support/run_task.h"
#include "app_test_env.h"

#include <QCoroTimer>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace CompressionFixtures;

namespace {
const QRegularExpression kHex32(u"^[0-9a-f]{32}$"_s);

// A picker that hands out prepared paths and can be held open.
class FakePicker : public IImagePicker {
public:
  QStringList files;
  int calls = 0;
  bool hold = false;
  // While hold is set the pick stays open by sleeping in 5 ms steps, which returns control to the
  // event loop, so the flag can be cleared from outside. An empty file list gives an empty result.
  QCoro::Task<std::optional<QString>> pickImage(int, std::optional<int>) override {
    ++calls;
    while (hold) co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    if (files.isEmpty()) co_return std::nullopt;
    co_return files.first();
  }
  QCoro::Task<QStringList> pickMultiImage(int limit, int) override {
    ++calls;
    co_return files.mid(0, limit);
  }
};

// Members are destroyed in reverse order, so the manager goes before the picker, the lists its
// hooks write to and env. The hooks capture this, so a Rig must stay where it was built.
struct Rig {
  AppTestEnv env;
  QStringList queued, notices;
  QString uid;
  std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
  std::unique_ptr<DiskImageImageManager> manager;
  QString src;

  Rig() {
    AppFileManager::instance().initPath();
    AppFileManager::instance().initUserPath(u"7"_s);
    src = env.root() + u"/src/"_s;
    QDir().mkpath(src);
    DiskImageImageManager::Ports hooks;
    hooks.picker = picker;
    hooks.enqueue = [this](QString path) -> QCoro::Task<void> {
      queued << path;
      co_return;
    };
    hooks.snackBar = [this](const QString& text) { notices << text; };
    hooks.currentUid = [this] { return uid; };
    manager = std::make_unique<DiskImageImageManager>(hooks);
  }
  QString png(const QString& name) { return writePicture(src + name, 40, 30, "png"); }
  QString junk(const QString& name) { return write(src + name, QByteArray("not a picture at all")); }
  // Dereferences without a check, so the reference must be one that resolves to a local path.
  static QString stored(const QString& reference) { return *PathExtension::localPath(reference); }
};
}  // namespace

class TestPictureImport : public QObject {
  Q_OBJECT

private Q_SLOTS:

  // The source is called photo.jpg but holds PNG data, and the stored name must end in .png: the
  // extension follows the content. Dropping the 6 characters of "local_" and the 4 of ".png" has
  // to leave exactly 32 hex digits.
  void importNamesByContent() {
    Rig rig;
    const auto reference = runTask(rig.manager->imageFileToLocalFile(rig.png(u"photo.jpg"_s), ImageResType::recipe));
    QVERIFY(reference);
    QVERIFY(reference->startsWith(u"local_"_s));
    const QString name = reference->mid(6);
    QVERIFY(name.endsWith(u".png"_s));
    QVERIFY(kHex32.match(name.chopped(4)).hasMatch());
    QVERIFY(QFile::exists(Rig::stored(*reference)));
    QCOMPARE(rig.queued, QStringList{Rig::stored(*reference)});
    QVERIFY(rig.notices.isEmpty());
  }

  void avatarNames_data() {
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("prefix");
    QTest::newRow("user") << u"abc"_s << u"abc-h-"_s;
    QTest::newRow("no user") << QString() << u"0-h-"_s;
  }
  void avatarNames() {
    QFETCH(QString, uid);
    QFETCH(QString, prefix);
    Rig rig;
    rig.uid = uid;
    const auto reference = runTask(rig.manager->imageFileToLocalFile(rig.png(u"me"_s), ImageResType::head));
    QVERIFY(reference);
    const QString name = reference->mid(6);
    QVERIFY2(name.startsWith(prefix), qPrintable(name));
    QVERIFY(kHex32.match(name.mid(prefix.size()).chopped(4)).hasMatch());
  }

  // Rejections: nothing stored, nothing queued, the right notice.
  void rejections_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("notice");
    QTest::newRow("damaged") << QByteArray("garbage bytes") << DiskImageImageManager::unsupportedNotice();
    QTest::newRow("empty") << QByteArray() << DiskImageImageManager::unsupportedNotice();
    // These bytes are no picture either, yet the size notice is expected, so the size check has to
    // win over the content check.
    QTest::newRow("one byte over 20 MiB")
        << QByteArray(ImageUtil::kMaxImportBytes + 1, 'x') << DiskImageImageManager::tooLargeNotice();
  }
  void rejections() {
    QFETCH(QByteArray, content);
    QFETCH(QString, notice);
    Rig rig;
    const QString file = write(rig.src + u"bad.jpg"_s, content);
    QVERIFY(!runTask(rig.manager->imageFileToLocalFile(file, ImageResType::recipe)));
    QCOMPARE(rig.notices, QStringList{notice});
    QVERIFY(rig.queued.isEmpty());
    QVERIFY(QDir(AppFileManager::instance().imagePath()).entryList(QDir::Files).isEmpty());
  }

  void sizeLimitIsInclusive() {
    Rig rig;
    QCOMPARE(DiskImageImageManager::tooLargeNotice(), u"图片文件过大(最大20.0Mb)"_s);
    QVERIFY(!ImageUtil::isFileTooLarge(write(rig.src + u"a"_s, QByteArray(ImageUtil::kMaxImportBytes, 'x'))));
    QVERIFY(ImageUtil::isFileTooLarge(write(rig.src + u"b"_s, QByteArray(ImageUtil::kMaxImportBytes + 1, 'x'))));
    // A file that does not exist counts as too large, so a true result does not prove that the
    // file is there.
    QVERIFY(ImageUtil::isFileTooLarge(rig.src + u"missing"_s));
  }

  void multiPickKeepsOrderAndNotifiesOnce() {
    Rig rig;
    // Good and damaged files alternate: of five, numbers 1, 3 and 5 survive, giving 3 references
    // and 3 queue entries, while the two failures share one notice.
    rig.picker->files = {rig.png(u"1.png"_s), rig.junk(u"2.png"_s), rig.png(u"3.png"_s), rig.junk(u"4.png"_s),
                         rig.png(u"5.png"_s)};
    const auto references = runTask(rig.manager->getMultiImage(9, ImageResType::expAndPlan));
    QVERIFY(references);
    QCOMPARE(references->size(), 3);
    QCOMPARE(rig.queued.size(), 3);
    for (int i = 0; i < 3; ++i) QCOMPARE(rig.queued[i], Rig::stored(references->at(i)));
    QCOMPARE(rig.notices, QStringList{DiskImageImageManager::unsupportedNotice()});
  }

  void secondPickWhileOpenGivesNothing() {
    Rig rig;
    rig.picker->files = {rig.png(u"1.png"_s)};
    rig.picker->hold = true;
    // The outer optional tells whether the coroutine has finished, the inner one whether the pick
    // gave a picture.
    std::optional<std::optional<QString>> first;
    // The lambda lives on while its coroutine runs: captures stay in the lambda object.
    auto pickFirst = [&]() -> QCoro::Task<void> { first = co_await rig.manager->getSingleImage(ImageResType::recipe); };
    // A QCoro task starts running at the call and returns at its first suspension, here the sleep
    // in the fake picker. That is why the session is already busy on the next line.
    auto firstTask = pickFirst();
    QVERIFY(rig.manager->session().busy());
    // The first pick is still held, so a second call that waited for it would never return. It
    // must give up at once, without reaching the picker.
    QVERIFY(!runTask(rig.manager->getSingleImage(ImageResType::recipe)));
    QCOMPARE(rig.picker->calls, 1);
    rig.picker->hold = false;
    QVERIFY(QTest::qWaitFor([&] { return first.has_value(); }, 5000));
    QVERIFY(first->has_value());
    QVERIFY(!rig.manager->session().busy());
  }

  void pickerErrorsClearTheSession() {
    Rig rig;
    class Failing : public IImagePicker {
    public:
      QString code;
      QCoro::Task<std::optional<QString>> pickImage(int, std::optional<int>) override {
        throw ImagePickerError(code, u"boom"_s);
        // Never reached, but it makes this function a coroutine: the exception is then kept in the
        // task and raised where the manager awaits it, not at the call itself.
        co_return std::nullopt;
      }
      QCoro::Task<QStringList> pickMultiImage(int, int) override { co_return QStringList(); }
    };
    for (const QString& code : {u"already_active"_s, u"other"_s}) {
      auto failing = std::make_shared<Failing>();
      failing->code = code;
      rig.manager->hooks().picker = failing;
      QVERIFY(!runTask(rig.manager->getSingleImage(ImageResType::recipe)));
      QVERIFY(!rig.manager->session().busy());
    }
  }

  void existingTargetIsNeverOverwritten() {
    Rig rig;
    const QString source = rig.png(u"s.png"_s);
    const QString target = AppFileManager::instance().imagePath() + u"/taken.png"_s;
    write(target, QByteArray("keep me"));
    const auto meta = runTask(ImageFileValidator::read(source));
    bool rejected = false;
    QVERIFY(!runTask(supported_image_file_detector::copyValidatedImageForImport(
        target, [&] { rejected = true; }, source, meta)));
    QVERIFY(rejected);
    QFile kept(target);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("keep me"));
  }

  void copyThatChangedIsRemoved() {
    Rig rig;
    const QString source = rig.png(u"s.png"_s);
    auto meta = runTask(ImageFileValidator::read(source));
    // Has the length of a SHA-256 in hex but does not match the source, as if the file had changed
    // between validation and copy. The copy must be refused and its target must not remain.
    meta.sha256 = QString(64, u'0');
    const QString target = AppFileManager::instance().imagePath() + u"/new.png"_s;
    bool rejected = false;
    QVERIFY(!runTask(supported_image_file_detector::copyValidatedImageForImport(
        target, [&] { rejected = true; }, source, meta)));
    QVERIFY(rejected);
    QVERIFY(!QFile::exists(target));
  }

  void downloadedPictureIsImportedAndRemoved_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("ok") << false;
    QTest::newRow("download fails") << true;
  }
  void downloadedPictureIsImportedAndRemoved() {
    QFETCH(bool, fails);
    Rig rig;
    QString downloaded;
    rig.manager->hooks().download = [&](QString, QString target) -> QCoro::Task<void> {
      downloaded = target;
      if (fails) {
        // Leaves a half-written file behind before failing, so the check that the file is gone
        // covers the failure path too.
        write(target, QByteArray("partial"));
        throw std::runtime_error("network down");
      }
      writePicture(target, 20, 20, "jpg");
      co_return;
    };
    const auto reference = runTask(rig.manager->downNetImageToLocal(u"https://example.invalid/a.jpg"_s));
    // A download error has to end as an empty result; if it escaped the manager, runTask would
    // raise it above.
    QCOMPARE(reference.has_value(), !fails);
    QVERIFY(downloaded.startsWith(AppFileManager::instance().temporaryPath()));
    QVERIFY(!QFile::exists(downloaded));
    if (reference) QVERIFY(reference->endsWith(u".jpg"_s));
  }

  void cookImagesStayInTheirFolder() {
    Rig rig;
    rig.png(u"in.png"_s);
    int rejected = 0;
    QVERIFY(runTask(rig.manager->saveCookImage(rig.src, u"in.png"_s, [&] { ++rejected; })));
    // This path leads back to the very file that was just accepted, so it is refused for leaving
    // the folder by name, not because the picture is missing.
    QVERIFY(!runTask(rig.manager->saveCookImage(rig.src, u"../src/in.png"_s, [&] { ++rejected; })));
    QCOMPARE(rejected, 1);
    // A picture the recipe file names but does not hold is one that cannot be read.
    QVERIFY(!runTask(rig.manager->saveCookImage(rig.src, u"missing.png"_s, [&] { ++rejected; })));
    QCOMPARE(rejected, 2);
  }

  void formatHelpers() {
    Rig rig;
    // A name with an extension keeps only the part from its last dot: "a.b.jpeg" becomes 32 hex
    // digits plus ".jpeg".
    const QString renamed = ImageUtil::getImageAddFormat(u"/x/a.b.jpeg"_s);
    QVERIFY(renamed.endsWith(u".jpeg"_s));
    QVERIFY(kHex32.match(renamed.chopped(5)).hasMatch());
    // Without an extension the base name stays and the format is read from the content. If the
    // file cannot be found, the name comes back unchanged.
    write(rig.src + u"pic"_s, tinyGif());
    QCOMPARE(ImageUtil::getImageAddFormat(rig.src + u"pic"_s), u"pic.gif"_s);
    QCOMPARE(ImageUtil::getImageAddFormat(rig.src + u"nothere"_s), u"nothere"_s);

    // Only the plain http form of the old host is rewritten: scheme and host change and "/res"
    // goes in front of the path. The https form is left as it is.
    const QString legacy = u"http://"_s + ImageUtil::kLegacyImageHost + u"/x/y.jpg"_s;
    QCOMPARE(ImageUtil::toDisplayImageUrl(legacy), u"https://"_s + ImageUtil::kImageCdnHost + u"/res/x/y.jpg"_s);
    const QString secure = u"https://"_s + ImageUtil::kLegacyImageHost + u"/x/y.jpg"_s;
    QCOMPARE(ImageUtil::toDisplayImageUrl(secure), secure);
  }
};

QTEST_GUILESS_MAIN(TestPictureImport)
#include "tst_picture_import.moc"
