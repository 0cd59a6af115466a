/*
 * Checks how the diagnostic log store keeps its folder on disk: creating it, refusing an unfit
 * state file, rotating by size, pruning by age and count, and clearing. Tests get a new
 * environment from init(), whose clock stands still unless the test moves it, so the names of
 * rotated files can be foretold to the microsecond. The helpers build records of an exact stored
 * size and place or age files behind the store's back. A store is initialized before anything else
 * is asked of it, and results are read straight from the files as well as through logFiles().
 */
#include "app/diagnostics/diagnostic_log_store.h"

#include "test_env.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The time comes from the current clock, which the tests control, and the other fields are fixed.
// Two records made at the same clock time therefore differ in size by their message alone, which
// recordOfLineSize() relies on.
DiagnosticLogRecord recordWithMessage(const QString& message, DiagnosticLogLevel level = DiagnosticLogLevel::info) {
  DiagnosticLogRecord r;
  r.timestampUs = Clock::current().nowUs();
  r.level = level;
  r.module = u"test"_s;
  r.message = message;
  r.appVersion = u"1.0"_s;
  r.buildNumber = 1;
  r.platform = u"windows"_s;
  r.launchId = u"0123456789ab"_s;
  return r;
}

// A record whose stored line is exactly `bytes` long.
DiagnosticLogRecord recordOfLineSize(qint64 bytes) {
  // Measures a record with an empty message and fills the rest with 'm', which takes one byte and
  // needs no JSON escape. If the overhead were 200, asking for 300 bytes would give 100 letters.
  // The size asked for must not be below the overhead.
  const qint64 overhead = recordWithMessage(QString()).toJsonLine().size();
  return recordWithMessage(QString(bytes - overhead, u'm'));
}

// A file that cannot be opened reads as empty, so a check that must tell the two apart has to look
// at the file's existence as well.
QByteArray readAll(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY and QCOMPARE return from this helper, not from the test that called it: the failure is
// recorded, but the caller runs on.
void writeFile(const QString& path, const QByteArray& data) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(data), data.size());
}

// Opened without truncation, so the content stays and just the modification time changes.
void setModified(const QString& path, const QDateTime& when) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::ReadWrite));
  QVERIFY(f.setFileTime(when, QFileDevice::FileModificationTime));
}

QStringList names(const QList<QFileInfo>& files) {
  QStringList out;
  for (const auto& f : files) out << f.fileName();
  return out;
}

}  // namespace

class TestDiagnosticLogStore : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void init() {
    m_env = std::make_unique<TestEnv>();
    m_dir = m_env->root() + u"/support/diagnostics"_s;
  }
  void cleanup() { m_env.reset(); }

  void initializeCreatesFolderStateAndActiveFile() {
    DiagnosticLogStore store(m_dir);
    store.initialize();
    QVERIFY(QFileInfo(store.activePath()).isFile());
    // Compared byte for byte, so key order, the lack of blanks and the six fraction digits of the
    // clock's time are all part of the format.
    QCOMPARE(readAll(m_dir + u"/state.json"_s),
             QByteArray("{\"formatVersion\":1,\"migratedAt\":\"2024-03-07T04:05:06.123456Z\"}"));
    QCOMPARE(names(store.logFiles()), QStringList{u"diagnostic-current.jsonl"_s});
  }

  void stateFileChecks_data() {
    QTest::addColumn<QByteArray>("state");
    QTest::addColumn<bool>("keepsLogs");
    QTest::newRow("valid") << QByteArray("{\"formatVersion\":1,\"migratedAt\":\"x\"}") << true;
    // Empty bytes stand for no state file at all; the test then skips writing it.
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("version 2") << QByteArray("{\"formatVersion\":2}") << false;
    QTest::newRow("not json") << QByteArray("{formatVersion:1") << false;
    QTest::newRow("not an object") << QByteArray("[1]") << false;
    QTest::newRow("version as text") << QByteArray("{\"formatVersion\":\"1\"}") << false;
    // Equal to 1 as a number, yet refused: the version has to be written as a whole number.
    QTest::newRow("version as fraction") << QByteArray("{\"formatVersion\":1.0}") << false;
  }
  void stateFileChecks() {
    QFETCH(QByteArray, state);
    QFETCH(bool, keepsLogs);
    QVERIFY(QDir().mkpath(m_dir));
    if (!state.isEmpty()) writeFile(m_dir + u"/state.json"_s, state);
    // Two logs and one foreign file. A refused state must cost both logs, with the active file
    // made again empty, while notes.txt stays in either case.
    writeFile(m_dir + u"/diagnostic-current.jsonl"_s, "old\n");
    writeFile(m_dir + u"/diagnostic-1.jsonl"_s, "older\n");
    writeFile(m_dir + u"/notes.txt"_s, "not a log");

    DiagnosticLogStore store(m_dir);
    store.initialize();
    QCOMPARE(readAll(store.activePath()), keepsLogs ? QByteArray("old\n") : QByteArray());
    QCOMPARE(QFileInfo::exists(m_dir + u"/diagnostic-1.jsonl"_s), keepsLogs);
    QVERIFY(QFileInfo::exists(m_dir + u"/notes.txt"_s));
    const QByteArray after = readAll(m_dir + u"/state.json"_s);
    if (keepsLogs) {
      // A valid state is not rewritten. Its "x" is no time, so the row also shows that migratedAt
      // does not decide whether the logs are kept.
      QCOMPARE(after, state);
    } else {
      QVERIFY(after.startsWith("{\"formatVersion\":1,\"migratedAt\":"));
    }
  }

  void appendRotatesAtTheSizeLimit_data() {
    QTest::addColumn<qint64>("existing");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<bool>("rotates");
    // The limit itself is still allowed: 523988 + 300 = 524288 stays in one file, 523989 + 300 =
    // 524289 rotates.
    const qint64 limit = 524288;
    QTest::newRow("exactly fills the file") << limit - 300 << qint64(300) << false;
    QTest::newRow("one byte over") << limit - 299 << qint64(300) << true;
    // Rotating an empty file would gain nothing, as the record would not fit the next one either,
    // so it is written past the limit.
    QTest::newRow("oversized record into an empty file") << qint64(0) << limit + 1000 << false;
    QTest::newRow("oversized record after content") << qint64(10) << limit + 1000 << true;
  }
  void appendRotatesAtTheSizeLimit() {
    QFETCH(qint64, existing);
    QFETCH(qint64, line);
    QFETCH(bool, rotates);
    DiagnosticLogStore store(m_dir);
    store.initialize();
    const QByteArray before(existing, 'x');
    writeFile(store.activePath(), before);
    const DiagnosticLogRecord record = recordOfLineSize(line);
    QCOMPARE(record.toJsonLine().size(), line);

    store.append(record);
    const auto files = store.logFiles();
    QCOMPARE(files.size(), rotates ? 2 : 1);
    if (rotates) {
      // The record that rotates goes into the new file; the old content is kept whole.
      QCOMPARE(readAll(store.activePath()), record.toJsonLine());
      QCOMPARE(files.first().fileName(), u"diagnostic-%1.jsonl"_s.arg(TestEnv::kDefaultNowUs));
      QCOMPARE(readAll(files.first().filePath()), before);
    } else {
      QCOMPARE(readAll(store.activePath()), before + record.toJsonLine());
    }
  }

  void manyRotationsKeepFourFiles() {
    DiagnosticLogStore store(m_dir);
    store.initialize();
    // Two such lines make 800000 bytes, over the limit of 524288, so appends after the first one
    // rotate. Eight appends give seven rotations.
    const DiagnosticLogRecord big = recordOfLineSize(400000);
    QStringList rotated;
    for (int i = 0; i < 8; ++i) {
      m_env->clock().advanceMs(1000);
      // The first append meets an empty file and rotates nothing, hence no name for it.
      if (i > 0) rotated << u"diagnostic-%1.jsonl"_s.arg(m_env->clock().nowUs());
      store.append(big);
    }
    const auto files = store.logFiles();
    QCOMPARE(files.size(), 4);
    QCOMPARE(names(files).last(), u"diagnostic-current.jsonl"_s);
    // Of the seven rotated names the last three remain, oldest first, followed by the active file.
    QCOMPARE(names(files).mid(0, 3), rotated.mid(rotated.size() - 3));
    for (const auto& f : files) QCOMPARE(readAll(f.filePath()), big.toJsonLine());
  }

  void rotationsInOneMicrosecondLoseNothing() {
    DiagnosticLogStore store(m_dir);
    store.initialize();
    const DiagnosticLogRecord big = recordOfLineSize(300000);
    // The clock does not move here. Three lines of 300000 bytes need two rotations with the same
    // time, and the second must take the next free number instead of overwriting the first.
    for (int i = 0; i < 3; ++i) store.append(big);
    QCOMPARE(names(store.logFiles()).size(), 3);
    QVERIFY(QFileInfo::exists(m_dir + u"/diagnostic-%1.jsonl"_s.arg(TestEnv::kDefaultNowUs)));
    QVERIFY(QFileInfo::exists(m_dir + u"/diagnostic-%1.jsonl"_s.arg(TestEnv::kDefaultNowUs + 1)));
  }

  void oldFilesArePrunedByAge() {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // The file ages below are counted from the real time, so the test clock is set to the same
    // instant, in microseconds.
    m_env->clock().setUs(now.toMSecsSinceEpoch() * 1000);
    DiagnosticLogStore store(m_dir);
    store.initialize();
    writeFile(store.activePath(), "stale\n");
    setModified(store.activePath(), now.addDays(-15));
    // The number in the name is far in the past, yet the file must stay: age goes by modification
    // time. 13 and 15 days lie on either side of the limit.
    writeFile(m_dir + u"/diagnostic-5.jsonl"_s, "recent\n");
    setModified(m_dir + u"/diagnostic-5.jsonl"_s, now.addDays(-13));

    DiagnosticLogStore again(m_dir);
    again.initialize();
    // The stale active file is deleted and created anew; the recent one stays.
    QCOMPARE(readAll(again.activePath()), QByteArray());
    QCOMPARE(names(again.logFiles()), (QStringList{u"diagnostic-5.jsonl"_s, u"diagnostic-current.jsonl"_s}));
  }

  void logFilesSkipLinksAndOtherNames() {
    DiagnosticLogStore store(m_dir);
    store.initialize();
    writeFile(m_env->root() + u"/outside.jsonl"_s, "secret\n");
    // The link and the folder both end in .jsonl, so the suffix alone must not make a log file.
    // clear() must leave the link's target alone too.
    QVERIFY(QFile::link(m_env->root() + u"/outside.jsonl"_s, m_dir + u"/linked.jsonl"_s));
    QVERIFY(QDir().mkpath(m_dir + u"/folder.jsonl"_s));
    writeFile(m_dir + u"/other.log"_s, "x");
    QCOMPARE(names(store.logFiles()), QStringList{u"diagnostic-current.jsonl"_s});
    store.clear();
    QVERIFY(QFileInfo::exists(m_env->root() + u"/outside.jsonl"_s));
  }

  void clearLeavesAnEmptyActiveFileAndTheState() {
    DiagnosticLogStore store(m_dir);
    store.initialize();
    // Together these pass the limit, so clear() has a rotated file to delete as well as the active
    // one.
    store.append(recordOfLineSize(300000));
    store.append(recordOfLineSize(300000));
    store.clear();
    QCOMPARE(names(store.logFiles()), QStringList{u"diagnostic-current.jsonl"_s});
    QCOMPARE(readAll(store.activePath()), QByteArray());
    QVERIFY(QFileInfo::exists(m_dir + u"/state.json"_s));
  }

  void appendFailsWhenTheFolderCannotBeWritten() {
    DiagnosticLogStore store(m_dir);
    store.initialize();
    QVERIFY(QFile::remove(store.activePath()));
    QVERIFY(QDir().mkpath(store.activePath()));  // a folder where the active file belongs
    QVERIFY_THROWS_EXCEPTION(FileSystemError, store.append(recordWithMessage(u"x"_s, DiagnosticLogLevel::error)));
  }

private:
  std::unique_ptr<TestEnv> m_env;
  QString m_dir;
};

QTEST_GUILESS_MAIN(TestDiagnosticLogStore)
#include "tst_diagnostic_log_store.moc"
