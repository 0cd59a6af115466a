/*
 * Runs the shared AppFileManager against the folder tree of an AppTestEnv and checks the paths it
 * gives, the folders it creates and the names it refuses. init() builds the environment first and
 * then calls initPath(), so the global paths lie under m_env->root(). Tests that need a user's
 * folders call initUserPath() on top of that, and it holds one user until resetUserPath() or a new
 * environment. Path checks are exact text, trailing slashes included.
 */
#include "base/file/app_file_manager.h"

#include "app_test_env.h"

#include <QtTest>

using namespace Qt::StringLiterals;

class TestAppFileManager : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() {
    m_env = std::make_unique<AppTestEnv>();
    AppFileManager::instance().initPath();
  }
  // QtTest calls this after a failed test function too, so one test's environment does not stay up
  // into the next.
  void cleanup() { m_env.reset(); }

  void globalPaths() {
    const auto& fm = AppFileManager::instance();
    const QString docs = m_env->root() + u"/Documents/Savorlark"_s;
    // Some of these paths end in a slash and some do not: noSqlPath() can take a file name
    // directly, while documentsPath() and syncingDatePath() need a separator first.
    QCOMPARE(fm.documentsPath(), docs);
    QCOMPARE(fm.noSqlPath(), docs + u"/nosql/"_s);
    QCOMPARE(fm.netCache(), docs + u"/net_cache/"_s);
    QCOMPARE(fm.syncingDatePath(), docs + u"/net_cache/error_data"_s);
    QCOMPARE(fm.cbTemporaryPath(), m_env->root() + u"/tmp/inputCook"_s);
    QCOMPARE(fm.logPath(), m_env->root() + u"/tmp/log/"_s);
    QVERIFY(QFileInfo(fm.documentsPath()).isDir());
    QVERIFY(QFileInfo(fm.cbTemporaryPath()).isDir());
    // The temporary folder is private to the user.
    QCOMPARE(QFileInfo(fm.temporaryPath()).permissions() & 0x0077, QFile::Permissions{});
  }

  void initPathTwiceKeepsPaths() {
    auto& fm = AppFileManager::instance();
    const QString before = fm.documentsPath();
    // Other folders than before, so an initPath() that took them up would show as a changed
    // documentsPath().
    AppFileManager::setPlatformFolders(
        AppFileManager::PlatformFolders{u"/nonexistent/a"_s, u"/nonexistent/b"_s, u"/nonexistent/c"_s});
    fm.initPath();  // a retried start-up stage keeps what was set
    QCOMPARE(fm.documentsPath(), before);
  }

  void userPaths() {
    auto& fm = AppFileManager::instance();
    fm.initUserPath(u"123"_s);
    const QString user = fm.documentsPath() + u"/123/"_s;
    QCOMPARE(fm.userPath(), user);
    QCOMPARE(fm.imagePath(), user + u"image/"_s);
    QCOMPARE(fm.dbPath(), user + u"db.sqlite"_s);
    QCOMPARE(fm.dbBackupPath(), user + u"bd_backup/"_s);
    for (const auto& dir : {u"image"_s, u"voice"_s, u"bd_backup"_s}) QVERIFY(QFileInfo(user + dir).isDir());
    // initUserPath() makes the folders only; dbPath() is just a name until something creates the
    // database.
    QVERIFY(!QFileInfo::exists(fm.dbPath()));

    fm.initUserPath(u"456"_s);  // same session: unchanged
    QCOMPARE(fm.userPath(), user);
    fm.resetUserPath();
    QVERIFY(!fm.isUserPathReady());
    fm.initUserPath(u"456"_s);
    QCOMPARE(fm.userPath(), fm.documentsPath() + u"/456/"_s);

    QVERIFY_THROWS_EXCEPTION(FileSystemError, [&] {
      // Without the reset, user 456 would still be set, and a call with another id could return
      // early without looking at "../x".
      fm.resetUserPath();
      fm.initUserPath(u"../x"_s);
    }());
  }

  void delUserFileDoesNotFollowLinks() {
    auto& fm = AppFileManager::instance();
    fm.initUserPath(u"7"_s);
    const QString outside = m_env->root() + u"/outside"_s;
    QDir().mkpath(outside);
    QFile keep(outside + u"/keep.txt"_s);
    QVERIFY(keep.open(QIODevice::WriteOnly));
    keep.close();
    // The link sits inside the folder to be deleted and points at a directory outside it, so a
    // recursive delete that followed it would take keep.txt along.
    QVERIFY(QFile::link(outside, fm.imagePath() + u"link"_s));
    fm.delUserFile();
    QVERIFY(!QFileInfo::exists(fm.documentsPath() + u"/7"_s));
    QVERIFY(QFileInfo::exists(outside + u"/keep.txt"_s));
    fm.delUserFile();  // missing folder: nothing happens
  }

  void tempFiles() {
    auto& fm = AppFileManager::instance();
    const QString a = fm.createTempFile(u"allData"_s, u".zip"_s);
    QFile f(a);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("old");
    f.close();
    // The same name and suffix give the same path again, emptied: the three bytes written above
    // are gone. A caller must be done with the first file before asking again.
    const QString b = fm.createTempFile(u"allData"_s, u".zip"_s);
    QCOMPARE(b, a);
    QCOMPARE(QFileInfo(b).size(), 0);

    // A subfolder in the name is accepted, while the "../escape" below, which would leave the
    // temporary folder, throws.
    const QString t = fm.createTempTextFile(u"sub/data"_s, u"菜谱"_s, u".json"_s);
    QFile text(t);
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(text.readAll()), u"菜谱"_s);

    QVERIFY_THROWS_EXCEPTION(FileSystemError, fm.createTempFile(u"../escape"_s));
  }

  void pictureReferences_data() {
    QTest::addColumn<QString>("reference");
    QTest::addColumn<bool>("resolves");
    QTest::newRow("plain") << u"local_a.jpg"_s << true;
    QTest::newRow("parent") << u"local_../x"_s << false;
    QTest::newRow("absolute") << u"local_/etc/passwd"_s << false;
    QTest::newRow("backslash") << u"local_a\\b"_s << false;
    QTest::newRow("empty name") << u"local_"_s << false;
    QTest::newRow("no prefix") << u"x.jpg"_s << false;
    QTest::newRow("empty") << QString() << false;
    QTest::newRow("drive") << u"local_C:x.jpg"_s << false;
    QTest::newRow("dot dot only") << u"local_.."_s << false;
    QTest::newRow("NUL") << (u"local_a"_s + QChar(0) + u".jpg"_s) << false;
  }

  void pictureReferences() {
    QFETCH(QString, reference);
    QFETCH(bool, resolves);
    auto& fm = AppFileManager::instance();
    fm.initUserPath(u"9"_s);
    const auto path = PathExtension::localPath(reference);
    QCOMPARE(path.has_value(), resolves);
    // QCOMPARE returns from the test on a mismatch, so the optional holds a value here whenever
    // resolves is true.
    if (resolves) QCOMPARE(*path, fm.imagePath() + PathExtension::localFileName(reference));
  }

private:
  std::unique_ptr<AppTestEnv> m_env;
};

QTEST_GUILESS_MAIN(TestAppFileManager)
#include "tst_app_file_manager.moc"
