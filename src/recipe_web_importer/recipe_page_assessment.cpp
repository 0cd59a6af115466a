/*
 * Decides whether a fetched page is a real answer or a login, block, rate limit, outage or
 * verification page. The page is first stripped of hidden parts, so that the text and selector
 * tests see roughly what a reader would. The rule's own signals are then tried, followed by the
 * built-in guesses where the policy allows them, and the HTTP status gives the answer if nothing
 * else did. The first hit returns, so the order of the tests is their priority. One deadline
 * covers the work, and running past it throws.
 */
#include "recipe_web_importer/recipe_page_assessment.h"

#include "recipe_web_importer/recipe_import_error.h"
#include "recipe_web_importer/recipe_page_limits.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

// The default verification markers; those naming a gateway are left out on purpose: an
// article may mention one.
const QStringList& verificationMarkers() {
  // Built once, in lower case because the page text is lowered before the comparison.
  static const QStringList markers = [] {
    const QStringList all{u"captcha"_s,    u"验证"_s,          u"滑动验证"_s, u"安全检查"_s,   u"访问异常"_s,
                          u"登录后查看"_s, u"please verify"_s, u"jsvmprt"_s,  u"humancheck"_s, u"502 Bad Gateway"_s,
                          u"Bad Gateway"_s};
    QStringList used;
    for (const QString& m : all)
      if (!m.toLower().contains(u"gateway"_s)) used.append(m.toLower());
    return used;
  }();
  return markers;
}

// One hit of any kind is enough, and empty signals match nothing. Patterns are compiled as they
// are reached, so an invalid one throws only if no earlier pattern matched.
bool signalMatches(const RecipePageSignals& s, const QString& url, const QString& text, const HtmlDocument& doc) {
  for (const QString& p : s.urlPatterns) {
    const QRegularExpression re = RuleRegex::compile(p, QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid()) throw RecipeImportFormatError(re.errorString() + u": "_s + p);
    if (re.match(url).hasMatch()) return true;
  }
  for (const QString& p : s.textPatterns) {
    const QRegularExpression re = RuleRegex::compile(p, QRegularExpression::CaseInsensitiveOption);
    if (!re.isValid()) throw RecipeImportFormatError(re.errorString() + u": "_s + p);
    if (re.match(text).hasMatch()) return true;
  }
  for (const QString& sel : s.selectors)
    if (doc.matchesAny(sel)) return true;
  return false;
}

}  // namespace

std::unique_ptr<HtmlDocument> visibleRecipeDocument(const QString& html, QDeadlineTimer deadline) {
  return visibleRecipeDocument(std::make_unique<HtmlDocument>(html, deadline), deadline);
}

// Takes over the document, edits it in place and hands the same one back; a caller that needs the
// hidden parts must read them before.
std::unique_ptr<HtmlDocument> visibleRecipeDocument(std::unique_ptr<HtmlDocument> doc, QDeadlineTimer deadline) {
  auto checkTime = [&deadline] {
    if (deadline.hasExpired()) throw RecipeExtractionTimeout();
  };
  // Reverse document order deletes descendants before their ancestors, so no node is
  // touched after its subtree went.
  QList<HtmlNode> hidden = doc->select(u"script,style,noscript,template,[hidden],[aria-hidden=\"true\"]"_s);
  for (auto it = hidden.crbegin(); it != hidden.crend(); ++it) {
    checkTime();
    doc->remove(*it);
  }
  static const QRegularExpression hiddenStyle(uR"((?:display\s*:\s*none|visibility\s*:\s*(?:hidden|collapse))\b)"_s,
                                              QRegularExpression::CaseInsensitiveOption);
  // Collected after the first pass, so no node in this list lies in a subtree already removed.
  // Only inline styles are looked at, such as "color:red; display : none".
  QList<HtmlNode> styled;
  for (const HtmlNode n : doc->select(u"[style]"_s)) {
    checkTime();
    if (hiddenStyle.match(doc->attribute(n, u"style"_s).value_or(QString())).hasMatch()) styled.append(n);
  }
  for (auto it = styled.crbegin(); it != styled.crend(); ++it) {
    checkTime();
    doc->remove(*it);
  }
  return doc;
}

RecipePageAssessment assessRecipePage(const RecipeFetchedPage& page, const RecipeImportDraft& result,
                                      const RecipePagePolicy& policy, std::unique_ptr<HtmlDocument> parsedPage,
                                      QDeadlineTimer deadline) {
  const auto doc = parsedPage ? visibleRecipeDocument(std::move(parsedPage), deadline)
                              : visibleRecipeDocument(page.html, deadline);
  QString title = doc->textContent(doc->first(u"title"_s)).trimmed();
  const HtmlNode body = doc->body();
  // The title is put in front so that text patterns can match it too; without a body it is all
  // there is.
  const QString text = title + u"\n"_s + (body.isNull() ? QString() : doc->textContent(body));
  const QString url = page.url.toString(QUrl::FullyEncoded);
  if (deadline.hasExpired()) throw RecipeExtractionTimeout();

  // An empty reason with the flag set reports verification; the other outcomes leave the flag
  // false.
  if (signalMatches(policy.verification, url, text, *doc)) return {std::nullopt, true};
  // Tried in this order, so a page that matches both login and blocked is reported as
  // loginRequired. These signals also win over the HTTP status and apply even when default
  // detection is off.
  const std::pair<const RecipePageSignals*, RecipeImportFailureReason> groups[] = {
      {&policy.login, RecipeImportFailureReason::loginRequired},
      {&policy.blocked, RecipeImportFailureReason::accessDenied},
      {&policy.rateLimited, RecipeImportFailureReason::rateLimited},
      {&policy.temporaryFailure, RecipeImportFailureReason::temporaryFailure},
  };
  for (const auto& [signal, reason] : groups)
    if (signalMatches(*signal, url, text, *doc)) return {reason, false};

  const auto statusReason = recipeFailureReasonForStatus(page.statusCode);
  // A status that already means rate limiting or a temporary failure is kept as it is. Any other
  // status result can still be replaced by a more exact guess from the page.
  if (statusReason != RecipeImportFailureReason::rateLimited &&
      statusReason != RecipeImportFailureReason::temporaryFailure && policy.useDefaultDetection) {
    // The heading stands in for a missing title in the title tests below.
    if (title.isEmpty()) title = doc->textContent(doc->first(u"h1"_s)).trimmed();
    // Anchored at the start: "502 Bad Gateway" matches, while an article called "Fixing a Bad
    // Gateway" does not.
    static const QRegularExpression gateway(
        uR"(^(?:50[0234]\s+)?(?:bad gateway|service unavailable|gateway timeout)\b)"_s,
        QRegularExpression::CaseInsensitiveOption);
    if (gateway.match(title).hasMatch()) return {RecipeImportFailureReason::temporaryFailure, false};
    // The draft's title is not asked about, since a login page has one as well. A cover address
    // that is present but empty counts as missing.
    const bool nothingButTitle = recipeIsBlank(result.description) && result.ingredients.isEmpty() &&
                                 result.steps.isEmpty() && (!result.coverImageUrl || result.coverImageUrl->isEmpty()) &&
                                 result.images.isEmpty();
    if (nothingButTitle) {
      // The word must be followed by a space, a separator or the end, so "Login | Site" matches
      // and "Logins explained" does not. A password field alone also decides, but only because the
      // draft holds no content; many ordinary pages carry a login form.
      static const QRegularExpression loginTitle(u"^(?:sign\\s*in|log\\s*in|login|登录|登入)(?:\\s|$|[|\u2014-])"_s,
                                                 QRegularExpression::CaseInsensitiveOption);
      if (doc->matchesAny(u"input[type=\"password\"]"_s) || loginTitle.match(title).hasMatch())
        return {RecipeImportFailureReason::loginRequired, false};
    }
    // Needs a whole path segment: /captcha/start matches, /verify-eggs does not.
    static const QRegularExpression verifyPath(
        u"/(?:captcha|humancheck|humancheck_captcha_redirect|challenge|verify)(?:/|$)"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression verifyTitle(
        u"^(?:请(?:先)?完成)?(?:滑动验证|安全检查|人机验证|验证码|captcha|please verify|just a moment)(?:\\s|$|[.!！。])"_s,
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression scriptMarker(u"jsvmprt|humancheck"_s, QRegularExpression::CaseInsensitiveOption);
    // Path and title are strong enough to count even when a draft was read from the page.
    bool verify = verifyPath.match(page.url.path(QUrl::FullyEncoded)).hasMatch() || verifyTitle.match(title).hasMatch();
    // These looser markers can appear anywhere in the text, so they are tried only on an empty
    // draft; a real recipe may mention one.
    if (!verify && result.isEmpty()) {
      const QString lower = text.toLower();
      for (const QString& m : verificationMarkers()) verify = verify || lower.contains(m);
      // Searches the raw HTML, because the scripts were removed from the document above.
      verify = verify || scriptMarker.match(page.html).hasMatch();
    }
    if (verify) return {std::nullopt, true};
  }
  // No page test matched, so the status alone decides.
  return {statusReason, false};
}
