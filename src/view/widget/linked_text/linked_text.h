#pragma once

#include "data/info/show_recipe_info.h"
#include "term_matcher.h"

#include <QList>
#include <QString>

#include <optional>

// A stretch of a recipe text as the linked text view shows it.
struct LinkedRun {
  enum Kind { plain, address, term };
  Kind kind = plain;
  QString text;
  bool operator==(const LinkedRun&) const = default;
};

// Cutting recipe texts into web addresses, recipe-name links and plain stretches.
namespace linked_text {

// Web addresses (http://, https://, "www.") first; then, in each plain stretch only, the terms.
QList<LinkedRun> split(const QString& text, const TermMatcher& matcher);
// Styled text for a QML Text: each run escaped; a link's address is "run:<index>", never the
// run's own text, so nothing in the text can make a link or markup.
QString styledText(const QList<LinkedRun>& runs, const QString& leading = {});
// The run index of a "run:<index>" link, none for anything else.
std::optional<int> runIndex(const QString& link, qsizetype runCount);
// The address an address run opens ("www." gets "http://").
QString openableAddress(const QString& addressRun);
// Recipes whose shown name equals the term, both lower-cased.
QList<ShowRecipeInfo> matchRecipes(const QString& term, const QList<ShowRecipeInfo>& recipes);

}  // namespace linked_text
