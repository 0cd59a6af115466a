// The standard long-press menus: their items in order and what each item does to the
// session's holders, over an in-memory database and a recording host.

#include "holder_fixture.h"
#include "base/util/date_util.h"
#include "view/widget/float/float_menu_items.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Keeps what the actions asked of the program and answers dialogs as told.
struct RecordingHost {
  QStringList snacks;
  QList<int> colours;
  QStringList snackActions;
  QList<std::function<void()>> onActions;
  QStringList standIns;
  int shoppingPages = 0;
  int syncs = 0;
  bool confirm = false;
  std::optional<QString> text;
  bool mounted = true;
  QList<experience_dialog::EditorRequest> editorOpened;
  std::optional<GraphicInfo> editorAnswer;

  // The session's holders the actions are handed.
  SessionHolders* held = nullptr;
  RecordStamps stamps;

  std::shared_ptr<FloatActionHost> host() {
    auto h = std::make_shared<FloatActionHost>();
    if (held) {
      h->recipes = &held->recipes;
      h->plans = &held->plans;
      h->shopping = &held->buyTodo;
    }
    h->snack = [this](const QString& t, int colour, const QString& actionText, std::function<void()> onAction) {
      snacks << t;
      colours << colour;
      snackActions << actionText;
      onActions << onAction;
    };
    h->openStandIn = [this](const QString& what) { standIns << what; };
    h->openShoppingList = [this] { ++shoppingPages; };
    h->requestSync = [this] { ++syncs; };
    h->confirmDelete = [this](QString) -> QCoro::Task<bool> {
      const bool answer = confirm;
      co_return answer;
    };
    h->askText = [this](QString, QString initial) -> QCoro::Task<std::optional<QString>> {
      snacks << u"ask:"_s + initial;
      std::optional<QString> answer = text;
      co_return answer;
    };
    h->editor.stamps = [this] { return &stamps; };
    h->editor.openEditor = [this](experience_dialog::EditorRequest r) -> QCoro::Task<std::optional<GraphicInfo>> {
      editorOpened << r;
      std::optional<GraphicInfo> answer = editorAnswer;
      co_return answer;
    };
    h->mounted = [this] { return mounted; };
    return h;
  }
};

// The fixture's holders, loaded, as a session hands them to a menu.
struct GivenHolders {
  HolderFixture f;
  GivenHolders() { f.h->loadAll(); }
};

qint64 today() { return date_util::utcToday().toMSecsSinceEpoch(); }

}  // namespace

class TestFloatMenuItems : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void itemsKeepTheirPlace() {
    FloatItems items;
    QStringList ran;
    items.add(u"a"_s, [&] { ran << u"a1"_s; });
    items.add(u"b"_s, [&] { ran << u"b"_s; });
    items.add(u"a"_s, [&] { ran << u"a2"_s; });
    QCOMPARE(items.labels(), QStringList({u"a"_s, u"b"_s}));
    QVERIFY(items.trigger(u"a"_s));
    QVERIFY(!items.trigger(u"c"_s));
    QCOMPARE(ran, QStringList({u"a2"_s}));
  }

  void recipeMenu_data() {
    QTest::addColumn<bool>("shownStarred");
    QTest::addColumn<bool>("heldStarred");
    QTest::addColumn<QString>("starLabel");
    // The holder's star state wins over the shown copy's.
    QTest::newRow("shown plain, held starred") << false << true << u"移除星标"_s;
    QTest::newRow("shown starred, held plain") << true << false << u"加入星标"_s;
  }
  void recipeMenu() {
    QFETCH(bool, shownStarred);
    QFETCH(bool, heldStarred);
    QFETCH(QString, starLabel);
    GivenHolders s;
    const RecipeInfo r = s.f.addRecipe(u"Mapo Tofu"_s);
    s.f.h->recipes.load();
    s.f.h->recipes.updateRecipeTodo(r.uid, heldStarred ? std::optional(MicroTime::now()) : std::nullopt);
    RecordingHost rec;
    rec.held = s.f.h.get();
    const FloatItems items = my_ffloat::recipeLongClickFloat(rec.host(), r.uid, u"Mapo Tofu"_s, shownStarred);
    QCOMPARE(items.labels(), QStringList({u"加入计划"_s, u"加入采购"_s, starLabel, u"添加记录"_s, u"删除"_s}));

    // The star item flips the held state.
    items.trigger(starLabel);
    QCOMPARE(s.f.h->recipes.isRecipeStarred(r.uid), !heldStarred);
    // Adding to the plan opens the plan tab's pop-up (a stand-in for now).
    items.trigger(u"加入计划"_s);
    QCOMPARE(rec.standIns.size(), 1);
  }

  void shoppingItem() {
    GivenHolders s;
    RecordingHost rec;
    rec.held = s.f.h.get();
    FloatItems items;
    int oks = 0;
    my_ffloat::addBuyTodoFloatMap(items, rec.host(), std::nullopt, u"Rice"_s, true, [&] { ++oks; });
    items.trigger(u"加入采购"_s);
    // No stored recipe: one line with the name.
    QCOMPARE(s.f.h->buyTodo.buyTodoInfoList().size(), 1);
    QCOMPARE(rec.snacks, QStringList({u"添加成功"_s}));
    QCOMPARE(rec.colours, QList<int>({2}));
    QCOMPARE(rec.snackActions, QStringList({u"查看"_s}));
    QCOMPARE(oks, 1);
    // "查看" opens the shopping list page.
    rec.onActions.first()();
    QCOMPARE(rec.shoppingPages, 1);
    QVERIFY(rec.standIns.isEmpty());

    // The view went away: the list still changes, but no snack bar and no onOk.
    rec.mounted = false;
    items.trigger(u"加入采购"_s);
    QCOMPARE(s.f.h->buyTodo.buyTodoInfoList().size(), 2);
    QCOMPARE(rec.snacks.size(), 1);
    QCOMPARE(oks, 1);
  }

  void noteItem() {
    GivenHolders s;
    const RecipeInfo r = s.f.addRecipe(u"Soup"_s);
    s.f.h->recipes.load();
    RecordingHost rec;
    rec.held = s.f.h.get();
    int oks = 0;
    FloatItems items;
    my_ffloat::addNoteFloatMap(items, rec.host(), u"missing"_s, [&] { ++oks; });
    items.trigger(u"添加记录"_s);
    QCOMPARE(rec.snacks, QStringList({u"没有对应的菜谱数据"_s}));
    QVERIFY(rec.editorOpened.isEmpty());
    QCOMPARE(oks, 0);

    // Left by back: nothing stored, onOk still runs.
    FloatItems found;
    my_ffloat::addNoteFloatMap(found, rec.host(), r.uid, [&] { ++oks; });
    found.trigger(u"添加记录"_s);
    QCOMPARE(rec.editorOpened.size(), 1);
    QCOMPARE(rec.syncs, 0);
    QCOMPARE(oks, 1);

    rec.editorAnswer = GraphicInfo{u"good"_s, {}};
    found.trigger(u"添加记录"_s);
    QCOMPARE(s.f.db->experienceDao().queryBeansByRecipeId(r.uid).size(), 1);
    QCOMPARE(rec.syncs, 1);
    QCOMPARE(oks, 2);
  }

  void deleteRecipeAsks() {
    GivenHolders s;
    const RecipeInfo r = s.f.addRecipe(u"Old"_s);
    s.f.h->recipes.load();
    RecordingHost rec;
    rec.held = s.f.h.get();
    FloatItems items;
    my_ffloat::addDelFloatMap(items, rec.host(), r.uid, u"Old"_s);
    items.trigger(u"删除"_s);
    QVERIFY(s.f.h->recipes.getRecipe(r.uid));
    QCOMPARE(rec.syncs, 0);
    rec.confirm = true;
    items.trigger(u"删除"_s);
    QVERIFY(!s.f.h->recipes.getRecipe(r.uid));
    QCOMPARE(rec.syncs, 1);
  }

  void planMenu() {
    GivenHolders s;
    const RecipeInfo r = s.f.addRecipe(u"Fish"_s);
    s.f.h->recipes.load();
    s.f.h->plans.addPlanRecipe(today(), u"午餐"_s, u"Fish"_s, r.uid);
    s.f.h->plans.addPlanRecipe(today(), u"午餐"_s, u"Bread"_s);
    const QList<PlanInfo> flat = s.f.h->plans.getDayPlanList(today()).toMapPlanInfo();
    QCOMPARE(flat.size(), 3);
    const PlanInfo stored = flat[1].recipeName == u"Fish"_s ? flat[1] : flat[2];
    const PlanInfo loose = flat[1].recipeName == u"Fish"_s ? flat[2] : flat[1];

    RecordingHost rec;
    rec.held = s.f.h.get();
    QCOMPARE(my_ffloat::planRecipeLongClickFloat(rec.host(), stored).labels(),
             QStringList({u"移动"_s, u"排序"_s, u"重命名"_s, u"加入采购"_s, u"添加记录"_s, u"删除"_s}));
    // An entry without a stored recipe has no record item.
    const FloatItems items = my_ffloat::planRecipeLongClickFloat(rec.host(), loose);
    QCOMPARE(items.labels(), QStringList({u"移动"_s, u"排序"_s, u"重命名"_s, u"加入采购"_s, u"删除"_s}));

    // Rename: prefilled with the name; cancelling changes nothing.
    items.trigger(u"重命名"_s);
    QCOMPARE(rec.snacks, QStringList({u"ask:Bread"_s}));
    QCOMPARE(rec.syncs, 0);
    rec.text = u"Toast"_s;
    items.trigger(u"重命名"_s);
    QCOMPARE(s.f.h->plans.getPlan(loose.uid)->recipeName, u"Toast"_s);
    QCOMPARE(rec.syncs, 1);

    items.trigger(u"删除"_s);
    QVERIFY(!s.f.h->plans.getPlan(loose.uid));
    QCOMPARE(rec.syncs, 2);
  }
};

QTEST_GUILESS_MAIN(TestFloatMenuItems)
#include "tst_float_menu_items.moc"
