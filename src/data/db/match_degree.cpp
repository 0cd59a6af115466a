/*
 * Scores how well a recipe matches the search words. getMatchDegree picks the recipe's texts for
 * one kind of match, sumOver adds up the scores of a list's items, and both rely on
 * matchDegreeText, which takes its weights from matchDegreeWeights. Nothing is kept between calls.
 */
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
  // For the title "egg soup", the words "egg" and "egg soup" give 99999 + 999999 = 1099998. An
  // empty word counts as contained, because contains is true for an empty string.
  for (const QString& word : words) {
    if (*text == word)
      score += weights.equal;
    else if (text->contains(word))
      score += weights.contained;
  }
  return score;
}

namespace {
// Each item is scored by itself, so a word found in three items counts three times; an absent list
// gives 0.
template <typename List, typename TextOf>
qint64 sumOver(const QStringList& words, const std::optional<List>& list, MatchDegreeType kind, TextOf text) {
  if (!list) return 0;
  qint64 score = 0;
  for (const auto& item : *list) score += matchDegreeText(words, text(item), kind);
  return score;
}
}  // namespace

qint64 getMatchDegree(const QStringList& words, const RecipeInfo& hit, MatchDegreeType kind) {
  if (words.isEmpty()) return 0;
  switch (kind) {
  case MatchDegreeType::title: return matchDegreeText(words, hit.recipeName, MatchDegreeType::title);
  case MatchDegreeType::food:
    if (FoodInfo::isNull(hit.foodList)) return 0;
    return sumOver(
        words, hit.foodList, MatchDegreeType::food, [](const FoodInfo& line) -> const auto& { return line.name; });
  // A word contained in the description and in two steps scores 9 + 3333 + 3333 = 6675.
  case MatchDegreeType::content: {
    const qint64 description = matchDegreeText(words, hit.recipeDescription, MatchDegreeType::content);
    if (StepInfo::isNull(hit.stepList)) return description;
    // Step texts weigh like ingredient lines, far above the description.
    return description + sumOver(
                             words, hit.stepList, MatchDegreeType::food,
                             [](const StepInfo& step) -> const auto& { return step.description; });
  }
  case MatchDegreeType::exp:
    return sumOver(
        words, hit.expList, MatchDegreeType::exp,
        [](const ExperienceInfo& note) -> const auto& { return note.content; });
  case MatchDegreeType::tag:
    return sumOver(
        words, hit.tagList, MatchDegreeType::tag, [](const TagInfo& tag) -> const auto& { return tag.tagName; });
  case MatchDegreeType::none: break;
  }
  return 0;
}
