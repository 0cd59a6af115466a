/*
 * Measures the texts of recipes, cooking notes and tags against the bounds in the header and gives
 * the first breach as an English reason, or none. A recipe record and a recipe file are both first
 * copied into a RecipeTexts, so they pass through one shared list of checks; the record then adds
 * its uid, origin, derived texts and notes. Checks run in the order written and stop at the first
 * failure, so a reason names one field only. That reason is for the thrown error, while userText()
 * is the separate translated message.
 */
#include "data/info/record_limits.h"

#include "data/info/experience_info.h"
#include "data/info/info_tr.h"
#include "data/info/recipe_file_info_v1.h"
#include "data/info/recipe_info.h"
#include "data/info/tag_info.h"

using namespace Qt::StringLiterals;

QString RecordLimitError::userText() { return infoTr(u"内容过长或无效，未保存"_s); }

namespace RecordLimits {

namespace {

// A size equal to the limit passes. A recipe name of 1001 units gives "recipe name has 1001
// characters, the limit is 1000".
std::optional<QString> tooLong(const QString& field, qsizetype size, qsizetype limit) {
  if (size <= limit) return std::nullopt;
  return field + u" has "_s + QString::number(size) + u" characters, the limit is "_s + QString::number(limit);
}

std::optional<QString> tooLong(const QString& field, const std::optional<QString>& text, qsizetype limit) {
  return text ? tooLong(field, text->size(), limit) : std::nullopt;
}

// The count is checked before the texts, so an oversized list is refused without walking it. Both
// bounds are inclusive, and an empty list passes.
std::optional<QString> eachTooLong(const QString& field, const QStringList& texts, qsizetype count, qsizetype limit) {
  if (auto why = tooLong(field + u" count"_s, texts.size(), count)) return why;
  for (const QString& text : texts) {
    if (auto why = tooLong(field, text.size(), limit)) return why;
  }
  return std::nullopt;
}

// Takes the checks as callables, not as results, so that nothing is measured after a reason has
// been found. The comma fold keeps them in argument order.
template <typename... Checks> std::optional<QString> firstOf(Checks... checks) {
  std::optional<QString> out;
  ((out ? void() : void(out = checks())), ...);
  return out;
}

void appendIf(QStringList& out, const std::optional<QString>& text) {
  if (text) out << *text;
}

}  // namespace

std::optional<QString> uidRefusal(const QString& uid) {
  if (uid.isEmpty()) return u"uid is empty"_s;
  // Checked before the loop, which therefore looks at no more than kMaxUid characters.
  if (auto why = tooLong(u"uid"_s, uid.size(), kMaxUid)) return why;
  for (const QChar c : uid) {
    // NUL, line breaks and the like would cut or split the uid wherever it is used as text.
    if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format ||
        c.category() == QChar::Separator_Line || c.category() == QChar::Separator_Paragraph) {
      // The padding gives at least four hex digits: a line feed is reported as U+000a.
      return u"uid holds the control character U+"_s + QString::number(c.unicode(), 16).rightJustified(4, u'0');
    }
  }
  return std::nullopt;
}

// Names and amounts are separate entries in the ingredient list, so its count bound is doubled:
// 2000 ingredients with both give 4000 texts.
std::optional<QString> refusal(const RecipeTexts& t) {
  return firstOf([&] { return tooLong(u"recipe name"_s, t.name, kMaxName); },
                 [&] { return tooLong(u"recipe description"_s, t.description, kMaxDescription); },
                 [&] { return tooLong(u"servings text"_s, t.people, kMaxShortText); },
                 [&] { return tooLong(u"origin address"_s, t.originUri, kMaxAddress); },
                 [&] { return eachTooLong(u"step"_s, t.steps, kMaxSteps, kMaxStepText); },
                 [&] { return eachTooLong(u"ingredient"_s, t.ingredients, 2 * kMaxIngredients, kMaxIngredientText); },
                 [&] { return eachTooLong(u"tag name"_s, t.tags, kMaxTags, kMaxTagName); });
}

std::optional<QString> refusal(const RecipeInfo& recipe) {
  RecipeTexts texts;
  texts.name = recipe.recipeName;
  texts.description = recipe.recipeDescription;
  texts.people = recipe.people;
  texts.originUri = recipe.originUri;
  // An absent list is read as an empty one, and a step without a description adds no entry, so it
  // does not count towards kMaxSteps.
  for (const auto& step : recipe.stepList.value_or(QList<StepInfo>())) appendIf(texts.steps, step.description);
  for (const auto& food : recipe.foodList.value_or(QList<FoodInfo>())) {
    appendIf(texts.ingredients, food.name);
    appendIf(texts.ingredients, food.proportion);
  }
  for (const auto& tag : recipe.tagList.value_or(QList<TagInfo>())) texts.tags << tag.tagName;
  return firstOf([&] { return uidRefusal(recipe.uid); }, [&] { return refusal(texts); },
                 [&] { return tooLong(u"origin"_s, recipe.origin, kMaxAddress); },
                 [&] { return tooLong(u"step text"_s, recipe.stepText, kMaxDerivedText); },
                 [&] { return tooLong(u"search text"_s, recipe.fuzzySearch, kMaxDerivedText); },
                 [&]() -> std::optional<QString> {
                   // Notes carried inside a recipe meet the same rules as a note on its own, uid
                   // included, so one bad note refuses the whole recipe.
                   for (const auto& note : recipe.expList.value_or(QList<ExperienceInfo>())) {
                     if (auto why = refusal(note)) return why;
                   }
                   return std::nullopt;
                 });
}

// This form supplies neither a uid nor tags, so the tag list stays empty and its check passes.
std::optional<QString> refusal(const RecipeFileInfoV1& recipe) {
  RecipeTexts texts;
  texts.name = recipe.name;
  texts.description = recipe.description;
  texts.people = recipe.people;
  texts.originUri = recipe.originUri;
  for (const auto& step : recipe.stepList.value_or(QList<StepFileInfoV1>())) appendIf(texts.steps, step.text);
  for (const auto& food : recipe.foodList.value_or(QList<FoodFileInfoV1>())) {
    appendIf(texts.ingredients, food.name);
    appendIf(texts.ingredients, food.proportion);
  }
  return refusal(texts);
}

std::optional<QString> refusal(const ExperienceInfo& note) {
  return firstOf([&] { return uidRefusal(note.uid); },
                 [&] { return tooLong(u"cooking note"_s, note.content, kMaxNote); },
                 [&] { return tooLong(u"cooking note voice text"_s, note.voiceText, kMaxNote); });
}

std::optional<QString> refusal(const TagInfo& tag) {
  return firstOf([&] { return uidRefusal(tag.uid); }, [&] { return tooLong(u"tag name"_s, tag.tagName.size(), kMaxTagName); });
}

}  // namespace RecordLimits
