/*
 * Tests the file, path, link and clipboard helpers against a real directory tree and a fake
 * launcher. The file tests build their tree under the root of a local TestEnv, then compare what
 * the helpers report with what is on disk. The launcher tests register a FakeUrlLauncher before
 * they ask for IUrlLauncher, so an address ends up in its launched list, and its answer and
 * throwOnLaunch switches play the failing cases. Slots ending in _data fill a table, and the slot
 * of the same name without that ending runs once per row.
 */
#include "base/util/device_util.h"
#include "base/util/file_util.h"
#include "base/util/url_launcher.h"
#include "base/util/web_util.h"

#include "fake_url_launcher.h"
#include "test_env.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QUrlQuery>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
// Creates the parent folders first, since QFile::open makes none. WriteOnly truncates, so a second
// call on the same path replaces the content. The QFile destructor closes the file, so the bytes
// are on disk when the caller goes on. A failing QVERIFY leaves only this helper; the calling test
// still runs on.
void writeFile(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).absolutePath());
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(bytes);
}
}  // namespace

// QtTest finds the tests through the private slots, so a new test must be declared in that section
// to run.
class TestFilesLauncher : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void directories() {
    TestEnv env;
    const QString dir = env.root() + u"/a/b"_s;
    QCOMPARE(FileUtil::getDirectory(dir), dir);
    QVERIFY(QFileInfo(dir).isDir());
    writeFile(dir + u"/x.txt"_s, "x");
    // Without the second argument an existing directory keeps its content; passing true below
    // empties it but leaves the directory itself in place.
    FileUtil::getDirectory(dir);
    QVERIFY(QFile::exists(dir + u"/x.txt"_s));  // untouched
    FileUtil::getDirectory(dir, true);
    QVERIFY(QFileInfo(dir).isDir());
    QVERIFY(QDir(dir).isEmpty());
    FileUtil::deleteDirectory(dir);
    QVERIFY(!QFileInfo::exists(dir));
    FileUtil::deleteDirectory(dir);  // absent: nothing to do
  }

  void clearingDoesNotFollowLinks() {
    TestEnv env;
    const QString outside = env.root() + u"/outside"_s;
    writeFile(outside + u"/keep.txt"_s, "keep");
    const QString dir = env.root() + u"/cache"_s;
    FileUtil::getDirectory(dir);
    // The link sits inside the directory to be emptied and points outside it. Clearing has to
    // remove the link itself; going through it would delete keep.txt.
    QVERIFY(QFile::link(outside, dir + u"/link"_s));
    FileUtil::getDirectory(dir, true);
    QVERIFY(QFile::exists(outside + u"/keep.txt"_s));
    QVERIFY(QDir(dir).isEmpty());
  }

  void files() {
    TestEnv env;
    const QString file = env.root() + u"/p/q/r.txt"_s;
    // Neither p nor q exists yet, so getFile has to create the parents as well as an empty file.
    FileUtil::getFile(file);
    QVERIFY(QFileInfo(file).isFile());
    QCOMPARE(QFileInfo(file).size(), 0);
    FileUtil::uint8ListSaveToFile(file, "hello 菜"_ba);
    // A plain getFile on a file with content must not truncate it; only the true flag further down
    // does.
    FileUtil::getFile(file);
    QCOMPARE(*FileUtil::getFileText(file), u"hello 菜"_s);
    FileUtil::uint8ListSaveToFile(file, "x");
    QCOMPARE(*FileUtil::getFileText(file), u"x"_s);  // replaced, not appended
    FileUtil::getFile(file, true);
    QCOMPARE(QFileInfo(file).size(), 0);
    FileUtil::deleteFile(file);
    // A deleted file reads as no text rather than as an error, and deleting it a second time must
    // not throw.
    QVERIFY(!FileUtil::getFileText(file));
    FileUtil::deleteFile(file);
    // Saving creates no parent folders: "none" does not exist, so the write throws, unlike getFile
    // above.
    QVERIFY_THROWS_EXCEPTION(FileSystemError, FileUtil::uint8ListSaveToFile(env.root() + u"/none/f"_s, "x"));
  }

  void sizes() {
    TestEnv env;
    const QString file = env.root() + u"/big.bin"_s;
    writeFile(file, QByteArray(10 * 1024 * 1024, 'x'));
    // The size comes back in units of 1024 bytes: 10 * 1024 * 1024 / 1024 = 10240.
    QCOMPARE(FileUtil::getFileSize(file), 10240.0);
    // The limit counts units of 1024 * 1024 bytes and the comparison is strict: exactly 10 is not
    // greater than 10, while one byte more is.
    QVERIFY(!FileUtil::isGtFileSize(file, 10));
    writeFile(file, QByteArray(10 * 1024 * 1024 + 1, 'x'));
    QVERIFY(FileUtil::isGtFileSize(file, 10));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, FileUtil::getFileSize(env.root() + u"/missing"_s));
  }

  void listings() {
    TestEnv env;
    const QString root = env.root() + u"/tree"_s;
    writeFile(root + u"/a.txt"_s, "a");
    writeFile(root + u"/sub/b.txt"_s, "b");
    writeFile(root + u"/sub/deeper/c.txt"_s, "c");
    writeFile(env.root() + u"/elsewhere/d.txt"_s, "d");
    // One link leads to a folder and one to a file. Both listings must leave them out, so neither
    // d.txt nor a-link.txt may appear.
    QVERIFY(QFile::link(env.root() + u"/elsewhere"_s, root + u"/linked"_s));
    QVERIFY(QFile::link(root + u"/a.txt"_s, root + u"/a-link.txt"_s));

    QStringList all = FileUtil::getAllFilesInDirectory(root);
    // Sorted so that the comparison does not depend on the order in which the directory is walked.
    all.sort();
    QCOMPARE(all, (QStringList{root + u"/a.txt"_s, root + u"/sub/b.txt"_s, root + u"/sub/deeper/c.txt"_s}));

    // Looks at one level only: sub is reported as a directory, and b.txt inside it is not listed.
    const DirectoryInData level = FileUtil::getFilesInDirectory(root);
    QCOMPARE(level.files, QStringList{root + u"/a.txt"_s});
    QCOMPARE(level.directories, QStringList{root + u"/sub"_s});
  }

  void names_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("format");
    QTest::newRow("windows") << u"C:\\Users\\me\\菜谱.cb1"_s << u"菜谱.cb1"_s << u"cb1"_s;
    QTest::newRow("unix") << u"/home/me/photo.JPG"_s << u"photo.JPG"_s << u"JPG"_s;
    // Both separators count within one path, and only the text after the last point is the format,
    // so "c.tar.gz" gives "gz".
    QTest::newRow("mixed") << u"C:\\a/b\\c.tar.gz"_s << u"c.tar.gz"_s << u"gz"_s;
    QTest::newRow("no point") << u"\\x\\README"_s << u"README"_s << u""_s;
    QTest::newRow("ends in point") << u"name."_s << u"name."_s << u""_s;
    // The point belongs to the folder a.b. Searching the whole path for the last point would
    // wrongly give "b/c" as the format.
    QTest::newRow("point in folder only") << u"/a.b/c"_s << u"c"_s << u""_s;
    QTest::newRow("bare") << u"file.png"_s << u"file.png"_s << u"png"_s;
  }
  void names() {
    QFETCH(QString, path);
    QFETCH(QString, name);
    QFETCH(QString, format);
    QCOMPARE(file_util::fileName(path), name);
    QCOMPARE(file_util::fileFormat(path), format);
    // Without a format the dot is dropped too, so "name." gives an empty text and not ".".
    QCOMPARE(file_util::fileFormatAndDot(path), format.isEmpty() ? QString() : u"."_s + format);
  }

  void links_data() {
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("opened");
    QTest::newRow("https") << u"https://example.org/r?id=1"_s << true;
    QTest::newRow("capital scheme") << u"HTTPS://example.org"_s << true;
    QTest::newRow("http") << u"http://example.org"_s << true;
    QTest::newRow("file") << u"file:///etc/passwd"_s << false;
    QTest::newRow("javascript") << u"javascript:alert(1)"_s << false;
    QTest::newRow("mail") << u"mailto:a@b.c"_s << false;
    // The scheme is accepted but three slashes leave the host empty, which is enough to refuse the
    // address.
    QTest::newRow("no host") << u"http:///path"_s << false;
    QTest::newRow("relative") << u"example.org"_s << false;
  }
  void links() {
    QFETCH(QString, address);
    QFETCH(bool, opened);
    TestEnv env;
    auto fake = std::make_shared<FakeUrlLauncher>();
    IUrlLauncher::registerInstance(fake);
    QCOMPARE(IUrlLauncher::get()->openLink(address), opened);
    // A refused address must not reach the launcher at all; a false result alone would not show
    // that.
    QCOMPARE(fake->launched.size(), opened ? 1 : 0);
    QVERIFY(!IUrlLauncher::get()->openLink(std::nullopt));
  }

  void mail() {
    TestEnv env;
    auto fake = std::make_shared<FakeUrlLauncher>();
    IUrlLauncher::registerInstance(fake);
    // The body comes before the subject here, as the query checks below confirm.
    IUrlLauncher::get()->openMail(u"help@example.org"_s, u"a&b=c 菜"_s, u"Savorlark 2.0 反馈建议"_s);
    QCOMPARE(fake->launched.size(), 1);
    const QUrl uri = fake->launched.front();
    QCOMPARE(uri.scheme(), u"mailto"_s);
    QCOMPARE(uri.path(), u"help@example.org"_s);
    const QUrlQuery query(uri);
    QCOMPARE(query.queryItems(QUrl::FullyDecoded).size(), 2);  // "&" in the body adds no field
    QCOMPARE(query.queryItemValue(u"subject"_s, QUrl::FullyDecoded), u"Savorlark 2.0 反馈建议"_s);
    QCOMPARE(query.queryItemValue(u"body"_s, QUrl::FullyDecoded), u"a&b=c 菜"_s);
    // Spaces must be written as %20, because mail programs may show a "+" literally. The text
    // after them is percent-encoded UTF-8.
    QVERIFY(uri.toEncoded().startsWith("mailto:help@example.org?subject=Savorlark%202.0%20%E5%8F%8D"));

    // A launcher that answers false makes openMail throw, whereas openExternalHttpUrl turns the
    // same answer into false.
    fake->answer = false;
    QVERIFY_THROWS_EXCEPTION(UrlLauncherError, IUrlLauncher::get()->openMail(u"a@b.c"_s, {}, {}));
  }

  void webAddresses_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address");  // empty: none
    // The address is cut out of running text and ends before the full-width comma.
    QTest::newRow("shared text") << u"  来看 https://example.org/a，快 "_s << u"https://example.org/a"_s;
    // Scheme and host come back in lower case.
    QTest::newRow("capital scheme") << u"HTTPS://Example.org/x"_s << u"https://example.org/x"_s;
    QTest::newRow("mail only") << u"mailto:someone@example.org"_s << u""_s;
    QTest::newRow("no host") << u"http://"_s << u""_s;
    QTest::newRow("blank") << u"   "_s << u""_s;
    QTest::newRow("words") << u"没有地址"_s << u""_s;
  }
  void webAddresses() {
    QFETCH(QString, text);
    QFETCH(QString, address);
    const auto url = web_util::parseExternalHttpUrl(text);
    // QString treats null and empty as equal, so a row with an empty address matches a result
    // without a URL.
    QCOMPARE(url ? url->toString() : QString(), address);
  }

  void openExternal() {
    TestEnv env;
    auto fake = std::make_shared<FakeUrlLauncher>();
    IUrlLauncher::registerInstance(fake);
    QVERIFY(web_util::openExternalHttpUrl(u"看 https://example.org/a"_s));
    QCOMPARE(fake->launched.front().toString(), u"https://example.org/a"_s);
    QVERIFY(!web_util::openExternalHttpUrl(u"ftp://example.org"_s));
    fake->throwOnLaunch = true;
    QVERIFY(!web_util::openExternalHttpUrl(u"https://example.org"_s));  // an error gives false
    // Switched off again first, so that the last false comes from the launcher's answer and not
    // from the exception.
    fake->throwOnLaunch = false;
    fake->answer = false;
    QVERIFY(!web_util::openExternalHttpUrl(u"https://example.org"_s));
  }

  void device() {
    QCOMPARE(device_util::getPlatformName(), u"win"_s);
    device_util::writeClipboardData(u"番茄 200g"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"番茄 200g"_s);
  }
};

// The clipboard check needs a GUI application object, which this macro creates when Qt Gui is
// linked.
QTEST_MAIN(TestFilesLauncher)
#include "tst_files_launcher.moc"
