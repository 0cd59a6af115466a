/*
 * Turns a pasted text into an import result in two stages: first an address is picked out of the
 * text, then the importer runs on it. Each stage prefers the cached remote rules and can drop back
 * to the built-in ones, and the address stage has a plain text cut as its last resort. The
 * importer runs at most twice, both times on the same address. The returned value keeps the
 * address trace and the attempts in the order they ran, so a caller can see which rules decided.
 */
#include "recipe_web_importer/recipe_web_importer_runtime.h"

#include "recipe_web_importer/recipe_import_error.h"
#include "recipe_web_importer/rule_json.h"

using namespace Qt::StringLiterals;

QString recipeUrlRuleSourceName(RecipeUrlRuleSource source) {
  switch (source) {
  case RecipeUrlRuleSource::remote: return u"remote"_s;
  case RecipeUrlRuleSource::builtin: return u"builtin"_s;
  case RecipeUrlRuleSource::legacy: return u"legacy"_s;
  }
  return {};
}

QString recipeRuleSourceName(RecipeWebImporterRuleSource source) {
  return source == RecipeWebImporterRuleSource::remote ? u"remote"_s : u"builtin"_s;
}

QString formatLegacyRecipeUrl(const QString& input) {
  QString text = input;
  if (!text.startsWith(u"http"_s) && text.contains(u"http"_s)) text = text.mid(text.indexOf(u"http"_s));
  if (text.contains(u"，"_s)) text = text.left(text.indexOf(u"，"_s));
  if (text.contains(u' ')) text = text.left(text.indexOf(u' '));
  return text;
}

bool RecipeWebImporterRuntime::shouldFallback(const RecipeImportResult& result) {
  // Success, or a failure without a reason, ends the import; this check also guards the
  // dereference below.
  if (result.kind != RecipeImportResult::Kind::failure || !result.reason) return false;
  switch (*result.reason) {
  case RecipeImportFailureReason::unsupportedDomain:
  case RecipeImportFailureReason::emptyResult:
  case RecipeImportFailureReason::lowConfidence:
  case RecipeImportFailureReason::invalidRule:
  case RecipeImportFailureReason::notContent: return true;
  // Other reasons are final, so a new enum value does not fall back until it is listed above.
  default: return false;
  }
}

// Does not throw on bad rules: an error becomes a trace entry and the next source is tried. With
// no remote match and built-in rule "r" version 2 matching, the trace reads "remote:no-match",
// "builtin:r:2".
RecipeWebImporterRuntime::NormalizedUrl RecipeWebImporterRuntime::normalizeUrl(
    const QString& text, const RecipeUrlExtractionRuleSet* remote) const {
  QStringList trace;
  if (remote) {
    try {
      if (const auto found = RecipeUrlExtractor::extract(text, *remote)) {
        trace.append(u"remote:"_s + found->ruleId + u":"_s + QString::number(found->ruleVersion));
        return {found->url, RecipeUrlRuleSource::remote, trace};
      }
      trace.append(u"remote:no-match"_s);
    } catch (...) {
      trace.append(u"remote:error:"_s + RuleJson::errorText(std::current_exception()));
    }
  }
  try {
    // Loaded inside the try, so a failing load also ends in the legacy cut.
    const RecipeUrlExtractionRuleSet builtin = loadBuiltinUrlRules(u"share_url_extraction"_s);
    if (const auto found = RecipeUrlExtractor::extract(text, builtin)) {
      trace.append(u"builtin:"_s + found->ruleId + u":"_s + QString::number(found->ruleVersion));
      return {found->url, RecipeUrlRuleSource::builtin, trace};
    }
    trace.append(u"builtin:no-match"_s);
  } catch (...) {
    trace.append(u"builtin:error:"_s + RuleJson::errorText(std::current_exception()));
  }
  trace.append(u"legacy"_s);
  return {formatLegacyRecipeUrl(text), RecipeUrlRuleSource::legacy, trace};
}

// Rule format errors become an invalidRule failure, which shouldFallback accepts, so broken remote
// rules can still lead to the built-in attempt. Other exceptions pass through to the awaiting
// caller.
QCoro::Task<RecipeWebImporterAttempt> RecipeWebImporterRuntime::runImport(RecipeImportOptions options,
                                                                          RecipeImportRuleSet rules,
                                                                          RecipeWebImporterRuleSource source,
                                                                          QString address) {
  QString formatError;
  try {
    auto task = importRunner(address, rules, options);
    RecipeImportResult result = co_await std::move(task);
    co_return RecipeWebImporterAttempt{source, std::move(result)};
  } catch (const RecipeImportFormatError& e) {
    formatError = QString::fromUtf8(e.what());
  } catch (const JsonFormatError& e) {
    formatError = QString::fromUtf8(e.what());
  }
  co_return RecipeWebImporterAttempt{
      source, RecipeImportResult::failure(
                  RecipeImportFailureReason::invalidRule,
                  RecipeImportTrace{{recipeRuleSourceName(source) + u"-import-error:"_s + formatError}})};
}

// The runtime must outlive the returned task, since its members are used after the awaits.
QCoro::Task<RecipeWebImporterRuntimeResult> RecipeWebImporterRuntime::importText(QString text,
                                                                                 RecipeImportOptions options) {
  std::optional<RecipeWebImporterCachedRules> cached;
  if (loadRemoteRules) {
    auto load = loadRemoteRules();
    cached = co_await std::move(load);
  }
  // The address search ignores fallbackToBuiltinRules; that flag only governs the second import
  // below.
  const NormalizedUrl normalized = normalizeUrl(text, cached ? &cached->urlRules : nullptr);
  RecipeWebImporterRuntimeResult out;
  out.urlSource = normalized.source;
  out.urlTrace = normalized.trace;
  if (cached) {
    auto remote = runImport(options, cached->recipeRules, RecipeWebImporterRuleSource::remote, normalized.url);
    RecipeWebImporterAttempt attempt = co_await std::move(remote);
    out.attempts.append(attempt);
    // Both conditions are needed to go on; otherwise the remote result stands, even as a failure.
    if (!(shouldFallback(attempt.result) && cached->fallbackToBuiltinRules)) {
      out.result = attempt.result;
      co_return out;
    }
  }
  const RecipeImportRuleSet builtin = loadBuiltinRecipeRules();
  auto local = runImport(options, builtin, RecipeWebImporterRuleSource::builtin, normalized.url);
  RecipeWebImporterAttempt attempt = co_await std::move(local);
  out.attempts.append(attempt);
  out.result = attempt.result;
  co_return out;
}
