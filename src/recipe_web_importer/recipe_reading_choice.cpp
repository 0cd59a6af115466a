#include "recipe_web_importer/recipe_reading_choice.h"

#include "recipe_web_importer/recipe_rule_extractor.h"

#include <QSet>
#include <QStringList>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// One compared field: how much each reading has of it and how to take the generic one's.
struct FieldMeasure {
  const char* name;
  qsizetype site;
  qsizetype generic;
  std::function<void(RecipeImportDraft&, const RecipeImportDraft&)> take;
};

qsizetype present(const std::optional<QString>& text) { return recipeIsBlank(text) ? 0 : 1; }

// A site title that is the generic reading's title and a site name after a separator
// ("Shakshuka | Kitchen", "Kitchen - Shakshuka") counts as less than the recipe's own title.
qsizetype titleMeasure(const std::optional<QString>& site, const std::optional<QString>& generic) {
  if (recipeIsBlank(site)) return 0;
  if (recipeIsBlank(generic)) return 1;
  const QString s = site->trimmed(), g = generic->trimmed();
  if (s.size() <= g.size()) return 1;
  static const QString separators = u"|-\u2013\u2014:\u00b7/\u00bb\u2022"_s;
  auto wrapped = [&](QStringView rest) {
    rest = rest.trimmed();
    return !rest.isEmpty() && (separators.contains(rest.front()) || separators.contains(rest.back()));
  };
  if (s.startsWith(g, Qt::CaseInsensitive) && wrapped(QStringView(s).mid(g.size()))) return 0;
  if (s.endsWith(g, Qt::CaseInsensitive) && wrapped(QStringView(s).chopped(g.size()))) return 0;
  return 1;
}

// The distinct pictures of a draft, its cover among them.
qsizetype pictureCount(const RecipeImportDraft& d) {
  QSet<QString> all(d.images.cbegin(), d.images.cend());
  if (!recipeIsBlank(d.coverImageUrl)) all.insert(d.coverImageUrl->trimmed());
  return all.size();
}

}  // namespace

RecipeReadingChoice recipeChooseRicherReading(const RecipeImportDraft& site, const RecipeImportDraft& generic) {
  auto listCount = [&](qsizetype siteCount, qsizetype genericCount, bool genericWeak) {
    return genericWeak && siteCount > 0 ? std::min(genericCount, siteCount) : genericCount;
  };
  const QList<FieldMeasure> fields{
      {"title", titleMeasure(site.title, generic.title), present(generic.title),
       [](RecipeImportDraft& d, const RecipeImportDraft& g) { d.title = g.title; }},
      {"description", present(site.description), present(generic.description),
       [](RecipeImportDraft& d, const RecipeImportDraft& g) { d.description = g.description; }},
      {"pictures", pictureCount(site), pictureCount(generic),
       [](RecipeImportDraft& d, const RecipeImportDraft& g) {
         if (recipeIsBlank(d.coverImageUrl)) d.coverImageUrl = g.coverImageUrl;
         d.images = g.images;
       }},
      {"ingredients", site.ingredients.size(),
       listCount(site.ingredients.size(), generic.ingredients.size(), generic.ingredientsFromHeadings),
       [](RecipeImportDraft& d, const RecipeImportDraft& g) {
         d.ingredients = g.ingredients;
         d.ingredientsFromHeadings = g.ingredientsFromHeadings;
       }},
      {"steps", site.steps.size(), listCount(site.steps.size(), generic.steps.size(), generic.stepsFromHeadings),
       [](RecipeImportDraft& d, const RecipeImportDraft& g) {
         d.steps = g.steps;
         d.stepsFromHeadings = g.stepsFromHeadings;
       }},
  };
  QStringList genericRicher;
  bool siteRicher = false;
  for (const auto& f : fields) {
    if (f.generic > f.site)
      genericRicher.append(QString::fromLatin1(f.name) + u" "_s + QString::number(f.site) + u"<"_s +
                           QString::number(f.generic));
    else if (f.site > f.generic)
      siteRicher = true;
  }
  RecipeReadingChoice choice;
  if (genericRicher.isEmpty()) {
    choice.kind = RecipeReadingChoice::Kind::site;
    choice.draft = site;
    choice.event = u"reading-site:"_s + site.ruleId + u":as rich as "_s + generic.ruleId;
    return choice;
  }
  if (!siteRicher) {
    choice.kind = RecipeReadingChoice::Kind::generic;
    choice.draft = generic;
    choice.event = u"reading-generic:"_s + generic.ruleId + u":"_s + site.ruleId + u" poorer in "_s +
                   genericRicher.join(u", "_s);
    return choice;
  }
  choice.kind = RecipeReadingChoice::Kind::merged;
  choice.draft = site;
  for (const auto& f : fields)
    if (f.generic > f.site) f.take(choice.draft, generic);
  choice.draft.confidence = RecipeRuleExtractor::confidence(choice.draft);
  choice.event = u"reading-merged:"_s + site.ruleId + u"+"_s + generic.ruleId + u":"_s + genericRicher.join(u", "_s);
  return choice;
}
