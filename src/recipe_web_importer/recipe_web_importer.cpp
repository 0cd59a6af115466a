/*
 * Walks a list of fetch attempts one at a time until one of them gives a usable recipe draft.
 * importUrl fetches in its coroutine and hands a fetched page to recipeImportFetchedPage on a
 * worker thread, which returns its outcome as a value. The first success ends the run; a failed
 * page leaves its result in current and its steps in trace, and the next attempt goes on from
 * there. A page that landed under another site's rule can add that rule's attempts to the list
 * while it is being walked.
 */
#include "recipe_web_importer/recipe_web_importer.h"

#include "base/task/worker_pools.h"
#include "recipe_web_importer/recipe_page_assessment.h"
#include "recipe_web_importer/recipe_reading_choice.h"
#include "recipe_web_importer/rule_json.h"

#include <QCoroFuture>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

using namespace Qt::StringLiterals;

namespace {

// The rule travels with the method and address because the list can hold attempts of several rules
// once a redirect has added its own.
struct Attempt {
  RecipeFetchMethod method;
  RecipeImportRulePtr rule;
  QUrl address;
};

QList<RecipeFetchMethod> methodsOf(const RecipeImportRule& rule) {
  if (!rule.fetchOrder.isEmpty()) return rule.fetchOrder;
  return {RecipeFetchMethod::http, RecipeFetchMethod::headlessWebView, RecipeFetchMethod::interactiveWebView};
}

// Interactive attempts cannot succeed on this desktop (no view for the user to operate), so
// they are never planned: the specific failure of the other attempts stays the result and the
// built-in fallback can run.
QList<Attempt> plan(const RecipeImportRulePtr& rule, const QUrl& address) {
  QList<Attempt> out;
  // The methods form the inner loop, so one address is tried by each method before the next
  // address comes up. With two candidates A and B and the default order the plan is A http, A
  // headless, B http, B headless.
  for (const QUrl& candidate : rule->candidateUris(address))
    for (const RecipeFetchMethod m : methodsOf(*rule))
      if (m != RecipeFetchMethod::interactiveWebView) out.append({m, rule, candidate});
  return out;
}

}  // namespace

std::optional<QUrl> recipeParseImportAddress(const QString& text) {
  const QUrl url(text.trimmed(), QUrl::TolerantMode);
  const QString scheme = url.scheme().toLower();
  if (!url.isValid() || (scheme != u"http"_s && scheme != u"https"_s) || url.host().isEmpty()) return std::nullopt;
  return url;
}

RecipeImportResult recipeImportFetchedPage(const RecipeRuleExtractor& extractor, const RecipeFetchedPage& page,
                                           const RecipeImportRule& rule, const QString& text,
                                           const RecipeImportTrace& pageTrace, QDeadlineTimer deadline,
                                           const RecipeImportRule* generic) {
  const QString idVersion = rule.id + u":"_s + QString::number(rule.version);
  RecipeImportTrace trace = pageTrace;
  std::optional<RecipeImportDraft> result;
  const RecipeImportRule* judged = &rule;
  try {
    // One reading and one deadline serve both extractions, so the generic rule gets the time the
    // first rule left, not a fresh budget.
    RecipePageReading reading(page.html, deadline);
    result = extractor.extract(reading, page, rule, text, deadline);
    if (generic && generic->id != rule.id) {
      std::optional<RecipeImportDraft> plain;
      try {
        plain = extractor.extract(reading, page, *generic, text, deadline);
      } catch (const RecipeExtractionTimeout&) {
        // Running out of time or a page that is too complex concerns the page itself, so both go
        // to the outer handlers although the site rule already has a draft. Other errors of the
        // generic rule are just recorded, and the site rule's draft stands.
        throw;
      } catch (const RecipePageTooComplex&) {
        throw;
      } catch (...) {
        trace = trace.add(u"reading-generic-failed:"_s + generic->id + u":"_s +
                          RuleJson::errorText(std::current_exception()));
      }
      if (plain) {
        RecipeReadingChoice choice = recipeChooseRicherReading(*result, *plain);
        trace = trace.add(choice.event);
        if (choice.kind == RecipeReadingChoice::Kind::generic) judged = generic;
        result = std::move(choice.draft);
      }
    }
    // The success condition reads the page as it came, so it is checked before the assessment
    // removes the hidden parts from the tree; its answer is used in the order the checks run below.
    const bool meetsSuccess =
        result->isEmpty() || recipeMeetsSuccessCondition(*result, *reading.document, judged->pagePolicy.success);
    // Takes over reading.document, so the tree must not be used after this call. The page rule's
    // policy applies here even when the generic draft was kept.
    const RecipePageAssessment assessment =
        assessRecipePage(page, *result, rule.pagePolicy, std::move(reading.document), deadline);
    // The checks go from the page to the draft: verification, page failure, success condition,
    // confidence, and emptiness last. An empty draft skips the success and confidence checks, so
    // it ends as emptyResult unless the assessment found a more telling reason.
    if (assessment.needsVerification)
      return RecipeImportResult::needsVerification(
          trace.add(u"page-needs-verification:"_s + recipeFetchMethodName(page.method)));
    if (assessment.failureReason)
      return RecipeImportResult::failure(
          *assessment.failureReason, trace.add(u"page-"_s + recipeImportFailureReasonName(*assessment.failureReason)));
    if (!meetsSuccess)
      return RecipeImportResult::failure(RecipeImportFailureReason::notContent,
                                         trace.add(u"success-condition-not-met:"_s + judged->id));
    // The minimum itself passes: with a minimum of 0.6, a confidence of 0.6 is kept and 0.59 is
    // refused.
    if (!result->isEmpty() && result->confidence < judged->minConfidence)
      return RecipeImportResult::failure(RecipeImportFailureReason::lowConfidence,
                                         trace.add(u"low-confidence:"_s + recipeTraceNumber(result->confidence) +
                                                   u":"_s + recipeTraceNumber(judged->minConfidence)));
  } catch (const RecipeExtractionTimeout&) {
    // The page, not the rule, is at fault: reported like a fetch that gave no readable page.
    return RecipeImportResult::failure(RecipeImportFailureReason::fetchFailed,
                                       trace.add(u"page-timed-out:"_s + idVersion), RecipeImportFailureDetail::pageTimedOut);
  } catch (const RecipePageTooComplex& e) {
    return RecipeImportResult::failure(
        RecipeImportFailureReason::fetchFailed,
        trace.add(u"page-too-complex:"_s + idVersion + u":"_s + QString::fromUtf8(e.what())),
        RecipeImportFailureDetail::pageTooComplex);
  } catch (...) {
    return RecipeImportResult::failure(
        RecipeImportFailureReason::invalidRule,
        trace.add(u"invalid-rule:"_s + idVersion + u":"_s + RuleJson::errorText(std::current_exception())));
  }
  if (result->isEmpty())
    return RecipeImportResult::failure(RecipeImportFailureReason::emptyResult,
                                       trace.add(u"empty-result:"_s + idVersion));
  const QString readBy = result->ruleId + u":"_s + QString::number(result->ruleVersion);
  return RecipeImportResult::success(std::move(*result), trace.add(u"extract-ok:"_s + readBy));
}

QCoro::Task<RecipeImportResult> RecipeWebImporter::importUrl(RecipeImportOptions options, RecipeImportRuleSet ruleSet,
                                                             QString text) {
  const std::optional<QUrl> address = recipeParseImportAddress(text);
  if (!address)
    co_return RecipeImportResult::failure(RecipeImportFailureReason::invalidUrl, RecipeImportTrace{{u"invalid-url"_s}});
  const RecipeImportRulePtr rule = ruleSet.match(*address);
  if (!rule)
    co_return RecipeImportResult::failure(RecipeImportFailureReason::unsupportedDomain,
                                          RecipeImportTrace{{u"unsupported-domain:"_s + address->host()}});
  // Set once before the loop: the options are copied for each attempt, but the copies share this
  // one session.
  if (!options.session) options.session = std::make_shared<RecipeFetchSession>();
  const auto cancellation = options.cancellation;

  QList<Attempt> attempts = plan(rule, *address);
  // Rules whose attempts have been planned, starting with the address's own rule. It stops two
  // sites that redirect to each other from adding attempts without end.
  QSet<QString> tried{rule->id};
  std::optional<RecipeImportResult> current;
  RecipeImportTrace trace;
  const RecipeRuleExtractor extractor = m_extractor;

  try {
    // Goes by index and copies the attempt, because the loop inserts into the list further down,
    // which can move its elements and would break iterators and references.
    for (qsizetype i = 0; i < attempts.size(); ++i) {
      const Attempt attempt = attempts.at(i);
      if (cancellation && cancellation->isCancelled())
        co_return RecipeImportResult::cancelled(trace.add(u"import-cancelled"_s));
      if (attempt.method == RecipeFetchMethod::interactiveWebView && current &&
          (current->isFailure(RecipeImportFailureReason::rateLimited) ||
           current->isFailure(RecipeImportFailureReason::temporaryFailure)))
        continue;
      RecipeImportOptions attemptOptions = options;
      if (attempt.rule->userAgent) attemptOptions.userAgent = attempt.rule->userAgent;
      attemptOptions.fetchPolicy = attempt.rule->fetchPolicy;
      attemptOptions.readyCondition = attempt.rule->readyCondition;
      if (attempt.rule->fetchPolicy.timeoutSeconds)
        attemptOptions.timeout = std::chrono::seconds(*attempt.rule->fetchPolicy.timeoutSeconds);
      const QString methodName = recipeFetchMethodName(attempt.method);
      trace =
          trace.add(u"candidate:"_s + attempt.address.toString(QUrl::FullyEncoded)).add(u"fetch-start:"_s + methodName);

      auto fetchTask = m_fetcher->fetch(attempt.address, attempt.method, attemptOptions);
      RecipeFetchResponse response;
      if (cancellation) {
        auto raced = raceRecipeTask(std::move(fetchTask), cancellation.get(), std::chrono::milliseconds(-1), QString());
        response = co_await std::move(raced);
        cancellation->throwIfCancelled();
      } else {
        response = co_await std::move(fetchTask);
      }

      if (response.page && response.page->cancelled) {
        if (cancellation) cancellation->cancel();
        co_return RecipeImportResult::cancelled(trace.add(u"import-cancelled:"_s + methodName));
      }
      if (!response.page) {
        const QString detail =
            response.statusCode ? QString::number(*response.statusCode) : response.error.value_or(QString());
        trace = trace.add(u"fetch-empty:"_s + methodName + u":"_s + detail);
        // A verification request or a named reason replaces the result so far, while a failure
        // without a reason counts just when there is none yet. After rateLimited, a second fetch
        // that names no reason leaves rateLimited as the answer.
        if (response.needsVerification) {
          current = RecipeImportResult::needsVerification(trace);
        } else if (response.failureReason) {
          current = RecipeImportResult::failure(*response.failureReason, trace, response.detail);
        } else if (!current) {
          current = RecipeImportResult::failure(RecipeImportFailureReason::fetchFailed, trace, response.detail);
        }
        continue;
      }
      const RecipeFetchedPage page = *response.page;
      // The rule is chosen again for the address the page came from, which a redirect may have
      // changed. A fallback match does not displace a site rule: the attempt's own rule then reads
      // the page.
      RecipeImportRulePtr pageRule = ruleSet.match(page.url);
      if (!pageRule || (pageRule->isFallback() && !attempt.rule->isFallback())) pageRule = attempt.rule;
      if (pageRule->id != attempt.rule->id)
        trace = trace.add(u"redirect-rule:"_s + attempt.rule->id + u"->"_s + pageRule->id);
      trace = trace.add(u"fetch-ok:"_s + methodName);

      // Extraction and assessment parse the whole page: they run on a worker thread with a
      // time budget so a heavy page cannot freeze the window.
      const auto budget = options.extractionBudget;
      const RecipeImportTrace traceNow = trace;
      // What would read the page without a site rule reads it too; the richer reading is kept.
      const RecipeImportRulePtr generic = pageRule->isFallback() ? nullptr : ruleSet.fallbackFor(page.url);
      // The deadline is made inside the job, so time spent waiting for a free worker does not use
      // up the budget. The captured rule pointers keep both rules alive until the job is done,
      // which the raw pointer from generic.get() needs.
      QFuture<RecipeImportResult> future =
          WorkerPools::compute().run([extractor, page, pageRule, generic, text, traceNow, budget] {
            return recipeImportFetchedPage(extractor, page, *pageRule, text, traceNow, QDeadlineTimer(budget),
                                           generic.get());
          });
      RecipeImportResult pageResult = co_await std::move(future);
      if (pageResult.kind == RecipeImportResult::Kind::success) co_return pageResult;
      trace = pageResult.trace;
      current = std::move(pageResult);

      // A failed page that belongs to another rule brings in that rule's own attempts, once per
      // rule. tried counts the first rule too, so at most four further rules can join.
      if (pageRule->id != attempt.rule->id && tried.size() < 5 && !tried.contains(pageRule->id)) {
        tried.insert(pageRule->id);
        const QList<Attempt> more = plan(pageRule, page.url);
        // The new attempts go right behind the current one and keep their order. With A http at
        // index 0 and A headless at 1, a redirect to B gives A http, B http, B headless, A
        // headless.
        qsizetype at = i + 1;
        for (const Attempt& a : more) attempts.insert(at++, a);
      }
    }
  } catch (const RecipeImportCancelledException&) {
    co_return RecipeImportResult::cancelled(trace.add(u"import-cancelled"_s));
  }
  // An attempt that runs to its end leaves a result, so current is unset here just when the plan
  // was empty, for example when the rule's fetchOrder names the interactive view alone.
  if (current) co_return *current;
  co_return RecipeImportResult::failure(RecipeImportFailureReason::fetchFailed, trace.add(u"fetch-failed"_s));
}
