#include "holder_fixture.h"
#include "run_task.h"

#include "app/app.h"
#include "app/later_services.h"
#include "app/navigation/navigator.h"
#include "app/session/session_parts.h"
#include "app/shell/app_shell_ports.h"
#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"
#include "data/net/oauth_login_help.h"
#include "data/settings/base_kv_data_data.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_data.h"
#include "recipe_web_importer/import_network.h"
#include "recipe_web_importer/recipe_page_fetcher.h"
#include "recipe_web_importer/recipe_web_importer_rule_cache.h"

#include <QCryptographicHash>
#include <QHttpServer>
#include <QHttpServerResponse>
#include <QTimer>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// A recipe site whose page is filled by its scripts: a plain fetch sees only the shell.
const QByteArray kShell = R"(<html><head><title>Loading</title></head><body><div id="app"></div></body></html>)";
const QString kFilled =
    uR"(<html><head><title>Miso soup</title><script type="application/ld+json">{"@type":"Recipe","name":"Miso soup",
    "recipeIngredient":["600 ml dashi","3 tbsp miso"],"recipeInstructions":["Heat the dashi.","Whisk in the miso."]}
    </script></head><body><div id="app"><h1>Miso soup</h1></div></body></html>)"_s;

// The downloaded rules: one for the loopback site, HTTP first, then the page view; the shell's
// title alone is too little.
QByteArray remotePackage() {
  return R"({"schemaVersion":1,"version":4,"urlRules":{"id":"u","version":1,"patterns":[{"type":"regex","pattern":"https://\\S+"}]},)"
         R"("recipeRules":{"rules":[{"id":"remote_site","version":3,"domains":["127.0.0.1"],"fetchOrder":["http","headlessWebView"],)"
         R"("minConfidence":0.5,"readyCondition":{"settleMilliseconds":0},"fields":{"title":[{"type":"jsonLd","path":"name"},{"type":"css","selector":"title"}],)"
         R"("ingredients":{"type":"jsonLd","path":"recipeIngredient"},"steps":{"type":"jsonLd","path":"recipeInstructions"}}},)"
         R"({"id":"remote_any","version":1,"domains":["*"],"fields":{"title":{"type":"css","selector":"h1"}}}]}})";
}

// A page view that shows the finished page once loaded, as a browser would after the scripts ran.
class FilledPageView : public IRecipeHeadlessView {
public:
  explicit FilledPageView(int* made) { ++*made; }
  void load(const QUrl& address, const QMap<QString, QString>&, const std::optional<QString>&) override {
    m_address = address;
    QTimer::singleShot(0, this, [this] { Q_EMIT loadFinished(); });
  }
  QCoro::Task<QString> evaluate(QString) override {
    OrderedJson o = OrderedJson::object();
    o["ready"] = true;
    o["url"] = m_address.toString().toStdString();
    o["html"] = kFilled.toStdString();
    co_return QString::fromStdString(o.dump());
  }

private:
  QUrl m_address;
};

class RecordingLogger : public ILogger {
public:
  QStringList lines;
  void error(const QString& m, const std::optional<QString>& e, const std::optional<QString>&, bool) override {
    lines.append(m + u" "_s + e.value_or(QString()));
  }
  void warning(const QString& m) override { lines.append(m); }
  void info(const QString& m) override { lines.append(m); }
  void verbose(const QString& m) override { lines.append(m); }
  void navigationLogWriter(const QString&, bool) override {}
  [[nodiscard]] QString runtimeLine() const {
    for (const QString& l : lines)
      if (l.startsWith(u"recipe import runtime"_s)) return l;
    return {};
  }
};

// A signed-in session: the seven holders over the fixture's database.
class HolderSession : public SessionParts {
public:
  explicit HolderSession(SessionHolders& holders) : m_holders(holders) {}
  [[nodiscard]] bool isLogin() const override { return true; }
  [[nodiscard]] SessionHolders* holders() const override { return &m_holders; }

private:
  SessionHolders& m_holders;
};

}  // namespace

// The program's import road (the shell ports the home page's add dialog calls) with the
// session's rule cache and the host's page view as the program hands them over.
class TestProgramImport : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init();
  void cleanup();
  void scriptPageImportsThroughCachedRuleAndPageView();
  void pageViewThatCannotRunLeavesThePlainFetch();

private:
  MainShellPorts::ImportOutcome importFromSite();

  std::unique_ptr<AppStorageFixture> m_storage;
  std::unique_ptr<DaoFactory> m_daos;
  std::unique_ptr<RefreshHub> m_hub;
  RecordingAnalytics m_analytics;
  MemoryHolderSettings m_settings;
  std::unique_ptr<SessionHolders> m_holders;
  std::unique_ptr<HolderSession> m_session;
  std::shared_ptr<RecordingLogger> m_logger;
  LaterServices m_later;
  std::unique_ptr<QHttpServer> m_server;
  quint16 m_port = 0;
  int m_viewsMade = 0;
};

void TestProgramImport::init() {
  m_storage = std::make_unique<AppStorageFixture>();
  m_daos = std::make_unique<DaoFactory>();
  m_daos->setHolder([this] { return m_storage->db.get(); });
  m_hub = std::make_unique<RefreshHub>();
  m_holders = std::make_unique<SessionHolders>(HolderContext{*m_daos, *m_hub, m_analytics, m_settings});
  m_session = std::make_unique<HolderSession>(*m_holders);
  m_logger = std::make_shared<RecordingLogger>();
  ILogger::replaceWith(m_logger);
  m_server = std::make_unique<QHttpServer>();
  m_server->route(u"/recipe/1"_s, [] { return QHttpServerResponse("text/html", kShell); });
  m_port = m_server->listen(QHostAddress(u"127.0.0.1"_s), 0);
  QVERIFY(m_port != 0);

  // The cache as the no-state configuration leaves it: one verified generation active.
  const QByteArray package = remotePackage();
  RecipeWebImporterRuleCache::Settings s;
  s.directory = [root = m_storage->env.root()]() -> QString { return root + u"/support/recipe_web_importer"_s; };
  s.appBuildNumber = [] { return qint64(100); };
  s.downloader = [package](QUrl, std::chrono::seconds) -> QCoro::Task<RecipeRuleDownloadResponse> {
    co_return RecipeRuleDownloadResponse{200, package};
  };
  auto cache = std::make_shared<RecipeWebImporterRuleCache>(s);
  RecipeWebImporterConfig manifest;
  manifest.enabled = true;
  manifest.manifestVersion = 1;
  manifest.rules = RecipeWebImporterRulesConfig{
      4, u"https://rules.example/pkg.json"_s,
      QString::fromLatin1(QCryptographicHash::hash(package, QCryptographicHash::Sha256).toHex()), package.size()};
  const auto update = runTask(cache->updateFromManifest(manifest));
  QVERIFY2(update.status == RecipeWebImporterRuleUpdateStatus::updated,
           qPrintable(update.message + u" "_s + update.error.value_or(QString())));
  m_later.importerRules = cache;
  m_viewsMade = 0;
  m_later.headlessView = [this]() -> std::unique_ptr<IRecipeHeadlessView> {
    return std::make_unique<FilledPageView>(&m_viewsMade);
  };
}

void TestProgramImport::cleanup() {
  m_server.reset();
  m_later = LaterServices{};
  m_session.reset();
  m_holders.reset();
  m_hub.reset();
  m_daos.reset();
  m_storage.reset();
}

MainShellPorts::ImportOutcome TestProgramImport::importFromSite() {
  AppShellPorts ports({KVData::instance(), NoSqlData::instance(), *Navigator::instance(), AppFileManager::instance(),
                       *App::instance(), *m_session, ImportNetwork::instance(),
                       OauthLoginHelp::instance(), BaseKvDataData::instance(), m_later});
  RecipeImportOptions options;
  options.timeout = std::chrono::seconds(5);
  return runTask(ports.importRecipe(u"http://127.0.0.1:%1/recipe/1"_s.arg(m_port), options));
}

void TestProgramImport::scriptPageImportsThroughCachedRuleAndPageView() {
  const auto outcome = importFromSite();
  const QString line = m_logger->runtimeLine();
  QVERIFY2(outcome.recipe, qPrintable(m_logger->lines.join(u'\n')));
  QCOMPARE(outcome.recipe->recipeName, std::optional<QString>(u"Miso soup"_s));
  QCOMPARE(outcome.recipe->stepList->size(), 2);
  QCOMPARE(m_holders->recipes.showRecipeList().size(), 1);  // stored by the session's holder
  QCOMPARE(m_viewsMade, 1);
  // The cached remote rule read both pages: the shell over HTTP was too little, the page view's
  // finished page was taken.
  QVERIFY2(line.contains(u"attempts:remote:["_s), qPrintable(line));
  QVERIFY2(line.contains(u"low-confidence:0.25:0.5"_s), qPrintable(line));
  QVERIFY2(line.contains(u"fetch-ok:headlessWebView, reading-site:remote_site:as rich as remote_any, "
                         u"extract-ok:remote_site:3]"_s),
           qPrintable(line));
}

void TestProgramImport::pageViewThatCannotRunLeavesThePlainFetch() {
  m_later.headlessView = []() -> std::unique_ptr<IRecipeHeadlessView> {
    throw std::runtime_error("Headless WebView unavailable: this build has no Qt WebEngine");
  };
  const auto outcome = importFromSite();
  QVERIFY(!outcome.recipe);
  QVERIFY(m_holders->recipes.showRecipeList().isEmpty());
  // The HTTP attempts' results stay the import's (the remote rule's too little, then the built-in
  // ones'), each with its own trace; the log says why the page view did not read the page.
  const QString line = m_logger->runtimeLine();
  QVERIFY2(line.contains(u"low-confidence:0.25:0.5] | builtin:["_s), qPrintable(line));
  QVERIFY(m_logger->lines.contains(
      u"recipe_import_headless_unavailable: Headless WebView unavailable: this build has no Qt WebEngine"_s));
}

QTEST_GUILESS_MAIN(TestProgramImport)
#include "tst_program_import.moc"
