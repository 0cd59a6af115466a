/*
 * Drives a rule cache through manifest updates with an in-memory download source, then checks the
 * returned results and the files left on disk. A test builds a package, derives a manifest from
 * its bytes, puts the bytes in m_served and calls apply, which runs the update to its end.
 * loadCachedRules, loadCacheInfo and direct reads of state.json and the generations folder then
 * show what the update did. Updates within one test build on the state left by earlier ones, so
 * their order matters; init gives each test and data row a new environment and cache.
 */
#include "run_task.h"
#include "app_test_env.h"

#include "base/task/unhandled_task_error.h"

#include "recipe_web_importer/recipe_web_importer_rule_cache.h"

#include <QCoroTimer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;
using Status = RecipeWebImporterRuleUpdateStatus;

namespace {

// The version is the one part that varies, so package(1) and package(2) have equal length but
// different SHA256 values, and two calls with the same version give identical bytes. The "*"
// domain is needed because a remote package must hold exactly one fallback rule.
QByteArray package(qint64 version) {
  return QByteArray(R"({"schemaVersion":1,"version":)") + QByteArray::number(version) +
         R"(,"urlRules":{"id":"u","version":1,"patterns":[{"type":"regex","pattern":"https://\\S+"}]},)"
         R"("recipeRules":{"rules":[{"id":"remote_any","version":1,"domains":["*"],"fields":{"title":{"type":"css","selector":"h1"}}}]}})";
}

QString sha(const QByteArray& bytes) {
  return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Size and SHA256 are computed from bytes, so the manifest describes them correctly until a test
// edits it. rulesVersion is not read from bytes and may disagree with the version inside them,
// which downloadFailuresKeepActiveRules uses for its version mismatch. Without a fallback value,
// m.options is left as it is.
RecipeWebImporterConfig manifest(qint64 manifestVersion, qint64 rulesVersion, const QByteArray& bytes,
                                 bool enabled = true, std::optional<bool> fallback = std::nullopt) {
  RecipeWebImporterConfig m;
  m.enabled = enabled;
  m.manifestVersion = manifestVersion;
  m.rules = RecipeWebImporterRulesConfig{rulesVersion, u"https://rules.example/pkg.json"_s, sha(bytes), bytes.size()};
  if (fallback) m.options = RecipeWebImporterOptionsConfig{fallback, std::nullopt};
  return m;
}

// A file that cannot be opened reads as empty bytes, so a missing state or rules file shows up as
// a failed comparison in the caller.
QByteArray readFile(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class TestRuleCache : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void disabledWithoutState();
  void downloadVerifyAndActivate();
  void manifestChecks_data();
  void manifestChecks();
  void rollbackAndSameVersionRules();
  void optionsOnlyUpdateAndUpToDate();
  void downloadFailuresKeepActiveRules();
  void restoreFromBackup();
  void brokenGenerationFallsBack();
  void cleanupKeepsTwoGenerations();
  void interleavedUpdatesRunOneAtATime();
  void defaultSettingsUseTheSupportFolder();

private:
  std::unique_ptr<RecipeWebImporterRuleCache> makeCache();
  RecipeWebImporterRuleUpdateResult apply(const std::optional<RecipeWebImporterConfig>& m) {
    return runTask(m_cache->updateFromManifest(m));
  }

  std::unique_ptr<AppTestEnv> m_env;
  QString m_folder;
  QMap<QString, QByteArray> m_served;  // bodies by address; a missing address answers 404
  // Counts downloader calls, those answered with 404 included; tests use it to prove that a
  // refused or unchanged manifest caused no download.
  int m_downloads = 0;
  int m_delayMs = 0;
  qint64 m_build = 100;
  std::unique_ptr<RecipeWebImporterRuleCache> m_cache;
};

// Builds a cache whose outside inputs come from this object's fields. The lambdas read m_folder,
// m_build, m_served and m_delayMs when they are called, so a test can change these after the cache
// exists; in return the cache must not outlive the test object.
std::unique_ptr<RecipeWebImporterRuleCache> TestRuleCache::makeCache() {
  RecipeWebImporterRuleCache::Settings s;
  s.directory = [this] { return m_folder; };
  s.appBuildNumber = [this] { return m_build; };
  s.downloader = [this](QUrl address, std::chrono::seconds) -> QCoro::Task<RecipeRuleDownloadResponse> {
    ++m_downloads;
    // The body is looked up after this wait, so a delayed answer reflects m_served as it stands
    // when the timer fires.
    if (m_delayMs > 0) {
      QTimer t;
      t.setSingleShot(true);
      t.start(m_delayMs);
      co_await qCoro(t).waitForTimeout();
    }
    const QString key = address.toString();
    if (!m_served.contains(key)) co_return RecipeRuleDownloadResponse{404, QByteArray()};
    co_return RecipeRuleDownloadResponse{200, m_served.value(key)};
  };
  return std::make_unique<RecipeWebImporterRuleCache>(s);
}

// QtTest uses one object for the whole run and calls this before each test function and each data
// row, so whatever an earlier test changed has to go back to its start value here.
void TestRuleCache::init() {
  m_env = std::make_unique<AppTestEnv>();
  m_folder = m_env->root() + u"/support/recipe_web_importer"_s;
  m_served.clear();
  m_downloads = 0;
  m_delayMs = 0;
  m_build = 100;
  m_cache = makeCache();
}

// The cache goes first because its folder lies inside the environment.
void TestRuleCache::cleanup() {
  m_cache.reset();
  m_env.reset();
}

// Turning the rules off is recorded even when there was nothing to turn off: state.json is
// written, no rules load afterwards, and a missing manifest is then reported by its own message.
void TestRuleCache::disabledWithoutState() {
  RecipeWebImporterConfig m;
  m.manifestVersion = 1;
  const auto r = apply(m);
  QCOMPARE(r.status, Status::disabled);
  QCOMPARE(r.message, u"remote rules disabled; builtin rules are active"_s);
  // Comparing the beginning leaves room for further keys after updatedAt. The literal time can
  // match only while the clock is pinned.
  const QByteArray state = readFile(m_folder + u"/state.json"_s);
  QVERIFY(state.startsWith(
      R"({"schemaVersion":1,"manifestVersion":1,"enabled":false,"updatedAt":"2024-03-07T04:05:06.123Z")"));
  QVERIFY(!runTask(m_cache->loadCachedRules()));
  QCOMPARE(apply(std::nullopt).message, u"recipe web importer manifest is missing"_s);
}

void TestRuleCache::downloadVerifyAndActivate() {
  const QByteArray p = package(3);
  m_served.insert(u"https://rules.example/pkg.json"_s, p);
  RecipeWebImporterConfig m = manifest(2, 3, p, true, false);
  // Upper case and surrounding blanks are accepted here, so the value is normalised before it is
  // checked; the generation folder name below uses the plain lowercase form.
  m.rules->sha256 = u"  "_s + sha(p).toUpper() + u" "_s;
  const auto r = apply(m);
  QCOMPARE(r.status, Status::updated);
  QCOMPARE(r.message, u"remote rules updated to 3"_s);
  const QString gen = u"rules_3_"_s + sha(p);
  QCOMPARE(readFile(m_folder + u"/generations/"_s + gen + u"/rules.json"_s), p);
  const auto rules = runTask(m_cache->loadCachedRules());
  QVERIFY(rules);
  QVERIFY(!rules->fallbackToBuiltinRules);
  QCOMPARE(rules->recipeRules.rules.first()->id, u"remote_any"_s);
  const auto info = runTask(m_cache->loadCacheInfo());
  QCOMPARE(info.source, RecipeWebImporterRuleSource::remote);
  QCOMPARE(info.sha256, std::optional<QString>(sha(p)));
  QCOMPARE(info.shortSha256(), sha(p).left(12));
  QCOMPARE(info.lastUpdateStatus, std::optional(Status::updated));
}

// The change word selects one edit in manifestChecks. A word without a branch there would leave
// the manifest valid and end in "updated".
void TestRuleCache::manifestChecks_data() {
  QTest::addColumn<QString>("change");
  QTest::addColumn<int>("status");
  QTest::addColumn<QString>("message");
  QTest::newRow("no manifest version") << u"manifestVersion"_s << int(Status::rejected)
                                       << u"manifestVersion must be a positive integer"_s;
  QTest::newRow("sha 63") << u"sha63"_s << int(Status::rejected) << u"rules.sha256 must be a lowercase SHA256 value"_s;
  QTest::newRow("size 0") << u"size0"_s << int(Status::rejected) << u"rules.size must be positive when provided"_s;
  QTest::newRow("size absent") << u"sizeAbsent"_s << int(Status::rejected) << u"rules.size is required"_s;
  QTest::newRow("http address") << u"http"_s << int(Status::rejected) << u"rules.url is invalid"_s;
  QTest::newRow("no host") << u"nohost"_s << int(Status::rejected) << u"rules.url is invalid"_s;
  QTest::newRow("no url") << u"nourl"_s << int(Status::rejected) << u"rules.url is required"_s;
  QTest::newRow("rules version 0") << u"version0"_s << int(Status::rejected)
                                   << u"rules.version must be a positive integer"_s;
  QTest::newRow("build above") << u"buildAbove"_s << int(Status::incompatibleBuild)
                               << u"app build 100 is lower than 101"_s;
  // The minimum build is inclusive: with the app at build 100, a minimum of 101 is refused and a
  // minimum of 100 passes.
  QTest::newRow("build equal") << u"buildEqual"_s << int(Status::updated) << u"remote rules updated to 1"_s;
}

void TestRuleCache::manifestChecks() {
  QFETCH(QString, change);
  QFETCH(int, status);
  QFETCH(QString, message);
  const QByteArray p = package(1);
  m_served.insert(u"https://rules.example/pkg.json"_s, p);
  RecipeWebImporterConfig m = manifest(1, 1, p);
  if (change == u"manifestVersion"_s) m.manifestVersion.reset();
  if (change == u"sha63"_s) m.rules->sha256 = sha(p).left(63);
  if (change == u"size0"_s) m.rules->size = 0;
  if (change == u"sizeAbsent"_s) m.rules->size.reset();
  if (change == u"http"_s) m.rules->url = u"http://rules.example/pkg.json"_s;
  if (change == u"nohost"_s) m.rules->url = u"https:///pkg.json"_s;
  // A blank address counts as missing, hence "required" where the two malformed addresses above
  // give "invalid".
  if (change == u"nourl"_s) m.rules->url = u" "_s;
  if (change == u"version0"_s) m.rules->version = 0;
  if (change == u"buildAbove"_s) m.minAppBuildNumber = 101;
  if (change == u"buildEqual"_s) m.minAppBuildNumber = 100;
  const auto r = apply(m);
  QCOMPARE(int(r.status), status);
  QCOMPARE(r.message, message);
  // A refused manifest must cost no download, which shows that these checks come before the
  // network is used.
  QCOMPARE(m_downloads, status == int(Status::updated) ? 1 : 0);
}

// The steps form one history, and a refused manifest leaves no mark on it. Manifest 5 is first
// refused with rules version 1 and later accepted with rules version 2; had the refusal been
// recorded, the second try would break the rule that one manifest version keeps one configuration.
void TestRuleCache::rollbackAndSameVersionRules() {
  const QByteArray p1 = package(1);
  const QByteArray p2 = package(2);
  m_served.insert(u"https://rules.example/pkg.json"_s, p1);
  QCOMPARE(apply(manifest(4, 1, p1)).status, Status::updated);
  QCOMPARE(apply(manifest(3, 1, p1)).message, u"manifest version rollback is not allowed: 3 < 4"_s);
  auto notEnabled = manifest(4, 1, p1, false);
  QCOMPARE(apply(notEnabled).message, u"same manifest version cannot change enabled state"_s);
  QCOMPARE(apply(manifest(4, 2, p2)).message, u"same manifest version cannot change remote rule configuration"_s);
  QCOMPARE(apply(manifest(5, 1, p2)).message, u"same rules version cannot use a different SHA256"_s);
  m_served.insert(u"https://rules.example/pkg.json"_s, p2);
  QCOMPARE(apply(manifest(5, 2, p2)).status, Status::updated);
  QCOMPARE(apply(manifest(6, 1, p1)).message, u"rules version rollback is not allowed: 1 < 2"_s);
  notEnabled.manifestVersion = 6;
  QCOMPARE(apply(notEnabled).status, Status::disabled);
  QVERIFY(!QFileInfo::exists(m_folder + u"/generations"_s));
  QVERIFY(!QFileInfo::exists(m_folder + u"/state.json.bak"_s));
  // A disabled state keeps the last package's version: going back is still refused.
  QCOMPARE(apply(manifest(7, 1, p1)).message, u"rules version rollback is not allowed: 1 < 2"_s);
  // Manifest 7 was refused just before, so the disabled manifest 6 is still the current one and
  // sending it again is a repeat, not a rollback.
  QCOMPARE(apply(notEnabled).message, u"remote rules are already disabled"_s);
}

void TestRuleCache::optionsOnlyUpdateAndUpToDate() {
  const QByteArray p = package(1);
  m_served.insert(u"https://rules.example/pkg.json"_s, p);
  QCOMPARE(apply(manifest(1, 1, p)).status, Status::updated);
  const auto again = apply(manifest(1, 1, p));
  QCOMPARE(again.status, Status::upToDate);
  QCOMPARE(again.message, u"remote rule generation is valid and up to date"_s);
  QCOMPARE(m_downloads, 1);
  // Manifest 2 names the same rules version and SHA256 and differs only in the fallback option.
  // The new option takes effect without fetching the package again, so the count stays at 1.
  const auto options = apply(manifest(2, 1, p, true, false));
  QCOMPARE(options.message, u"remote rule manifest options updated"_s);
  QCOMPARE(m_downloads, 1);
  QVERIFY(!runTask(m_cache->loadCachedRules())->fallbackToBuiltinRules);
}

// Three updates fail at successive stages: no body, wrong digest, wrong version inside the
// package. Manifest version 2 can be tried repeatedly because a failed update does not touch
// state.json.
void TestRuleCache::downloadFailuresKeepActiveRules() {
  const QByteArray p1 = package(1);
  m_served.insert(u"https://rules.example/pkg.json"_s, p1);
  QCOMPARE(apply(manifest(1, 1, p1)).status, Status::updated);
  const QByteArray stateBefore = readFile(m_folder + u"/state.json"_s);
  m_served.clear();
  const auto notFound = apply(manifest(2, 2, package(2)));
  QCOMPARE(notFound.status, Status::failed);
  QCOMPARE(notFound.message, u"remote rule update failed"_s);
  QVERIFY(notFound.error->startsWith(u"remote rules download failed: 404"_s));
  QByteArray tampered = package(2);
  // The replacement has the same length as the original text, so the size still agrees and the
  // digest is what fails.
  m_served.insert(u"https://rules.example/pkg.json"_s, tampered.replace("remote_any", "remote_anz"));
  const auto mismatch = apply(manifest(2, 2, package(2)));
  QCOMPARE(mismatch.status, Status::failed);
  QVERIFY(mismatch.error->startsWith(u"remote rules SHA256 mismatch: "_s));
  m_served.insert(u"https://rules.example/pkg.json"_s, package(9));
  const QByteArray p9 = package(9);
  // The manifest is built from p9, so size and SHA256 agree with the served bytes, and the
  // mismatch between 9 in the package and 2 in the manifest is what remains to be caught.
  QVERIFY(apply(manifest(2, 2, p9)).error->startsWith(u"remote rules version mismatch: 9 != 2"_s));
  QCOMPARE(readFile(m_folder + u"/state.json"_s), stateBefore);
  // Hidden folders are listed too, since staging folders start with a dot; a count of 1 means that
  // no failed attempt left one behind.
  QCOMPARE(QDir(m_folder + u"/generations"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden).size(), 1);
  QVERIFY(runTask(m_cache->loadCachedRules()));
  m_cache->recordManifestFetchFailure(u"offline"_s);
  // The recorded message is a fixed text and not the "offline" passed in.
  QCOMPARE(runTask(m_cache->loadCacheInfo()).lastUpdateMessage,
           std::optional<QString>(u"no state config fetch or parse failed"_s));
}

void TestRuleCache::restoreFromBackup() {
  const QByteArray p1 = package(1);
  const QByteArray p2 = package(2);
  m_served.insert(u"https://rules.example/pkg.json"_s, p1);
  QCOMPARE(apply(manifest(1, 1, p1)).status, Status::updated);
  m_served.insert(u"https://rules.example/pkg.json"_s, p2);
  QCOMPARE(apply(manifest(2, 2, p2)).status, Status::updated);
  // After two updates the backup describes rules version 1. With the current state gone, loading
  // falls back to it and also writes state.json again.
  QVERIFY(QFile::remove(m_folder + u"/state.json"_s));
  const auto rules = runTask(m_cache->loadCachedRules());
  QVERIFY(rules);
  QVERIFY(readFile(m_folder + u"/state.json"_s).contains("\"rulesVersion\":1"));
  // A disabled current state is final: the backup is not consulted.
  QFile state(m_folder + u"/state.json"_s);
  QVERIFY(state.open(QIODevice::WriteOnly | QIODevice::Truncate));
  state.write(
      R"({"schemaVersion":1,"manifestVersion":9,"enabled":false,"updatedAt":"x","fallbackToBuiltinRules":true})");
  state.close();
  QVERIFY(!runTask(m_cache->loadCachedRules()));
}

void TestRuleCache::brokenGenerationFallsBack() {
  const QByteArray p = package(1);
  m_served.insert(u"https://rules.example/pkg.json"_s, p);
  QCOMPARE(apply(manifest(1, 1, p)).status, Status::updated);
  const QString file = m_folder + u"/generations/rules_1_"_s + sha(p) + u"/rules.json"_s;
  QByteArray bytes = readFile(file);
  // Changes one byte and keeps the length: index 10 is the 'r' in "schemaVersion", which becomes
  // 'a'. The conditional guarantees a different byte even if the text there changes.
  bytes[10] = bytes[10] == 'a' ? 'b' : 'a';
  QFile f(file);
  QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
  f.write(bytes);
  f.close();
  QVERIFY(!runTask(m_cache->loadCachedRules()));
  // A second cache over the same folder has to judge the generation from disk, without anything
  // m_cache may remember.
  RecipeWebImporterRuleCache fresh(RecipeWebImporterRuleCache::Settings{[this] { return m_folder; }, {}, {}});
  const auto info = runTask(fresh.loadCacheInfo());
  QCOMPARE(info.source, RecipeWebImporterRuleSource::builtin);
  QVERIFY(info.enabled);
  QCOMPARE(info.error, std::optional<QString>(u"cached generation is invalid"_s));
  // The same manifest again rewrites the broken generation through a fresh staging folder.
  QCOMPARE(apply(manifest(2, 1, p)).status, Status::updated);
  // Rules version and SHA256 were unchanged, which for an intact generation would be an
  // options-only update; here the file had to be written again.
  QCOMPARE(readFile(file), p);
  QVERIFY(runTask(m_cache->loadCachedRules()));
}

// Seeds the folder with a leftover staging folder, an unknown generation, a plain file and an old
// metadata file, then activates three versions. The current and the previous generation stay.
// rules_8_old goes despite its higher number, so the number in a name does not protect a folder.
void TestRuleCache::cleanupKeepsTwoGenerations() {
  QDir().mkpath(m_folder + u"/generations/.rules_7_x.staging.1"_s);
  QDir().mkpath(m_folder + u"/generations/rules_8_old"_s);
  QFile plain(m_folder + u"/generations/note.txt"_s);
  QVERIFY(plain.open(QIODevice::WriteOnly));
  plain.close();
  QFile legacy(m_folder + u"/meta.json"_s);
  QVERIFY(legacy.open(QIODevice::WriteOnly));
  legacy.close();
  for (qint64 v = 1; v <= 3; ++v) {
    const QByteArray p = package(v);
    m_served.insert(u"https://rules.example/pkg.json"_s, p);
    QCOMPARE(apply(manifest(v, v, p)).status, Status::updated);
  }
  const QStringList dirs =
      QDir(m_folder + u"/generations"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
  QCOMPARE(dirs.size(), 2);
  QVERIFY(dirs.contains(u"rules_3_"_s + sha(package(3))));
  QVERIFY(dirs.contains(u"rules_2_"_s + sha(package(2))));
  QVERIFY(QFileInfo::exists(m_folder + u"/generations/note.txt"_s));
  QVERIFY(!QFileInfo::exists(m_folder + u"/meta.json"_s));
}

// Starts the second update while the first still waits for its download. Had manifest 2 been
// activated first, manifest 1 would have been refused as a rollback, so two "updated" results
// prove the order.
void TestRuleCache::interleavedUpdatesRunOneAtATime() {
  const QByteArray p1 = package(1);
  const QByteArray p2 = package(2);
  m_served.insert(u"https://rules.example/one.json"_s, p1);
  m_served.insert(u"https://rules.example/two.json"_s, p2);
  RecipeWebImporterConfig first = manifest(1, 1, p1);
  first.rules->url = u"https://rules.example/one.json"_s;
  RecipeWebImporterConfig second = manifest(2, 2, p2);
  second.rules->url = u"https://rules.example/two.json"_s;
  m_delayMs = 100;
  std::optional<RecipeWebImporterRuleUpdateResult> a, b;
  // A coroutine lambda keeps its captures in the lambda object, so runA and runB are named locals;
  // a temporary would be gone once the coroutine had suspended.
  auto runA = [&]() -> QCoro::Task<void> { a = co_await m_cache->updateFromManifest(first); };
  auto runB = [&]() -> QCoro::Task<void> { b = co_await m_cache->updateFromManifest(second); };
  runDetached(runA());
  runDetached(runB());
  // This spins the event loop, which the download timers need in order to fire.
  QTRY_VERIFY_WITH_TIMEOUT(a && b, 5000);
  QCOMPARE(a->status, Status::updated);
  QCOMPARE(b->status, Status::updated);
  const auto rules = runTask(m_cache->loadCachedRules());
  QVERIFY(rules);
  QVERIFY(readFile(m_folder + u"/state.json"_s).contains("\"rulesVersion\":2"));
  QVERIFY(QFileInfo::exists(m_folder + u"/generations/rules_1_"_s + sha(p1)));
}

// The manifest carries no rules, so the default settings can be exercised down to the written
// state without a package to fetch.
void TestRuleCache::defaultSettingsUseTheSupportFolder() {
  AppFileManager::instance().initPath();
  RecipeWebImporterRuleCache cache(RecipeWebImporterRuleCache::defaultSettings(nullptr));
  RecipeWebImporterConfig m;
  m.manifestVersion = 1;
  QCOMPARE(runTask(cache.updateFromManifest(m)).status, Status::disabled);
  QVERIFY(QFileInfo::exists(AppFileManager::instance().supportPath() + u"/recipe_web_importer/state.json"_s));
}

QTEST_GUILESS_MAIN(TestRuleCache)
#include "tst_rule_cache.moc"
