// The web-import rule test page over fake ports: the cache read-out, parsing against the
// chosen rules, one remote check at a time, copy and send, the page in QML, and the hub and
// the search box's developer code opening it.

#include "base/util/clipboard.h"
#include <QClipboard>
#include <QGuiApplication>
#include "../account/info_fakes.h"
#include "../support/run_task.h"
#include "model_watch.h"
#include "qml_page_harness.h"
#include "recording_page_stack.h"

#include "app/app_services.h"
#include "app/later_services.h"
#include "app/navigation/navigator.h"
#include "app/ui/rule_test_program_ports.h"
#include "recipe_web_importer/recipe_builtin_rules.h"
#include "pager/dev/dev_page_logic.h"
#include "pager/output_test/output_test_logic.h"
#include "pager/output_test/rule_test_ports.h"
#include "pager/search/search_logic.h"
#include "view/services/qml_services.h"

#include <QCoroTimer>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimeZone>

Q_DECLARE_METATYPE(RecipeWebImporterRuleCacheInfo)

using namespace Qt::StringLiterals;

namespace {
// Releases a held call when the test sets its flag.
QCoro::Task<void> waitFor(std::shared_ptr<bool> released) {
  while (!*released) co_await QCoro::sleepFor(std::chrono::milliseconds(2));
}

class FakeRuleTestPorts : public RuleTestPorts {
public:
  RecipeWebImporterRuleCacheInfo info;
  std::optional<RecipeWebImporterCachedRules> cached;
  int cacheReads = 0;
  // Each cache read waits for its own flag when holdReads is set.
  bool holdReads = false;
  QList<std::shared_ptr<bool>> readsWaiting;
  QList<QString> readAnswers;  // the error text each read answers with, in order asked

  int checks = 0;
  std::shared_ptr<bool> checkReleased = std::make_shared<bool>(true);
  bool checkThrows = false;

  enum class Parse { recipe, none, fails };
  Parse parseAnswer = Parse::recipe;
  QString importerMessage;
  QList<QStringList> parsedRuleIds;  // the URL rule ids of each parse
  QStringList parsedTexts;
  int recipeRuleCount = -1;
  RecipeInfo recipe = [] {
    RecipeInfo r;
    r.uid = u"r-1"_s;
    r.recipeName = u"番茄炒蛋"_s;
    return r;
  }();

  QCoro::Task<RecipeWebImporterRuleCacheInfo> loadCacheInfo() override {
    const int n = cacheReads++;
    RecipeWebImporterRuleCacheInfo answer = info;
    if (n < readAnswers.size()) answer.error = readAnswers.at(n);
    if (holdReads) {
      auto released = std::make_shared<bool>(false);
      readsWaiting << released;
      auto wait = waitFor(released);
      co_await std::move(wait);
    }
    co_return answer;
  }
  QCoro::Task<std::optional<RecipeWebImporterCachedRules>> loadCachedRules() override { co_return cached; }
  QCoro::Task<void> checkRemoteRules() override {
    ++checks;
    auto wait = waitFor(checkReleased);
    co_await std::move(wait);
    if (checkThrows) throw std::runtime_error("offline");
  }
  QCoro::Task<std::optional<RecipeInfo>> parseWithRules(QString text, RecipeImportRuleSet recipeRules,
                                                        RecipeUrlExtractionRuleSet urlRules,
                                                        std::function<void(QString)> showMessage) override {
    parsedTexts << text;
    QStringList ids;
    for (const RecipeUrlExtractionRule& rule : urlRules.rules) ids << rule.id;
    parsedRuleIds << ids;
    recipeRuleCount = int(recipeRules.rules.size());
    if (parseAnswer == Parse::fails) throw std::runtime_error("not an address");
    if (!importerMessage.isEmpty()) showMessage(importerMessage);
    if (parseAnswer == Parse::none) co_return std::nullopt;
    RecipeInfo answer = recipe;  // a member handed back by co_return would be moved from
    co_return answer;
  }
};


RecipeWebImporterRuleCacheInfo fullInfo(std::optional<QString> digest) {
  RecipeWebImporterRuleCacheInfo i;
  i.source = RecipeWebImporterRuleSource::remote;
  i.enabled = true;
  i.manifestVersion = 3;
  i.rulesVersion = 7;
  i.sha256 = std::move(digest);
  i.size = 2048;
  i.url = u"https://rules.example/r.json"_s;
  i.updatedAt = u"2024-03-05T08:00:00Z"_s;
  i.fallbackToBuiltinRules = false;
  i.lastUpdateStatus = RecipeWebImporterRuleUpdateStatus::updated;
  i.lastUpdateMessage = u"rules activated"_s;
  i.lastUpdateTime = QDateTime(QDate(2024, 3, 5), QTime(8, 30), Qt::UTC);
  return i;
}

RecipeWebImporterCachedRules cachedRules() {
  RecipeWebImporterCachedRules rules;
  RecipeUrlExtractionRule rule;
  rule.id = u"remote_urls"_s;
  rules.urlRules.rules << rule;
  return rules;
}

}  // namespace

class TestOutputTestPage : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The read-out as the cache reports it: digests cut to 12 characters only when longer,
  // every absent value "-", booleans as words.
  void cacheText_data() {
    QTest::addColumn<RecipeWebImporterRuleCacheInfo>("info");
    QTest::addColumn<QString>("expected");
    const QString tail = u"，size=2048，fallbackToBuiltin=false\nupdatedAt=2024-03-05T08:00:00Z\n"
                         u"url=https://rules.example/r.json\n最后检查：updated，rules activated，"
                         u"2024-03-05T08:30:00.000Z\n错误：-"_s;
    const QString head = u"当前生效：远程缓存规则\n远程启用：true，manifest=3，rules=7\nsha256="_s;
    QTest::newRow("digest of 13 characters is cut to 12")
        << fullInfo(u"0123456789abc"_s) << head + u"0123456789ab"_s + tail;
    QTest::newRow("digest of 12 characters is shown whole")
        << fullInfo(u"0123456789ab"_s) << head + u"0123456789ab"_s + tail;
    QTest::newRow("no digest") << fullInfo(std::nullopt) << head + u"-"_s + tail;
    RecipeWebImporterRuleCacheInfo nothing;
    QTest::newRow("nothing known")
        << nothing
        << u"当前生效：插件内置规则\n远程启用：false，manifest=-，rules=-\nsha256=-，size=-，"
           u"fallbackToBuiltin=true\nupdatedAt=-\nurl=-\n最后检查：-，-，-\n错误：-"_s;
    RecipeWebImporterRuleCacheInfo failed;
    failed.lastUpdateStatus = RecipeWebImporterRuleUpdateStatus::failed;
    failed.error = u"timeout"_s;
    QTest::newRow("a failed check")
        << failed
        << u"当前生效：插件内置规则\n远程启用：false，manifest=-，rules=-\nsha256=-，size=-，"
           u"fallbackToBuiltin=true\nupdatedAt=-\nurl=-\n最后检查：failed，-，-\n错误：timeout"_s;
  }
  void cacheText() {
    QFETCH(RecipeWebImporterRuleCacheInfo, info);
    QFETCH(QString, expected);
    FakeRuleTestPorts ports;
    ports.info = info;
    OutputTestLogic logic;
    QCOMPARE(logic.cacheInfoText(), u"规则缓存：读取中"_s);
    QCOMPARE(logic.resultText(), u"无内容"_s);
    logic.setPorts(&ports);
    runTask(logic.refreshRuleCacheInfo());
    QCOMPARE(logic.cacheInfoText(), expected);
  }

  // Two reads under way: the older one answering last does not replace the newer one.
  void onlyTheNewestCacheReadIsShown() {
    FakeRuleTestPorts ports;
    ports.holdReads = true;
    ports.readAnswers = {u"old"_s, u"new"_s};
    OutputTestLogic logic;
    logic.setPorts(&ports);
    logic.refresh();
    logic.refresh();
    QTRY_COMPARE(ports.readsWaiting.size(), 2);
    *ports.readsWaiting[1] = true;
    QTRY_VERIFY(logic.cacheInfoText().endsWith(u"错误：new"_s));
    *ports.readsWaiting[0] = true;
    QTest::qWait(20);  // nothing may change: time for the stale read to be shown wrongly
    QVERIFY(logic.cacheInfoText().endsWith(u"错误：new"_s));
  }

  // "解析内容" against each source and each answer of the import.
  void parse_data() {
    QTest::addColumn<int>("source");
    QTest::addColumn<bool>("cached");
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("importerMessage");
    QTest::addColumn<QString>("result");  // "%r" stands for the recipe's text
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("parses");
    using P = FakeRuleTestPorts::Parse;
    QTest::newRow("remote without rules imports nothing")
        << 1 << false << int(P::recipe) << QString()
        << u"解析失败：没有可用的远程缓存规则，请先检查远程规则"_s
        << QStringList{u"没有可用的远程缓存规则，请先检查远程规则"_s} << 0;
    QTest::newRow("remote with rules") << 1 << true << int(P::recipe) << QString()
                                       << u"规则来源：远程缓存规则\nrecipeInfo: %r"_s << QStringList{} << 1;
    QTest::newRow("built-in rules") << 0 << false << int(P::recipe) << QString()
                                    << u"规则来源：插件内置规则\nrecipeInfo: %r"_s << QStringList{} << 1;
    QTest::newRow("no recipe is not a failure")
        << 0 << false << int(P::none) << u"未找到菜谱"_s << u"规则来源：插件内置规则\nrecipeInfo: null"_s
        << QStringList{u"未找到菜谱"_s} << 1;
    QTest::newRow("an import that cannot run") << 0 << false << int(P::fails) << QString()
                                               << u"解析失败：请检查网址是否正确"_s
                                               << QStringList{u"请检查网址是否正确"_s} << 1;
  }
  void parse() {
    QFETCH(int, source);
    QFETCH(bool, cached);
    QFETCH(int, answer);
    QFETCH(QString, importerMessage);
    QFETCH(QString, result);
    QFETCH(QStringList, messages);
    QFETCH(int, parses);
    FakeRuleTestPorts ports;
    if (cached) ports.cached = cachedRules();
    ports.parseAnswer = FakeRuleTestPorts::Parse(answer);
    ports.importerMessage = importerMessage;
    OutputTestLogic logic;
    logic.setPorts(&ports);
    logic.setSelectedSource(source);
    logic.setInputText(u"看看这个 https://recipes.example/r/1"_s);
    QSignalSpy shown(&logic, &OutputTestLogic::message);
    runTask(logic.parseTask());
    QCOMPARE(logic.resultText(), QString(result).replace(u"%r"_s, ports.recipe.toString()));
    QStringList said;
    for (const QList<QVariant>& args : shown) said << args.at(0).toString();
    QCOMPARE(said, messages);
    QCOMPARE(ports.parsedTexts.size(), parses);
    QVERIFY(!logic.parsing());
    // The cache was read again before the parse.
    QCOMPARE(ports.cacheReads, 1);
    if (parses == 0) return;
    QCOMPARE(ports.parsedTexts.first(), u"看看这个 https://recipes.example/r/1"_s);
    if (source == 1) {
      // The cached generation's rules only.
      QCOMPARE(ports.parsedRuleIds.first(), QStringList{u"remote_urls"_s});
      QCOMPARE(ports.recipeRuleCount, 0);
    } else {
      // The shipped rules: the share-text URL rules and every recipe rule.
      QVERIFY(!ports.parsedRuleIds.first().isEmpty());
      QVERIFY(!ports.parsedRuleIds.first().contains(u"remote_urls"_s));
      QVERIFY(ports.recipeRuleCount > 0);
    }
  }

  // Two quick presses run one check; the flag holds until the cache was read again, also
  // after a failed check.
  void oneRemoteCheckAtATime_data() {
    QTest::addColumn<bool>("fails");
    QTest::newRow("check succeeds") << false;
    QTest::newRow("check fails") << true;
  }
  void oneRemoteCheckAtATime() {
    QFETCH(bool, fails);
    FakeRuleTestPorts ports;
    *ports.checkReleased = false;
    ports.checkThrows = fails;
    OutputTestLogic logic;
    logic.setPorts(&ports);
    logic.checkRemote();
    QVERIFY(logic.checking());
    logic.checkRemote();
    QTRY_COMPARE(ports.checks, 1);
    QTest::qWait(10);  // nothing may come: time for a second check to start wrongly
    QCOMPARE(ports.checks, 1);
    *ports.checkReleased = true;
    QTRY_VERIFY(!logic.checking());
    QCOMPARE(ports.checks, 1);
    QCOMPARE(ports.cacheReads, 1);
    QVERIFY(logic.cacheInfoText().startsWith(u"当前生效："_s));
    // Usable again.
    logic.checkRemote();
    QTRY_COMPARE(ports.checks, 2);
  }

  // "复制" copies the result; "发送" writes "inputText:" + input + line break + result into a
  // fresh .txt file named by a time-ordered id and shares it.
  void copyAndSend_data() {
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty input") << QString() << u"inputText:\n无内容"_s;
    QTest::newRow("an address") << u"https://a.example/x"_s << u"inputText:https://a.example/x\n无内容"_s;
  }
  void copyAndSend() {
    QFETCH(QString, input);
    QFETCH(QString, expected);
    FakeRuleTestPorts ports;
    FakeInfoPorts info;
    OutputTestLogic logic;
    logic.setPorts(&ports);
    logic.setInfo(&info);
    Clipboard clipboard;
    logic.setProperty("clipboard", QVariant::fromValue(&clipboard));
    logic.setInputText(input);
    QSignalSpy shown(&logic, &OutputTestLogic::message);
    logic.copyResult();
    QCOMPARE(QGuiApplication::clipboard()->text(), u"无内容"_s);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.at(0).at(0).toString(), u"复制成功"_s);
    runTask(logic.sendTask());
    QCOMPARE(info.sharedTexts, QStringList{expected});
    // A refused share is said, not thrown.
    info.shareFails = true;
    runTask(logic.sendTask());
    QCOMPARE(shown.last().at(0).toString(), u"share refused"_s);
  }

  // The page: the read-out on opening, the source segments, the parse button with the typed
  // text, the check button disabled while checking; no QML warning.
  void pageInQml() {
    QmlPageHarness harness;
    auto ports = std::make_shared<FakeRuleTestPorts>();
    ports->info = fullInfo(u"0123456789abcdef"_s);
    ports->cached = cachedRules();
    *ports->checkReleased = false;
    QmlServices::of(harness.engine()).hand<RuleTestPorts>(ports.get());
    FakeInfoPorts info;
    QmlServices::of(harness.engine()).hand<InfoPorts>(&info);
    auto page = harness.load(u"pager/output_test/OutputTestPage.qml"_s);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness.problems().join(u'\n')));
    item->window()->resize(720, 900);
    item->setSize(QSizeF(720, 900));
    harness.settle();
    auto* logic = page->property("logic").value<OutputTestLogic*>();
    QVERIFY(logic);
    QTRY_VERIFY(QmlPageHarness::findItem(item, u"ruleCacheInfo"_s)->property("text").toString().contains(u"sha256=0123456789ab，"_s));

    QQuickItem* remote = QmlPageHarness::findItem(item, u"ruleSource1"_s);
    QVERIFY(remote);
    QMetaObject::invokeMethod(remote, "clicked");
    QCOMPARE(logic->selectedSource(), 1);

    QQuickItem* field = QmlPageHarness::findItem(item, u"ruleInput"_s);
    field->setProperty("text", u"https://recipes.example/r/2"_s);
    QCOMPARE(logic->inputText(), u"https://recipes.example/r/2"_s);
    QMetaObject::invokeMethod(QmlPageHarness::findItem(item, u"ruleParse"_s), "clicked");
    QTRY_VERIFY(logic->resultText().startsWith(u"规则来源：远程缓存规则\nrecipeInfo: "_s));
    QCOMPARE(ports->parsedTexts, QStringList{u"https://recipes.example/r/2"_s});
    QCOMPARE(QmlPageHarness::findItem(item, u"ruleResult"_s)->property("text").toString(), logic->resultText());

    QQuickItem* check = QmlPageHarness::findItem(item, u"ruleCheckRemote"_s);
    QMetaObject::invokeMethod(check, "clicked");
    QTRY_VERIFY(!check->isEnabled());
    *ports->checkReleased = true;
    QTRY_VERIFY(check->isEnabled());
    QCOMPARE(ports->checks, 1);

    QMetaObject::invokeMethod(QmlPageHarness::findItem(item, u"ruleCopy"_s), "clicked");
    QCOMPARE(QGuiApplication::clipboard()->text(), logic->resultText());  // the window's clipboard
    QMetaObject::invokeMethod(QmlPageHarness::findItem(item, u"ruleSend"_s), "clicked");
    QTRY_COMPARE(info.sharedTexts.size(), 1);
    QVERIFY(info.sharedTexts.first().startsWith(u"inputText:https://recipes.example/r/2\n规则来源："_s));
    harness.settle();
    page.reset();
    harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The program's ports read the web importer's own rule cache (the one the root's later
  // services hold), say so when there is none yet, and import nothing from a text without an address.
  void programPortsUseTheImportersCache() {
    QmlPageHarness harness;
    AppServices& root = harness.env().services();
    ProgramRuleTestPorts ports(root);
    const RecipeWebImporterRuleCacheInfo none = runTask(ports.loadCacheInfo());
    QCOMPARE(none.error, std::optional<QString>(u"the rule cache is not set up yet"_s));
    QCOMPARE(runTask(ports.loadCachedRules()).has_value(), false);

    QTemporaryDir folder;
    RecipeWebImporterRuleCache::Settings settings;
    settings.directory = [path = folder.path()] { return path; };
    settings.appBuildNumber = [] { return qint64(1); };
    auto cache = std::make_shared<RecipeWebImporterRuleCache>(settings);
    cache->recordManifestFetchFailure(u"offline"_s);
    root.later->importerRules = cache;
    const RecipeWebImporterRuleCacheInfo info = runTask(ports.loadCacheInfo());
    QCOMPARE(info.lastUpdateStatus, std::optional(RecipeWebImporterRuleUpdateStatus::failed));
    QCOMPARE(info.source, RecipeWebImporterRuleSource::builtin);
    QCOMPARE(runTask(ports.loadCachedRules()).has_value(), false);

    // A text without an address imports nothing and stores nothing (no network involved).
    std::optional<RecipeInfo> imported;
    QString said;
    try {
      imported = runTask(ports.parseWithRules(u"no address here"_s, RecipeBuiltinRules::loadAllRecipeRuleSets(),
                                              RecipeBuiltinRules::loadUrlRuleSet(),
                                              [&said](QString text) { said = text; }));
    } catch (const std::exception&) {
    }
    QVERIFY(!imported);
    root.later->importerRules.reset();
  }

  // The hub's "测试HTML解析" and the search box's developer code open the page itself.
  void reachedFromTheHubAndTheSearchBox() {
    Navigator navigator;
    RecordingPageStack stack;
    navigator.attach(&stack);
    DevPageLogic hub;
    hub.setNavigator(&navigator);
    hub.openPage(u"ruleTest"_s);
    QCOMPARE(stack.pushed.size(), 1);
    QVERIFY2(stack.pushed.at(0).toString().endsWith(u"pager/output_test/OutputTestPage.qml"_s),
             qPrintable(stack.pushed.at(0).toString()));

    SearchLogic search;
    QVERIFY(ModelWatch::watchModelsOf(&search));
    search.setNavigator(&navigator);
    search.setBoxText(SearchDevCodes().ruleTest);
    QCOMPARE(stack.pushed.size(), 2);
    QVERIFY2(stack.pushed.at(1).toString().endsWith(u"pager/output_test/OutputTestPage.qml"_s),
             qPrintable(stack.pushed.at(1).toString()));
  }
};

QTEST_MAIN(TestOutputTestPage)
#include "tst_output_test_page.moc"
