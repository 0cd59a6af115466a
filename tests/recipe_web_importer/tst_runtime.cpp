/*
 * Drives the recipe web import with fakes and checks which rule set runs, how an address is cut
 * out of shared text, how a draft turns into a saved recipe and which message a failure shows. The
 * runtime tests fill in a runtime's callbacks through a fixture that logs each run; the helper
 * tests pass a set of ports to HtmlFormatHelper and call passe(). The outcome is then read from
 * shared state: the fake saver, the fake image store and a message list. One group swaps the fakes
 * for loopback HTTP servers and a real fetch. Coroutines are run to their end with runTask().
 */
#include "run_task.h"
#include "test_env.h"

#include "base/service/i_logger.h"
#include "data/info/record_limits.h"
#include "functionality/image/i_disk_image_manager.h"
#include "recipe_web_importer/html_format_helper.h"
#include "recipe_web_importer/recipe_builtin_rules.h"
#include "recipe_web_importer/recipe_import_error.h"

#include <QHttpServer>
#include <QHttpServerResponse>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// The trace gets a single event, so a caller that doesn't care about the trace can leave the
// default "x".
RecipeImportResult failure(RecipeImportFailureReason reason, const QString& event = u"x"_s) {
  return RecipeImportResult::failure(reason, RecipeImportTrace{{event}});
}

// Puts the id in place of %1 and parses the result. The id is what tells rule sets apart later:
// the fixture's runner reads it back from the first rule, so someRules("remote_rule") shows up in
// the log as "remote_rule". The "*" domain keeps the set from being tied to one site.
RecipeImportRuleSet someRules(const char* id) {
  return RecipeImportRuleSet::fromJson(OrderedJson::parse(
      u"{\"id\":\"%1\",\"version\":1,\"domains\":[\"*\"],\"fields\":{\"title\":{\"type\":\"css\",\"selector\":\"h1\"}}}"_s
          .arg(QLatin1StringView(id))
          .toStdString()));
}

// A runtime whose remote rules and import results the test sets.
struct RuntimeFixture {
  // Left empty, it stands for a device without downloaded rules. The loader reads it when it runs,
  // so it may be set before or after make().
  std::optional<RecipeWebImporterCachedRules> cached;
  // Asked with the id of the rule set being run. It must be set before an import starts, because
  // calling an empty std::function throws.
  std::function<RecipeImportResult(const QString& ruleId)> results;
  // One "id address" entry for each run, in order; neither id nor address in these tests holds a
  // space, so section() can split them again.
  QStringList runs;

  // The callbacks keep a pointer to this fixture, so it has to stay in place and outlive the
  // runtime it returns.
  RecipeWebImporterRuntime make() {
    RecipeWebImporterRuntime rt;
    rt.loadRemoteRules = [this]() -> QCoro::Task<std::optional<RecipeWebImporterCachedRules>> { co_return cached; };
    rt.loadBuiltinRecipeRules = [] { return someRules("builtin_rule"); };
    rt.loadBuiltinUrlRules = [](const QString& id) { return RecipeBuiltinRules::loadUrlRuleSet(id); };
    // A coroutine takes its arguments by value because a reference could dangle once it suspends.
    // Its captures live in the lambda itself, not in the coroutine frame, so the runtime holding
    // the lambda must survive until the task is done.
    rt.importRunner = [this](QString address, RecipeImportRuleSet rules,
                             RecipeImportOptions) -> QCoro::Task<RecipeImportResult> {
      const QString id = rules.rules.first()->id;
      // Logged before the throw below, so a run that ends in an exception still counts.
      runs.append(id + u" "_s + address);
      // Thrown inside a coroutine, the exception is kept in the task and comes out where the
      // runtime awaits it.
      if (id == u"throws_format"_s) throw RecipeImportFormatError(u"bad path"_s);
      co_return results(id);
    };
    return rt;
  }
};

class FakeImages : public IDiskImageManager {
public:
  QStringList downloads;
  QCoro::Task<std::optional<QString>> imageFileToLocalFile(QString, ImageResType) override { co_return std::nullopt; }
  // The name is numbered after the append, so the first download gives local_1.jpg and the second
  // local_2.jpg. Tests use this to tie a stored picture to its place in the download order.
  QCoro::Task<std::optional<QString>> downNetImageToLocal(QString address) override {
    downloads.append(address);
    co_return u"local_"_s + QString::number(downloads.size()) + u".jpg"_s;
  }
  QCoro::Task<std::optional<QString>> saveCookImage(QString, QString, std::function<void()>) override {
    co_return std::nullopt;
  }
};

class FakeSaver : public IRecipeImportSaver {
public:
  QList<RecipeInfo> saved;
  QCoro::Task<void> insertRecipe(RecipeInfo recipe) override {
    // Keeps a copy of the recipe; an empty list afterwards is the proof that nothing was stored.
    saved.append(recipe);
    co_return;
  }
};

class RecordingLogger : public ILogger {
public:
  // Verbose messages are the ones kept, because the reason for a failed import is looked up there.
  QStringList verboseLines;
  void error(const QString&, const std::optional<QString>&, const std::optional<QString>&, bool) override {}
  void warning(const QString&) override {}
  void info(const QString&) override {}
  void verbose(const QString& message) override { verboseLines.append(message); }
  void navigationLogWriter(const QString&, bool) override {}
};

// Stands in for a name look-up that fails: tests never depend on the resolver.
class HostNotFoundReply : public QNetworkReply {
public:
  HostNotFoundReply(const QNetworkRequest& request, QObject* parent) : QNetworkReply(parent) {
    setRequest(request);
    setUrl(request.url());
    setOperation(QNetworkAccessManager::GetOperation);
    open(QIODevice::ReadOnly);
    setError(HostNotFoundError, u"Host %1 not found"_s.arg(request.url().host()));
    // Queued, so the signals fire from the event loop after the caller has received the reply and
    // connected to it; emitted here they would be lost. With this as context, the call is dropped
    // if the reply is deleted first.
    QMetaObject::invokeMethod(
        this,
        [this] {
          setFinished(true);
          Q_EMIT errorOccurred(error());
          Q_EMIT finished();
        },
        Qt::QueuedConnection);
  }
  void abort() override {}

protected:
  // Reports that there is nothing to read, as the reply has no body.
  qint64 readData(char*, qint64) override { return -1; }
};

class UnresolvableNetwork : public QNetworkAccessManager {
protected:
  // Answers whatever the operation or address with the same kind of failure, so no request reaches
  // the network. The manager is the parent and frees a reply nobody deleted.
  QNetworkReply* createRequest(Operation, const QNetworkRequest& request, QIODevice*) override {
    return new HostNotFoundReply(request, this);
  }
};

// Handed to the helper as its source of new recipes, with the food and step lists already present.
RecipeInfo blankRecipe() {
  RecipeInfo r;
  r.foodList = FoodInfo::defFoodList();
  r.stepList = StepInfo::defStepList();
  return r;
}

// Services whose importer finds this draft on every page.
HtmlFormatHelper::Ports draftServices(const RecipeImportDraft& draft, std::shared_ptr<FakeImages> images,
                                         std::shared_ptr<FakeSaver> saver, QStringList& messages) {
  HtmlFormatHelper::Ports services;
  services.images = std::move(images);
  services.saver = std::move(saver);
  // Holds a reference to the caller's list, which must outlive the services and the helper made
  // from them.
  services.showMessage = [&messages](const QString& m) { messages.append(m); };
  services.newRecipe = blankRecipe;
  // The draft is captured by value, here and again in the runner. Changing the caller's draft
  // afterwards has no effect, so a changed draft needs new services.
  services.makeRuntime = [draft] {
    RecipeWebImporterRuntime rt;
    // Without remote rules the built-in set is the one that runs, and its runner always succeeds
    // with the draft.
    rt.loadRemoteRules = []() -> QCoro::Task<std::optional<RecipeWebImporterCachedRules>> { co_return std::nullopt; };
    rt.loadBuiltinRecipeRules = [] { return someRules("b"); };
    rt.loadBuiltinUrlRules = [](const QString& id) { return RecipeBuiltinRules::loadUrlRuleSet(id); };
    rt.importRunner = [draft](QString, RecipeImportRuleSet, RecipeImportOptions) -> QCoro::Task<RecipeImportResult> {
      co_return RecipeImportResult::success(draft, RecipeImportTrace{{u"extract-ok:b:1"_s}});
    };
    return rt;
  };
  return services;
}

}  // namespace

// Qt Test runs the private slots in order and pairs each test with the slot of the same name
// ending in _data. init() and cleanup() surround each data row, so rows don't share a TestEnv.
class TestRuntime : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void init() { m_env = std::make_unique<TestEnv>(); }
  void cleanup() { m_env.reset(); }
  void fallbackDecision_data();
  void fallbackDecision();
  void formatErrorBecomesInvalidRule();
  void urlNormalisation();
  void legacyCut_data();
  void legacyCut();
  void draftBecomesRecipe();
  void groupedLinesKeepTheirHeadings();
  void draftOverTheLimitsIsRefused_data();
  void draftOverTheLimitsIsRefused();
  void failureMessages_data();
  void failureMessages();
  void webFailuresSayWhy_data();
  void webFailuresSayWhy();
  void cancelledDuringPictureDownload();

private:
  std::unique_ptr<TestEnv> m_env;
};

// Each row names the rule ids expected to run, in order. Failure reasons travel as int and are
// cast back in the test.
void TestRuntime::fallbackDecision_data() {
  QTest::addColumn<bool>("cached");
  QTest::addColumn<bool>("fallbackAllowed");
  QTest::addColumn<int>("remoteReason");
  QTest::addColumn<QStringList>("ruleIdsRun");
  using R = RecipeImportFailureReason;
  const QStringList both{u"remote_rule"_s, u"builtin_rule"_s};
  const QStringList remoteOnly{u"remote_rule"_s};
  // These reasons let the built-in rules have a try, but just when the cached rules' flag allows
  // it; each reason therefore gives two rows, one with both ids and one with the remote id alone.
  for (const R r : {R::unsupportedDomain, R::emptyResult, R::lowConfidence, R::invalidRule, R::notContent}) {
    QTest::newRow(qPrintable(u"falls back on "_s + recipeImportFailureReasonName(r))) << true << true << int(r) << both;
    QTest::newRow(qPrintable(u"flag off, "_s + recipeImportFailureReasonName(r)))
        << true << false << int(r) << remoteOnly;
  }
  // These reasons concern the address or the site's answer, not the rules, so the built-in set
  // isn't tried even with the flag on.
  for (const R r :
       {R::invalidUrl, R::fetchFailed, R::loginRequired, R::accessDenied, R::rateLimited, R::temporaryFailure})
    QTest::newRow(qPrintable(u"stays on "_s + recipeImportFailureReasonName(r)))
        << true << true << int(r) << remoteOnly;
  // The reason is a filler here: without cached rules the remote set doesn't run, so nothing
  // returns it.
  QTest::newRow("no cached rules") << false << true << int(R::emptyResult) << QStringList{u"builtin_rule"_s};
}

void TestRuntime::fallbackDecision() {
  QFETCH(bool, cached);
  QFETCH(bool, fallbackAllowed);
  QFETCH(int, remoteReason);
  QFETCH(QStringList, ruleIdsRun);
  RuntimeFixture fx;
  if (cached) {
    fx.cached = RecipeWebImporterCachedRules{
        fallbackAllowed,
        RecipeUrlExtractionRuleSet::fromJson(OrderedJson::parse(
            R"~({"id":"remote_url","version":4,"patterns":[{"type":"regex","pattern":"https://\\S+"}]})~")),
        someRules("remote_rule")};
  }
  // The remote set fails with the row's reason and the other one succeeds, so the kind of the
  // final result shows which set ran last.
  fx.results = [&](const QString& id) {
    if (id == u"remote_rule"_s) return failure(static_cast<RecipeImportFailureReason>(remoteReason));
    RecipeImportDraft d;
    d.title = u"T"_s;
    return RecipeImportResult::success(d, RecipeImportTrace{{u"extract-ok:builtin_rule:1"_s}});
  };
  RecipeWebImporterRuntime rt = fx.make();
  const auto result = runTask(rt.importText(u"看这个 https://e.com/r/1 好吃"_s, RecipeImportOptions{}));
  QStringList ids;
  for (const QString& run : fx.runs) ids.append(run.section(u' ', 0, 0));
  QCOMPARE(ids, ruleIdsRun);
  // Each run must leave one attempt in the result, including a failed one that was followed by a
  // fallback.
  QCOMPARE(result.attempts.size(), ruleIdsRun.size());
  QCOMPARE(result.result.kind == RecipeImportResult::Kind::success, ruleIdsRun.last() == u"builtin_rule"_s);
  QCOMPARE(fx.runs.first().section(u' ', 1), u"https://e.com/r/1"_s);
  // The first trace entry names the source, id and version of the rule that found the address, so
  // remote address rules come before the built-in ones when they exist.
  QCOMPARE(result.urlTrace.first(), cached ? u"remote:remote_url:4"_s : u"builtin:http_url_in_text:1"_s);
}

// A runner that throws a format error must not end the import. The error is turned into an
// invalidRule failure, which permits the fallback; the built-in set then runs and fails with
// fetchFailed, making two attempts.
void TestRuntime::formatErrorBecomesInvalidRule() {
  RuntimeFixture fx;
  fx.cached = RecipeWebImporterCachedRules{true, {}, someRules("throws_format")};
  fx.results = [](const QString&) { return failure(RecipeImportFailureReason::fetchFailed); };
  RecipeWebImporterRuntime rt = fx.make();
  const auto result = runTask(rt.importText(u"https://e.com/r"_s, RecipeImportOptions{}));
  QCOMPARE(result.attempts.size(), 2);
  QVERIFY(result.attempts.first().result.isFailure(RecipeImportFailureReason::invalidRule));
  QCOMPARE(result.attempts.first().result.trace.events, QStringList{u"remote-import-error:bad path"_s});
  // The remote URL rule set is empty here: its extraction fails and normalisation goes on.
  QCOMPARE(result.urlTrace.first(), u"remote:no-match"_s);
}

// With a loader that throws, normalisation notes the error in the trace and goes on to the legacy
// cut. The full-width comma ends the address, so "，真香" is left out.
void TestRuntime::urlNormalisation() {
  RecipeWebImporterRuntime rt;
  rt.loadBuiltinUrlRules = [](const QString&) -> RecipeUrlExtractionRuleSet {
    throw RecipeImportFormatError(u"broken file"_s);
  };
  const auto n = rt.normalizeUrl(u"快看 https://e.com/r，真香"_s, nullptr);
  QCOMPARE(n.trace, (QStringList{u"builtin:error:broken file"_s, u"legacy"_s}));
  QCOMPARE(n.source, RecipeUrlRuleSource::legacy);
  QCOMPARE(n.url, u"https://e.com/r"_s);
}

// The cut drops what stands before the address and ends at a space or a full-width comma. Text
// without an address isn't rejected: "hello world" becomes "hello", so a caller can't take a
// non-empty result for a valid address.
void TestRuntime::legacyCut_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("url");
  QTest::newRow("words around") << u"分享一个菜谱 https://e.com/r/1，快来看 真的"_s << u"https://e.com/r/1"_s;
  QTest::newRow("space after") << u"https://e.com/r/1 more"_s << u"https://e.com/r/1"_s;
  QTest::newRow("no address") << u"hello world"_s << u"hello"_s;
  QTest::newRow("empty") << QString() << QString();
}

void TestRuntime::legacyCut() {
  QFETCH(QString, text);
  QFETCH(QString, url);
  QCOMPARE(formatLegacyRecipeUrl(text), url);
}

// Follows one full draft through passe() and checks the saved recipe field by field.
void TestRuntime::draftBecomesRecipe() {
  auto images = std::make_shared<FakeImages>();
  auto saver = std::make_shared<FakeSaver>();
  QStringList messages;
  RecipeImportDraft draft;
  draft.title = u"番茄炒蛋"_s;
  // A blank cover counts as missing. The search moves on to the images, skips the blank first
  // entry and settles on cover.jpg.
  draft.coverImageUrl = u"  "_s;
  draft.images = {u" "_s, u"https://e.com/cover.jpg"_s};
  draft.description = u"desc"_s;
  draft.finalUrl = u"https://e.com/r/final"_s;
  draft.ingredients = {{u"番茄"_s, u"2个"_s, false}, {u"鸡蛋"_s, std::nullopt, false}};
  // One web address, one file URL and one bare file name: just the first may lead to a download.
  draft.steps = {
      {u"切"_s, u"https://e.com/s1.jpg"_s}, {u"炒"_s, u"file:///etc/passwd"_s}, {u"装盘"_s, u"local_x.jpg"_s}};
  HtmlFormatHelper::Ports services = draftServices(draft, images, saver, messages);
  HtmlFormatHelper helper(services);
  const auto recipe = runTask(helper.passe(u"https://e.com/r/1"_s, RecipeImportOptions{}));
  QVERIFY(recipe);
  QCOMPARE(saver->saved.size(), 1);
  QCOMPARE(recipe->recipeName, draft.title);
  // The origin is the draft's final address, not the one given to passe(), so a redirected page is
  // recorded where it ended up.
  QCOMPARE(recipe->originUri, std::optional<QString>(u"https://e.com/r/final"_s));
  QCOMPARE(recipe->origin, recipe->originUri);
  QCOMPARE(recipe->coverUri, std::optional<QString>(u"local_1.jpg"_s));
  // The order matters: the cover is fetched before the step pictures, which is why the cover is
  // local_1.jpg and the first step's picture local_2.jpg.
  QCOMPARE(images->downloads, (QStringList{u"https://e.com/cover.jpg"_s, u"https://e.com/s1.jpg"_s}));
  // Two ingredients plus one heading row, which is added in front because the draft has no heading
  // of its own.
  QCOMPARE(recipe->foodList->size(), 3);
  QVERIFY(recipe->foodList->at(0).isGroup);
  QCOMPARE(recipe->foodList->at(0).name, std::optional<QString>(u"食材"_s));
  QCOMPARE(recipe->foodList->at(1).proportion, std::optional<QString>(u"2个"_s));
  QCOMPARE(recipe->stepList->size(), 3);
  QCOMPARE(recipe->stepList->at(0).imageUri, std::optional<QString>(u"local_2.jpg"_s));
  // References that are not web addresses are dropped, never kept as local files.
  QCOMPARE(recipe->stepList->at(1).imageUri, std::nullopt);
  QCOMPARE(recipe->stepList->at(2).imageUri, std::nullopt);
  QVERIFY(messages.isEmpty());
}

// Runs the same draft twice, first starting with a heading and then without it, to see when the
// default heading is added.
void TestRuntime::groupedLinesKeepTheirHeadings() {
  auto images = std::make_shared<FakeImages>();
  auto saver = std::make_shared<FakeSaver>();
  QStringList messages;
  RecipeImportDraft draft;
  draft.title = u"Layer cake"_s;
  draft.ingredients = {{u"For the sponge"_s, std::nullopt, true},
                       {u"flour"_s, u"200 g"_s, false},
                       {u"For the cream"_s, std::nullopt, true},
                       {u"mascarpone"_s, u"250 g"_s, false}};
  // Builds new services for each call because they copy the draft. Headings come back marked with
  // "# "; a failed import gives an empty list, which the comparisons would catch.
  auto lines = [&](const RecipeImportDraft& d) {
    HtmlFormatHelper helper(draftServices(d, images, saver, messages));
    const auto recipe = runTask(helper.passe(u"https://e.com/r/1"_s, RecipeImportOptions{}));
    QStringList out;
    if (recipe)
      for (const FoodInfo& f : *recipe->foodList) out << (f.isGroup ? u"# "_s : QString()) + f.name.value_or(QString());
    return out;
  };
  // The page's own headings; none of ours above a list that starts with one.
  QCOMPARE(lines(draft), (QStringList{u"# For the sponge"_s, u"flour"_s, u"# For the cream"_s, u"mascarpone"_s}));
  // The list now starts with "flour", a plain line, so the default heading goes above it, while
  // the later heading keeps its place.
  draft.ingredients.removeFirst();
  QCOMPARE(lines(draft), (QStringList{u"# 食材"_s, u"flour"_s, u"# For the cream"_s, u"mascarpone"_s}));
}

// The number picks the case in the test's switch; the two must be kept in step.
void TestRuntime::draftOverTheLimitsIsRefused_data() {
  QTest::addColumn<int>("field");
  QTest::newRow("title") << 0;
  QTest::newRow("description") << 1;
  QTest::newRow("step") << 2;
  QTest::newRow("ingredient") << 3;
}

// Refused before any picture is fetched: nothing of the page is stored.
void TestRuntime::draftOverTheLimitsIsRefused() {
  QFETCH(int, field);
  auto images = std::make_shared<FakeImages>();
  auto saver = std::make_shared<FakeSaver>();
  QStringList messages;
  RecipeImportDraft draft;
  draft.title = u"汤"_s;
  draft.coverImageUrl = u"https://e.com/cover.jpg"_s;
  draft.finalUrl = u"https://e.com/r/1"_s;
  draft.ingredients = {{u"番茄"_s, u"2个"_s, false}};
  draft.steps = {{u"切"_s, u"https://e.com/s1.jpg"_s}};
  // One character over the description limit; the step row uses it as well.
  const QString huge(RecordLimits::kMaxDescription + 1, u'x');
  // Each case breaks one limit in a draft that is otherwise importable. The cover and step
  // pictures stay valid, so an empty download list shows that the limits were checked first.
  switch (field) {
  case 0: draft.title = QString(RecordLimits::kMaxName + 1, u'x'); break;
  case 1: draft.description = huge; break;
  case 2: draft.steps.append({huge, std::nullopt}); break;
  case 3: draft.ingredients.append({QString(RecordLimits::kMaxIngredientText + 1, u'x'), std::nullopt, false}); break;
  }
  HtmlFormatHelper::Ports services = draftServices(draft, images, saver, messages);
  HtmlFormatHelper helper(services);
  QVERIFY(!runTask(helper.passe(u"https://e.com/r/1"_s, RecipeImportOptions{})));
  QVERIFY(saver->saved.isEmpty());
  QVERIFY(images->downloads.isEmpty());
  QCOMPARE(messages, QStringList{RecordLimitError::userText()});
}

// Rows set a result kind, a reason and a detail against the text the user should see. An empty
// message means that nothing may be shown.
void TestRuntime::failureMessages_data() {
  QTest::addColumn<int>("kind");
  QTest::addColumn<int>("reason");
  QTest::addColumn<int>("detail");
  QTest::addColumn<QString>("message");
  using R = RecipeImportFailureReason;
  using K = RecipeImportResult::Kind;
  using D = RecipeImportFailureDetail;
  const int none = int(D::none);
  QTest::newRow("login") << int(K::failure) << int(R::loginRequired) << none << u"该网页需要登录后才能导入"_s;
  QTest::newRow("rate") << int(K::failure) << int(R::rateLimited) << none << u"网站访问过于频繁，请稍后重试"_s;
  QTest::newRow("temporary") << int(K::failure) << int(R::temporaryFailure) << none << u"网站暂时不可用，请稍后重试"_s;
  QTest::newRow("denied") << int(K::failure) << int(R::accessDenied) << none << u"网站拒绝了访问，请尝试在网页中打开"_s;
  // Five different reasons share one text: to the user they all mean that the page gave no recipe.
  for (const R r : {R::emptyResult, R::notContent, R::lowConfidence, R::unsupportedDomain, R::invalidRule})
    QTest::newRow(qPrintable(recipeImportFailureReasonName(r)))
        << int(K::failure) << int(r) << none << u"没有在该网页中找到菜谱"_s;
  QTest::newRow("invalid address") << int(K::failure) << int(R::invalidUrl) << none << u"没有找到有效的网址"_s;
  QTest::newRow("fetch failed") << int(K::failure) << int(R::fetchFailed) << none << u"无法打开该网页"_s;
  QTest::newRow("host not found") << int(K::failure) << int(R::fetchFailed) << int(D::hostNotFound)
                                  << u"找不到该网站，请检查网址"_s;
  QTest::newRow("connection failed") << int(K::failure) << int(R::fetchFailed) << int(D::connectionFailed)
                                     << u"无法连接到该网站，请稍后重试"_s;
  QTest::newRow("no answer") << int(K::failure) << int(R::fetchFailed) << int(D::noAnswer)
                             << u"网站长时间没有响应，请稍后重试"_s;
  QTest::newRow("page too complex") << int(K::failure) << int(R::fetchFailed) << int(D::pageTooComplex)
                                    << u"网页过大或层级过深，无法导入"_s;
  // The detail wins over the reason: notContent alone would give the "no recipe found" text.
  QTest::newRow("too large, not content") << int(K::failure) << int(R::notContent) << int(D::pageTooComplex)
                                          << u"网页过大或层级过深，无法导入"_s;
  QTest::newRow("page timed out") << int(K::failure) << int(R::fetchFailed) << int(D::pageTimedOut)
                                  << u"网页读取超时，无法导入"_s;
  // For kinds other than failure the 0 is a filler that the test doesn't copy into the result.
  QTest::newRow("verification") << int(K::needsVerification) << 0 << none << u"网页验证未完成，暂时无法导入"_s;
  // A cancelled import stays silent, since the user ended it.
  QTest::newRow("cancelled") << int(K::cancelled) << 0 << none << QString();
}

void TestRuntime::failureMessages() {
  QFETCH(int, kind);
  QFETCH(int, reason);
  QFETCH(int, detail);
  QFETCH(QString, message);
  QStringList messages;
  auto saver = std::make_shared<FakeSaver>();
  HtmlFormatHelper::Ports services;
  services.saver = saver;
  services.showMessage = [&](const QString& m) { messages.append(m); };
  services.newRecipe = blankRecipe;
  RecipeImportResult result{static_cast<RecipeImportResult::Kind>(kind), RecipeImportTrace{{u"e"_s}}, std::nullopt,
                            std::nullopt};
  // Reason and detail are set for failures alone; the other kinds keep an empty reason, as a
  // cancelled or unverified import has none.
  if (result.kind == RecipeImportResult::Kind::failure) {
    result.reason = static_cast<RecipeImportFailureReason>(reason);
    result.detail = static_cast<RecipeImportFailureDetail>(detail);
  }
  // The result is captured by value and returned unchanged, so the message depends on the row and
  // not on a page. No image port is set, as these imports end before a picture is needed.
  services.makeRuntime = [result] {
    RecipeWebImporterRuntime rt;
    rt.loadBuiltinRecipeRules = [] { return someRules("b"); };
    rt.loadBuiltinUrlRules = [](const QString& id) { return RecipeBuiltinRules::loadUrlRuleSet(id); };
    rt.importRunner = [result](QString, RecipeImportRuleSet, RecipeImportOptions) -> QCoro::Task<RecipeImportResult> {
      co_return result;
    };
    return rt;
  };
  HtmlFormatHelper helper(services);
  QVERIFY(!runTask(helper.passe(u"https://e.com/r"_s, RecipeImportOptions{})));
  QCOMPARE(messages, message.isEmpty() ? QStringList{} : QStringList{message});
  QVERIFY(saver->saved.isEmpty());
}

// The last column is a part of the log line, compared without regard to case.
void TestRuntime::webFailuresSayWhy_data() {
  QTest::addColumn<QString>("failure");
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("logged");
  QTest::newRow("page without a recipe")
      << u"no-recipe"_s << u"没有在该网页中找到菜谱"_s << u"success-condition-not-met:generic_web_page"_s;
  QTest::newRow("refused connection") << u"refused"_s << u"无法连接到该网站，请稍后重试"_s << u"refused"_s;
  QTest::newRow("server never answers") << u"silent"_s << u"网站长时间没有响应，请稍后重试"_s
                                        << u"Recipe page fetch timed out"_s;
  QTest::newRow("host does not resolve") << u"unresolved"_s << u"找不到该网站，请检查网址"_s << u"not found"_s;
  QTest::newRow("page nested too deep") << u"deep"_s << u"网页过大或层级过深，无法导入"_s
                                        << u"page-too-complex:generic_web_page:3"_s;
}

// Failures of a web import through the program's own road (helper, runtime, importer, HTTP
// fetch, extraction on a worker) against loopback servers: each shows its message and the
// log line says why.
void TestRuntime::webFailuresSayWhy() {
  QFETCH(QString, failure);
  QFETCH(QString, message);
  QFETCH(QString, logged);
  auto logger = std::make_shared<RecordingLogger>();
  // Installed before the import starts, so that the line about its failure lands in this recorder.
  ILogger::replaceWith(logger);

  QHttpServer pages;
  pages.route(u"/plain"_s, [] {
    return QHttpServerResponse(
        "text/html", QByteArray("<html><head><title>Opening hours</title></head><body><p>Open daily.</p></body></html>"));
  });
  pages.route(u"/deep"_s, [] {
    // Brackets nested 50,000 deep: well-formed JSON, but far too deep to parse recursively without
    // a limit. It sits in a JSON-LD script, where the extraction looks for recipes.
    const QByteArray deep = QByteArray("[").repeated(50'000) + QByteArray("]").repeated(50'000);
    return QHttpServerResponse("text/html", "<html><head><title>Soup</title><script type=\"application/ld+json\">" +
                                                deep + "</script></head><body></body></html>");
  });
  // Port 0 asks the system for a free port; listen() returns the chosen one, or 0 on failure.
  const quint16 pagesPort = pages.listen(QHostAddress(u"127.0.0.1"_s), 0);
  QVERIFY(pagesPort != 0);
  // Accepts connections and never answers.
  QTcpServer silent;
  // Accepted sockets are kept open until the end of the test. Closing one early would end the
  // request with a lost connection instead of a timeout.
  QList<QTcpSocket*> held;
  QObject::connect(&silent, &QTcpServer::newConnection, &silent, [&] {
    while (QTcpSocket* s = silent.nextPendingConnection()) held.append(s);
  });
  QVERIFY(silent.listen(QHostAddress(u"127.0.0.1"_s), 0));
  // A port that was just free and is closed again refuses connections.
  quint16 closedPort = 0;
  {
    // The probe's destructor closes the port at the end of this block, before the import tries it.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress(u"127.0.0.1"_s), 0));
    closedPort = probe.serverPort();
  }

  QNetworkAccessManager network;
  UnresolvableNetwork unresolvable;
  QString address;
  QNetworkAccessManager* used = &network;
  if (failure == u"no-recipe"_s) address = u"http://127.0.0.1:%1/plain"_s.arg(pagesPort);
  if (failure == u"deep"_s) address = u"http://127.0.0.1:%1/deep"_s.arg(pagesPort);
  if (failure == u"refused"_s) address = u"http://127.0.0.1:%1/r"_s.arg(closedPort);
  if (failure == u"silent"_s) address = u"http://127.0.0.1:%1/r"_s.arg(silent.serverPort());
  // The .invalid domain is reserved and never resolves. The replacement manager answers the
  // request itself, so the outcome doesn't hang on the machine's DNS setup.
  if (failure == u"unresolved"_s) {
    address = u"http://recipes.invalid/r/1"_s;
    used = &unresolvable;
  }

  QStringList messages;
  auto saver = std::make_shared<FakeSaver>();
  // makeRuntime is left unset, unlike in the other helper tests, so the import goes through the
  // real runtime and fetches over the chosen network manager.
  HtmlFormatHelper::Ports services;
  services.saver = saver;
  services.network = used;
  services.newRecipe = blankRecipe;
  services.showMessage = [&](const QString& m) { messages.append(m); };
  HtmlFormatHelper helper(services);
  RecipeImportOptions options;
  // Short enough that the silent server's row ends quickly, yet the same limit applies to the rows
  // that must load a page from loopback.
  options.timeout = std::chrono::milliseconds(300);
  QVERIFY(!runTask(helper.passe(address, options)));

  QCOMPARE(messages, QStringList{message});
  QVERIFY(saver->saved.isEmpty());
  // Exactly one such line is expected, so a failure is neither left out of the log nor reported
  // twice.
  const QStringList lines = logger->verboseLines.filter(u"rule html import did not produce recipe"_s);
  QCOMPARE(lines.size(), 1);
  QVERIFY2(lines.first().contains(logged, Qt::CaseInsensitive), qPrintable(lines.first()));
  // The sockets are children of the server; deleting them here first removes them from it, so they
  // aren't freed twice.
  qDeleteAll(held);
}

// Cancels while the pictures are being fetched, after extraction has already succeeded. The import
// must then give no recipe, save nothing and show no message.
void TestRuntime::cancelledDuringPictureDownload() {
  auto saver = std::make_shared<FakeSaver>();
  RecipeImportOptions options;
  options.cancellation = std::make_shared<RecipeImportCancellation>();
  class CancellingImages : public FakeImages {
  public:
    std::shared_ptr<RecipeImportCancellation> cancel;
    // Cancels and still returns a file name, so the helper can't learn of the cancellation from a
    // failed download; it has to look at the token itself.
    QCoro::Task<std::optional<QString>> downNetImageToLocal(QString) override {
      cancel->cancel();
      co_return u"local_1.jpg"_s;
    }
  };
  auto images = std::make_shared<CancellingImages>();
  // The same token as in the options, so cancelling from inside the download reaches the running
  // import.
  images->cancel = options.cancellation;
  QStringList messages;
  HtmlFormatHelper::Ports services;
  services.images = images;
  services.saver = saver;
  services.newRecipe = blankRecipe;
  services.showMessage = [&](const QString& m) { messages.append(m); };
  services.makeRuntime = [] {
    RecipeWebImporterRuntime rt;
    rt.loadBuiltinRecipeRules = [] { return someRules("b"); };
    rt.loadBuiltinUrlRules = [](const QString& id) { return RecipeBuiltinRules::loadUrlRuleSet(id); };
    rt.importRunner = [](QString, RecipeImportRuleSet, RecipeImportOptions) -> QCoro::Task<RecipeImportResult> {
      RecipeImportDraft d;
      d.title = u"T"_s;
      // Two steps with pictures and no cover: the first step's download triggers the cancellation
      // while the second is still to come.
      d.steps = {{u"a"_s, u"https://e.com/1.jpg"_s}, {u"b"_s, u"https://e.com/2.jpg"_s}};
      co_return RecipeImportResult::success(d, RecipeImportTrace{});
    };
    return rt;
  };
  HtmlFormatHelper helper(services);
  QVERIFY(!runTask(helper.passe(u"https://e.com/r"_s, options)));
  QVERIFY(saver->saved.isEmpty());
  QVERIFY(messages.isEmpty());
}

// Creates a QCoreApplication without a GUI, which gives the queued replies and sockets the event
// loop they need.
QTEST_GUILESS_MAIN(TestRuntime)
#include "tst_runtime.moc"
