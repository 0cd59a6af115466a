/*
 * All rows come from one mt19937 passed by reference through the helpers, so the order of draws is
 * part of the result: a draw added or moved changes the rows after it. The tags are written first,
 * then for each recipe the recipe itself, its tag links and, for some, notes, all in one
 * transaction. makeRecipe chooses a language and takes its words from that Vocabulary; fill later
 * works out the same language from the finished name. Templates carry the marks %1, %2 and %3,
 * which are replaced just before a text is stored.
 */
#include "search_corpus.h"

#include "data/db/daos.h"

#include <QStringList>

#include <random>

using namespace Qt::StringLiterals;

namespace {

using Rng = std::mt19937;

// Both ends are included, and lo must not be above hi. The C++ standard fixes the engine's
// sequence but not how a distribution uses it, so one seed promises equal rows only with the same
// standard library.
int between(Rng& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
bool chance(Rng& rng, double p) { return std::bernoulli_distribution(p)(rng); }
// The list must not be empty, as the range would then be 0 to -1. The result refers into the list,
// so it holds only while the list lives unchanged.
const QString& pick(Rng& rng, const QStringList& from) {
  return from[between(rng, 0, static_cast<int>(from.size()) - 1)];
}

// A UUID-shaped text from the generator, so runs with one seed give the same rows.
QString uuidText(Rng& rng) {
  QString hex;
  // Each draw becomes eight hex digits, padded with zeros, so four draws give exactly the 32
  // digits that the fixed cuts below count on.
  for (int i = 0; i < 4; ++i) hex += u"%1"_s.arg(static_cast<quint32>(rng()), 8, 16, QLatin1Char('0'));
  // Digit 12 is left out for the fixed version digit 4; with the four hyphens the text is 36
  // characters long.
  return hex.mid(0, 8) + u'-' + hex.mid(8, 4) + u"-4"_s + hex.mid(13, 3) + u'-' + hex.mid(16, 4) + u'-' +
         hex.mid(20, 12);
}

// The vocabulary of one language: dish names, ingredients with amounts, steps, notes.
struct Vocabulary {
  // In steps and notes %1 and %2 stand for ingredients and %3 for minutes, while in amounts %1 is
  // a number. No list may be empty, since pick draws from them, and headings[0] opens every
  // ingredient list.
  QStringList methods, mains, suffixes, ingredients, amounts, headings, steps, descriptions, notes;
};

const Vocabulary& chinese() {
  static const Vocabulary v{
      {u"红烧"_s, u"清蒸"_s, u"糖醋"_s, u"宫保"_s, u"麻婆"_s, u"鱼香"_s, u"干煸"_s, u"酸辣"_s, u"香煎"_s, u"凉拌"_s,
       u"水煮"_s, u"蒜蓉"_s, u"黑椒"_s, u"葱爆"_s, u"小炒"_s, u"油焖"_s, u"酱爆"_s, u"椒盐"_s, u"白灼"_s, u"可乐"_s},
      {u"排骨"_s, u"鸡丁"_s, u"豆腐"_s, u"肉丝"_s,   u"鲈鱼"_s,   u"土豆丝"_s, u"鸡翅"_s,
       u"牛肉"_s, u"虾仁"_s, u"茄子"_s, u"五花肉"_s, u"西兰花"_s, u"菜心"_s,   u"羊肉"_s,
       u"鸡蛋"_s, u"青菜"_s, u"带鱼"_s, u"莲藕"_s,   u"豆角"_s,   u"猪蹄"_s},
      {u""_s, u""_s, u""_s, u"（家常版）"_s, u"饭"_s, u"面"_s, u"汤"_s, u" 2"_s},
      {u"鸡蛋"_s, u"番茄"_s, u"盐"_s,       u"白糖"_s, u"生抽"_s,   u"老抽"_s, u"料酒"_s,   u"姜"_s,
       u"蒜"_s,   u"葱"_s,   u"八角"_s,     u"花椒"_s, u"干辣椒"_s, u"淀粉"_s, u"食用油"_s, u"蚝油"_s,
       u"香醋"_s, u"香油"_s, u"白胡椒粉"_s, u"排骨"_s, u"五花肉"_s, u"牛肉"_s, u"鸡胸肉"_s, u"虾仁"_s,
       u"豆腐"_s, u"土豆"_s, u"茄子"_s,     u"青椒"_s, u"红椒"_s,   u"洋葱"_s, u"胡萝卜"_s, u"西兰花"_s,
       u"香菇"_s, u"木耳"_s, u"豆瓣酱"_s,   u"冰糖"_s, u"香菜"_s,   u"米饭"_s, u"面条"_s,   u"鲈鱼"_s},
      {u"%1克"_s, u"%1个"_s, u"%1勺"_s, u"适量"_s, u"少许"_s, u"%1毫升"_s, u"%1根"_s, u"%1片"_s},
      {u"主料"_s, u"辅料"_s, u"调料"_s},
      {u"%1洗净切块，沥干水分。"_s, u"锅中倒油烧热，放入%1翻炒%3分钟。"_s, u"加入%1和%2，大火煮开后转小火炖%3分钟。"_s,
       u"放入%1调味，翻炒均匀。"_s, u"出锅前撒上%1即可。"_s, u"将%1焯水后捞出备用。"_s, u"%1用%2腌制%3分钟。"_s,
       u"盖上锅盖焖%3分钟，收汁。"_s},
      {u"一道简单的家常菜，适合工作日晚餐。"_s, u"外婆的做法，味道很正。"_s, u"下饭神器，十分钟搞定。"_s,
       u"酸甜可口，老少皆宜。"_s, u"低脂健康，适合减脂期。"_s},
      {u"这次盐放少了，下次多放一点。"_s, u"孩子很喜欢吃"_s, u"火候要小一点，容易糊。"_s, u"多放了%1，味道更香。"_s,
       u"%1可以换成%2"_s}};
  return v;
}

const Vocabulary& latin() {
  static const Vocabulary v{
      {u"Creamy"_s, u"Spicy"_s, u"Roasted"_s, u"Grilled"_s, u"Classic"_s, u"Smoky"_s, u"Garlic"_s, u"Lemon"_s,
       u"Honey"_s, u"Crispy"_s},
      {u"Chicken"_s, u"Salmon"_s, u"Mushroom"_s, u"Beef"_s, u"Tofu"_s, u"Pork"_s, u"Shrimp"_s, u"Lentil"_s,
       u"Pumpkin"_s, u"Tomato"_s},
      {u" Risotto"_s, u" Curry"_s, u" Stew"_s, u" Pasta"_s, u" Salad"_s, u" Soup"_s, u" Tacos"_s, u" Pie"_s,
       u" Skillet"_s, u" Bowl"_s},
      {u"olive oil"_s, u"garlic"_s,         u"onion"_s,         u"salt"_s,      u"black pepper"_s,
       u"butter"_s,    u"chicken breast"_s, u"salmon fillet"_s, u"mushrooms"_s, u"heavy cream"_s,
       u"parmesan"_s,  u"tomatoes"_s,       u"basil"_s,         u"lemon"_s,     u"honey"_s,
       u"paprika"_s,   u"cumin"_s,          u"rice"_s,          u"pasta"_s,     u"flour"_s,
       u"eggs"_s,      u"milk"_s,           u"carrots"_s,       u"celery"_s,    u"thyme"_s},
      {u"%1 g"_s, u"%1 tbsp"_s, u"%1 tsp"_s, u"%1 cups"_s, u"to taste"_s, u"%1 cloves"_s},
      {u"Main"_s, u"Sauce"_s, u"Seasoning"_s},
      {u"Chop the %1 and set aside."_s, u"Heat the %1 in a large pan over medium heat."_s,
       u"Add the %1 and cook for %3 minutes."_s, u"Stir in the %1 and %2, then simmer for %3 minutes."_s,
       u"Season with %1 and serve warm."_s, u"Bake for %3 minutes until golden."_s},
      {u"A weeknight favourite."_s, u"Comfort food for cold days."_s, u"Ready in thirty minutes."_s,
       u"Light, fresh and healthy."_s},
      {u"Used less %1, still good."_s, u"Doubled the %1, great."_s, u"Kids loved it"_s, u"Swap %1 for %2 next time"_s}};
  return v;
}

// A tag's position here also decides its index text in fill, so reordering the names reorders the
// tags.
const QStringList& tagNames() {
  static const QStringList names{u"早餐"_s,   u"午餐"_s, u"晚餐"_s,      u"快手菜"_s,  u"家常菜"_s,     u"川菜"_s,
                                 u"粤菜"_s,   u"湘菜"_s, u"素食"_s,      u"汤羹"_s,    u"甜点"_s,       u"烘焙"_s,
                                 u"凉菜"_s,   u"减脂"_s, u"宴客"_s,      u"下饭菜"_s,  u"面食"_s,       u"海鲜"_s,
                                 u"儿童餐"_s, u"节日"_s, u"Breakfast"_s, u"Dinner"_s,  u"Vegetarian"_s, u"Quick"_s,
                                 u"Baking"_s, u"Soup"_s, u"Dessert"_s,   u"Italian"_s, u"Mexican"_s,    u"Healthy"_s};
  return names;
}

// A number is drawn only for a mark that is present, so texts with fewer marks use up fewer draws.
// %1 and %2 are picked independently and can name the same ingredient.
QString fillTemplate(Rng& rng, QString text, const QStringList& ingredients) {
  if (text.contains(u"%1"_s)) text.replace(u"%1"_s, pick(rng, ingredients));
  if (text.contains(u"%2"_s)) text.replace(u"%2"_s, pick(rng, ingredients));
  if (text.contains(u"%3"_s)) text.replace(u"%3"_s, QString::number(between(rng, 2, 40)));
  return text;
}

RecipeInfo makeRecipe(Rng& rng, int number) {
  const bool zh = chance(rng, 0.6);
  const Vocabulary& v = zh ? chinese() : latin();
  // Recipes lie one minute apart, so number 10 is created 600 seconds after number 0. The sum is
  // made in int, which holds up to number 9,124,727.
  const MicroTime created = MicroTime::fromSeconds(1600000000 + number * 60);
  RecipeInfo r(created, uuidText(rng), created, 1);
  r.recipeName = zh ? QString(pick(rng, v.methods) + pick(rng, v.mains) + pick(rng, v.suffixes))
                    : QString(pick(rng, v.methods) + u' ' + pick(rng, v.mains) + pick(rng, v.suffixes));
  if (chance(rng, 0.7)) r.recipeDescription = pick(rng, v.descriptions);
  if (chance(rng, 0.5)) r.people = QString::number(between(rng, 1, 6));
  if (chance(rng, 0.3)) r.coverUri = u"local_"_s + uuidText(rng) + u".webp"_s;
  if (chance(rng, 0.1)) r.todoTime = created;

  QList<FoodInfo> food;
  const int lines = between(rng, 8, 15);
  // With the least 8 lines the second heading falls at 3 to 6, so at least three ingredients stand
  // before it and two after it. The -1 matches no line and means no second heading.
  const int headingAt = chance(rng, 0.5) ? between(rng, 3, lines - 2) : -1;
  food << FoodInfo(true, v.headings[0], std::nullopt);
  for (int i = 0; i < lines; ++i) {
    if (i == headingAt) food << FoodInfo(true, pick(rng, v.headings), std::nullopt);
    QString amount = pick(rng, v.amounts);
    // Amounts without a number are left alone, because arg() warns when a text has no mark to
    // replace.
    if (amount.contains(u"%1"_s)) amount = amount.arg(between(rng, 1, 500));
    food << FoodInfo(false, pick(rng, v.ingredients), amount);
  }
  // A rare ingredient in about one recipe of a hundred, for queries with few hits.
  if (chance(rng, 0.01)) food << FoodInfo(false, zh ? u"松露"_s : u"saffron"_s, u"1 g"_s);
  r.foodList = food;

  QList<StepInfo> steps;
  const int stepCount = between(rng, 5, 10);
  for (int i = 0; i < stepCount; ++i) {
    std::optional<QString> image;
    if (chance(rng, 0.2)) image = u"local_"_s + uuidText(rng) + u".webp"_s;
    // Ingredients come from the whole vocabulary, not from this recipe's food list, so a word can
    // match in the steps alone.
    steps << StepInfo(image, fillTemplate(rng, pick(rng, v.steps), v.ingredients));
  }
  r.stepList = steps;
  return r;
}

}  // namespace

SearchCorpus::Counts SearchCorpus::fill(MyDatabase& db, int recipeCount, quint32 seed) {
  Rng rng(seed);
  Counts counts;
  // One transaction spares SQLite a commit for each row, which would dominate the time at 100,000
  // recipes.
  db.transaction([&] {
    QStringList tagUids;
    for (qsizetype i = 0; i < tagNames().size(); ++i) {
      TagInfo t;
      t.uid = uuidText(rng);
      t.usn = 1;
      t.updateTime = MicroTime::fromSeconds(1600000000);
      // The 30 tags run from 100000000 to 129000000, all nine digits long, so sorting them as text
      // gives the same order as sorting them as numbers.
      t.index = QString::number(100000000 + i * 1000000);
      t.tagName = tagNames()[i];
      t.level = 1;
      db.tagDao().addBean(t, false);
      tagUids << t.uid;
      ++counts.tags;
    }
    for (int n = 0; n < recipeCount; ++n) {
      RecipeInfo r = makeRecipe(rng, n);
      db.recipeDao().addBean(r, false);
      ++counts.recipes;
      const int links = between(rng, 0, 3);
      for (int i = 0; i < links; ++i) {
        RecipeTagLinkInfo l;
        l.uid = uuidText(rng);
        l.usn = 1;
        l.updateTime = r.updateTime;
        l.recipeId = r.uid;
        // Tags are drawn with repetition, so two links of one recipe can name the same tag under
        // different uids.
        l.tagId = pick(rng, tagUids);
        db.recipeTagLinkTableDao().addBean(l, false);
        ++counts.links;
      }
      // Nothing but notes may follow this line in the loop, as about seven recipes in ten end
      // here. For 10,000 recipes that leaves about 3,000 with notes, some 4,500 notes in all.
      if (!chance(rng, 0.3)) continue;
      // makeRecipe does not hand back its choice of language, so the first character tells: Latin
      // names begin with an ASCII letter such as C (0x43), Chinese ones with a character such as 红
      // (0x7EA2).
      const bool zh = r.recipeName->at(0).unicode() > 0x2000;
      const Vocabulary& v = zh ? chinese() : latin();
      const int notes = between(rng, 1, 2);
      for (int i = 0; i < notes; ++i) {
        ExperienceInfo e;
        e.uid = uuidText(rng);
        e.usn = 1;
        e.updateTime = r.updateTime;
        e.createTime = r.updateTime;
        e.recipeId = r.uid;
        e.content = fillTemplate(rng, pick(rng, v.notes), v.ingredients);
        db.experienceDao().addBean(e, false);
        ++counts.notes;
      }
    }
  });
  return counts;
}
