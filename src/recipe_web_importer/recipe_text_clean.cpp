#include "recipe_web_importer/recipe_text_clean.h"

#include "recipe_web_importer/html_document.h"

#include <QRegularExpression>
#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

bool looksLikeMarkup(const QString& text) {
  static const QRegularExpression re(u"&(?:#[0-9]+|#[xX][0-9a-fA-F]+|[A-Za-z][A-Za-z0-9]{1,31});?|<[A-Za-z/!]"_s);
  return re.match(text).hasMatch();
}

// The text as a browser shows it inside an element, with block ends and <br> as line breaks.
QString readAsHtml(const QString& text) {
  static const QRegularExpression breaks(
      u"<br\\s*/?>|</?(?:p|div|li|ol|ul|h[1-6]|tr|section|article|blockquote)\\b[^>]*>"_s,
      QRegularExpression::CaseInsensitiveOption);
  QString marked = text;
  marked.replace(breaks, u"\n"_s);
  const HtmlDocument doc(u"<!doctype html><html><body>"_s + marked + u"</body></html>"_s);
  const HtmlNode body = doc.body();
  return body.isNull() ? QString() : doc.textContent(body);
}

}  // namespace

QString recipeCleanText(const QString& text, RecipeTextForm form, bool markup) {
  QString t = text;
  if (markup) {
    for (int pass = 0; pass < 2 && looksLikeMarkup(t); ++pass) t = readAsHtml(t);
  }
  QStringList kept;
  for (QStringView line : QStringView(t).split(u'\n')) {
    // simplified() collapses every white space, no-break spaces included.
    const QString clean = line.toString().simplified();
    if (!clean.isEmpty()) kept.append(clean);
  }
  return kept.join(form == RecipeTextForm::lines ? u"\n"_s : u" "_s);
}
