/*
 * Fills and changes a user's database with generated data, so that sync has something of each kind
 * to exchange. Each entry point creates its own generator from the seed and does all its writing
 * in one transaction, through the DAOs. seed() adds rows, mutate() edits some and deletes others,
 * and editLists() rewrites only the lists kept as JSON text. The helpers share the caller's
 * generator, so the order of calls decides which values come out.
 */
#include "sync_data_gen.h"

#include "data/db/daos.h"
#include "data/info/buy_todo_info.h"
#include "data/info/meal_time_info.h"

#include <QRandomGenerator>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
QString word(QRandomGenerator& rng) {
  static const QStringList kWords = {u"番茄"_s, u"鸡蛋"_s,  u"土豆"_s,  u"牛肉"_s,   u"青椒"_s,   u"米饭"_s,
                                     u"salt"_s, u"basil"_s, u"flour"_s, u"butter"_s, u"garlic"_s, u"lemon"_s};
  return kWords.at(rng.bounded(qsizetype(kWords.size())));
}

QString sentence(QRandomGenerator& rng, int words) {
  QStringList out;
  for (int i = 0; i < words; ++i) out << word(rng);
  return out.join(u' ');
}

// Makes a recipe for 1 to 6 people with 3 to 7 foods of 10 to 300 g, after a leading entry without
// an amount, and 2 to 5 steps of eight words.
RecipeInfo makeRecipe(QRandomGenerator& rng, int i) {
  RecipeInfo r = RecipeInfo::newRecipe();
  r.recipeName = u"recipe "_s + QString::number(i) + u' ' + word(rng);
  r.recipeDescription = sentence(rng, 6);
  r.people = QString::number(1 + rng.bounded(6));
  QList<FoodInfo> foods;
  foods.append(FoodInfo(true, u"main"_s, std::nullopt));
  // n is drawn once in the loop's initialiser. Drawing it in the condition would change the limit
  // at every pass.
  for (int k = 0, n = 3 + rng.bounded(5); k < n; ++k)
    foods.append(FoodInfo(false, word(rng), QString::number(10 * (1 + rng.bounded(30))) + u"g"_s));
  r.foodList = foods;
  QList<StepInfo> steps;
  for (int k = 0, n = 2 + rng.bounded(4); k < n; ++k) steps.append(StepInfo(std::nullopt, sentence(rng, 8)));
  r.stepList = steps;
  r.stepType = 0;
  return r;
}

QString shoppingJson(QRandomGenerator& rng, int n) {
  OrderedJson list = OrderedJson::array();
  for (int i = 0; i < n; ++i) {
    BuyTodoInfo item;
    item.type = BuyTodoInfo::kTypeSingle;
    TodoFoodInfo food;
    food.name = word(rng);
    food.proportion = QString::number(1 + rng.bounded(9));
    food.isDone = rng.bounded(2) == 1;
    item.singFoodInfo = food;
    list.push_back(item.toJson());
  }
  return Json::dump(list);
}

// Each meal time is created with the list of those before it, so they must be appended one by one.
// Only the fourth name depends on the generator.
QString mealTimesJson(QRandomGenerator& rng) {
  QList<MealTimeInfo> times;
  for (const QString& name : {u"早餐"_s, u"午餐"_s, u"晚餐"_s}) times.append(MealTimeInfo::newData(name, times));
  times.append(MealTimeInfo::newData(u"snack "_s + word(rng), times));
  OrderedJson list = OrderedJson::array();
  for (const auto& t : times) list.push_back(t.toJson());
  return Json::dump(list);
}

// n distinct positions out of size, fixed by the generator.
QList<int> pick(QRandomGenerator& rng, int size, int n) {
  // Shuffles all positions, swapping each from the last down with one at or before it, and keeps
  // the first n. Asking for 6 out of 5 gives all 5, and a size of 0 gives an empty list.
  QList<int> all;
  for (int i = 0; i < size; ++i) all << i;
  for (int i = size - 1; i > 0; --i) std::swap(all[i], all[rng.bounded(i + 1)]);
  return all.mid(0, std::min(n, size));
}

template <typename Dao> QStringList uidsOf(Dao& dao) {
  QStringList uids;
  for (const auto& row : dao.table().select()) uids << row.uid;
  // Sorting makes a picked position mean the same uid whatever order the table returns its rows
  // in.
  uids.sort();
  return uids;
}
}  // namespace

void SyncDataGen::seed(MyDatabase& db, int n, quint32 seed) {
  QRandomGenerator rng(seed);
  db.transaction([&] {
    QList<TagInfo> tags;
    // There are at least two top tags, and every second one gets a child: n = 20 gives 4 top tags
    // and 2 children, n = 3 gives 2 and 1. So tags is never empty when the links and the rule
    // below pick from it.
    for (int i = 0; i < std::max(2, n / 5); ++i) {
      TagInfo top = TagInfo::newData(u"tag "_s + word(rng) + QString::number(i), QString::number(i), 0);
      db.tagDao().addBean(top);
      tags.append(top);
      if (i % 2 == 0) {
        TagInfo child = TagInfo::newData(u"sub "_s + word(rng), u"0"_s, 1, top.uid);
        db.tagDao().addBean(child);
        tags.append(child);
      }
    }
    const qint64 day = 1709769600000;  // a fixed day key
    for (int i = 0; i < n; ++i) {
      RecipeInfo r = makeRecipe(rng, i);
      db.recipeDao().addBean(r);
      auto link = RecipeTagLinkInfo::newData(r.uid, tags.at(rng.bounded(qsizetype(tags.size()))).uid);
      db.recipeTagLinkTableDao().addBean(link);
      if (i % 2 == 0) {
        auto note = ExperienceInfo::newData(r.uid, sentence(rng, 10), std::nullopt);
        db.experienceDao().addBean(note);
      }
      // 86400000 is one day in milliseconds, so the plans spread over 14 days and start again:
      // recipe 15 falls on the same day as recipe 1.
      auto plan = PlanInfo::addRecipeData(day + 86400000LL * (i % 14), r.recipeName, u"午餐"_s, r.uid);
      db.planDao().addBean(plan);
      // Every third recipe brings an inventory item: n = 10 gives items for 0, 3, 6 and 9.
      if (i % 3 == 0) {
        auto item = InventoryInfo::create(QString::number(i));
        item.name = word(rng);
        item.weight = double(1 + rng.bounded(20));
        item.unit = u"g"_s;
        db.inventoryDao().addBean(item);
      }
    }
    auto rule = PlanConditionInfo::newData(u"0"_s);
    rule.name = u"rule "_s + word(rng);
    rule.expression = {ConditionTag{0, tags.first().uid, std::nullopt}};
    db.planConditionDao().addBean(rule);
    db.otherDao().updateBuyTodo(shoppingJson(rng, 5));
    db.otherDao().updateOrNewMealTime(mealTimesJson(rng));
    OrderedJson groups = OrderedJson::array();
    for (const auto& g : InventoryGroupInfo::defList()) groups.push_back(g.toJson());
    db.otherDao().updateInventoryGroup(Json::dump(groups));
  });
}

void SyncDataGen::mutate(MyDatabase& db, int n, quint32 seed) {
  QRandomGenerator rng(seed);
  db.transaction([&] {
    // Picks up to 2 * n different uids and edits and removes them in turn. With n = 3, eight uids
    // give 3 edits and 3 removals, while three uids give 2 edits and 1 removal. The list is a copy
    // made beforehand, so the removals do not disturb it.
    auto each = [&](QStringList uids, auto edit, auto remove) {
      const QList<int> chosen = pick(rng, int(uids.size()), 2 * n);
      for (int k = 0; k < chosen.size(); ++k) {
        if (k % 2 == 0)
          edit(uids.at(chosen[k]));
        else
          remove(uids.at(chosen[k]));
      }
    };
    each(
        uidsOf(db.recipeDao()),
        [&](const QString& uid) {
          auto r = db.recipeDao().queryBean(uid);
          if (!r) return;
          r->recipeName = u"edited "_s + word(rng);
          // A recipe without a food list is treated as having an empty one, so the edit always
          // adds exactly one food.
          QList<FoodInfo> foods = r->foodList.value_or(QList<FoodInfo>());
          foods.append(FoodInfo(false, word(rng), u"1"_s));
          r->foodList = foods;
          db.recipeDao().updateBean(*r);
        },
        [&](const QString& uid) { db.recipeDao().delBean(uid); });
    each(
        uidsOf(db.tagDao()),
        [&](const QString& uid) {
          auto t = db.tagDao().queryBean(uid);
          if (!t) return;
          t->tagName = u"edited tag "_s + word(rng);
          db.tagDao().updateBean(*t);
        },
        [&](const QString& uid) { db.tagDao().delBean(uid); });
    // Links are only removed. The edit half of the picks does nothing, so at most n links go.
    each(
        uidsOf(db.recipeTagLinkTableDao()), [&](const QString&) {},
        [&](const QString& uid) { db.recipeTagLinkTableDao().delBean(uid); });
    each(
        uidsOf(db.experienceDao()),
        [&](const QString& uid) {
          auto e = db.experienceDao().queryBean(uid);
          if (!e) return;
          e->content = u"edited note "_s + sentence(rng, 4);
          db.experienceDao().updateBean(*e);
        },
        [&](const QString& uid) { db.experienceDao().delBean(uid); });
    each(
        uidsOf(db.planDao()),
        [&](const QString& uid) {
          auto p = db.planDao().queryBean(uid);
          if (!p) return;
          p->recipeName = u"edited plan "_s + word(rng);
          db.planDao().updateBean(*p);
        },
        [&](const QString& uid) { db.planDao().delBean(uid); });
    each(
        uidsOf(db.inventoryDao()),
        [&](const QString& uid) {
          auto item = db.inventoryDao().queryBean(uid);
          if (!item) return;
          // 100 to 199, above the 1 to 20 that seed() writes, so an edited weight always differs
          // from a seeded one.
          item->weight = double(100 + rng.bounded(100));
          item->remark = sentence(rng, 3);
          db.inventoryDao().updateBean(*item);
        },
        [&](const QString& uid) { db.inventoryDao().delBean(uid); });
    // The length grows with n: n = 4 gives 7 items, against the 5 that seed() writes.
    db.otherDao().updateBuyTodo(shoppingJson(rng, 3 + n));
    db.otherDao().updateOrNewMealTime(mealTimesJson(rng));
  });
}

void SyncDataGen::editLists(MyDatabase& db, quint32 seed) {
  QRandomGenerator rng(seed);
  db.transaction([&] {
    // Between 2 and 5 items, depending on the seed: seed 7 gives 2 + 3 = 5.
    db.otherDao().updateBuyTodo(shoppingJson(rng, 2 + int(seed % 4)));
    db.otherDao().updateOrNewMealTime(mealTimesJson(rng));
    OrderedJson groups = OrderedJson::array();
    // Drawn in two separate statements, which fixes the order of the draws.
    const QString veg = u"veg "_s + word(rng);
    const QString meat = u"meat "_s + word(rng);
    for (const QString& name : QStringList{veg, meat}) {
      InventoryGroupInfo group;
      // The seed is part of the name, so clients that edit with different seeds write groups that
      // can be told apart after a sync.
      group.name = name + u' ' + QString::number(seed);
      group.isOpen = true;
      groups.push_back(group.toJson());
    }
    db.otherDao().updateInventoryGroup(Json::dump(groups));
  });
}
