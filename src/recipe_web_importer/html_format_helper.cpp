/*
 * Turns pasted text into a stored recipe. The text runs through an import that yields a result,
 * and finalizeImport then either converts and stores the draft or tells the user why there is no
 * recipe. Conversion fetches the pictures one after another before anything is saved, so the store
 * is the last step. One cancellation object is shared by the import and the conversion. A cancel
 * travels as an exception, which the entry points turn into an empty result; they log other
 * exceptions and also return nothing.
 */
#include "recipe_web_importer/html_format_helper.h"

#include "base/service/i_logger.h"
#include "data/info/info_tr.h"
#include "data/info/record_limits.h"
#include "data/info/web_address.h"
#include "functionality/image/i_disk_image_manager.h"
#include "recipe_web_importer/recipe_builtin_rules.h"
#include "recipe_web_importer/recipe_web_importer.h"
#include "recipe_web_importer/recipe_web_importer_rule_cache.h"
#include "recipe_web_importer/rule_json.h"

#include <QCoreApplication>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {

void logVerbose(const QString& text) {
  ILogger::ifRegistered([&](ILogger& logger) { logger.verbose(text); });
}

void logError(const QString& text, const QString& error) {
  ILogger::ifRegistered([&](ILogger& logger) { logger.error(text, error); });
}

// Gathers the draft's texts for the record limit check. An ingredient gives two entries, name then
// amount, and an absent text counts as an empty string, so it cannot break a length limit.
RecordLimits::RecipeTexts draftTexts(const RecipeImportDraft& draft) {
  RecordLimits::RecipeTexts texts;
  texts.name = draft.title;
  texts.description = draft.description;
  texts.originUri = draft.finalUrl;
  for (const auto& step : draft.steps) texts.steps << step.text.value_or(QString());
  for (const auto& line : draft.ingredients) texts.ingredients << line.name.value_or(QString()) << line.amount.value_or(QString());
  return texts;
}

QString listText(const QStringList& list) { return u"["_s + list.join(u", "_s) + u"]"_s; }

// The message key of a failure: the detail, when there is one, tells the user more than the
// reason. Keys are the Simplified-Chinese texts of the translation tables.
const char* failureMessageKey(const RecipeImportResult& result) {
  using D = RecipeImportFailureDetail;
  // A detail wins over the reason: hostNotFound together with fetchFailed gives the host message,
  // not the general one. Only a detail of none goes on to the reason.
  switch (result.detail) {
  case D::hostNotFound: return "找不到该网站，请检查网址";
  case D::connectionFailed: return "无法连接到该网站，请稍后重试";
  case D::noAnswer: return "网站长时间没有响应，请稍后重试";
  case D::pageTooComplex: return "网页过大或层级过深，无法导入";
  case D::pageTimedOut: return "网页读取超时，无法导入";
  case D::none: break;
  }
  // With neither a detail nor a reason there is no key, so finalizeImport shows the user nothing
  // and only logs.
  if (!result.reason) return nullptr;
  using R = RecipeImportFailureReason;
  switch (*result.reason) {
  case R::loginRequired: return "该网页需要登录后才能导入";
  case R::rateLimited: return "网站访问过于频繁，请稍后重试";
  case R::temporaryFailure: return "网站暂时不可用，请稍后重试";
  case R::accessDenied: return "网站拒绝了访问，请尝试在网页中打开";
  case R::invalidUrl: return "没有找到有效的网址";
  case R::fetchFailed: return "无法打开该网页";
  // These five share one user text; the trace logged by finalizeImport still tells them apart by
  // the reason's name.
  case R::unsupportedDomain:
  case R::notContent:
  case R::lowConfidence:
  case R::invalidRule:
  case R::emptyResult: return "没有在该网页中找到菜谱";
  }
  return nullptr;
}

// There is no view a user could operate on this desktop, so a verification page cannot be
// passed interactively.
QCoro::Task<std::optional<RecipeFetchedPage>> loadInteractiveVerificationPage(QUrl, RecipeImportOptions options) {
  // Looked at first, so a cancelled import ends as a cancellation and not as the logic error
  // below.
  if (options.cancellation) options.cancellation->throwIfCancelled();
  throw std::logic_error("Interactive recipe import requires a mobile WebView");
  // Never reached, but this co_return makes the function a coroutine. Without it the exception
  // would leave at the call itself instead of at the co_await of the task.
  co_return std::nullopt;
}

}  // namespace

std::optional<QString> recipeImportResultMessage(const RecipeImportResult& result) {
  switch (result.kind) {
  case RecipeImportResult::Kind::success:
  case RecipeImportResult::Kind::cancelled: return std::nullopt;
  case RecipeImportResult::Kind::needsVerification: return qtTrId("网页验证未完成，暂时无法导入");
  case RecipeImportResult::Kind::failure: break;
  }
  const char* key = failureMessageKey(result);
  if (!key) return std::nullopt;
  return qtTrId(key);
}

std::optional<QString> recipeFirstNotEmpty(const QList<std::optional<QString>>& list) {
  for (const auto& s : list)
    if (s && !s->trimmed().isEmpty()) return s;
  return std::nullopt;
}

HtmlFormatHelper::HtmlFormatHelper(Ports services) : m_services(std::move(services)) {
  // recipeFromImportDraft calls newRecipe without testing it, and an empty std::function would
  // throw there. The other optional ports are tested where they are used.
  if (!m_services.newRecipe) m_services.newRecipe = [] { return RecipeInfo::newRecipe(); };
}

// Fills only what the caller left empty, so a caller's own cancellation object or loader is kept.
// The import and finalizeImport must be given the same completed options, or a cancel would reach
// only one of them.
RecipeImportOptions HtmlFormatHelper::importOptions(RecipeImportOptions options) const {
  if (!options.cancellation) options.cancellation = std::make_shared<RecipeImportCancellation>();
  if (!options.interactiveRequestLoader) options.interactiveRequestLoader = loadInteractiveVerificationPage;
  return options;
}

QCoro::Task<RecipeImportResult> HtmlFormatHelper::defaultImportRunner(QString address, RecipeImportRuleSet rules,
                                                                      RecipeImportOptions options) const {
  // The importer, like the by-value parameters, lives in this coroutine's frame and so stays alive
  // until the awaited import ends.
  RecipeWebImporter importer(std::make_shared<RecipePageFetcher>(
      std::make_shared<RecipeHttpPageFetcher>(m_services.network), m_services.headless));
  auto task = importer.importUrl(options, rules, address);
  co_return co_await std::move(task);
}

RecipeWebImporterRuntime HtmlFormatHelper::defaultRuntime() const {
  RecipeWebImporterRuntime runtime;
  auto cache = m_services.ruleCache;
  // A coroutine lambda reads its capture from the lambda object, so the runtime holding it must
  // outlive the task. passeWithBuiltinRules keeps the runtime in its own frame across the await.
  runtime.loadRemoteRules = [cache]() -> QCoro::Task<std::optional<RecipeWebImporterCachedRules>> {
    if (!cache) co_return std::nullopt;
    auto task = cache->loadCachedRules();
    co_return co_await std::move(task);
  };
  runtime.loadBuiltinRecipeRules = [] { return RecipeBuiltinRules::loadAllRecipeRuleSets(); };
  runtime.loadBuiltinUrlRules = [](const QString& id) { return RecipeBuiltinRules::loadUrlRuleSet(id); };
  // Captures this, so the helper must outlive every run of the runtime returned here.
  runtime.importRunner = [this](QString address, RecipeImportRuleSet rules, RecipeImportOptions options) {
    return defaultImportRunner(std::move(address), std::move(rules), std::move(options));
  };
  return runtime;
}

// Two attempts read like "attempts:x:[a, b] | y:[c]"; with no attempts nothing follows
// "attempts:".
QString HtmlFormatHelper::runtimeTraceLine(const RecipeWebImporterRuntimeResult& result) {
  QStringList attempts;
  for (const auto& a : result.attempts)
    attempts.append(recipeRuleSourceName(a.source) + u":"_s + listText(a.result.trace.events));
  return u"recipe import runtime urlSource:"_s + recipeUrlRuleSourceName(result.urlSource) + u" urlTrace:"_s +
         listText(result.urlTrace) + u" attempts:"_s + attempts.join(u" | "_s);
}

QCoro::Task<std::optional<RecipeInfo>> HtmlFormatHelper::passe(QString text, RecipeImportOptions options) {
  auto task = passeWithBuiltinRules(std::move(text), std::move(options));
  co_return co_await std::move(task);
}

QCoro::Task<std::optional<RecipeInfo>> HtmlFormatHelper::passeWithBuiltinRules(QString text,
                                                                               RecipeImportOptions options) {
  try {
    // Completed before the runtime is made, because the cancellation object is needed twice: by
    // the import and by finalizeImport.
    const RecipeImportOptions completed = importOptions(std::move(options));
    RecipeWebImporterRuntime runtime = m_services.makeRuntime ? m_services.makeRuntime() : defaultRuntime();
    auto run = runtime.importText(text, completed);
    const RecipeWebImporterRuntimeResult result = co_await std::move(run);
    logVerbose(runtimeTraceLine(result));
    auto finish = finalizeImport(result.result, completed.cancellation);
    // Awaited inside the try, so a failure while converting or storing is also logged and ends as
    // no recipe.
    co_return co_await std::move(finish);
  } catch (const RecipeImportCancelledException&) {
    // A cancel is an expected end and is not logged as an error. This handler has to stand before
    // the catch-all, which would otherwise take the exception.
    co_return std::nullopt;
  } catch (...) {
    // The current exception can be read only inside the handler. The user sees no message on this
    // path.
    logError(u"builtin rule html import setup error"_s, RuleJson::errorText(std::current_exception()));
    co_return std::nullopt;
  }
}

// An address found by the rules wins; the legacy formatter is asked only when they extract
// nothing.
QString HtmlFormatHelper::formatUriWithUrlRuleSet(const QString& text, const RecipeUrlExtractionRuleSet& urlRules) {
  if (const auto found = RecipeUrlExtractor::extract(text, urlRules)) return found->url;
  return formatLegacyRecipeUrl(text);
}

// Bypasses the runtime: one importer run with exactly the given rules, without the rule cache or
// the built-in rules. The result then takes the same finalizeImport path.
QCoro::Task<std::optional<RecipeInfo>> HtmlFormatHelper::passeWithRuleSet(QString text, RecipeImportRuleSet recipeRules,
                                                                          RecipeUrlExtractionRuleSet urlRules) {
  try {
    const RecipeImportOptions options = importOptions(RecipeImportOptions{});
    const QString address = formatUriWithUrlRuleSet(text, urlRules);
    auto run = defaultImportRunner(address, recipeRules, options);
    const RecipeImportResult result = co_await std::move(run);
    auto finish = finalizeImport(result, options.cancellation);
    co_return co_await std::move(finish);
  } catch (const RecipeImportCancelledException&) {
    co_return std::nullopt;
  } catch (...) {
    logError(u"rule html import error"_s, RuleJson::errorText(std::current_exception()));
    co_return std::nullopt;
  }
}

QCoro::Task<std::optional<RecipeInfo>> HtmlFormatHelper::finalizeImport(
    RecipeImportResult result, std::shared_ptr<RecipeImportCancellation> cancellation) {
  // A cancel may have come in after the import finished; the exception ends in the entry point's
  // handler.
  if (cancellation) cancellation->throwIfCancelled();
  const QString events = listText(result.trace.events);
  switch (result.kind) {
  // A success result must carry a draft, because it is dereferenced here without a test.
  case RecipeImportResult::Kind::success: {
    // Checked before any picture is downloaded, so a refused page leaves nothing behind.
    if (const auto why = RecordLimits::refusal(draftTexts(*result.draft))) {
      logError(u"rule html import refused"_s, *why);
      if (m_services.showMessage) m_services.showMessage(RecordLimitError::userText());
      co_return std::nullopt;
    }
    // The conversion itself looks at the cancellation only at its start and before each picture,
    // so the task is also raced against it. The raw pointer stays valid because this coroutine's
    // shared_ptr parameter lives across the await.
    auto convert = raceRecipeTask(recipeFromImportDraft(*result.draft, cancellation), cancellation.get(),
                                  std::chrono::milliseconds(-1), QString());
    RecipeInfo recipe = co_await std::move(convert);
    // Last point where a cancel keeps the recipe from being stored; after this the insert is not
    // interrupted here.
    if (cancellation) cancellation->throwIfCancelled();
    // Unlike showMessage and images, the saver is required on this path; the exception ends in the
    // entry point's log.
    if (!m_services.saver) throw std::logic_error("No recipe saver");
    // The saver takes its recipe by value, so the local one is still whole for the return below.
    auto store = m_services.saver->insertRecipe(recipe);
    co_await std::move(store);
    co_return recipe;
  }
  case RecipeImportResult::Kind::needsVerification:
    logVerbose(u"rule html import needs verification trace:"_s + events);
    if (const auto message = recipeImportResultMessage(result); message && m_services.showMessage)
      m_services.showMessage(*message);
    co_return std::nullopt;
  case RecipeImportResult::Kind::cancelled:
    logVerbose(u"rule html import cancelled trace:"_s + events);
    co_return std::nullopt;
  case RecipeImportResult::Kind::failure:
    if (const auto message = recipeImportResultMessage(result); message && m_services.showMessage)
      m_services.showMessage(*message);
    // Logged whether or not a message was shown; a failure without a reason reads "reason:none".
    logVerbose(u"rule html import did not produce recipe trace:"_s + events + u" reason:"_s +
               (result.reason ? recipeImportFailureReasonName(*result.reason) : u"none"_s) + u" detail:"_s +
               recipeImportFailureDetailName(result.detail));
    co_return std::nullopt;
  }
  co_return std::nullopt;
}

// Gives none for a missing reference, a reference that is not a web image address or an absent
// image manager. The recipe is then imported without that picture.
QCoro::Task<std::optional<QString>> HtmlFormatHelper::downloadRemoteImage(
    std::optional<QString> reference, std::shared_ptr<RecipeImportCancellation> cancellation) {
  if (cancellation) cancellation->throwIfCancelled();
  if (!reference) co_return std::nullopt;
  // Only web addresses are taken from an imported page; anything else (a file path, a
  // "local_" name) would later be read as a local picture, so it is dropped.
  if (!WebAddress::isHttpImageUri(reference) || !m_services.images) co_return std::nullopt;
  auto download = m_services.images->downNetImageToLocal(WebAddress::normalizeHttpImageUri(*reference));
  co_return co_await std::move(download);
}

QCoro::Task<RecipeInfo> HtmlFormatHelper::recipeFromImportDraft(
    RecipeImportDraft draft, std::shared_ptr<RecipeImportCancellation> cancellation) {
  if (cancellation) cancellation->throwIfCancelled();
  RecipeInfo recipe = m_services.newRecipe();
  recipe.recipeName = draft.title;
  recipe.originUri = draft.finalUrl;
  recipe.origin = draft.finalUrl;
  recipe.recipeDescription = draft.description;
  // Candidates in order of preference: the draft's cover, then its images. Only the first one that
  // is not blank is tried: with no cover and the images "" and "b", that is "b", and if
  // downloadRemoteImage drops it, the recipe has no cover from the page.
  QList<std::optional<QString>> covers{draft.coverImageUrl};
  for (const QString& image : draft.images) covers.append(image);
  auto cover = downloadRemoteImage(recipeFirstNotEmpty(covers), cancellation);
  recipe.coverUri = co_await std::move(cover);
  // An empty list leaves foodList as newRecipe made it; the steps below follow the same rule.
  if (!draft.ingredients.isEmpty()) {
    // The page's own groups keep their headings; a list that starts with one needs no heading
    // of ours above it.
    QList<FoodInfo> foods;
    // The first argument marks a heading. The draft "salt, group Sauce, oil" becomes four entries
    // with our heading on top, while "group Sauce, oil" stays at two.
    if (!draft.ingredients.first().isGroup) foods.append(FoodInfo(true, infoTr(u"食材"_s), std::nullopt));
    // A heading never gets an amount, even when the draft holds one for it.
    for (const auto& i : draft.ingredients) foods.append(FoodInfo(i.isGroup, i.name, i.isGroup ? std::nullopt : i.amount));
    recipe.foodList = foods;
  }
  if (!draft.steps.isEmpty()) {
    QList<StepInfo> steps;
    for (const auto& s : draft.steps) {
      // Pictures are awaited one at a time, which keeps the steps in order and checks for a cancel
      // before each download. A step whose picture is dropped keeps its text.
      auto picture = downloadRemoteImage(s.imageUrl, cancellation);
      std::optional<QString> image = co_await std::move(picture);
      steps.append(StepInfo(image, s.text));
    }
    recipe.stepList = steps;
  }
  co_return recipe;
}
