#include "data/db/match_degree.h"

MatchDegreeWeights matchDegreeWeights(MatchDegreeType kind) {
  switch (kind) {
  case MatchDegreeType::title: return {999999, 99999};
  case MatchDegreeType::food: return {9999, 3333};
  case MatchDegreeType::content: return {9, 9};
  case MatchDegreeType::exp: return {9, 9};
  case MatchDegreeType::tag: return {9999, 3333};
  case MatchDegreeType::none: break;
  }
  return {0, 0};
}

qint64 matchDegreeText(const QStringList& words, const std::optional<QString>& text, MatchDegreeType kind) {
  if (words.isEmpty() || !text || text->isEmpty()) return 0;
  const MatchDegreeWeights weights = matchDegreeWeights(kind);
  qint64 score = 0;
  for (const QString& word : words) {
    if (*text == word)
      score += weights.equal;
    else if (text->contains(word))
      score += weights.contained;
  }
  return score;
}
