/*
 * Checks the file-backed event queue: what it stores, sheds, expires, recovers and reports. Every
 * test gets a new folder, and the clock stands still at kNow, so ages follow from the events' own
 * times. Tests either enqueue through an opened queue or write the file by hand first and then
 * open it, which plays the part of a restart. They compare the events in memory, and often the
 * file's bytes, with the expected list. A queue must be initialized before it is used, which open
 * takes care of.
 */
#include "analytics_fixtures.h"
#include "app/analytics/file_analytics_event_queue.h"
#include "run_task.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace F = ProductAnalyticsEventDraft;

namespace {
constexpr qint64 kNow = 1'780'000'000'000'000;
constexpr qint64 kDayUs = 86'400'000'000;

// A file that cannot be opened gives the same empty result as an empty file, so tests that care
// about existence ask QFile::exists.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
void writeAll(const QString& path, const QByteArray& data) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(data);
}
// Mirrors the queue's own file format, a compact JSON array in queue order, because tests compare
// it with the file byte for byte.
QByteArray arrayOf(const QList<ProductAnalyticsEvent>& events) {
  OrderedJson a = OrderedJson::array();
  for (const auto& e : events) a.push_back(e.toJson());
  return QByteArray::fromStdString(a.dump());
}
// These three helpers give one event for each priority. Each call makes a new event id, so a test
// that needs the same event twice must keep the object.
ProductAnalyticsEvent high(qint64 at = kNow) { return makeEvent(F::analyticsStarted(u"fresh_install"_s), at); }
ProductAnalyticsEvent low(qint64 at = kNow) { return makeEvent(F::productSurfaceViewed(u"home"_s), at); }
ProductAnalyticsEvent normal(qint64 at = kNow) { return makeEvent(F::welcomeGuideAction(u"shown"_s), at); }
}  // namespace

class TestAnalyticsQueue : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> m_dir;
  QString m_file;

  // The limits are, in order, the maximum age in seconds, the number of events and the file size
  // in bytes. 604'800 s is 7 days.
  std::shared_ptr<FileAnalyticsEventQueue> open(AnalyticsQueueLimits limits = {}) {
    auto q = std::make_shared<FileAnalyticsEventQueue>(m_file, limits, [] { return kNow; });
    runTask(q->initialize());
    return q;
  }

private Q_SLOTS:
  // The analytics subfolder is not created here. The queue makes it on its first write; tests that
  // write the file by hand call mkpath themselves.
  void init() {
    m_dir = std::make_unique<QTemporaryDir>();
    m_file = m_dir->filePath(u"analytics/events-v1.json"_s);
  }

  void enqueueTwiceStoresOnce() {
    auto q = open();
    const auto e = normal();
    QVERIFY(runTask(q->enqueue(e)).accepted);
    // A repeated id is reported as accepted although nothing is added, so a caller may repeat an
    // enqueue without making a duplicate.
    QVERIFY(runTask(q->enqueue(e)).accepted);
    QCOMPARE(q->events().size(), 1);
    QCOMPARE(readAll(m_file), arrayOf({e}));
    // The side files exist only while a write is under way; a finished one leaves just the main
    // file.
    QVERIFY(!QFile::exists(q->nextFile()));
    QVERIFY(!QFile::exists(q->backupFile()));
  }

  void fullQueueShedsByPriority() {
    auto q = open({604'800, 3, 2'097'152});
    const auto h1 = high(kNow - 3), h2 = high(kNow - 2), h3 = high(kNow - 1);
    for (const auto& e : {h1, h2, h3}) QVERIFY(runTask(q->enqueue(e)).accepted);
    const QByteArray before = readAll(m_file);
    // The queue holds three high events, and a low one may not push them out. It is refused and
    // the file stays as it was.
    QVERIFY(!runTask(q->enqueue(low())).accepted);
    QCOMPARE(readAll(m_file), before);
    const auto h4 = high();
    // Among equal priorities the oldest gives way: h1 goes, leaving h2, h3 and h4.
    QVERIFY(runTask(q->enqueue(h4)).accepted);
    QCOMPARE(q->events().size(), 3);
    QCOMPARE(q->events().first().eventId(), h2.eventId());
    QCOMPARE(q->events().last().eventId(), h4.eventId());
  }

  void byteLimitShedsLowThenNormalThenHigh() {
    const auto l1 = low(), n1 = normal(), h1 = high(), l2 = low(), h2 = high();
    const QList<ProductAnalyticsEvent> all{h1, l1, n1, l2, h2};
    // Room for exactly the two high events.
    const qint64 limit = FileAnalyticsEventQueue::fileSizeOf({h1, h2});
    auto q = open({604'800, 1000, limit});
    // The single results are not checked, since a lesser event may be refused or be stored and
    // shed later. Only the final state matters: both high events, though h2 came last.
    for (const auto& e : all) runTask(q->enqueue(e));
    QCOMPARE(q->events().size(), 2);
    QCOMPARE(q->events()[0].eventId(), h1.eventId());
    QCOMPARE(q->events()[1].eventId(), h2.eventId());
    QVERIFY(readAll(m_file).size() <= limit);
    QCOMPARE(FileAnalyticsEventQueue::fileSizeOf(q->events()), qint64(readAll(m_file).size()));
  }

  void expiredEventsGo() {
    // The limit is inclusive: an age of exactly 7 days is kept, and one microsecond more has
    // expired.
    const auto old = normal(kNow - 7 * kDayUs - 1), fresh = normal(kNow - 7 * kDayUs);
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    writeAll(m_file, arrayOf({old, fresh}));
    auto q = open();
    QCOMPARE(q->events().size(), 1);
    QCOMPARE(q->events()[0].eventId(), fresh.eventId());
    QCOMPARE(readAll(m_file), arrayOf({fresh}));
  }

  // A stored file over the limit is trimmed at start, also when some of it had expired.
  void startTrimsToLimit_data() {
    QTest::addColumn<bool>("oneExpired");
    QTest::newRow("none expired") << false;
    QTest::newRow("one expired") << true;
  }
  void startTrimsToLimit() {
    QFETCH(bool, oneExpired);
    QList<ProductAnalyticsEvent> stored;
    for (int i = 0; i < 5; ++i) stored << normal(kNow - 10 + i);
    // Both rows end with stored[2] to stored[4]. With nothing expired the limit of 3 drops two of
    // five; with one expired, four remain and the limit drops one more.
    if (oneExpired) stored[0] = normal(kNow - 8 * kDayUs);
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    writeAll(m_file, arrayOf(stored));
    auto q = open({604'800, 3, 2'097'152});
    const QList<ProductAnalyticsEvent> kept = stored.mid(2);  // the oldest go first
    QCOMPARE(q->events().size(), 3);
    for (int i = 0; i < 3; ++i) QCOMPARE(q->events()[i].eventId(), kept[i].eventId());
    QCOMPARE(readAll(m_file), arrayOf(kept));
  }

  void peekLimits() {
    auto q = open();
    // peek accepts 1 to 50; the values just outside throw instead of being clamped.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, runTask(q->peek(0)));
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, runTask(q->peek(51)));
    for (int i = 0; i < 3; ++i) runTask(q->enqueue(normal(kNow + i)));
    QCOMPARE(runTask(q->peek(2)).size(), 2);
  }

  void notInitialized() {
    // Built by hand because open would call initialize, the very step left out here.
    auto q = std::make_shared<FileAnalyticsEventQueue>(m_file, AnalyticsQueueLimits{}, [] { return kNow; });
    try {
      runTask(q->enqueue(normal()));
      QFAIL("enqueue before initialize");
    } catch (const std::logic_error& e) {
      QCOMPARE(QString::fromUtf8(e.what()), u"Analytics queue is not initialized"_s);
    }
  }

  void removingLastDeletesFile() {
    auto q = open();
    const auto e = normal();
    runTask(q->enqueue(e));
    QVERIFY(QFile::exists(m_file));
    // An unknown id changes nothing. Removing the last event deletes the file rather than leaving
    // an empty array.
    runTask(q->removeByEventId({u"not-queued"_s}));
    QVERIFY(QFile::exists(m_file));
    runTask(q->removeByEventId({e.eventId()}));
    QVERIFY(!QFile::exists(m_file));
    QVERIFY(!QFile::exists(q->backupFile()));
  }

  void recovery_data() {
    QTest::addColumn<bool>("withFile");
    QTest::addColumn<bool>("withNext");
    QTest::addColumn<bool>("withBackup");
    QTest::addColumn<QString>("expected");  // which copy is loaded
    // The main file wins over the backup, and a torn next file is not loaded in any row.
    QTest::newRow("only backup") << false << false << true << u"backup"_s;
    QTest::newRow("backup and next") << false << true << true << u"backup"_s;
    QTest::newRow("all three") << true << true << true << u"file"_s;
    QTest::newRow("torn next only") << false << true << false << u"none"_s;
  }
  void recovery() {
    QFETCH(bool, withFile);
    QFETCH(bool, withNext);
    QFETCH(bool, withBackup);
    QFETCH(QString, expected);
    const auto fileEvent = normal(), backupEvent = high();
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    if (withFile) writeAll(m_file, arrayOf({fileEvent}));
    if (withNext) writeAll(m_file + u".next"_s, "[{\"envelope_version\":1,\"ev");  // torn write
    if (withBackup) writeAll(m_file + u".backup"_s, arrayOf({backupEvent}));
    auto q = open();
    QVERIFY(!QFile::exists(q->nextFile()));
    QVERIFY(!QFile::exists(q->backupFile()));
    if (expected == u"none"_s) {
      QVERIFY(q->events().isEmpty());
      return;
    }
    QCOMPARE(q->events().size(), 1);
    QCOMPARE(q->events()[0].eventId(), (expected == u"file"_s ? fileEvent : backupEvent).eventId());
    // Whichever copy was loaded, it ends up under the main name once the side files are gone.
    QVERIFY(QFile::exists(m_file));
  }

  void damagedFiles_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("loaded");
    QTest::addColumn<bool>("fileKept");
    const auto e = normal();
    QByteArray mixed = arrayOf({e});
    // Cutting off the closing bracket lets more elements follow: an incomplete event, the number 7
    // and a copy of the first event. One of the four is loaded.
    mixed.chop(1);
    mixed += ",{\"envelope_version\":1,\"event_name\":\"home_ready\"},7,";
    mixed += QByteArray::fromStdString(e.toJson().dump()) + "]";  // duplicate id: the first wins
    // When the content as a whole is not an array, nothing can be rescued and the file is removed.
    QTest::newRow("object instead of array") << QByteArray("{\"a\":1}") << 0 << false;
    QTest::newRow("not JSON") << QByteArray("[{") << 0 << false;
    QTest::newRow("one valid, one corrupt, duplicate") << mixed << 1 << true;
  }
  void damagedFiles() {
    QFETCH(QByteArray, content);
    QFETCH(int, loaded);
    QFETCH(bool, fileKept);
    QDir().mkpath(QFileInfo(m_file).absolutePath());
    writeAll(m_file, content);
    auto q = open();
    QCOMPARE(q->events().size(), loaded);
    QCOMPARE(QFile::exists(m_file), fileKept);
  }

  void writeFailureReachesCallerAndKeepsMemory() {
    // A folder where the queue file's folder should be makes every write fail.
    QFile blocker(m_dir->filePath(u"analytics"_s));
    // Creates a plain file named analytics, so the folder of that name cannot be made. Opening the
    // queue still works, as there is nothing to load.
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto q = open();
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, runTask(q->enqueue(normal())));
    // The event stays in memory although the write failed.
    QCOMPARE(q->events().size(), 1);
    // The chain goes on after the failure.
    QCOMPARE(runTask(q->peek(50)).size(), 1);
  }
};

QTEST_GUILESS_MAIN(TestAnalyticsQueue)
#include "tst_analytics_queue.moc"
