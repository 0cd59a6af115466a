/*
 * Cuts text into plain, term and address runs and renders them as styled text. Addresses are found
 * first and terms only in the stretches between, so a term inside an address gets no link of its
 * own. Each link carries its run's list index, which runIndex reads back, so rendering and lookup
 * need the same run list.
 */
#include "linked_text.h"

#include "controller/recipe_controller.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace linked_text {

namespace {

const QRegularExpression& addressPattern() {
  // Stops at white space, quotes, angle brackets and full-width punctuation that ends a
  // sentence in Chinese text.
  static const QRegularExpression pattern(
      u"(?:https?://|www\\.)[^\\s<>\"'\u3002\uff0c\uff01\uff1f\uff1b\uff1a\u3001\uff08\uff09\u300a\u300b]+"_s,
      QRegularExpression::CaseInsensitiveOption);
  return pattern;
}

// Punctuation that usually closes the sentence rather than belonging to the address.
qsizetype trimmedAddressEnd(const QString& text, qsizetype start, qsizetype end) {
  static const QString trailing = u".,;:!?)]}"_s;
  while (end > start && trailing.contains(text.at(end - 1))) --end;
  return end;
}

// Relies on the matches coming in ascending order without overlap, since the position just jumps
// to the end of the last one.
void appendPlain(QList<LinkedRun>& runs, const QString& text, const TermMatcher& matcher) {
  if (text.isEmpty()) return;
  qsizetype at = 0;
  for (const TermMatcher::Match& match : matcher.findAll(text)) {
    if (match.start > at) runs.append({LinkedRun::plain, text.mid(at, match.start - at)});
    runs.append({LinkedRun::term, text.mid(match.start, match.length)});
    at = match.start + match.length;
  }
  if (at < text.size()) runs.append({LinkedRun::plain, text.mid(at)});
}

// Escaping comes first; otherwise the inserted break tags would be escaped too.
QString escapedLines(const QString& text) { return text.toHtmlEscaped().replace(u'\n', u"<br>"_s); }

}  // namespace

QList<LinkedRun> split(const QString& text, const TermMatcher& matcher) {
  QList<LinkedRun> runs;
  qsizetype at = 0;
  auto it = addressPattern().globalMatch(text);
  while (it.hasNext()) {
    const QRegularExpressionMatch m = it.next();
    const qsizetype start = m.capturedStart();
    const qsizetype end = trimmedAddressEnd(text, start, m.capturedEnd());
    if (end - start <= 4) continue;
    appendPlain(runs, text.mid(at, start - at), matcher);
    runs.append({LinkedRun::address, text.mid(start, end - start)});
    at = end;
  }
  appendPlain(runs, text.mid(at), matcher);
  return runs;
}

QString styledText(const QList<LinkedRun>& runs, const QString& leading) {
  QString out = escapedLines(leading);
  for (qsizetype i = 0; i < runs.size(); ++i) {
    const LinkedRun& run = runs.at(i);
    if (run.kind == LinkedRun::plain) {
      out += escapedLines(run.text);
    } else {
      out += u"<a href=\"run:"_s + QString::number(i) + u"\">"_s + escapedLines(run.text) + u"</a>"_s;
    }
  }
  return out;
}

// Gives none for a non-numeric index or one outside the list: with two runs "run:1" gives 1 and
// "run:2" none.
std::optional<int> runIndex(const QString& link, qsizetype runCount) {
  if (!link.startsWith(u"run:"_s)) return std::nullopt;
  bool ok = false;
  const int index = link.mid(4).toInt(&ok);
  if (!ok || index < 0 || index >= runCount) return std::nullopt;
  return index;
}

QString openableAddress(const QString& addressRun) {
  if (addressRun.startsWith(u"www."_s, Qt::CaseInsensitive)) return u"http://"_s + addressRun;
  return addressRun;
}

// Compares whole names without regard to case and keeps the list order; recipes sharing a name are
// all returned.
QList<ShowRecipeInfo> matchRecipes(const QString& term, const QList<ShowRecipeInfo>& recipes) {
  QList<ShowRecipeInfo> found;
  const QString wanted = term.toLower();
  for (const ShowRecipeInfo& recipe : recipes) {
    if (recipeNameShow(recipe).toLower() == wanted) found.append(recipe);
  }
  return found;
}

}  // namespace linked_text
