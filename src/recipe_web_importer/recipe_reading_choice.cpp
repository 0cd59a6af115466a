#include "recipe_web_importer/recipe_reading_choice.h"

#include "recipe_web_importer/recipe_rule_extractor.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>

#include <algorithm>
#include <functional>

using namespace Qt::StringLiterals;

namespace {

// One compared field: which reading is richer in it, how much each has (for the trace) and how
// to take the generic one's.
struct FieldMeasure {
  const char* name;
  bool genericRicher;
  bool siteRicher;
  qsizetype site;
  qsizetype generic;
  std::function<void(RecipeImportDraft&, const RecipeImportDraft&)> take;
};

qsizetype present(const std::optional<QString>& text) { return recipeIsBlank(text) ? 0 : 1; }

const QString& titleSeparators() {
  static const QString separators = u"|-\u2013\u2014:\u00b7/\u00bb\u2022"_s;
  return separators;
}

// Whether outer is inner with words beside it that a separator sets apart ("Shakshuka |
// Kitchen", "Kitchen - Shakshuka"): a site name around the title, not more of it.
bool wrapsWithSiteName(const QString& outer, const QString& inner) {
  auto wrapped = [](QStringView rest) {
    rest = rest.trimmed();
    return !rest.isEmpty() && (titleSeparators().contains(rest.front()) || titleSeparators().contains(rest.back()));
  };
  if (outer.startsWith(inner, Qt::CaseInsensitive) && wrapped(QStringView(outer).mid(inner.size()))) return true;
  if (outer.endsWith(inner, Qt::CaseInsensitive) && wrapped(QStringView(outer).chopped(inner.size()))) return true;
  return false;
}

// A site title that is the generic reading's title with a site name beside it, or a short part
// of it (a tag such as the dish's kind), counts as less than the recipe's own title.
qsizetype titleMeasure(const std::optional<QString>& site, const std::optional<QString>& generic) {
  if (recipeIsBlank(site)) return 0;
  if (recipeIsBlank(generic)) return 1;
  const QString s = site->trimmed(), g = generic->trimmed();
  if (s.size() > g.size()) return wrapsWithSiteName(s, g) ? 0 : 1;
  if (s.size() * 2 <= g.size() && g.contains(s, Qt::CaseInsensitive) && !wrapsWithSiteName(g, s)) return 0;
  return 1;
}

// The distinct pictures of a draft, its cover among them.
qsizetype pictureCount(const RecipeImportDraft& d) {
  QSet<QString> all(d.images.cbegin(), d.images.cend());
  if (!recipeIsBlank(d.coverImageUrl)) all.insert(d.coverImageUrl->trimmed());
  return all.size();
}

// What a reading of lines or steps holds: its words and numbers (each character alone in
// scripts written without spaces), with counts that tell readings of the same content apart.
struct Content {
  QHash<QString, int> tokens;
  qsizetype total = 0;
  qsizetype entries = 0;     // lines or steps, headings not counted
  qsizetype withAmount = 0;  // lines that carry an amount
  qsizetype groups = 0;
  qsizetype words = 0;  // runs between white space: a reading that lost the page's spaces has fewer
  qsizetype pictures = 0;
  bool weak = false;

  void add(const QString& text) {
    static const QRegularExpression space(u"\\s+"_s);
    words += text.split(space, Qt::SkipEmptyParts).size();
    QString run;
    auto endRun = [&] {
      if (run.isEmpty()) return;
      ++tokens[run];
      ++total;
      run.clear();
    };
    for (const QChar c : text) {
      if (!c.isLetterOrNumber()) {
        endRun();
        continue;
      }
      const QChar::Script script = c.script();
      if (script == QChar::Script_Han || script == QChar::Script_Hiragana || script == QChar::Script_Katakana) {
        endRun();
        run = c;
        endRun();
        continue;
      }
      run += c.toLower();
    }
    endRun();
  }

  // Of the tokens here, how many the other reading has too.
  [[nodiscard]] qsizetype sharedWith(const Content& other) const {
    qsizetype shared = 0;
    for (auto it = tokens.cbegin(); it != tokens.cend(); ++it)
      shared += std::min(it.value(), other.tokens.value(it.key()));
    return shared;
  }
};

// A number, a fraction or one of the words that stand for an amount.
bool carriesAmount(const QString& text) {
  static const QStringList words{u"适量"_s, u"少许"_s, u"少量"_s,   u"適量"_s,
                                 u"少々"_s, u"약간"_s, u"적당량"_s, u"半"_s};
  for (const QChar c : text)
    if (c.isDigit() || c.category() == QChar::Number_Other || c.category() == QChar::Number_Letter) return true;
  return std::any_of(words.cbegin(), words.cend(), [&](const QString& w) { return text.contains(w); });
}

Content contentOf(const QList<RecipeImportIngredient>& lines, bool weak) {
  Content c;
  c.weak = weak;
  for (const auto& line : lines) {
    if (line.isGroup) {
      ++c.groups;
      continue;
    }
    const QString name = line.name.value_or(QString()), amount = line.amount.value_or(QString());
    c.add(name);
    c.add(amount);
    ++c.entries;
    if (!amount.trimmed().isEmpty() || carriesAmount(name)) ++c.withAmount;
  }
  return c;
}

Content contentOf(const QList<RecipeImportStep>& steps, bool weak) {
  Content c;
  c.weak = weak;
  for (const auto& step : steps) {
    c.add(step.text.value_or(QString()));
    ++c.entries;
    if (!recipeIsBlank(step.imageUrl)) ++c.pictures;
  }
  return c;
}

// Holds at least this share of the other's content: the same words, up to spelling and
// punctuation that differ between a page's forms.
constexpr double kHolds = 0.9;

// sameContentBetter decides between two readings that hold the same content: > 0 for the
// challenger, < 0 for the current one, 0 for neither.
template <typename Better>
bool moreComplete(const Content& b, const Content& a, Better sameContentBetter, qsizetype (*score)(const Content&)) {
  if (b.entries == 0) return false;
  if (a.entries == 0) return true;
  if (a.total == 0 || b.total == 0) {
    // Steps that are only pictures: text beats none, else more steps, then more pictures.
    if (a.total != b.total) return b.total > 0;
    return b.entries != a.entries ? b.entries > a.entries : b.pictures > a.pictures;
  }
  const qsizetype shared = b.sharedWith(a);
  const bool bHoldsA = double(shared) >= kHolds * double(a.total);
  const bool aHoldsB = double(shared) >= kHolds * double(b.total);
  if (bHoldsA && aHoldsB) return sameContentBetter(b, a) > 0;
  if (bHoldsA) return true;
  if (aHoldsB) return false;
  if (a.weak != b.weak) return a.weak;
  return score(b) > score(a);
}

int compareBy(std::initializer_list<qsizetype> differences) {
  for (const qsizetype d : differences)
    if (d != 0) return d > 0 ? 1 : -1;
  return 0;
}

}  // namespace

bool recipeIngredientsMoreComplete(const QList<RecipeImportIngredient>& challenger, bool challengerWeak,
                                   const QList<RecipeImportIngredient>& current, bool currentWeak) {
  const Content b = contentOf(challenger, challengerWeak), a = contentOf(current, currentWeak);
  return moreComplete(
      b, a,
      [](const Content& x, const Content& y) {
        // Amounts kept, groups kept, the page's spaces kept, then no line cut in pieces.
        return compareBy({x.withAmount - y.withAmount, x.groups - y.groups, x.words - y.words, y.entries - x.entries});
      },
      [](const Content& c) { return c.entries + c.withAmount; });
}

bool recipeStepsMoreComplete(const QList<RecipeImportStep>& challenger, bool challengerWeak,
                             const QList<RecipeImportStep>& current, bool currentWeak) {
  const Content b = contentOf(challenger, challengerWeak), a = contentOf(current, currentWeak);
  return moreComplete(
      b, a,
      [](const Content& x, const Content& y) {
        return compareBy({x.entries - y.entries, x.pictures - y.pictures, x.words - y.words});
      },
      [](const Content& c) { return c.entries; });
}

RecipeReadingChoice recipeChooseRicherReading(const RecipeImportDraft& site, const RecipeImportDraft& generic) {
  auto counted = [](const char* name, qsizetype siteValue, qsizetype genericValue,
                    std::function<void(RecipeImportDraft&, const RecipeImportDraft&)> take) {
    return FieldMeasure{name,         genericValue > siteValue, siteValue > genericValue, siteValue,
                        genericValue, std::move(take)};
  };
  const bool genericLines = recipeIngredientsMoreComplete(generic.ingredients, generic.ingredientsFromHeadings,
                                                          site.ingredients, site.ingredientsFromHeadings);
  const bool siteLines =
      !genericLines && recipeIngredientsMoreComplete(site.ingredients, site.ingredientsFromHeadings,
                                                     generic.ingredients, generic.ingredientsFromHeadings);
  const bool genericSteps =
      recipeStepsMoreComplete(generic.steps, generic.stepsFromHeadings, site.steps, site.stepsFromHeadings);
  const bool siteSteps = !genericSteps && recipeStepsMoreComplete(site.steps, site.stepsFromHeadings, generic.steps,
                                                                  generic.stepsFromHeadings);
  const QList<FieldMeasure> fields{
      counted("title", titleMeasure(site.title, generic.title), present(generic.title),
              [](RecipeImportDraft& d, const RecipeImportDraft& g) { d.title = g.title; }),
      counted("description", present(site.description), present(generic.description),
              [](RecipeImportDraft& d, const RecipeImportDraft& g) { d.description = g.description; }),
      counted("pictures", pictureCount(site), pictureCount(generic),
              [](RecipeImportDraft& d, const RecipeImportDraft& g) {
                if (recipeIsBlank(d.coverImageUrl)) d.coverImageUrl = g.coverImageUrl;
                d.images = g.images;
              }),
      {"ingredients", genericLines, siteLines, site.ingredients.size(), generic.ingredients.size(),
       [](RecipeImportDraft& d, const RecipeImportDraft& g) {
         d.ingredients = g.ingredients;
         d.ingredientsFromHeadings = g.ingredientsFromHeadings;
       }},
      {"steps", genericSteps, siteSteps, site.steps.size(), generic.steps.size(),
       [](RecipeImportDraft& d, const RecipeImportDraft& g) {
         d.steps = g.steps;
         d.stepsFromHeadings = g.stepsFromHeadings;
       }},
  };
  QStringList genericRicher;
  bool siteRicher = false;
  for (const auto& f : fields) {
    if (f.genericRicher)
      genericRicher.append(QString::fromLatin1(f.name) + u" "_s + QString::number(f.site) + u"<"_s +
                           QString::number(f.generic));
    else if (f.siteRicher)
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
    choice.event =
        u"reading-generic:"_s + generic.ruleId + u":"_s + site.ruleId + u" poorer in "_s + genericRicher.join(u", "_s);
    return choice;
  }
  choice.kind = RecipeReadingChoice::Kind::merged;
  choice.draft = site;
  for (const auto& f : fields)
    if (f.genericRicher) f.take(choice.draft, generic);
  choice.draft.confidence = RecipeRuleExtractor::confidence(choice.draft);
  choice.event = u"reading-merged:"_s + site.ruleId + u"+"_s + generic.ruleId + u":"_s + genericRicher.join(u", "_s);
  return choice;
}
