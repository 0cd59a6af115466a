#pragma once

#include "recipe_web_importer/recipe_import_draft.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// Why an import did not give a recipe.
enum class RecipeImportFailureReason {
  invalidUrl,
  unsupportedDomain,
  fetchFailed,
  loginRequired,
  accessDenied,
  rateLimited,
  temporaryFailure,
  notContent,
  lowConfidence,
  invalidRule,
  emptyResult,
};
QString recipeImportFailureReasonName(RecipeImportFailureReason reason);
// "RecipeImportFailureReason." + the name.
QString recipeImportFailureReasonText(RecipeImportFailureReason reason);

// What the reason alone does not tell the user: why a fetch failed, or why a fetched page was
// not read. It picks the message shown; the reason still decides the fallback.
enum class RecipeImportFailureDetail {
  none,
  hostNotFound,      // the host name does not resolve
  connectionFailed,  // refused, reset or another transport error
  noAnswer,          // the site did not answer within the fetch time-out
  pageTooComplex,    // the page is beyond the page limits (size, nodes, depth)
  pageTimedOut,      // reading the page ran past the extraction budget
};
QString recipeImportFailureDetailName(RecipeImportFailureDetail detail);
// HTTP status to failure reason: none for no status and 2xx.
std::optional<RecipeImportFailureReason> recipeFailureReasonForStatus(std::optional<int> status);

// The user cancelled the import.
class RecipeImportCancelledException : public std::runtime_error {
public:
  RecipeImportCancelledException() : std::runtime_error("RecipeImportCancelledException") {}
};

// The ordered events of one import; add gives a new trace.
class RecipeImportTrace {
public:
  QStringList events;
  [[nodiscard]] RecipeImportTrace add(const QString& event) const {
    RecipeImportTrace t = *this;
    t.events.append(event);
    return t;
  }
  [[nodiscard]] OrderedJson toJson() const;
};

// One of four outcomes, each with its trace.
struct RecipeImportResult {
  enum class Kind { success, failure, needsVerification, cancelled };
  Kind kind = Kind::failure;
  RecipeImportTrace trace;
  std::optional<RecipeImportDraft> draft;           // success
  std::optional<RecipeImportFailureReason> reason;  // failure
  RecipeImportFailureDetail detail = RecipeImportFailureDetail::none;  // failure

  static RecipeImportResult success(RecipeImportDraft draft, RecipeImportTrace trace) {
    return {Kind::success, std::move(trace), std::move(draft), std::nullopt};
  }
  static RecipeImportResult failure(RecipeImportFailureReason reason, RecipeImportTrace trace,
                                    RecipeImportFailureDetail detail = RecipeImportFailureDetail::none) {
    return {Kind::failure, std::move(trace), std::nullopt, reason, detail};
  }
  static RecipeImportResult needsVerification(RecipeImportTrace trace) {
    return {Kind::needsVerification, std::move(trace), std::nullopt, std::nullopt};
  }
  static RecipeImportResult cancelled(RecipeImportTrace trace) {
    return {Kind::cancelled, std::move(trace), std::nullopt, std::nullopt};
  }
  [[nodiscard]] bool isFailure(RecipeImportFailureReason r) const { return kind == Kind::failure && reason == r; }
};

// A double as the trace writes it: shortest text that reads back, whole values with ".0".
QString recipeTraceNumber(double value);
