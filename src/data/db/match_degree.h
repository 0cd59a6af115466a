#pragma once

#include "data/info/recipe_info.h"

#include <QString>
#include <QStringList>

#include <optional>

// The scorers of the searches, all in one place.

// Where a search word was found; it also picks the weights of the score.
enum class MatchDegreeType { none, title, food, content, exp, tag };

// The score added once per word: when the whole text equals the word, or else when it
// contains the word.
struct MatchDegreeWeights {
  qint64 equal = 0;
  qint64 contained = 0;
};

MatchDegreeWeights matchDegreeWeights(MatchDegreeType kind);

// The score of one text: for each word (a repeated word counts again) the equal weight when
// the text is exactly the word, else the contained weight when the text holds it
// (case-sensitive); 0 for no words or an absent or empty text.
qint64 matchDegreeText(const QStringList& words, const std::optional<QString>& text, MatchDegreeType kind);

// The score of a search hit for one pass: the name; the ingredient names; the description
// and the step texts (which weigh like ingredient lines); the note texts; the tag names.
qint64 getMatchDegree(const QStringList& words, const RecipeInfo& hit, MatchDegreeType kind);
