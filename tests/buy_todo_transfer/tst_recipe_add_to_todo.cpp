// Planned recipes to the shopping list over a test notebook's holders: the rows from today on,
// choosing whole recipes and single lines, the portions, the two-column pairing and the add.

#include "card_world.h"
#include "main_shell_fakes.h"
#include "model_watch.h"
#include "qml_page_harness.h"
#include "run_task.h"

#include "base/util/date_util.h"
#include "pager/recipe_add_to_todo/recipe_add_to_todo_logic.h"
#include "view/kit/dialog_kit.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kDay = PlanController::kDayMs;
qint64 today() { return date_util::utcToday().toMSecsSinceEpoch(); }

struct World {
  QmlPageHarness env;  // registry, fixed clock, folders
  CardWorld world;
  FakeDialogHost host;
  DialogKit kit{nullptr};
  RecipeAddToTodoLogic logic;
  const bool m_logicModelsWatched = ModelWatch::watchModelsOf(&logic);
  std::optional<double> answer;

  World() {
    world.h->mealTimes.addDefMealTime();
    world.h->loadAll();
    kit.setHost(&host);
    logic.setPlans(&world.h->plans);
    logic.setRecipes(&world.h->recipes);
    logic.setShopping(&world.h->buyTodo);
    logic.setDialogs(&kit);
    logic.setAskWeight([this]() -> QCoro::Task<std::optional<double>> { co_return answer; });
  }
  // A stored recipe with lines "name:amount" ("#name" a heading) and a servings text.
  QString recipe(const QString& name, const QStringList& lines, const std::optional<QString>& people = std::nullopt) {
    RecipeInfo r = RecipeInfo::newRecipe();
    r.recipeName = name;
    r.people = people;
    QList<FoodInfo> foods;
    for (const QString& l : lines) {
      if (l.startsWith(u'#')) {
        foods << FoodInfo(true, l.mid(1), std::nullopt);
        continue;
      }
      const QStringList parts = l.split(u':');
      foods << FoodInfo(false, parts[0], parts.size() > 1 ? std::optional<QString>(parts[1]) : std::nullopt);
    }
    r.foodList = foods;
    world.db->recipeDao().addBean(r);
    return r.uid;
  }
  void plan(qint64 day, const QString& meal, const QString& name, const std::optional<QString>& recipeId = std::nullopt,
            std::optional<double> weight = std::nullopt) {
    world.h->plans.addPlanRecipe(day, meal, name, recipeId, weight);
  }
  // The rows as "day", "meal:name" or "recipe:name".
  QStringList shape() const {
    QStringList out;
    for (const RecipeAddToTodoRow& r : logic.rows()) {
      switch (r.itemType) {
      case RecipeAddToTodoItemType::day: out << u"day"_s; break;
      case RecipeAddToTodoItemType::mealTime: out << u"meal:"_s + r.rowMealTimeName.value_or(QString()); break;
      case RecipeAddToTodoItemType::recipe: out << u"recipe:"_s + r.rowRecipeName.value_or(QString()); break;
      }
    }
    return out;
  }
  int rowOf(const QString& name) const {
    for (int i = 0; i < logic.rows().size(); ++i)
      if (logic.rows()[i].rowRecipeName == name) return i;
    return -1;
  }
  // The row's laid-out lines as its card reads them from the page's model.
  QVariantList shownLines(int row) const {
    const RecipeAddToTodoModel* m = logic.model();
    return m->data(m->index(row), m->roleNames().key("lines")).toList();
  }
  // The row's laid-out lines as "left|right" (cell names, "-" for an empty right half),
  // "full name" or "group name", each ticked line marked with "✓".
  QStringList layout(int row) const {
    QStringList out;
    const auto name = [](const QVariant& cell) -> QString {
      const QVariantMap c = cell.toMap();
      if (c.isEmpty()) return u"-"_s;
      return c.value(u"name"_s).toString() + (c.value(u"selected"_s).toBool() ? u"✓"_s : QString());
    };
    for (const QVariant& l : shownLines(row)) {
      const QVariantMap m = l.toMap();
      const int kind = m.value(u"kind"_s).toInt();
      const QString left = name(m.value(u"left"_s));
      if (kind == 0) out << u"group "_s + left;
      else if (kind == 2) out << u"full "_s + left;
      else out << left + u"|"_s + name(m.value(u"right"_s));
    }
    return out;
  }
  // The amounts the row's laid-out lines show, in order.
  QStringList amounts(int row) const {
    QStringList out;
    for (const QVariant& l : shownLines(row))
      for (const char* side : {"left", "right"}) {
        const QVariantMap cell = l.toMap().value(QString::fromLatin1(side)).toMap();
        if (!cell.isEmpty() && !cell.value(u"amount"_s).toString().isEmpty()) out << cell.value(u"amount"_s).toString();
      }
    return out;
  }
  // The shopping lines "name[:amount]" in list order.
  QStringList shopping() {
    QStringList out;
    for (const BuyTodoInfo& e : world.h->buyTodo.buyTodoInfoList()) {
      if (e.singFoodInfo) out << e.singFoodInfo->name.value_or(QString());
      if (e.todoRecipeInfo)
        for (const TodoFoodInfo& l : e.todoRecipeInfo->todoFoodList.value_or(QList<TodoFoodInfo>()))
          out << l.name.value_or(QString()) + u":"_s + l.proportion.value_or(QString());
    }
    return out;
  }
};
}  // namespace

class TestRecipeAddToTodo : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Heads with recipes from today on, by day and meal; notes, empty heads and the past give
  // nothing.
  void rowsFromTodayOn() {
    World w;
    const QString soup = w.recipe(u"soup"_s, {u"leek:1根"_s});
    w.plan(today() - kDay, u"午餐"_s, u"past"_s);
    w.plan(today(), u"午餐"_s, u"soup"_s, soup);
    w.plan(today(), u"午餐"_s, u"bread"_s);
    w.world.h->plans.addNote(today() + kDay, u"shop"_s, {});
    w.plan(today() + 2 * kDay, u"晚餐"_s, u"stew"_s);
    w.logic.loadDate();
    QCOMPARE(w.logic.pagerState(), int(PagerState::ok));
    QCOMPARE(w.shape(), (QStringList{u"day"_s, u"meal:午餐"_s, u"recipe:soup"_s, u"recipe:bread"_s, u"day"_s,
                                     u"meal:晚餐"_s, u"recipe:stew"_s}));
    QVERIFY(w.logic.rows()[1].isToday);
    QVERIFY(!w.logic.rows()[5].isToday);
    QCOMPARE(w.logic.chosenCount(), 0);
  }

  // Every planned recipe is found by its uid, whatever the uid holds (an imported recipe keeps
  // the uid its file gave it): each row shows its recipe's servings and lines.
  void recipesFoundWhateverTheirUidHolds() {
    World w;
    const QStringList uids{u"plain-1"_s, u"quote\"d"_s, u"back\\slash"_s, u"tab\tand\nline"_s, u"菜谱·ü"_s, u"[\"a\"]"_s};
    for (int i = 0; i < uids.size(); ++i) {
      RecipeInfo r = RecipeInfo::newRecipe();
      r.uid = uids.at(i);
      r.recipeName = u"r"_s + QString::number(i);
      r.people = QString::number(i + 2);
      r.foodList = QList<FoodInfo>{FoodInfo(false, u"leek"_s, u"1"_s)};
      w.world.db->recipeDao().addBean(r);
      w.plan(today(), u"午餐"_s, *r.recipeName, r.uid);
    }
    w.logic.loadDate();
    QCOMPARE(w.logic.pagerState(), int(PagerState::ok));
    int found = 0;
    for (const RecipeAddToTodoRow& row : w.logic.rows()) {
      if (row.itemType != RecipeAddToTodoItemType::recipe) continue;
      QVERIFY2(row.hasFoods(), qPrintable(row.rowRecipeName.value_or(QString())));
      const int at = row.rowRecipeName->mid(1).toInt();
      QCOMPARE(row.rowRecipe->people, std::optional<QString>(QString::number(at + 2)));
      ++found;
    }
    QCOMPARE(found, uids.size());
  }

  void nothingPlannedGivesNoRows() {
    World w;
    w.world.h->plans.addNote(today(), u"only a note"_s, {});
    w.logic.loadDate();
    QVERIFY(w.logic.rows().isEmpty());
    QCOMPARE(w.logic.chosenCount(), 0);
    QVERIFY(!w.logic.addToTodo());
  }

  // A recipe's lines are ticked all at once and cleared again; one line unticked clears the
  // recipe's box and leaves the others.
  void wholeRecipeAndSingleLines() {
    World w;
    const QString id = w.recipe(u"cake"_s, {u"#主料"_s, u"a:1个"_s, u"b:2个"_s, u"c:3个"_s, u"d:4个"_s, u"e:5个"_s});
    w.plan(today(), u"午餐"_s, u"cake"_s, id);
    w.logic.loadDate();
    const int row = w.rowOf(u"cake"_s);
    w.logic.onLongClick(row);
    QCOMPARE(w.logic.chosenCount(), 5);
    QVERIFY(w.logic.isRecipeAllSelect(row));
    w.logic.onLongClick(row);
    QCOMPARE(w.logic.chosenCount(), 0);
    w.logic.onLongClick(row);
    w.logic.checkBoxClick(row, 2, false);
    QCOMPARE(w.logic.chosenCount(), 4);
    QVERIFY(!w.logic.isRecipeAllSelect(row));
    QVERIFY(w.logic.addToTodo());
    QCOMPARE(w.shopping(), (QStringList{u"a:1个"_s, u"c:3个"_s, u"d:4个"_s, u"e:5个"_s}));
  }

  // One recipe planned twice: each row keeps its own ticks of the recipe's lines, on the card
  // and in what is added.
  void recipePlannedTwiceTicksApart() {
    World w;
    const QString id = w.recipe(u"cake"_s, {u"#主料"_s, u"a:1个"_s, u"b:2个"_s});
    w.plan(today(), u"午餐"_s, u"cake"_s, id);
    w.plan(today() + kDay, u"晚餐"_s, u"cake"_s, id);
    w.logic.loadDate();
    const QList<int> rows = [&] {
      QList<int> out;
      for (int i = 0; i < w.logic.rows().size(); ++i)
        if (w.logic.rows()[i].rowRecipeName == u"cake"_s) out << i;
      return out;
    }();
    QCOMPARE(rows.size(), 2);
    w.logic.checkBoxClick(rows[1], 2, true);
    QCOMPARE(w.layout(rows[0]), (QStringList{u"group 主料"_s, u"a|b"_s}));
    QCOMPARE(w.layout(rows[1]), (QStringList{u"group 主料"_s, u"a|b✓"_s}));
    w.logic.onLongClick(rows[0]);
    QVERIFY(w.logic.isRecipeAllSelect(rows[0]));
    QVERIFY(!w.logic.isRecipeAllSelect(rows[1]));
    QCOMPARE(w.logic.chosenCount(), 3);
    QVERIFY(w.logic.addToTodo());
    QCOMPARE(w.shopping(), (QStringList{u"a:1个"_s, u"b:2个"_s, u"b:2个"_s}));
  }

  // A deleted recipe and one without lines each count 1 and become one line named after the
  // plan entry.
  void rowsWithoutLinesCountOne_data() {
    QTest::addColumn<bool>("stored");
    QTest::newRow("recipe deleted") << false;
    QTest::newRow("recipe without lines") << true;
  }
  void rowsWithoutLinesCountOne() {
    World w;
    QFETCH(bool, stored);
    const QString id = stored ? w.recipe(u"empty"_s, {}) : u"gone-recipe"_s;
    w.plan(today(), u"午餐"_s, u"planned name"_s, id);
    w.logic.loadDate();
    const int row = w.rowOf(u"planned name"_s);
    QVERIFY(w.shownLines(row).isEmpty());
    w.logic.onLongClick(row);
    QCOMPARE(w.logic.chosenCount(), 1);
    QVERIFY(w.logic.isRecipeAllSelect(row));
    QVERIFY(w.logic.addToTodo());
    QCOMPARE(w.shopping(), QStringList{u"planned name"_s});
  }

  void servingsLabelAndFactor_data() {
    QTest::addColumn<QVariant>("weight");
    QTest::addColumn<QVariant>("people");
    QTest::addColumn<QString>("label");
    QTest::addColumn<bool>("multiply");
    QTest::addColumn<double>("factor");
    QTest::newRow("weight 2") << QVariant(2.0) << QVariant(u"×3"_s) << u"×2"_s << true << 2.0;
    QTest::newRow("divides") << QVariant() << QVariant(u"÷2"_s) << u"÷2"_s << false << 2.0;
    QTest::newRow("nothing") << QVariant() << QVariant() << u"×1"_s << true << 1.0;
    // A stored weight of 0 would write zeros: the recipe's own servings count.
    QTest::newRow("weight 0") << QVariant(0.0) << QVariant(u"×3"_s) << u"×3"_s << true << 3.0;
    QTest::newRow("weight not finite") << QVariant(qInf()) << QVariant() << u"×1"_s << true << 1.0;
  }
  void servingsLabelAndFactor() {
    QFETCH(QVariant, weight);
    QFETCH(QVariant, people);
    RecipeInfo recipe;
    if (people.isValid()) recipe.people = people.toString();
    const PlanServings s = RecipeAddToTodoLogic::servings(
        weight.isValid() ? std::optional<double>(weight.toDouble()) : std::nullopt, recipe);
    QFETCH(QString, label);
    QCOMPARE(s.label, label);
    QFETCH(bool, multiply);
    QCOMPARE(s.multiply, multiply);
    QFETCH(double, factor);
    QCOMPARE(s.factor, factor);
  }

  // Portions typed on the page are stored at once on the plan entry and scale the amounts;
  // a weight of 0 on the list counts as none, on the page and in what is added.
  void portionsStoredAndShown() {
    World w;
    const QString id = w.recipe(u"rice"_s, {u"#主料"_s, u"rice:200g"_s, u"water:300ml"_s});
    w.plan(today(), u"午餐"_s, u"rice"_s, id, 2.0);
    w.logic.loadDate();
    const int row = w.rowOf(u"rice"_s);
    QCOMPARE(w.amounts(row), (QStringList{u"400g"_s, u"600ml"_s}));
    w.answer = 1.5;
    w.logic.changeWeight(row);
    QTRY_COMPARE(w.logic.rows()[row].rowPlan.weight, std::optional<double>(1.5));
    QCOMPARE(w.amounts(row), (QStringList{u"300g"_s, u"450ml"_s}));
    const QString uid = w.logic.rows()[row].rowPlan.uid;
    QCOMPARE(w.world.h->plans.getPlan(uid)->weight, std::optional<double>(1.5));
    w.world.h->plans.load();
    QCOMPARE(w.world.h->plans.getPlan(uid)->weight, std::optional<double>(1.5));
    // The dialog left without a number changes nothing.
    w.answer.reset();
    w.logic.changeWeight(row);
    QTest::qWait(20);  // nothing may change: time for a wrongly written weight
    QCOMPARE(w.world.h->plans.getPlan(uid)->weight, std::optional<double>(1.5));
  }

  void zeroWeightAddsTheRecipesAmounts() {
    World w;
    const QString id = w.recipe(u"rice"_s, {u"#主料"_s, u"rice:200g"_s}, u"×2"_s);
    w.plan(today(), u"午餐"_s, u"rice"_s, id, 0.0);
    w.logic.loadDate();
    const int row = w.rowOf(u"rice"_s);
    QCOMPARE(w.amounts(row), QStringList{u"400g"_s});
    w.logic.onLongClick(row);
    QVERIFY(w.logic.addToTodo());
    QCOMPARE(w.shopping(), QStringList{u"rice:400g"_s});
  }

  // A list that cannot be stored: the add says so and nothing is added.
  void failingAddKeepsThePage() {
    World w;
    w.plan(today(), u"午餐"_s, u"bread"_s);
    w.logic.loadDate();
    w.logic.onLongClick(w.rowOf(u"bread"_s));
    w.world.db->exec(u"CREATE TRIGGER refuse BEFORE UPDATE ON other "
                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    w.world.db->exec(u"CREATE TRIGGER refuseNew BEFORE INSERT ON other "
                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    QVERIFY(!w.logic.addToTodo());
    QVERIFY(w.shopping().isEmpty());
    QCOMPARE(w.logic.chosenCount(), 1);
    QTRY_COMPARE(w.host.snacks.size(), 1);
    QCOMPARE(w.host.snacks.first().value(u"message"_s).toString(), u"保存失败,请稍后再试"_s);
  }

  // The lines a card shows, measured in the page's fonts when the card reads them: short
  // lines share a row and a long one has a row of its own at the page's width, every line
  // alone on a narrow page; a tick and a new width show at once.
  void shownLinesFollowWidthAndTicks() {
    World w;
    const QString id = w.recipe(u"soup"_s, {u"#主料"_s, u"盐:1g"_s, u"糖:2g"_s,
                                            u"一种名字非常非常非常非常非常非常非常非常长的食材:3g"_s, u"葱:4g"_s});
    w.plan(today(), u"午餐"_s, u"soup"_s, id);
    w.logic.setWidth(600);
    w.logic.loadDate();
    const int row = w.rowOf(u"soup"_s);
    const QString longName = u"一种名字非常非常非常非常非常非常非常非常长的食材"_s;
    const QStringList wide{u"group 主料"_s, u"盐|糖"_s, u"full "_s + longName, u"葱|-"_s};
    QCOMPARE(w.layout(row), wide);
    w.logic.checkBoxClick(row, 2, true);
    QCOMPARE(w.layout(row), (QStringList{u"group 主料"_s, u"盐|糖✓"_s, u"full "_s + longName, u"葱|-"_s}));
    w.logic.checkBoxClick(row, 2, false);
    w.logic.setWidth(60);
    QCOMPARE(w.layout(row), (QStringList{u"group 主料"_s, u"full 盐"_s, u"full 糖"_s, u"full "_s + longName,
                                         u"full 葱"_s}));
    w.logic.setWidth(600);
    QCOMPARE(w.layout(row), wide);
  }

  // Which lines share a row: a line with the next one when both fit, alone in the left half
  // before a heading or at the end, on a full row when too wide.
  void pairing_data() {
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("expected");
    // "w" marks a line too wide to share a row.
    QTest::newRow("pairs") << QStringList{u"a"_s, u"b"_s, u"c"_s, u"d"_s} << QStringList{u"0|1"_s, u"2|3"_s};
    QTest::newRow("odd count") << QStringList{u"a"_s, u"b"_s, u"c"_s} << QStringList{u"0|1"_s, u"2|-"_s};
    QTest::newRow("heading ends a pair") << QStringList{u"#h"_s, u"a"_s, u"#i"_s, u"b"_s, u"c"_s}
                                         << QStringList{u"group 0"_s, u"1|-"_s, u"group 2"_s, u"3|4"_s};
    QTest::newRow("wide line alone") << QStringList{u"a"_s, u"w"_s, u"b"_s, u"c"_s}
                                     << QStringList{u"full 0"_s, u"full 1"_s, u"2|3"_s};
  }
  void pairing() {
    QFETCH(QStringList, lines);
    QList<FoodInfo> foods;
    QList<int> shown;
    for (int i = 0; i < lines.size(); ++i) {
      const bool group = lines[i].startsWith(u'#');
      foods << FoodInfo(group, lines[i], std::nullopt);
      shown << i;
    }
    const auto fits = [](const FoodInfo& a, const FoodInfo* b) { return a.name != u"w"_s && (!b || b->name != u"w"_s); };
    QStringList rows;
    for (const QVariant& v : RecipeAddToTodoLogic::pairLines(foods, shown, fits)) {
      const QVariantMap m = v.toMap();
      if (m.contains(u"group"_s)) rows << u"group "_s + m.value(u"group"_s).toString();
      else if (m.contains(u"full"_s)) rows << u"full "_s + m.value(u"full"_s).toString();
      else {
        const int right = m.value(u"right"_s).toInt();
        rows << m.value(u"left"_s).toString() + u"|"_s + (right < 0 ? u"-"_s : QString::number(right));
      }
    }
    QFETCH(QStringList, expected);
    QCOMPARE(rows, expected);
  }
};

QTEST_MAIN(TestRecipeAddToTodo)
#include "tst_recipe_add_to_todo.moc"
