/*
 * Checks the diagnostic export end to end: log files are planted beside the service's own, the
 * service writes a zip, and the zip is read back and compared with its manifest. The cases cover
 * redaction and rejected lines, an empty log, a switched-off log against its preview, a repeated
 * export and an unreadable file. Each test gets a new environment, preference store and service
 * from init, and tasks are driven to completion with QCoro::waitFor.
 */
#include "app/diagnostics/diagnostic_log_service.h"

#include "diagnostics_fakes.h"
#include "app_test_env.h"
#include "zip_reader.h"

#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Compared byte for byte with the README.txt entry, so a change of wording or line breaks in the
// exporter has to be repeated here.
const QByteArray kReadme =
    "Savorlark diagnostic bundle\n"
    "Format: JSON Lines v1\n"
    "The App redacts credentials, URL parameters, identifiers, user paths, and business content before writing and "
    "again before export.\n"
    "This bundle does not contain recipe text, request/response bodies, passwords, tokens, email addresses, or phone "
    "numbers by design.\n";

// Builds one record without a line break. The arguments are pasted in unescaped, so a quote or
// backslash in them would break the JSON. Its version 1.9.0 and build 30 differ from the service's
// 2.0.0 and 42, which shows that the manifest describes the running app and not the logged one.
QByteArray line(const QString& timestamp, const QString& message, const QString& level = u"info"_s) {
  return (u"{\"formatVersion\":1,\"timestamp\":\""_s + timestamp + u"\",\"level\":\""_s + level +
          u"\",\"module\":\"app\",\"message\":\""_s + message +
          u"\",\"appVersion\":\"1.9.0\",\"buildNumber\":30,\"platform\":\"windows\",\"launchId\":\"aaaaaaaaaaaa\"}"_s)
      .toUtf8();
}

// Returns void because the QtTest macros leave through a bare return; a failed check therefore
// ends this helper, not the test that called it.
void writeLog(const QString& path, const QByteArray& text, const QDateTime& modified) {
  QFile f(path);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(f.write(text), text.size());
  QVERIFY(f.flush());  // a write still buffered at close would stamp the time anew
  QVERIFY(f.setFileTime(modified, QFileDevice::FileModificationTime));
}

// Gives a default-constructed value when the bundle has no manifest entry.
OrderedJson manifestOf(const QList<ZipEntry>& entries) {
  for (const auto& e : entries) {
    if (e.name == u"manifest.json"_s) return Json::parse(e.data);
  }
  return {};
}

}  // namespace

class TestDiagnosticBundle : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The order matters: the environment comes first, then the paths, then the service that is
  // started on them. The preference store is empty, so logging starts in its default state, which
  // is on.
  void init() {
    m_env = std::make_unique<AppTestEnv>();
    AppFileManager::instance().initPath();
    m_prefs = std::make_shared<FakePreferenceStore>();
    m_service = QCoro::waitFor(DiagnosticLogService::initialize(1709784306000, u"2.0.0"_s, 42, m_prefs));
  }
  void cleanup() {
    // Taken down in the reverse order of init, so the service is released while its environment
    // still exists.
    m_service.reset();
    m_env.reset();
  }

  void bundleHoldsSanitizedLogsManifestAndReadme() {
    const QString dir = m_service->store().directory();
    // File times come from the real clock. The planted files are dated 300, 240 and 180 seconds
    // back, so the service's own file, written just now, sorts last.
    const QDateTime t0 = QDateTime::currentDateTimeUtc().addSecs(-300);
    // Oldest first by modification time, whatever the names say.
    writeLog(dir + u"/diagnostic-9.jsonl"_s,
             line(u"2024-03-01T00:00:00.000Z"_s, u"first"_s) + "\n\n   \n" +
                 line(u"2024-03-01T00:00:01Z"_s, u"mail old@example.com"_s).replace("}", ",\"extra\":1}") + "\n",
             t0);
    // Four lines to reject, for four reasons: not JSON, an unknown level, a timestamp that is no
    // date, and a record with only a different format version.
    writeLog(dir + u"/diagnostic-1.jsonl"_s,
             "not json\n" + line(u"2024-03-01T00:00:00Z"_s, u"x"_s, u"fatal"_s) + "\n" + line(u"later"_s, u"x"_s) +
                 "\n{\"formatVersion\":2}\n",
             t0.addSecs(60));
    // The offset checks conversion to UTC: midnight at +01:00 is 23:00 on the day before. The
    // carriage return must not make the line invalid.
    writeLog(dir + u"/diagnostic-5.jsonl"_s, line(u"2024-02-01T00:00:00+01:00"_s, u"earliest"_s) + "\r\n",
             t0.addSecs(120));

    const QString path = QCoro::waitFor(m_service->exportBundle());
    QCOMPARE(path, AppFileManager::instance().temporaryPath() + u"/savorlark_diagnostics_20240307040506123456.zip"_s);
    bool ok = false;
    const auto entries = readZip(path, &ok);
    QVERIFY(ok);
    // The file of rejected lines makes no entry and the numbering has no gap.
    QCOMPARE(zipNames(entries), (QStringList{u"logs/diagnostic-001.jsonl"_s, u"logs/diagnostic-002.jsonl"_s,
                                             u"logs/diagnostic-003.jsonl"_s, u"manifest.json"_s, u"README.txt"_s}));
    const auto first = decodeLines(entries[0].data);
    QCOMPARE(first.size(), 2);
    // The address was planted straight on disk, past the logger, so only the export can have
    // redacted it.
    QCOMPARE(messageOf(first[1]), u"mail <email:redacted>"_s);
    // An unknown member is dropped, but its line is kept and not counted as invalid.
    QVERIFY(!first[1].contains("extra"));
    QCOMPARE(Json::requireString(first[1], "timestamp"), u"2024-03-01T00:00:01.000Z"_s);
    QCOMPARE(Json::requireString(decodeLines(entries[1].data)[0], "timestamp"), u"2024-01-31T23:00:00.000Z"_s);
    // The active file comes last and holds the start record and the export's own record.
    const auto last = decodeLines(entries[2].data);
    QCOMPARE(messageOf(last.first()), u"diagnostic_log_initialized enabled=true"_s);
    QCOMPARE(messageOf(last.last()), u"diagnostic_bundle_exported"_s);
    QCOMPARE(Json::requireString(last.last(), "module"), u"diagnostics"_s);
    QCOMPARE(entries[4].data, kReadme);

    const OrderedJson manifest = manifestOf(entries);
    QCOMPARE(Json::requireInt(manifest, "bundleFormatVersion"), 1);
    QCOMPARE(Json::requireInt(manifest, "logFormatVersion"), 1);
    QCOMPARE(Json::requireString(manifest, "generatedAt"), u"2024-03-07T04:05:06.123456Z"_s);
    QCOMPARE(Json::requireString(manifest, "appVersion"), u"2.0.0"_s);
    QCOMPARE(Json::requireInt(manifest, "buildNumber"), 42);
    QCOMPARE(Json::requireString(manifest, "platform"), u"windows"_s);
    QVERIFY(manifest.contains("operatingSystemVersion"));
    // Two from diagnostic-9, one from diagnostic-5, and the start and export records of the active
    // file: 2 + 1 + 2 = 5. The four invalid lines are those of diagnostic-1; the blank and
    // whitespace-only lines of diagnostic-9 count as neither.
    QCOMPARE(Json::requireInt(manifest, "eventCount"), 5);
    QCOMPARE(Json::requireInt(manifest, "invalidLineCount"), 4);
    QCOMPARE(Json::requireString(manifest, "earliest"), u"2024-01-31T23:00:00.000Z"_s);
    // The export's own record is the latest event and has the same time as generatedAt, so it is
    // written before the logs are gathered.
    QCOMPARE(Json::requireString(manifest, "latest"), u"2024-03-07T04:05:06.123456Z"_s);
    const OrderedJson& files = manifest["files"];
    QCOMPARE(files.size(), size_t(3));
    for (int i = 0; i < 3; ++i) {
      QCOMPARE(Json::requireString(files[i], "name"), entries[i].name);
      // Size and hash are taken over the sanitized contents in the bundle, not over the file on
      // disk.
      QCOMPARE(Json::requireInt(files[i], "bytes"), entries[i].data.size());
      QCOMPARE(Json::requireString(files[i], "sha256"),
               QString::fromLatin1(QCryptographicHash::hash(entries[i].data, QCryptographicHash::Sha256).toHex()));
    }
    // Member order and two-space indentation.
    QVERIFY(
        entries[3].data.startsWith("{\n  \"bundleFormatVersion\": 1,\n  \"logFormatVersion\": 1,\n  \"generatedAt\""));
  }

  void emptyLogStillGivesManifestAndReadme() {
    // Switching off writes a record of its own, so clearing has to come second; the other way
    // round, that record would remain and the log would not be empty.
    QCoro::waitFor(m_service->setEnabled(false));
    QCoro::waitFor(m_service->clear());
    const QString path = QCoro::waitFor(m_service->exportBundle());
    const auto entries = readZip(path);
    QCOMPARE(zipNames(entries), (QStringList{u"manifest.json"_s, u"README.txt"_s}));
    const OrderedJson manifest = manifestOf(entries);
    QCOMPARE(Json::requireInt(manifest, "eventCount"), 0);
    QVERIFY(manifest["earliest"].is_null());
    QVERIFY(manifest["latest"].is_null());
    QVERIFY(manifest["files"].is_array() && manifest["files"].empty());
    const auto preview = QCoro::waitFor(m_service->previewBundle());
    // The preview counts log files only, so it is zero although the bundle still holds a manifest
    // and a README.
    QCOMPARE(preview.fileCount, 0);
    QCOMPARE(preview.eventCount, 0);
    QCOMPARE(preview.byteCount, 0);
  }

  void switchedOffExportWritesNoRecordAndMatchesThePreview() {
    m_service->record(DiagnosticLogLevel::info, u"before_off"_s, u"app"_s);
    QCoro::waitFor(m_service->setEnabled(false));
    const auto preview = QCoro::waitFor(m_service->previewBundle());
    const auto entries = readZip(QCoro::waitFor(m_service->exportBundle()));
    QCOMPARE(preview.fileCount, 1);
    // The start record, before_off and the record of switching off. An export that logged itself
    // would make four and no longer match the preview taken before it.
    QCOMPARE(preview.eventCount, 3);
    qint64 bytes = 0;
    const OrderedJson manifest = manifestOf(entries);
    for (const auto& f : manifest["files"]) bytes += Json::requireInt(f, "bytes");
    QCOMPARE(preview.byteCount, bytes);
    const auto lines = decodeLines(entries[0].data);
    QCOMPARE(messageOf(lines.last()), u"diagnostic_log_disabled"_s);
  }

  // Both exports fall on the same moment of the test clock and so get the same file name; the
  // second must overwrite the first, not fail or add another file.
  void sameMomentExportReplacesTheFile() {
    const QString first = QCoro::waitFor(m_service->exportBundle());
    const QString second = QCoro::waitFor(m_service->exportBundle());
    QCOMPARE(second, first);
    const auto entries = readZip(second);
    QCOMPARE(decodeLines(entries[0].data).size(), 3);  // start record and two export records
    QCOMPARE(QDir(AppFileManager::instance().temporaryPath()).entryList({u"savorlark_diagnostics_*"_s}).size(), 1);
  }

  void unreadableLogFailsTheExportButNotTheChain() {
    const QString locked = m_service->store().directory() + u"/diagnostic-2.jsonl"_s;
    writeLog(locked, line(u"2024-03-01T00:00:00Z"_s, u"x"_s), QDateTime::currentDateTimeUtc());
    QFile::setPermissions(locked, QFile::Permissions{});
    // A privileged user can read the file despite its mode, and then the export would have nothing
    // to fail on.
    if (QFile(locked).open(QIODevice::ReadOnly)) QSKIP("running with rights that ignore file modes");
    const auto failure = QCoro::waitFor(failureOf(m_service->exportBundle()));
    QVERIFY_THROWS_EXCEPTION(FileSystemError, std::rethrow_exception(failure.error));
    // With reading restored, a second export must succeed, which shows that the failed one did not
    // block the work queued after it.
    QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner);
    QVERIFY(QFileInfo(QCoro::waitFor(m_service->exportBundle())).isFile());
  }

private:
  std::unique_ptr<AppTestEnv> m_env;
  std::shared_ptr<FakePreferenceStore> m_prefs;
  std::shared_ptr<DiagnosticLogService> m_service;
};

// No window system is needed, only the core application whose event loop the waits run on.
QTEST_GUILESS_MAIN(TestDiagnosticBundle)
#include "tst_diagnostic_bundle.moc"
