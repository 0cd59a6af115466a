/*
 * Writes a whole notebook's worth of content through the DAOs in one transaction, with a single
 * seeded generator passed along to each step that needs chance. Tags and recipes go in first
 * because notes, links, plans and rules refer to their uids, which are gathered in local lists on
 * the way. Deletions run last, once everything they touch exists. Since all draws share one
 * sequence, adding, removing or moving a draw changes all generated content after it, even for the
 * same seed.
 */
#include "sample_db_generator.h"

#include "base/uuid.h"
#include "data/db/daos.h"
#include "data/info/buy_todo_info.h"
#include "data/info/meal_time_info.h"

using namespace Qt::StringLiterals;

namespace {
const QStringList kDishes{u"番茄炒蛋"_s, u"红烧肉"_s,   u"Beef stew"_s, u"宫保鸡丁"_s,    u"Apple pie"_s,
                          u"麻婆豆腐"_s, u"Pad thai"_s, u"清蒸鲈鱼"_s,  u"Ratatouille"_s, u"酸辣汤"_s};
const QStringList kFoods{u"鸡蛋"_s, u"番茄"_s,  u"盐"_s,     u"sugar"_s, u"五花肉"_s, u"葱"_s,   u"姜"_s,
                         u"蒜"_s,   u"flour"_s, u"butter"_s, u"豆腐"_s,  u"鸡胸肉"_s, u"花生"_s, u"rice"_s};
const QStringList kAmounts{u"2个"_s, u"200g"_s, u"1勺"_s, u"适量"_s, u"3-4片"_s, u"100克左右"_s, u"1.5 cup"_s, u""_s};
const QStringList kMeals{u"早"_s, u"中"_s, u"晚"_s};

// Takes exactly one draw per call. The list must not be empty, as bounded() needs a positive limit
// and gives 0 to size - 1.
QString pick(QRandomGenerator& rng, const QStringList& list) { return list[rng.bounded(int(list.size()))]; }
}  // namespace

RecipeInfo SampleDb::makeRecipe(QRandomGenerator& rng, int number) {
  RecipeInfo r = RecipeInfo::newRecipe();
  r.recipeName = pick(rng, kDishes) + u' ' + QString::number(number);
  r.recipeDescription = u"Generated recipe number "_s + QString::number(number);
  r.people = QString::number(1 + rng.bounded(6));
  // The second draw happens only when the first fails: 1/4 of recipes get a local cover, 3/4 * 1/3
  // = 1/4 a loopback address, and the remaining half keep no cover.
  if (rng.bounded(4) == 0)
    r.coverUri = u"local_cover_"_s + QString::number(number) + u".jpg"_s;
  else if (rng.bounded(3) == 0)
    // A picture address on loopback where nothing listens: the program's self-test shows
    // these covers and must not wait on a name look-up.
    r.coverUri = u"http://127.0.0.1:9/res/"_s + QString::number(number) + u".jpg"_s;
  QList<FoodInfo> foods{FoodInfo(true, u"食材"_s, std::nullopt)};
  const int lines = 3 + rng.bounded(10);
  for (int i = 0; i < lines; ++i) {
    // The index test comes first, so this costs one draw per recipe, not one per line. With 7
    // lines the second heading, if drawn, lands before the fourth ingredient (i = 3).
    if (i == lines / 2 && rng.bounded(2) == 0) foods << FoodInfo(true, u"调料"_s, std::nullopt);
    foods << FoodInfo(false, pick(rng, kFoods), pick(rng, kAmounts));
  }
  r.foodList = foods;
  QList<StepInfo> steps;
  const int stepCount = 2 + rng.bounded(7);
  for (int i = 0; i < stepCount; ++i) {
    std::optional<QString> image;
    // The picture name counts steps from 0 and the text from 1: recipe 4's first step reads "Step
    // 1: ..." and may carry local_step_4_0.jpg.
    if (rng.bounded(5) == 0)
      image = u"local_step_"_s + QString::number(number) + u"_"_s + QString::number(i) + u".jpg"_s;
    steps << StepInfo(image, u"Step "_s + QString::number(i + 1) + u": "_s + pick(rng, kFoods));
  }
  r.stepType = 0;
  r.stepList = steps;
  // The draw decides only whether the time is set; its value comes from the clock.
  if (rng.bounded(3) == 0) r.todoTime = MicroTime::now();
  return r;
}

SampleDb::Stats SampleDb::fill(MyDatabase& db, const Options& options) {
  QRandomGenerator rng(options.seed);
  Stats stats;
  return db.transaction([&] {
    // Tags: three tops with two children each.
    QStringList tagUids;
    for (int t = 0; t < 3; ++t) {
      // Gives "100000000", "101000000" and "102000000": equal width, so they sort the same as text
      // and as numbers. The children's values start again from the first one under each top.
      TagInfo top = TagInfo::newData(u"Top "_s + QString::number(t), QString::number(100000000 + t * 1000000), 0);
      db.tagDao().addBean(top);
      tagUids << top.uid;
      for (int c = 0; c < 2; ++c) {
        TagInfo child = TagInfo::newData(u"Child "_s + QString::number(t) + u"."_s + QString::number(c),
                                         QString::number(100000000 + c * 1000000), 1, top.uid);
        db.tagDao().addBean(child);
        // Tops and children share one list, in the order top, child, child, so links and rules can
        // point at either level.
        tagUids << child.uid;
      }
    }
    stats.tags = int(tagUids.size());

    QStringList recipeUids;
    for (int i = 0; i < options.recipeCount; ++i) {
      RecipeInfo r = makeRecipe(rng, i + 1);
      db.recipeDao().addBean(r);
      recipeUids << r.uid;
      // The loop's start value is drawn once, giving 0 to 2 notes; the link loop below works the
      // same way.
      for (int n = rng.bounded(3); n > 0; --n) {
        std::optional<QStringList> images;
        // The file name comes from Uuid::v4(), outside rng, so it takes no draw from the shared
        // sequence.
        if (rng.bounded(2) == 0) images = QStringList{u"local_note_"_s + Uuid::v4() + u".jpg"_s};
        db.experienceDao().addExpFormData(
            ExperienceInfo::newData(r.uid, u"Cooked it again, "_s + pick(rng, kFoods), images));
        ++stats.notes;
      }
      for (int l = rng.bounded(3); l > 0; --l) {
        // Tags are drawn with repetition, so a recipe with two links may name the same tag twice;
        // stats.links counts the links handed to the DAO.
        RecipeTagLinkInfo link = RecipeTagLinkInfo::newData(r.uid, pick(rng, tagUids));
        db.recipeTagLinkTableDao().addBean(link);
        ++stats.links;
      }
    }
    stats.recipes = int(recipeUids.size());

    // The three list rows.
    QList<MealTimeInfo> meals;
    // Each meal time is created with the ones before it as input: an empty list for the first, two
    // entries for the third.
    for (const auto& name : kMeals) meals << MealTimeInfo::newData(name, meals);
    OrderedJson mealJson = OrderedJson::array();
    for (const auto& m : meals) mealJson.push_back(m.toJson());
    db.otherDao().updateOrNewMealTime(Json::dump(mealJson));
    OrderedJson groups = OrderedJson::array();
    for (const auto& g : InventoryGroupInfo::defList()) groups.push_back(g.toJson());
    db.otherDao().updateInventoryGroup(Json::dump(groups));
    OrderedJson todo = OrderedJson::array();
    for (int i = 0; i < 5; ++i) {
      BuyTodoInfo item;
      // Braced initialisers are evaluated left to right, so the food is drawn before the amount.
      item.singFoodInfo = TodoFoodInfo{i % 2 == 0, pick(rng, kFoods), pick(rng, kAmounts), std::nullopt, i};
      todo.push_back(item.toJson());
    }
    db.otherDao().updateBuyTodo(Json::dump(todo));

    // Plans over two weeks: a head per meal with a recipe or two, and a note now and then.
    const qint64 firstDay = 1704067200000;
    // Holds only recipe entries, not heads or notes, so the plan deletion at the end removes an
    // entry.
    QStringList planUids;
    // With no recipes the plans are skipped entirely, notes included, because the recipe draw
    // below needs a positive limit.
    for (int d = 0; d < 14 && !recipeUids.isEmpty(); ++d) {
      // Days are in milliseconds, so the sum needs 64 bits; the last day is firstDay + 13 *
      // 86400000.
      const qint64 day = firstDay + qint64(d) * 86400000;
      for (int m = 0; m < meals.size(); ++m) {
        // Drops about a third of the 14 * 3 = 42 meals, leaving some 28 heads with one or two
        // entries each.
        if (rng.bounded(3) == 0) continue;
        PlanInfo head = PlanInfo::addRecipeHead(day, meals[m].index.value_or(u"0"_s), meals[m].planMealTimeName);
        db.planDao().addBean(head);
        ++stats.plans;
        for (int k = 1 + rng.bounded(2); k > 0; --k) {
          // This index starts at 0 while recipe names are numbered from 1, so "Planned 0" points
          // at the recipe whose name ends in 1.
          const int ri = rng.bounded(int(recipeUids.size()));
          PlanInfo entry = PlanInfo::addRecipeData(day, u"Planned "_s + QString::number(ri), meals[m].planMealTimeName,
                                                   recipeUids[ri]);
          db.planDao().addBean(entry);
          planUids << entry.uid;
          ++stats.plans;
        }
      }
      if (rng.bounded(4) == 0) {
        PlanInfo note = PlanInfo::addNote(day, u"Buy bread"_s, std::nullopt);
        db.planDao().addBean(note);
        ++stats.plans;
      }
    }

    for (int c = 0; c < 3; ++c) {
      PlanConditionInfo rule = PlanConditionInfo::newData(QString::number(100000000 + c * 1000000));
      rule.name = u"Rule "_s + QString::number(c);
      // The rules take the first three tags in list order: Top 0, Child 0.0 and Child 0.1.
      rule.expression = {ConditionTag{0, tagUids[c % tagUids.size()], std::nullopt}};
      db.planConditionDao().addBean(rule);
      ++stats.conditions;
    }

    QStringList pantryUids;
    for (int p = 0; p < 20; ++p) {
      // Every third item from p = 0 gets a group, 7 of the 20; the other 13 have none.
      InventoryInfo item = InventoryInfo::create(QString::number(p * 1000000),
                                                 p % 3 == 0 ? std::optional<QString>(u"冷藏"_s) : std::nullopt);
      item.name = pick(rng, kFoods);
      item.weight = double(rng.bounded(500));
      item.unit = u"g"_s;
      item.startDate = MicroTime::fromMs(firstDay);
      item.expDay = 3 + rng.bounded(30);
      if (p % 4 == 0) item.isManualRemind = true;
      db.inventoryDao().addBean(item);
      pantryUids << item.uid;
    }
    stats.pantryItems = int(pantryUids.size());

    if (options.withDeletions) {
      // Deletes indexes 0, 10, 20 and so on: 5 of 50 recipes, 3 of 25. stats.recipes was set
      // before this and still counts the deleted ones.
      for (int i = 0; i < recipeUids.size(); i += 10) {
        db.recipeDao().delBean(recipeUids[i]);
        ++stats.deletedRecipes;
      }
      for (int i = 0; i < 2 && i < pantryUids.size(); ++i) db.inventoryDao().delBean(pantryUids[i]);
      if (!planUids.isEmpty()) db.planDao().delBean(planUids.front());
    }
    return stats;
  });
}
