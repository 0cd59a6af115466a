/*
 * Runs one image cleanup over a real folder and checks both the returned names and the files left
 * on disk. The files differ in age, place and what refers to them: a database row, the
 * protected-names port, an editor hold, or nothing. Each surviving file has a single reason to
 * stay, so a broken rule shows up as one particular name.
 */
#include "data/db/experience_dao.h"
#include "functionality/image/image_cleanup.h"

#include "storage_fixture.h"
#include "../support/run_task.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace Qt::StringLiterals;

class TestCleanup : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void keepsReferencedProtectedHeldAndFreshFiles() {
    AppStorageFixture f;
    AppFileManager::instance().initPath();
    AppFileManager::instance().initUserPath(u"7"_s);
    const QString folder = AppFileManager::instance().imagePath();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    auto make = [&](const QString& name, qint64 ageSeconds) {
      QFile file(folder + u'/' + name);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("x");
      file.flush();  // a later flush would stamp the time again
      QVERIFY(file.setFileTime(now.addSecs(-ageSeconds), QFileDevice::FileModificationTime));
    };
    // One minute past the grace period, so age alone cannot save these files.
    const qint64 old = ImageCleanup::kGraceSeconds + 60;
    for (const QString& name : {u"row.png"_s, u"task.png"_s, u"held.png"_s, u"orphan.png"_s, u"uploaded.png"_s})
      make(name, old);
    make(u"fresh.png"_s, 60);
    QDir(folder).mkpath(u"sub"_s);
    // Old and unreferenced, yet expected to stay because it sits in a subfolder.
    make(u"sub/inner.png"_s, old);

    ExperienceInfo e;
    e.uid = u"n1"_s;
    e.usn = 1;
    e.updateTime = MicroTime::fromSeconds(1000);
    e.createTime = MicroTime::fromSeconds(1000);
    e.recipeId = u"r1"_s;
    // The local_ entry keeps row.png, while the web address ending in uploaded.png does not keep
    // the local file of that name.
    e.imageUris = QStringList{u"local_row.png"_s, u"https://cdn.example/uploaded.png"_s};
    f.db->experienceDao().addBean(e, false);
    EditorImageHolds::hold(u"local_held.png"_s);

    ImageCleanup::Ports hooks;
    hooks.database = [&] { return f.db.get(); };
    hooks.protectedNames = []() -> QCoro::Task<QSet<QString>> { co_return QSet<QString>{u"task.png"_s}; };
    // The same instant the file times were computed from, so slow test runs cannot shift the ages.
    hooks.now = [&] { return now; };
    const QStringList deleted = runTask(ImageCleanup::clearImage(hooks));
    // Released before the comparisons, since a failing QCOMPARE returns at once and would leave
    // the hold in place.
    EditorImageHolds::release(u"local_held.png"_s);

    QCOMPARE(deleted, (QStringList{u"orphan.png"_s, u"uploaded.png"_s}));
    for (const QString& name : {u"row.png"_s, u"task.png"_s, u"held.png"_s, u"fresh.png"_s, u"sub/inner.png"_s})
      QVERIFY2(QFile::exists(folder + u'/' + name), qPrintable(name));
    QVERIFY(EditorImageHolds::names().isEmpty());
  }
};

QTEST_GUILESS_MAIN(TestCleanup)
#include "tst_cleanup.moc"
