#include "holder_fixture.h"

#include "base/task/worker_pools.h"
#include "data/info/food_info.h"
#include "run_task.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {
constexpr qint64 kFirstDay = 1704067200000;

// The holders of one session over a database file, so their loads read on the reader pool;
// a few rows of every kind the holders keep.
struct FileHolders : HolderFixture {
  QTemporaryDir dir;
  FileHolders() {
    h.reset();
    db = std::make_unique<MyDatabase>(dir.path() + u"/db.sqlite"_s);
    db->transaction([&] {
      for (int t = 0; t < 3; ++t) addTag(u"Tag %1"_s.arg(t), QString::number((t + 1) * 1000000));
      for (int r = 0; r < 3; ++r) {
        PlanConditionInfo rule = PlanConditionInfo::newData(QString::number((r + 1) * 1000000));
        rule.name = u"Rule %1"_s.arg(r);
        db->planConditionDao().addBean(rule);
      }
      db->otherDao().updateOrNewMealTime(
          uR"([{"planMealTimeName":"午餐","isShow":true,"index":"1000000","usn":1},)"
          uR"({"planMealTimeName":"晚餐","isShow":true,"index":"2000000","usn":1}])"_s);
      for (int d = 0; d < 3; ++d) {
        const qint64 day = kFirstDay + d * PlanController::kDayMs;
        PlanInfo head = PlanInfo::addRecipeHead(day, u"1000000"_s, u"午餐"_s);
        db->planDao().addBean(head);
        for (int k = 0; k < 2; ++k) {
          PlanInfo entry = PlanInfo::addRecipeData(day, u"Dish %1-%2"_s.arg(d).arg(k), u"午餐"_s, std::nullopt);
          entry.index = QString::number((k + 1) * 1000000);
          db->planDao().addBean(entry);
        }
      }
      db->otherDao().updateBuyTodo(uR"([{"type":2,"singFoodInfo":{"isDone":false,"name":"Milk"}},)"
                                   uR"({"type":2,"singFoodInfo":{"isDone":true,"name":"Eggs"}}])"_s);
      db->otherDao().updateInventoryGroup(uR"([{"name":"Fridge","isOpen":true},{"name":"Shelf"}])"_s);
      for (int i = 0; i < 4; ++i) {
        InventoryInfo item = InventoryInfo::create(QString::number((i + 1) * 1000000),
                                                   i % 2 ? std::optional<QString>(u"Fridge"_s) : std::nullopt);
        item.name = u"Item %1"_s.arg(i);
        db->inventoryDao().addBean(item);
      }
    });
    h = std::make_unique<SessionHolders>(context());
    h->forEachHolder([](auto& holder) { ModelWatch::watchModelsOf(&holder); });
  }
  HolderContext context() { return HolderContext{daos, hub, analytics, settings}; }
};

// What a holder of that name shows: its load, its state and the rows of its main view.
struct HolderView {
  HolderLoadBase& load;
  std::function<PagerState()> state;
  RowListModel& model;
};

HolderView viewOf(SessionHolders& h, const QString& name) {
  if (name == u"tags"_s) return {h.tags.loader(), [&h] { return h.tags.pagerState(); }, *h.tags.tagModel()};
  if (name == u"plan rules"_s)
    return {h.planConditions.loader(), [&h] { return h.planConditions.pagerState(); }, *h.planConditions.conditionModel()};
  if (name == u"plans"_s) return {h.plans.loader(), [&h] { return h.plans.pagerState(); }, *h.plans.dayModel()};
  if (name == u"shopping list"_s)
    return {h.buyTodo.loader(), [&h] { return h.buyTodo.pagerState(); }, *h.buyTodo.recipeModel()};
  if (name == u"meal times"_s)
    return {h.mealTimes.loader(), [&h] { return h.mealTimes.pagerState(); }, *h.mealTimes.mealTimeModel()};
  if (name == u"pantry sections"_s)
    return {h.inventory.loader(), [&h] { return h.inventory.pagerState(); }, *h.inventory.sectionModel()};
  if (name == u"pantry groups"_s)
    return {h.inventory.loader(), [&h] { return h.inventory.pagerState(); }, *h.inventory.groupModel()};
  return {h.recipes.loader(), [&h] { return h.recipes.pagerState(); }, *h.recipes.recipeModel()};
}

QStringList rowsOf(const RowListModel& model) {
  QStringList out;
  for (int i = 0; i < model.count(); ++i)
    out << QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(model.row(i))).toJson(QJsonDocument::Compact));
  return out;
}

// Keeps every thread of the reader pool busy until released: a small read would otherwise
// end before the call that started it returned, and the test could not step between the
// read and its swap.
class HeldReaders {
public:
  HeldReaders() : m_count(WorkerPools::reader().maxThreadCount()) {
    QSemaphore started;
    for (int i = 0; i < m_count; ++i)
      WorkerPools::start(WorkerPools::reader(), [this, &started] {
        started.release();
        m_go.acquire();
      });
    started.acquire(m_count);
  }
  ~HeldReaders() { release(); }
  HeldReaders(const HeldReaders&) = delete;
  HeldReaders& operator=(const HeldReaders&) = delete;
  // Lets the reads queued meanwhile run; they end (not yet swapped in) when this returns.
  void release() {
    if (m_released) return;
    m_released = true;
    m_go.release(m_count);
    WorkerPools::reader().waitForDone();
  }

private:
  const int m_count;
  QSemaphore m_go;
  bool m_released = false;
};

void loadAllAndWait(SessionHolders& h) {
  h.forEachHolder([](auto& holder) { runTask(holder.reload()); });
}

// What a fresh session shows of that holder, read from the database now.
QStringList freshRows(FileHolders& f, const QString& name) {
  SessionHolders fresh(f.context());
  loadAllAndWait(fresh);
  return rowsOf(viewOf(fresh, name).model);
}

BuyTodoInfo single(const QString& name) {
  BuyTodoInfo e;
  e.type = BuyTodoInfo::kTypeSingle;
  e.singFoodInfo = TodoFoodInfo{false, name, std::nullopt, {}, {}};
  return e;
}

// One edit through the holder's own calls.
void edit(SessionHolders& h, const QString& what) {
  if (what == u"add tag"_s) {
    TagInfo tag = TagInfo::newData(u"Added tag"_s, u"9000000"_s, 0);
    h.tags.addTag(tag, AddTagType::TAG);
  } else if (what == u"delete tag"_s) {
    h.tags.delTag(h.tags.tagList().first());
  } else if (what == u"add rule"_s) {
    PlanConditionInfo rule = PlanConditionInfo::newData(u"9000000"_s);
    rule.name = u"Added rule"_s;
    h.planConditions.addBean(rule);
  } else if (what == u"remove rule"_s) {
    h.planConditions.removeBean(h.planConditions.planConditionInfoList().first());
  } else if (what == u"add plan"_s) {
    h.plans.addPlanRecipe(kFirstDay + PlanController::kDayMs, u"晚餐"_s, u"Added dish"_s);
  } else if (what == u"delete plan"_s) {
    const PlanInfo entry = h.plans.getPlanList(kFirstDay).first().recipeList->first();
    h.plans.delPlan(entry);
  } else if (what == u"add line"_s) {
    h.buyTodo.addFoodToList(single(u"Added line"_s));
  } else if (what == u"clear done"_s) {
    h.buyTodo.clearDoneList();
  } else if (what == u"add meal time"_s) {
    h.mealTimes.addMealTime(u"夜宵"_s);
  } else if (what == u"remove meal time"_s) {
    h.mealTimes.delMealTime(0);
  } else if (what == u"add item"_s) {
    auto item = std::make_shared<InventoryInfo>(InventoryInfo::create(u"9000000"_s, u"Fridge"_s));
    item->name = u"Added item"_s;
    h.inventory.addInventory(item);
  } else if (what == u"add group"_s) {
    h.inventory.addInventoryGroup(u"Added group"_s);
  } else {
    QFAIL("unknown edit");
  }
}
}  // namespace

class TestHolderLoads : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void editDuringLoadWins_data();
  void editDuringLoadWins();
  void loadAskedDuringLoadJoinsIt_data();
  void loadAskedDuringLoadJoinsIt();
  void signOutDuringLoad_data() { loadAskedDuringLoadJoinsIt_data(); }
  void signOutDuringLoad();
  void firstEditOfAWholeListWaitsForItsRows_data();
  void firstEditOfAWholeListWaitsForItsRows();
  void dependentLoadsWaitForWhatTheyRead();
  void planRepairsAreWrittenAtTheSwap();
};

void TestHolderLoads::editDuringLoadWins_data() {
  QTest::addColumn<QString>("holder");
  QTest::addColumn<QString>("edit");
  const QList<std::pair<const char*, const char*>> rows = {
      {"tags", "add tag"},           {"tags", "delete tag"},
      {"plan rules", "add rule"},    {"plan rules", "remove rule"},
      {"plans", "add plan"},         {"plans", "delete plan"},
      {"shopping list", "add line"}, {"shopping list", "clear done"},
      {"meal times", "add meal time"}, {"meal times", "remove meal time"},
      {"pantry sections", "add item"}, {"pantry groups", "add group"},
  };
  for (const auto& [holder, what] : rows)
    QTest::addRow("%s: %s", holder, what) << QString::fromLatin1(holder) << QString::fromLatin1(what);
}

// An edit made after a load's snapshot was read, before it is swapped in: the holder ends
// showing the edit and every row a fresh load of the database shows; the snapshot, older
// than the edit, never replaces it.
void TestHolderLoads::editDuringLoadWins() {
  QFETCH(QString, holder);
  QFETCH(QString, edit);
  FileHolders f;
  loadAllAndWait(*f.h);
  HolderView view = viewOf(*f.h, holder);
  QCOMPARE(view.state(), PagerState::ok);
  const QStringList before = rowsOf(view.model);
  QVERIFY(!before.isEmpty());

  HeldReaders held;
  auto loading = view.load.reload();
  // The snapshot is read and waits for this thread's event loop to be swapped in.
  held.release();
  QCOMPARE(view.state(), PagerState::loading);
  ::edit(*f.h, edit);
  const QStringList edited = rowsOf(view.model);
  QVERIFY(edited != before);
  runTask(std::move(loading));

  QCOMPARE(view.state(), PagerState::ok);
  QCOMPARE(rowsOf(view.model), edited);
  QCOMPARE(rowsOf(view.model), freshRows(f, holder));
}

void TestHolderLoads::loadAskedDuringLoadJoinsIt_data() {
  QTest::addColumn<QString>("holder");
  for (const char* holder : {"tags", "recipes", "plan rules", "plans", "shopping list", "meal times", "pantry sections"})
    QTest::newRow(holder) << QString::fromLatin1(holder);
}

// Two loads asked for together end together, from one swap, with what the database holds.
void TestHolderLoads::loadAskedDuringLoadJoinsIt() {
  QFETCH(QString, holder);
  FileHolders f;
  loadAllAndWait(*f.h);
  HolderView view = viewOf(*f.h, holder);
  int resets = 0;
  QObject::connect(&view.model, &QAbstractItemModel::modelReset, [&] { ++resets; });
  HeldReaders held;
  auto first = view.load.reload();
  auto second = view.load.reload();
  QVERIFY(view.load.isLoading());
  held.release();
  runTask(std::move(second));
  QVERIFY(!view.load.isLoading());
  QCOMPARE(view.state(), PagerState::ok);
  runTask(std::move(first));
  QVERIFY(resets >= 1);
  const int afterBoth = resets;
  QCOMPARE(rowsOf(view.model), freshRows(f, holder));
  QCOMPARE(resets, afterBoth);
}

// A sign-out drops the holders while their load reads: the read ends, nothing is touched,
// and the next session loads the same rows.
void TestHolderLoads::signOutDuringLoad() {
  QFETCH(QString, holder);
  FileHolders f;
  const QStringList stored = freshRows(f, holder);
  HeldReaders held;
  viewOf(*f.h, holder).load.load();
  QCOMPARE(viewOf(*f.h, holder).state(), PagerState::loading);
  f.h.reset();
  held.release();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  QCOMPARE(freshRows(f, holder), stored);
}

void TestHolderLoads::firstEditOfAWholeListWaitsForItsRows_data() {
  QTest::addColumn<QString>("holder");
  QTest::addColumn<QString>("edit");
  QTest::newRow("shopping list") << u"shopping list"_s << u"add line"_s;
  QTest::newRow("meal times") << u"meal times"_s << u"add meal time"_s;
  QTest::newRow("pantry groups") << u"pantry groups"_s << u"add group"_s;
}

// A list stored whole, edited before its first load came in (a sync pass's defaults, an add
// from another screen): the stored rows are read first, so the edit is stored with them and
// none is lost.
void TestHolderLoads::firstEditOfAWholeListWaitsForItsRows() {
  QFETCH(QString, holder);
  QFETCH(QString, edit);
  FileHolders f;
  const QStringList stored = freshRows(f, holder);
  HolderView view = viewOf(*f.h, holder);
  HeldReaders held;
  view.load.load();
  QCOMPARE(view.state(), PagerState::loading);
  ::edit(*f.h, edit);
  QCOMPARE(rowsOf(view.model).size(), stored.size() + 1);
  held.release();
  runTask(view.load.reload());
  const QStringList now = freshRows(f, holder);
  QCOMPARE(now.size(), stored.size() + 1);
  for (const QString& row : stored) QVERIFY2(now.contains(row), qPrintable(row));
  QCOMPARE(rowsOf(view.model), now);
}

// The recipe rows take the tag tree and the plan heads the meal times: a session's first
// loads, all asked for at once, each read after what it reads from is in.
void TestHolderLoads::dependentLoadsWaitForWhatTheyRead() {
  FileHolders f;
  const TagInfo tag = f.db->tagDao().queryAllTag()->first();
  RecipeInfo recipe = RecipeInfo::newRecipe();
  recipe.recipeName = u"Tagged"_s;
  f.db->recipeDao().addBean(recipe);
  f.link(recipe.uid, tag.uid);
  // The reads wait until every load was asked for: a read this small could otherwise end, and
  // its load swap in, before the next load was asked for.
  HeldReaders readers;
  f.h->loadAll();
  QVERIFY(f.h->recipes.loader().isLoading());
  readers.release();
  runTask(f.h->recipes.reload());
  runTask(f.h->plans.reload());
  QVERIFY(f.h->recipes.noTagRecipeList().isEmpty());
  const ShowRecipeRow held = f.h->recipes.getShowRecipeInfoFormMemory(recipe.uid);
  QVERIFY(held);
  QCOMPARE(held->tags.value_or(QList<TagInfo>()).size(), 1);
  QCOMPARE(f.h->mealTimes.pagerState(), PagerState::ok);
  QCOMPARE(f.h->plans.pagerState(), PagerState::ok);
}

// The plan read finds a duplicate head and a recipe entry without one; the background read
// writes nothing, the swap deletes the duplicate (with its tombstone) and stores the missing
// head, stamped, and the held head is the stored one.
void TestHolderLoads::planRepairsAreWrittenAtTheSwap() {
  FileHolders f;
  const qint64 day = kFirstDay + 10 * PlanController::kDayMs;
  PlanInfo duplicate = PlanInfo::addRecipeHead(day, u"1000000"_s, u"午餐"_s);
  PlanInfo first = PlanInfo::addRecipeHead(day, u"1000000"_s, u"午餐"_s);
  PlanInfo lunch = PlanInfo::addRecipeData(day, u"Lunch dish"_s, u"午餐"_s, std::nullopt);
  PlanInfo dinner = PlanInfo::addRecipeData(day, u"Dinner dish"_s, u"晚餐"_s, std::nullopt);
  for (PlanInfo* entry : {&first, &duplicate, &lunch, &dinner}) f.db->planDao().addBean(*entry);
  const qint64 tombstonesBefore = qsizetype(f.db->delDao().queryAll().size());
  f.usn->next = 77;

  loadAllAndWait(*f.h);
  QCOMPARE(f.h->plans.pagerState(), PagerState::ok);
  const QList<PlanInfo>& held = f.h->plans.getPlanList(day);
  QCOMPARE(held.size(), 2);
  QCOMPARE(held[0].uid, first.uid);
  QCOMPARE(held[0].recipeList->size(), 1);
  // A copy: the reload below replaces the held list, and a reference into it would dangle.
  const PlanInfo made = held[1];
  QVERIFY(!made.uid.isEmpty());
  QCOMPARE(made.mealTimeName, std::optional<QString>(u"晚餐"_s));
  QCOMPARE(made.index, std::optional<QString>(u"2000000"_s));
  QCOMPARE(made.usn, 77);
  QCOMPARE(made.recipeList->first().uid, dinner.uid);

  const std::optional<PlanInfo> stored = f.db->planDao().queryBean(made.uid);
  QVERIFY(stored);
  QCOMPARE(stored->usn, 77);
  QVERIFY(!f.db->planDao().queryBean(duplicate.uid));
  QCOMPARE(qsizetype(f.db->delDao().queryAll().size()), tombstonesBefore + 1);
  // Repaired once: a second load finds nothing to write.
  runTask(f.h->plans.reload());
  QCOMPARE(qsizetype(f.db->delDao().queryAll().size()), tombstonesBefore + 1);
  QCOMPARE(f.h->plans.getPlanList(day).size(), 2);
  QCOMPARE(f.h->plans.getPlanList(day)[1].uid, made.uid);
}

QTEST_GUILESS_MAIN(TestHolderLoads)
#include "tst_holder_loads.moc"
