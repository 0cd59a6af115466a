/*
 * Builds archives with ZipFileHelp from small trees on disk and reads them back with readZip() to
 * compare names, order, content, mode and time. An archive goes through createFile(), then the add
 * calls, then close(), and is read after that. The remaining tests cover an archive without
 * entries, reuse of an archive name, and the errors that must come out as ZipError.
 */
#include "base/zip/zip_file_help.h"

#include "base/file/app_file_manager.h"
#include "app_test_env.h"
#include "zip_reader.h"

#include <QtTest>

#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

void writeFile(const QString& path, const QByteArray& data) {
  QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(data), data.size());
}

}  // namespace

class TestZipFileHelp : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The environment comes first, since initPath() sets up the paths that the archives are then
  // written under.
  void init() {
    m_env = std::make_unique<AppTestEnv>();
    AppFileManager::instance().initPath();
  }
  void cleanup() { m_env.reset(); }

  void roundTripSkipsLinks() {
    const QString root = m_env->root() + u"/Documents/tree"_s;
    // An even number of seconds, which the two-second steps of a ZIP's DOS time can hold exactly.
    const QDateTime stamp = QDateTime::fromSecsSinceEpoch(1700000000, QTimeZone::utc());
    writeFile(root + u"/a.txt"_s, "alpha");
    writeFile(root + u"/sub/b.bin"_s, QByteArray("\x00\x01\x02", 3));
    writeFile(root + u"/sub/deeper/菜谱.txt"_s, "unicode name");
    QVERIFY(QDir().mkpath(root + u"/empty"_s));
    QFile::setPermissions(root + u"/a.txt"_s, QFile::ReadOwner | QFile::WriteOwner);
    {
      QFile f(root + u"/a.txt"_s);
      QVERIFY(f.open(QIODevice::ReadWrite));
      // Set after the content is written, because writing would move the modification time again.
      QVERIFY(f.setFileTime(stamp, QFileDevice::FileModificationTime));
    }
    writeFile(m_env->root() + u"/secret.txt"_s, "outside");
    // A loop back to the root and links out of the tree must not be followed.
    QVERIFY(QFile::link(root, root + u"/sub/loop"_s));
    QVERIFY(QFile::link(m_env->root() + u"/secret.txt"_s, root + u"/leak.txt"_s));
    QVERIFY(QFile::link(m_env->root(), root + u"/up"_s));
    writeFile(m_env->root() + u"/single.json"_s, "{}");

    ZipFileHelp zip(u"tree"_s);
    zip.createFile();
    QCOMPARE(zip.zipFile(), AppFileManager::instance().temporaryPath() + u"/tree.zip"_s);
    zip.addFile(m_env->root() + u"/single.json"_s);
    // No directory is accepted and adds no entry, as the list of names below shows.
    zip.addDirectory(std::nullopt);
    zip.addDirectory(root);
    zip.close();

    bool ok = false;
    const auto entries = readZip(zip.zipFile(), &ok);
    QVERIFY(ok);
    // Entries keep the order of the add calls, and a folder comes before its content. The empty
    // folder has its own entry, the root has none, and the three links loop, leak.txt and up do
    // not appear.
    QCOMPARE(zipNames(entries),
             (QStringList{u"single.json"_s, u"tree/a.txt"_s, u"tree/empty/"_s, u"tree/sub/"_s, u"tree/sub/b.bin"_s,
                          u"tree/sub/deeper/"_s, u"tree/sub/deeper/菜谱.txt"_s}));
    QCOMPARE(entries[0].data, QByteArray("{}"));
    QCOMPARE(entries[1].data, QByteArray("alpha"));
    QCOMPARE(entries[1].mtime, stamp.toSecsSinceEpoch());
    // Owner read and write are 0600, joined with the file type bits of a regular file.
    QCOMPARE(entries[1].mode, quint32(S_IFREG | 0600));
    QVERIFY(S_ISDIR(entries[2].mode));
    QCOMPARE(entries[4].data, QByteArray("\x00\x01\x02", 3));
    QCOMPARE(entries[6].data, QByteArray("unicode name"));
  }

  void emptyArchiveIsWritten() {
    ZipFileHelp zip(u"zip/syncError"_s);
    zip.createFile();
    zip.addDirectory(QString());
    zip.close();
    bool ok = false;
    // An empty list also comes back from an archive that cannot be read; ok tells the two apart.
    QVERIFY(readZip(zip.zipFile(), &ok).isEmpty());
    QVERIFY(ok);
  }

  void createFileReplacesAnEarlierArchive() {
    writeFile(m_env->root() + u"/one.txt"_s, "1");
    writeFile(m_env->root() + u"/two.txt"_s, "2");
    // Both rounds use the same archive name, so the second must list two.txt alone, without
    // one.txt left over.
    for (const QString& name : {u"one.txt"_s, u"two.txt"_s}) {
      ZipFileHelp zip(u"again"_s);
      zip.createFile();
      zip.addFile(m_env->root() + u'/' + name);
      zip.close();
      QCOMPARE(zipNames(readZip(zip.zipFile())), QStringList{name});
    }
  }

  void failuresReachTheCaller() {
    ZipFileHelp notOpen(u"x"_s);
    QVERIFY_THROWS_EXCEPTION(ZipError, notOpen.addFile(m_env->root() + u"/missing"_s));
    ZipFileHelp zip(u"x"_s);
    zip.createFile();
    QVERIFY_THROWS_EXCEPTION(ZipError, zip.addFile(m_env->root() + u"/missing"_s));
    QVERIFY_THROWS_EXCEPTION(ZipError, zip.addDirectory(m_env->root() + u"/missing"_s));
    writeFile(m_env->root() + u"/dup.txt"_s, "d");
    zip.addFile(m_env->root() + u"/dup.txt"_s);
    // The file exists and was just added, so what is refused here is the second entry of the same
    // name.
    QVERIFY_THROWS_EXCEPTION(ZipError, zip.addFile(m_env->root() + u"/dup.txt"_s));
  }

private:
  std::unique_ptr<AppTestEnv> m_env;
};

QTEST_GUILESS_MAIN(TestZipFileHelp)
#include "tst_zip_file_help.moc"
