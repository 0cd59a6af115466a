// A file replaced through SafeFileWriter and the program's writers over it: a failed write
// keeps the old file byte for byte, leaves nothing beside it and tells the caller; a full disk
// is told to the window once.

#include "base/file/safe_file_writer.h"
#include "base/file/storage_alerts.h"
#include "data/settings/preference_file.h"

#include "app_test_env.h"
#include "run_task.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <csignal>
#include <sys/mount.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;

namespace {

QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly));
  f.write(data);
}

// While it lives, no file of this process may grow past `bytes`: a write beyond fails as on a
// disk that has run out of room, whatever the test machine's disks hold.
class FileSizeCap {
public:
  explicit FileSizeCap(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &m_old);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit cap = m_old;
    cap.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &cap);
  }
  ~FileSizeCap() {
    setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }

private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
};

}  // namespace

class TestSafeFileWriter : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void replacesWhole() {
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.json"_s);
    writeFile(path, "old");
    QVERIFY(SafeFileWriter::tryReplace(path, "new content"));
    QCOMPARE(readAll(path), QByteArray("new content"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{u"a.json"_s});
  }

  // The write is cut short by the system: under a small buffer (the failure showed only at the
  // final flush, which Qt 6.4's QSaveFile let through) and a large one.
  void failedWriteKeepsTheOldFile_data() {
    QTest::addColumn<int>("size");
    QTest::newRow("smaller than a write buffer") << 6000;
    QTest::newRow("many buffers") << 300000;
  }
  void failedWriteKeepsTheOldFile() {
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"a.json"_s);
    const QByteArray old(1000, 'o');
    writeFile(path, old);
    QString why;
    bool ok = true;
    {
      FileSizeCap cap(4096);
      ok = SafeFileWriter::tryReplace(path, QByteArray(size, 'n'), &why);
    }
    QVERIFY(!ok);
    QVERIFY(!why.isEmpty());
    QCOMPARE(readAll(path), old);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"a.json"_s});
    // The error the throwing form gives names the file and the system's reason.
    try {
      FileSizeCap cap(4096);
      SafeFileWriter::replace(path, QByteArray(size, 'n'));
      QFAIL("no error");
    } catch (const FileSystemError& e) {
      QCOMPARE(e.osErrorCode().value_or(0), EFBIG);
      QVERIFY(QString::fromUtf8(e.what()).contains(path));
    }
    QCOMPARE(readAll(path), old);
  }

  // The preference file (where the session's settings live) keeps what it held and says so.
  void preferenceFileKeepsItsValues() {
    AppTestEnv env;
    QTemporaryDir dir;
    const QString path = dir.filePath(u"shared_preferences.json"_s);
    PreferenceFile file(path);
    QVERIFY(runTask(file.setValue(u"signedIn"_s, true)));
    const QByteArray before = readAll(path);
    QVERIFY(!before.isEmpty());
    QByteArray big(8000, 'x');
    bool stored = true;
    {
      FileSizeCap cap(4096);
      stored = runTask(file.setValue(u"k"_s, QString::fromLatin1(big)));
    }
    QVERIFY(!stored);
    QCOMPARE(readAll(path), before);
  }

  // On a disk that is really full: the old file stays and the window hears of it once per write.
  void fullDiskIsTold() {
    QTemporaryDir dir;
    const QString mount = dir.filePath(u"small"_s);
    QVERIFY(QDir().mkpath(mount));
    if (::mount("tmpfs", mount.toLocal8Bit().constData(), "tmpfs", 0, "size=64k") != 0)
      QSKIP("no tmpfs can be mounted here");
    const auto unmount = qScopeGuard([&] { ::umount(mount.toLocal8Bit().constData()); });
    AppTestEnv env;
    QSignalSpy told(StorageAlerts::instance().get(), &StorageAlerts::diskFull);
    const QString path = mount + u"/_defkey.box"_s;
    writeFile(path, "account");
    QString why;
    QVERIFY(!SafeFileWriter::tryReplace(path, QByteArray(256 * 1024, 'n'), &why));
    QCOMPARE(readAll(path), QByteArray("account"));
    QCOMPARE(QDir(mount).entryList(QDir::Files | QDir::Hidden), QStringList{u"_defkey.box"_s});
    QCOMPARE(told.size(), 1);
  }
};

QTEST_GUILESS_MAIN(TestSafeFileWriter)
#include "tst_safe_file_writer.moc"
