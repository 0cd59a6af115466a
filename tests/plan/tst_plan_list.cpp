// The plan list over a test notebook's plan holder (fixed clock): day order, what a card
// draws, card long press, and delete, move and shift of ticked entries, a failing store
// included; then the page itself in both modes and widths.

#include "card_world.h"
#include "main_shell_fakes.h"
#include "model_watch.h"
#include "plan_test_helpers.h"
#include "page_input.h"
#include "qml_page_harness.h"
#include "text_fit.h"

#include "app/navigation/navigator.h"
#include "pager/plan/plan_card_picture.h"
#include "pager/plan/plan_day_model.h"
#include "pager/plan/plan_page_logic.h"
#include "view/kit/dialog_kit.h"

#include <QSignalSpy>
#include <QFontMetricsF>
#include <QQmlParserStatus>
#include <QTest>

using namespace Qt::StringLiterals;
using plan_test::today;

namespace {
constexpr qint64 kDay = PlanController::kDayMs;

// A plan list logic over a world, with the kit on a fake host.
struct ListFixture {
  QmlPageHarness harness;  // the environment: registry, fixed clock, folders
  CardWorld world;
  FakeDialogHost host;
  DialogKit kit{nullptr};
  PlanPageLogic logic;
  const bool m_logicModelsWatched = ModelWatch::watchModelsOf(&logic);

  ListFixture() {
    world.h->mealTimes.addDefMealTime();
    host.width = 600;  // snack bars go to the page at once
    kit.setHost(&host);
  }
  void start(bool edit = true) {
    world.h->loadAll();
    logic.setPlans(&world.h->plans);
    logic.setDialogs(&kit);
    logic.setOpenedInEdit(edit);
  }
  PlanController& plans() { return world.h->plans; }
  QString uidOf(qint64 day, const QString& name) {
    for (const PlanInfo& e : plans().getPlanList(day)) {
      if (e.note == name) return e.uid;
      for (const PlanInfo& r : e.recipeList.value_or(QList<PlanInfo>()))
        if (r.recipeName == name) return r.uid;
    }
    return {};
  }
  QList<qint64> rowDays() {
    QList<qint64> out;
    for (int i = 0; i < logic.model()->rowCount(); ++i)
      out << logic.model()->data(logic.model()->index(i), Qt::UserRole).toLongLong();
    return out;
  }
  bool rowDrawn(int i) { return logic.model()->data(logic.model()->index(i), Qt::UserRole + 4).toBool(); }
  int heads(qint64 day, const QString& meal) {
    int n = 0;
    for (const PlanInfo& e : plans().getPlanList(day)) n += e.type == PlanInfo::kTypeHead && e.mealTimeName == meal;
    return n;
  }
};

// The plan list page at that width, settled; null (the harness has the problems) when it
// does not load.
std::unique_ptr<QObject> loadListPage(QmlPageHarness& harness, bool edit, int width = 720) {
  auto page = harness.load(u"pager/plan/PlanPage.qml"_s, {{u"routeArguments"_s, QVariantMap{{u"edit"_s, edit}}}});
  if (auto* item = qobject_cast<QQuickItem*>(page.get())) {
    item->window()->resize(width, 800);
    item->setSize(QSizeF(width, 800));
    harness.settle();
  }
  return page;
}

// The navigator's layer over the world, 720 wide, with the plan list page opened in it as the
// program opens it; null (the harness has the problems) when the layer does not load.
std::unique_ptr<QObject> openListPage(QmlPageHarness& harness, CardWorld& world, const QVariantMap& arguments) {
  harness.provide<SessionParts>(std::make_shared<WorldSession>(world));
  auto root = harness.loadText(QmlPageHarness::kNavigatorLayer);
  if (auto* item = qobject_cast<QQuickItem*>(root.get())) {
    item->window()->resize(720, 800);
    item->setSize(QSizeF(720, 800));
    Navigator::instance()->replaceAll(QmlPageHarness::moduleUrl(u"pager/plan/PlanPage.qml"_s),
                                      {{u"routeArguments"_s, arguments}});
  }
  return root;
}
// A world whose plan holds 菜0 and 菜1 at today's lunch, given to the harness's session.
std::unique_ptr<CardWorld> lunchOfTwo(QmlPageHarness& harness) {
  auto world = std::make_unique<CardWorld>();
  world->h->mealTimes.addDefMealTime();
  world->h->plans.addPlanRecipe(today(), u"午餐"_s, u"菜0"_s);
  world->h->plans.addPlanRecipe(today(), u"午餐"_s, u"菜1"_s);
  world->h->loadAll();
  harness.provide<SessionParts>(std::make_shared<WorldSession>(*world));
  return world;
}

// A recipe row as its card draws it: the meal's picture, the row's place in it and the name
// as drawn.
struct ShownRow {
  PlanMealPicture* meal = nullptr;
  int row = -1;
  QString name;
  [[nodiscard]] QRectF scene() const { return meal->mapRectToScene(meal->rowRect(row)); }
  [[nodiscard]] QPoint at(qreal across = 0.5) const {
    const QRectF box = scene();
    return QPointF(box.left() + box.width() * across, box.center().y()).toPoint();
  }
  // The shown part below the meal named so whose middle lies on this row.
  [[nodiscard]] QQuickItem* part(const QString& name) const {
    const QRectF box = scene();
    return page_input::firstShown(meal, [&](QQuickItem* i) {
      return i->objectName() == name && box.contains(i->mapToScene(QPointF(i->width() / 2, i->height() / 2)));
    });
  }
};
// The recipe rows shown below root, in the cards' order.
QList<ShownRow> shownRows(QQuickItem* root) {
  QList<ShownRow> out;
  const std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
    if (!i->isVisible()) return;
    if (auto* meal = qobject_cast<PlanMealPicture*>(i)) {
      const QStringList names = meal->shownNames();
      for (int r = 0; r < names.size(); ++r) out << ShownRow{meal, r, names.at(r)};
    }
    for (QQuickItem* c : i->childItems()) walk(c);
  };
  walk(root);
  return out;
}
ShownRow shownRow(QQuickItem* root, const QString& name) {
  for (const ShownRow& r : shownRows(root))
    if (r.name == name) return r;
  return {};
}
}  // namespace

class TestPlanList : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void daysInOrder() {
    ListFixture f;
    const qint64 t = today();
    for (qint64 d : {t - 5 * kDay, t + 3 * kDay, t, t - kDay, t + kDay})
      f.plans().addPlanRecipe(d, u"午餐"_s, u"dish"_s + QString::number((d - t) / kDay));
    f.start(false);
    QCOMPARE(f.rowDays(), (QList<qint64>{t, t + kDay, t + 3 * kDay, t - kDay, t - 5 * kDay}));
    QCOMPARE(f.logic.model()->data(f.logic.model()->index(3), Qt::UserRole + 3).toBool(), true);  // history
    QCOMPARE(f.logic.model()->data(f.logic.model()->index(0), Qt::UserRole + 3).toBool(), false);
  }

  // A day whose recipes were all removed keeps its empty head: no card, and with no other
  // card the plan is "无计划".
  void emptyHeadsDrawNoCard() {
    ListFixture f;
    f.plans().addPlanRecipe(today(), u"午餐"_s, u"gone"_s);
    f.plans().addPlanRecipe(today() + kDay, u"午餐"_s, u"kept"_s);
    f.start();
    f.logic.select(f.uidOf(today(), u"gone"_s));
    f.logic.deleteSelected();
    QCOMPARE(f.heads(today(), u"午餐"_s), 1);
    QCOMPARE(f.logic.model()->rowCount(), 2);
    QVERIFY(!f.rowDrawn(0));
    QVERIFY(!f.logic.noPlan());
    QSignalSpy told(&f.logic, &PlanPageLogic::loadStateChanged);
    f.logic.select(f.uidOf(today() + kDay, u"kept"_s));
    f.logic.deleteSelected();
    QVERIFY(f.logic.noPlan());
    QVERIFY(!told.isEmpty());

    ListFixture none;
    none.start();
    QVERIFY(none.logic.noPlan());
  }

  // Made by QML, the logic tells its load state as soon as it has the plan holder (however its
  // bindings are ordered), and says "无计划" only once its cards are built: the page makes its
  // empty state on those, and would make it for every plan it opens on, to throw it away.
  void noPlanOnlyOnceBuilt() {
    for (const bool planned : {true, false}) {
      ListFixture f;
      if (planned) f.plans().addPlanRecipe(today(), u"午餐"_s, u"soup"_s);
      f.world.h->loadAll();
      auto& status = static_cast<QQmlParserStatus&>(f.logic);
      status.classBegin();
      QSignalSpy given(&f.logic, &PlanPageLogic::loadStateChanged);
      f.logic.setPlans(&f.world.h->plans);
      QVERIFY(!given.isEmpty());
      QCOMPARE(f.logic.loadState(), 1);
      QVERIFY(!f.logic.noPlan());
      QSignalSpy told(&f.logic, &PlanPageLogic::loadStateChanged);
      status.componentComplete();
      QCOMPARE(f.logic.noPlan(), !planned);
      QVERIFY(!told.isEmpty());
    }
  }

  // One change reaches the views as that change alone: a tick, a renamed note or entry, or a
  // recipe deleted since it was planned announces its own day's card, a new day one inserted
  // card; the other cards keep their delegates.
  void oneChangeTouchesOneCard_data() {
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("changedRow");  // -1: none
    QTest::addColumn<int>("insertedRow");
    QTest::newRow("tick") << u"tick"_s << 1 << -1;
    QTest::newRow("note text") << u"note"_s << 2 << -1;
    QTest::newRow("entry renamed") << u"rename"_s << 1 << -1;
    QTest::newRow("recipe deleted") << u"gone"_s << 1 << -1;
    QTest::newRow("new day") << u"add"_s << -1 << 2;
  }
  void oneChangeTouchesOneCard() {
    QFETCH(QString, change);
    QFETCH(int, changedRow);
    QFETCH(int, insertedRow);
    ListFixture f;
    const qint64 t = today();
    const QStringList ids = f.world.addRecipes(2, u"菜"_s);
    f.plans().addPlanRecipe(t, u"午餐"_s, u"a"_s, ids.at(0));
    f.plans().addPlanRecipe(t + kDay, u"午餐"_s, u"b"_s, ids.at(1));
    f.plans().addNote(t + 3 * kDay, u"note"_s, {});
    f.start();
    f.logic.setRecipes(&f.world.h->recipes);
    QCOMPARE(f.rowDays(), (QList<qint64>{t, t + kDay, t + 3 * kDay}));
    QAbstractItemModel* model = f.logic.model();
    // The cards in sight have read their days (and so their deleted recipes' marks).
    const int entries = model->roleNames().key("entries");
    for (int i = 0; i < model->rowCount(); ++i) model->data(model->index(i, 0), entries);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    if (change == u"tick"_s) {
      f.logic.select(f.uidOf(t + kDay, u"b"_s));
    } else if (change == u"note"_s) {
      PlanInfo note;
      for (const PlanInfo& e : f.plans().getPlanList(t + 3 * kDay))
        if (e.note == u"note"_s) note = e;
      note.note = u"another note"_s;
      f.plans().updatePlan(note);
    } else if (change == u"rename"_s) {
      std::optional<PlanInfo> entry = f.plans().getPlan(f.uidOf(t + kDay, u"b"_s));
      QVERIFY(entry);
      entry->recipeName = u"b renamed"_s;
      f.plans().updatePlan(*entry);
    } else if (change == u"gone"_s) {
      plan_test::deleteAsSyncWould(f.world, ids.at(1));
    } else {
      f.plans().addPlanRecipe(t + 2 * kDay, u"午餐"_s, u"c"_s);
    }
    QCOMPARE(resets.size(), 0);
    QCOMPARE(removed.size(), 0);
    QCOMPARE(changed.size(), changedRow < 0 ? 0 : 1);
    if (changedRow >= 0) {
      QCOMPARE(changed.first().at(0).toModelIndex().row(), changedRow);
      QCOMPARE(changed.first().at(1).toModelIndex().row(), changedRow);
    }
    QCOMPARE(inserted.size(), insertedRow < 0 ? 0 : 1);
    if (insertedRow >= 0) {
      QCOMPARE(inserted.first().at(1).toInt(), insertedRow);
      QCOMPARE(inserted.first().at(2).toInt(), insertedRow);
    }
  }

  // A day's deleted-recipe marks are worked out when a card first reads the day: a day no card
  // has read shows a recipe deleted since the build, and one read before shows it after the
  // next build, whichever card reads it.
  void goneMarksReadWhenShown() {
    ListFixture f;
    const qint64 t = today();
    const QStringList ids = f.world.addRecipes(3, u"菜"_s);
    f.plans().addPlanRecipe(t, u"午餐"_s, u"a"_s, ids.at(0));
    f.plans().addPlanRecipe(t, u"午餐"_s, u"b"_s, ids.at(1));
    f.plans().addPlanRecipe(t + kDay, u"午餐"_s, u"c"_s, ids.at(2));
    f.start();
    f.logic.setRecipes(&f.world.h->recipes);
    QAbstractItemModel* model = f.logic.model();
    const int rowRole = model->roleNames().key("row");
    const auto rowAt = [&](int i) { return model->data(model->index(i, 0), rowRole).value<PlanDayRow>(); };
    const PlanDayRow shown = rowAt(0);
    QVERIFY(!shown.goneAt(0) && !shown.goneAt(1));
    plan_test::deleteAsSyncWould(f.world, ids.at(1));
    plan_test::deleteAsSyncWould(f.world, ids.at(2));
    const PlanDayRow first = rowAt(0);
    QVERIFY(!first.goneAt(0));
    QVERIFY(first.goneAt(1));
    QCOMPARE(first.gone(), (QList<bool>{false, true}));
    // Never read before its recipe went: read now, it shows it.
    QVERIFY(rowAt(1).goneAt(0));
  }

  void cardLongPress_data() {
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("after");
    QTest::newRow("none marked") << QStringList{} << true << 3;
    QTest::newRow("one unmarked") << QStringList{u"a"_s, u"note"_s} << true << 3;
    QTest::newRow("all marked") << QStringList{u"a"_s, u"b"_s, u"note"_s} << true << 0;
    QTest::newRow("home mode") << QStringList{} << false << 0;
  }
  void cardLongPress() {
    QFETCH(QStringList, marked);
    QFETCH(bool, edit);
    QFETCH(int, after);
    ListFixture f;
    f.plans().addPlanRecipe(today(), u"午餐"_s, u"a"_s);
    f.plans().addPlanRecipe(today(), u"晚餐"_s, u"b"_s);
    f.plans().addNote(today(), u"note"_s, {});
    f.plans().addPlanRecipe(today() + kDay, u"午餐"_s, u"other"_s);
    f.start(edit);
    for (const QString& name : marked) f.logic.select(f.uidOf(today(), name));
    f.logic.cardLongPress(today());
    QCOMPARE(f.logic.selectedCount(), after);
  }

  // A delete takes the ticked recipes and heads that were empty before it; a head emptied by
  // this delete stays until the next one.
  void deleteKeepsHeadEmptiedNow() {
    ListFixture f;
    f.plans().addPlanRecipe(today(), u"午餐"_s, u"a"_s);
    f.plans().addPlanRecipe(today(), u"午餐"_s, u"b"_s);
    f.plans().addPlanRecipe(today() + kDay, u"午餐"_s, u"c"_s);
    f.start();
    f.logic.select(f.uidOf(today(), u"a"_s));
    f.logic.select(f.uidOf(today(), u"b"_s));
    QCOMPARE(f.logic.selectedCount(), 2);
    f.logic.deleteSelected();
    QCOMPARE(f.logic.selectedCount(), 0);
    QCOMPARE(plan_test::entriesOf(f.world, today()), QStringList{});
    QCOMPARE(f.heads(today(), u"午餐"_s), 1);

    f.logic.select(f.uidOf(today() + kDay, u"c"_s));
    f.logic.deleteSelected();
    QCOMPARE(f.heads(today(), u"午餐"_s), 0);
    QCOMPARE(f.heads(today() + kDay, u"午餐"_s), 1);
  }

  // "提前2天": lunch on the 10th goes to lunch on the 8th, a new entry after the 8th's lunch.
  void shiftKeepsMealTime() {
    ListFixture f;
    const qint64 target = today() + kDay;
    f.plans().addPlanRecipe(target, u"午餐"_s, u"there"_s);
    f.plans().addPlanRecipe(target + 2 * kDay, u"午餐"_s, u"moved"_s);
    f.start();
    const QString oldUid = f.uidOf(target + 2 * kDay, u"moved"_s);
    f.logic.select(oldUid);
    f.logic.shiftSelected(-2);
    QCOMPARE(plan_test::entriesOf(f.world, target), (QStringList{u"午餐:there"_s, u"午餐:moved"_s}));
    QCOMPARE(plan_test::entriesOf(f.world, target + 2 * kDay), QStringList{});
    const QString newUid = f.uidOf(target, u"moved"_s);
    QVERIFY(!newUid.isEmpty());
    QVERIFY(newUid != oldUid);
    QCOMPARE(f.logic.selectedCount(), 0);
    QVERIFY(!f.host.isKitDialogOnTop());
    QVERIFY(f.host.everPushed.size() >= 1);  // the loading dialog was shown
  }

  // The shift sheet hands back its days; dismissed, nothing moves.
  void shiftSheet_data() {
    QTest::addColumn<QVariant>("closedWith");
    QTest::addColumn<qint64>("landsOn");
    QTest::newRow("推迟1天") << QVariant(1) << qint64(1);
    QTest::newRow("dismissed") << QVariant() << qint64(0);
  }
  void shiftSheet() {
    QFETCH(QVariant, closedWith);
    QFETCH(qint64, landsOn);
    ListFixture f;
    f.plans().addPlanRecipe(today(), u"午餐"_s, u"a"_s);
    f.start();
    f.logic.select(f.uidOf(today(), u"a"_s));
    f.logic.openShift();
    QTRY_VERIFY(!f.host.routes.isEmpty());
    f.host.back(closedWith);
    QTRY_VERIFY(!f.uidOf(today() + landsOn * kDay, u"a"_s).isEmpty());
  }

  void moveToDayAndMeal() {
    ListFixture f;
    f.plans().addPlanRecipe(today(), u"午餐"_s, u"a"_s);
    f.plans().addNote(today(), u"note"_s, {});
    f.start();
    f.logic.select(f.uidOf(today(), u"a"_s));
    f.logic.select(f.uidOf(today(), u"note"_s));
    f.logic.moveSelected(today() + 2 * kDay, u"晚餐"_s);
    QCOMPARE(plan_test::entriesOf(f.world, today() + 2 * kDay), QStringList{u"晚餐:a"_s});
    QVERIFY(!f.uidOf(today() + 2 * kDay, u"note"_s).isEmpty());
    QCOMPARE(f.logic.selectedCount(), 0);
  }

  // A store that fails mid-way: the loading dialog closes, every entry stays where it was
  // with its mark, and the save error is shown.
  void failingWriteKeepsEntries_data() {
    QTest::addColumn<QString>("action");
    QTest::newRow("shift") << u"shift"_s;
    QTest::newRow("move") << u"move"_s;
  }
  void failingWriteKeepsEntries() {
    QFETCH(QString, action);
    ListFixture f;
    f.plans().addPlanRecipe(today(), u"午餐"_s, u"a"_s);
    f.plans().addPlanRecipe(today(), u"午餐"_s, u"b"_s);
    f.start();
    f.logic.select(f.uidOf(today(), u"a"_s));
    f.logic.select(f.uidOf(today(), u"b"_s));
    // The second entry's new row is refused, after the first one's went in.
    f.world.db->exec(u"CREATE TRIGGER refuse BEFORE INSERT ON plan WHEN NEW.recipe_name = 'b' "
                     "BEGIN SELECT RAISE(ABORT, 'disk full'); END"_s);
    if (action == u"shift"_s)
      f.logic.shiftSelected(1);
    else
      f.logic.moveSelected(today() + kDay, u"午餐"_s);
    QCOMPARE(plan_test::entriesOf(f.world, today()), (QStringList{u"午餐:a"_s, u"午餐:b"_s}));
    QCOMPARE(plan_test::entriesOf(f.world, today() + kDay), QStringList{});
    QCOMPARE(f.logic.selectedCount(), 2);
    QVERIFY(!f.host.isKitDialogOnTop());
    QVERIFY(!f.host.snacks.isEmpty());
    QCOMPARE(f.host.snacks.constLast().value(u"message"_s).toString(), u"保存失败,请稍后再试"_s);
    QCOMPARE(f.host.snacks.constLast().value(u"kind"_s).toInt(), 0);
  }

  // Opened from "编辑": edit mode for good, the toggle does nothing.
  void openedInEditStays() {
    ListFixture f;
    f.start(true);
    QVERIFY(f.logic.editMode());
    f.logic.toggleEdit();
    QVERIFY(f.logic.editMode());
    ListFixture h;
    h.start(false);
    QVERIFY(!h.logic.editMode());
    h.logic.toggleEdit();
    QVERIFY(h.logic.editMode());
  }

  // A note tapped in home mode opens the note editor over the stored note, whose update is
  // stored; in edit mode the same tap ticks the note and opens nothing.
  void noteTapOpensTheEditor_data() {
    QTest::addColumn<bool>("edit");
    QTest::newRow("home") << false;
    QTest::newRow("edit") << true;
  }
  void noteTapOpensTheEditor() {
    QFETCH(bool, edit);
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    world->h->mealTimes.addDefMealTime();
    world->h->plans.addNote(today(), u"买菜"_s, {});
    world->h->loadAll();
    QString uid;
    for (const PlanInfo& e : world->h->plans.getPlanList(today()))
      if (e.type == PlanInfo::kTypeNote) uid = e.uid;
    auto root = openListPage(*harness, *world, {{u"edit"_s, edit}});
    auto* item = qobject_cast<QQuickItem*>(root.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    Navigator& navigator = *Navigator::instance();
    const auto settle = [&] {
      harness->settle();
      page_input::waitStill(item->window());
      harness->settle();
    };
    settle();
    QObject* page = navigator.currentItem();
    QVERIFY(page);
    auto* row = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(page), u"planNoteRow"_s);
    QVERIFY(row && row->isVisible());
    QTest::mouseClick(item->window(), Qt::LeftButton, {},
                      row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint());
    settle();
    auto* logic = page->property("logic").value<PlanPageLogic*>();
    if (edit) {
      QCOMPARE(navigator.currentItem(), page);
      QCOMPARE(logic->selectedCount(), 1);
    } else {
      QObject* editor = navigator.currentItem();
      QVERIFY(editor != page);
      QCOMPARE(editor->property("pageTitle").toString(), u"更新备注"_s);
      QCOMPARE(editor->property("initialText").toString(), u"买菜"_s);
      editor->property("logic").value<QObject*>()->setProperty("text", u"买鸡蛋"_s);
      QVERIFY(QMetaObject::invokeMethod(editor, "finished", Q_ARG(QString, u"买鸡蛋"_s), Q_ARG(QVariant, QVariantList{})));
      settle();
      QCOMPARE(navigator.currentItem(), page);
      QCOMPARE(world->h->plans.getPlan(uid)->note, std::optional<QString>(u"买鸡蛋"_s));
    }
    navigator.attach(nullptr);
    root.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  // A recipe row under the pointer: it lights while hovered, a right click opens the entry's
  // menu on the page, a click opens the entry's plan page.
  void recipeRowTakesThePointer() {
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    world->h->mealTimes.addDefMealTime();
    const QStringList ids = world->addRecipes(1, u"菜"_s);
    world->h->plans.addPlanRecipe(today(), u"午餐"_s, u"菜0"_s, ids.at(0));
    world->h->loadAll();
    auto root = openListPage(*harness, *world, {});
    auto* item = qobject_cast<QQuickItem*>(root.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    Navigator& navigator = *Navigator::instance();
    harness->settle();
    page_input::waitStill(item->window());
    auto* page = qobject_cast<QQuickItem*>(navigator.currentItem());
    QVERIFY(page);
    const ShownRow row = shownRow(page, u"菜0"_s);
    QVERIFY(row.meal);
    // The light: drawn only under the pointer, over the row's own place.
    QCOMPARE(row.meal->litRow(), -1);
    const QImage unlit = row.meal->picture();
    const QPoint centre = row.at();
    // Beside the row, over the meal time's name, nothing is lit.
    QTest::mouseMove(item->window(), row.meal->mapToScene(QPointF(2, row.meal->height() / 2)).toPoint());
    harness->settle();
    QCOMPARE(row.meal->litRow(), -1);
    QTest::mouseMove(item->window(), centre);
    QTRY_COMPARE(row.meal->litRow(), row.row);
    QTRY_VERIFY(row.meal->picture() != unlit);
    // Lit on the row's place only: the meal time's column is drawn as before.
    const QRectF lit = row.meal->rowRect(row.row);
    const QImage now = row.meal->picture();
    QCOMPARE(now.pixel(int(lit.left()) + 1, int(lit.center().y())) == unlit.pixel(int(lit.left()) + 1, int(lit.center().y())), false);
    QCOMPARE(now.copy(0, 0, int(lit.left()) - 1, now.height()), unlit.copy(0, 0, int(lit.left()) - 1, unlit.height()));
    QTest::mouseMove(item->window(), QPoint(2, 790));
    QTRY_COMPARE(row.meal->litRow(), -1);
    QTest::mouseClick(item->window(), Qt::RightButton, {}, centre);
    QObject* menu = nullptr;
    QTRY_VERIFY((menu = page->findChild<QObject*>(u"planEntryMenu"_s)));
    QTRY_VERIFY(menu->property("opened").toBool());
    QMetaObject::invokeMethod(menu, "close");
    QTRY_VERIFY(!menu->property("visible").toBool());
    harness->settle();
    QTest::mouseClick(item->window(), Qt::LeftButton, {}, centre);
    QTRY_VERIFY(navigator.currentItem() != page);
    navigator.attach(nullptr);
    root.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  // The day cards are handed on as the list scrolls: every card made shows exactly its own
  // day's recipes and notes, in order, however many the day before it had (once drawn: the
  // cards below the fold are made between frames).
  void cardsShowTheirOwnDayWhileScrolling() {
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    world->h->mealTimes.addDefMealTime();
    const QStringList meals{u"早"_s, u"中"_s, u"晚"_s};
    for (int d = 0; d < 40; ++d) {
      const int recipes = (d * 7) % 5 + (d % 3 == 0 ? 0 : 1);
      for (int r = 0; r < recipes; ++r)
        world->h->plans.addPlanRecipe(today() + d * kDay, meals.at((r + d) % 3), u"菜%1-%2"_s.arg(d).arg(r));
      if (d % 4 == 1) world->h->plans.addNote(today() + d * kDay, u"记%1"_s.arg(d), {});
    }
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    auto page = harness->load(u"pager/plan/PlanPage.qml"_s, {{u"routeArguments"_s, QVariantMap{}}});
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    item->window()->resize(1280, 800);
    item->setSize(QSizeF(1280, 800));
    harness->settle();
    auto* list = QmlPageHarness::findItem(item, u"planDayList"_s);
    QVERIFY(list);
    auto* model = list->property("model").value<QAbstractItemModel*>();
    QVERIFY(model);
    const int entriesRole = model->roleNames().key("entries");
    // What a day holds, as the card should show it: the recipes' names and "✎ " and the notes.
    const auto held = [&](int row) {
      QStringList out;
      for (const QVariant& e : model->index(row, 0).data(entriesRole).toList()) {
        const QVariantMap entry = e.toMap();
        if (entry.value(u"kind"_s) == u"note"_s) out << u"✎ "_s + entry.value(u"note"_s).toString();
        else
          for (const QVariant& r : entry.value(u"recipes"_s).toList()) out << r.toMap().value(u"name"_s).toString();
      }
      return out;
    };
    // In the card's order: depth first, as the rows stand one under the other.
    std::function<void(QQuickItem*, QStringList&)> collect = [&](QQuickItem* it, QStringList& out) {
      if (!it->isVisible()) return;
      const QString name = it->objectName();
      if (auto* meal = qobject_cast<PlanMealPicture*>(it); meal && !meal->recipes().isEmpty()) {
        out << meal->shownNames();
        return;
      }
      if (name == u"planNoteRow"_s) {
        QList<QQuickItem*> inner = it->childItems();
        while (!inner.isEmpty()) {
          QQuickItem* t = inner.takeFirst();
          if (t->inherits("QQuickText") && t->isVisible()) {
            out << t->property("text").toString();
            return;
          }
          inner << t->childItems();
        }
        return;
      }
      const auto children = it->childItems();
      for (auto* child : children) collect(child, out);
    };
    const auto shownTexts = [&](QQuickItem* card) {
      QStringList out;
      collect(card, out);
      return out;
    };
    const auto checkMade = [&] {
      int checked = 0;
      for (int i = 0; i < model->rowCount(); ++i) {
        QQuickItem* card = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, card), Q_ARG(int, i));
        if (!card || !card->isVisible()) continue;
        const QStringList shown = shownTexts(card);
        if (shown != held(i)) return u"day %1 shows %2, holds %3"_s.arg(i).arg(shown.join(u','), held(i).join(u','));
        ++checked;
      }
      return checked > 0 ? QString() : u"no card made"_s;
    };
    QTRY_COMPARE(checkMade(), QString());
    const auto end = [&] { return list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height(); };
    for (qreal y = list->property("originY").toReal(); y < end(); y += 200) {
      list->setProperty("contentY", y);
      harness->settle();
      QTRY_COMPARE(checkMade(), QString());
    }
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    harness->settle();
    QTRY_COMPARE(checkMade(), QString());
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  // The page in both modes and widths, with no QML warning.
  void pageShows_data() {
    QTest::addColumn<bool>("edit");
    QTest::addColumn<int>("width");
    QTest::newRow("home 720") << false << 720;
    QTest::newRow("home 1280") << false << 1280;
    QTest::newRow("edit 720") << true << 720;
    QTest::newRow("edit 1280") << true << 1280;
  }
  void pageShows() {
    QFETCH(bool, edit);
    QFETCH(int, width);
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    world->h->mealTimes.addDefMealTime();
    world->h->plans.addPlanRecipe(today(), u"午餐"_s, u"番茄炒蛋"_s);
    world->h->plans.addNote(today() - kDay, u"买菜"_s, {});
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    auto page = loadListPage(*harness, edit, width);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    auto* card = QmlPageHarness::findItem(item, u"planDayCard"_s);
    QVERIFY(card);
    QVERIFY(card->width() <= 600);
    for (const auto& [name, shown] : {std::pair{u"planBottomBar"_s, edit}, std::pair{u"planEditToggle"_s, !edit},
                                      std::pair{u"planRecipeCheck"_s, edit}, std::pair{u"planEditHint"_s, edit}}) {
      // The check boxes and the bar are made in edit mode only.
      auto* found = QmlPageHarness::findItem(item, name);
      QVERIFY2(found || (name != u"planEditToggle"_s && name != u"planEditHint"_s && !shown), qPrintable(name));
      QCOMPARE(found && found->isVisible(), shown);
    }
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  // A planned recipe deleted on another device: its row says so and its remove button takes
  // the entry off the plan and asks for a sync; the other entry stays as it was. In edit mode the row is ticked
  // like any other, so the button is not there.
  void deletedRecipeRowOffersRemoval_data() {
    QTest::addColumn<bool>("edit");
    QTest::newRow("home") << false;
    QTest::newRow("edit") << true;
  }
  void deletedRecipeRowOffersRemoval() {
    QFETCH(bool, edit);
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    world->h->mealTimes.addDefMealTime();
    const QStringList ids = world->addRecipes(2, u"菜"_s);
    world->h->plans.addPlanRecipe(today(), u"午餐"_s, u"菜0"_s, ids.at(0));
    world->h->plans.addPlanRecipe(today(), u"午餐"_s, u"菜1"_s, ids.at(1));
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    auto page = loadListPage(*harness, edit);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    plan_test::deleteAsSyncWould(*world, ids.at(1));
    harness->settle();
    // Each recipe row: its name, whether it says it was deleted, whether it offers removal.
    const auto rows = [&] {
      QStringList out;
      for (const ShownRow& r : shownRows(item))
        out << r.name + (r.part(u"planRecipeGone"_s) ? u" deleted"_s : QString()) +
                   (r.part(u"planRecipeRemove"_s) ? u" remove"_s : QString());
      return out;
    };
    QTRY_COMPARE(rows(), (QStringList{u"菜0"_s, edit ? u"菜1 deleted"_s : u"菜1 deleted remove"_s}));
    if (!edit) {
      QQuickItem* remove = nullptr;
      QList<QQuickItem*> stack{item};
      while (!stack.isEmpty()) {
        QQuickItem* i = stack.takeFirst();
        if (i->objectName() == u"planRecipeRemove"_s && i->isVisible()) remove = i;
        stack << i->childItems();
      }
      QVERIFY(remove);
      const int syncs = world->session->syncStarts;
      QTest::mouseClick(item->window(), Qt::LeftButton, {},
                        remove->mapToScene(QPointF(remove->width() / 2, remove->height() / 2)).toPoint());
      harness->settle();
      QCOMPARE(plan_test::storedEntries(*world), QStringList{u"菜0"_s});
      QCOMPARE(world->session->syncStarts, syncs + 1);  // the removal goes to the server too
      QTRY_COMPARE(rows(), QStringList{u"菜0"_s});
    }
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  // Ticked entries deleted with the bar's button leave the stored plan and the change goes to
  // the server, as every edit does.
  void deletingTickedEntriesAsksForASync() {
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = lunchOfTwo(*harness);
    auto page = loadListPage(*harness, true);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    const ShownRow row = shownRow(item, u"菜1"_s);
    QVERIFY(row.meal);
    QQuickItem* check = row.part(u"planRecipeCheck"_s);
    QVERIFY(check);
    const auto press = [&](QQuickItem* target) {
      QTest::mouseClick(item->window(), Qt::LeftButton, {},
                        target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
      harness->settle();
    };
    press(check);
    const int syncs = world->session->syncStarts;
    press(QmlPageHarness::findItem(item, u"planDelete"_s));
    QCOMPARE(plan_test::storedEntries(*world), QStringList{u"菜0"_s});
    QCOMPARE(world->session->syncStarts, syncs + 1);
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  // In edit mode a click on a recipe row ticks it, and a right click anywhere on the card,
  // a row included, marks the whole card (or clears it when all were marked).
  void editModePointerMarks() {
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = lunchOfTwo(*harness);
    auto page = loadListPage(*harness, true);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    const auto row = [&](const QString& name) { return shownRow(item, name); };
    QObject* logic = item->property("logic").value<QObject*>();
    QVERIFY(logic && row(u"菜0"_s).meal && row(u"菜1"_s).meal);
    const auto press = [&](const ShownRow& target, Qt::MouseButton button) {
      QTest::mouseClick(item->window(), button, {}, target.at(0.75));
      harness->settle();
    };
    press(row(u"菜0"_s), Qt::RightButton);
    QCOMPARE(logic->property("selectedCount").toInt(), 2);
    press(row(u"菜1"_s), Qt::RightButton);
    QCOMPARE(logic->property("selectedCount").toInt(), 0);
    press(row(u"菜1"_s), Qt::LeftButton);
    QCOMPARE(logic->property("selectedCount").toInt(), 1);
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  // Ticking the last entries and deleting them leaves the page's empty state ("无计划" with
  // "返回"), not a bare edit hint over cards that draw nothing.
  void deletingEveryEntryShowsNoPlan() {
    auto harness = std::make_unique<QmlPageHarness>();
    auto world = std::make_unique<CardWorld>();
    world->h->mealTimes.addDefMealTime();
    world->h->plans.addPlanRecipe(today(), u"午餐"_s, u"菜0"_s);
    world->h->plans.addPlanRecipe(today() + kDay, u"晚餐"_s, u"菜1"_s);
    world->h->loadAll();
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    auto page = loadListPage(*harness, true);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    const auto shown = [&](const QString& name) { return page_input::shown(item, name); };
    QVERIFY(shown(u"planEditHint"_s));
    QVERIFY(!shown(u"planStateText"_s));
    int ticked = 0;
    while (QQuickItem* check = page_input::firstShown(item, [](QQuickItem* i) {
             QObject* box = i->objectName() == u"planRecipeCheck"_s ? i->property("item").value<QObject*>() : nullptr;
             return box && !box->property("checked").toBool();
           })) {
      QVERIFY(++ticked <= 2);
      page_input::click(check);
      harness->settle();
    }
    QCOMPARE(ticked, 2);
    page_input::click(shown(u"planDelete"_s));
    harness->settle();
    QCOMPARE(plan_test::storedEntries(*world), QStringList{});
    QTRY_VERIFY(shown(u"planStateText"_s));
    QCOMPARE(shown(u"planStateText"_s)->property("text").toString(), u"无计划"_s);
    QCOMPARE(shown(u"planStateButton"_s)->property("text").toString(), u"返回"_s);
    QVERIFY(!shown(u"planEditHint"_s));
    QVERIFY(!shown(u"planDelete"_s));
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }

  // A meal time's picture on its own: its name wrapped between words on at most three lines
  // (the last shortened when more is left), its rows one under the other beside the meal
  // column and found by their place, the column centred beside a taller name.
  void mealPictureLaysOut_data() {
    QTest::addColumn<QString>("meal");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("elided");
    QTest::newRow("one line") << u"Lunch"_s << 1 << false;
    QTest::newRow("wrapped") << u"Late evening snack"_s << 3 << false;
    QTest::newRow("shortened") << u"A very long late evening snack time"_s << 3 << true;
  }
  void mealPictureLaysOut() {
    QFETCH(QString, meal);
    QFETCH(int, lines);
    QFETCH(bool, elided);
    PlanCardLook look;
    QFont font;
    font.setPixelSize(14);
    look.m_mealFont = look.m_nameFont = look.m_goneFont = font;
    look.m_mealLine = look.m_nameLine = QFontMetricsF(font).height();
    PlanMealPicture picture;
    static_cast<QQmlParserStatus&>(picture).classBegin();
    picture.setLook(&look);
    picture.setWidth(400);
    picture.setMealWidth(QFontMetricsF(font).horizontalAdvance(u"evening"_s) + 2);
    picture.setMealTimeName(meal);
    picture.setRecipes({QVariantMap{{u"uid"_s, u"a"_s}, {u"name"_s, u"Soup"_s}},
                        QVariantMap{{u"uid"_s, u"b"_s}, {u"name"_s, u"Bread"_s}, {u"gone"_s, true}}});
    static_cast<QQmlParserStatus&>(picture).componentComplete();
    const QStringList shown = picture.mealLines();
    QCOMPARE(shown.size(), lines);
    QCOMPARE(shown.last().endsWith(u'…'), elided);
    // Whole words on each line but a shortened last one.
    for (qsizetype i = 0; i < shown.size() - (elided ? 1 : 0); ++i)
      for (const QString& word : shown.at(i).split(u' '))
        QVERIFY2(meal.split(u' ').contains(word), qPrintable(shown.join(u'|')));
    QCOMPARE(picture.implicitHeight(), std::max(2 + lines * look.m_mealLine, 2 * 36.0));
    // The rows: 36 high, one under the other, centred beside the name, after the meal column.
    const QRectF first = picture.rowRect(0);
    const QRectF second = picture.rowRect(1);
    QCOMPARE(first.left(), picture.mealWidth() + 12);
    QCOMPARE(first.bottom(), second.top());
    QCOMPARE(first.top(), (picture.implicitHeight() - 72) / 2);
    QCOMPARE(picture.rowAt(first.center().x(), first.center().y()), 0);
    QCOMPARE(picture.rowAt(second.center().x(), second.bottom() - 1), 1);
    QCOMPARE(picture.rowAt(4, first.center().y()), -1);
    QCOMPARE(picture.rowAt(first.center().x(), second.bottom() + 1), -1);
    // The deleted recipe's note lies in its row after its name; the other has none.
    QCOMPARE(picture.goneRows(), QVariantList{1});
    QVERIFY(picture.goneRect(0).isNull());
    const QRectF gone = picture.goneRect(1);
    QVERIFY(second.contains(gone.center()));
    QVERIFY(gone.left() >= second.left() + QFontMetricsF(font).horizontalAdvance(u"Bread"_s));
    QCOMPARE(picture.recipeAt(1).value(u"uid"_s).toString(), u"b"_s);
    QVERIFY(picture.recipeAt(2).isEmpty());
  }

  // Every text of the list fits or wraps, in both modes, in German, Japanese and English, at
  // 720 and 1280 wide and at the default and the largest text size.
  void textsFit_data() { text_fit::addRows(); }
  void textsFit() {
    QFETCH(int, width);
    auto harness = std::make_unique<QmlPageHarness>();
    auto reading = std::make_unique<text_fit::Conditions>(*harness);
    auto world = std::make_unique<CardWorld>();
    world->h->mealTimes.addDefMealTime();
    const QStringList meals = [&] {
      QStringList out;
      for (const MealTimeInfo& m : world->h->mealTimes.getList()) out << m.planMealTimeName;
      return out;
    }();
    QVERIFY(meals.size() >= 3);
    const QStringList ids = world->addRecipes(2, u"Suppe"_s);
    world->h->plans.addPlanRecipe(today(), meals.at(0), u"Suppe0"_s, ids.at(0));
    world->h->plans.addPlanRecipe(today() + kDay, meals.at(2), u"Suppe1"_s, ids.at(1));
    world->h->plans.addNote(today() - kDay, u"Markt"_s, {});
    world->h->loadAll();
    // One of them deleted since: its row says so beside the name and offers its removal.
    plan_test::deleteAsSyncWould(*world, ids.at(1));
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    for (const bool edit : {false, true}) {
      auto page = harness->load(u"pager/plan/PlanPage.qml"_s, {{u"routeArguments"_s, QVariantMap{{u"edit"_s, edit}}}});
      auto* item = qobject_cast<QQuickItem*>(page.get());
      QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
      item->window()->resize(width, 800);
      item->setSize(QSizeF(width, 800));
      reading->apply();
      QVERIFY(QmlPageHarness::findItem(item, u"planDayCard"_s));
      const QStringList cut = text_fit::cutOnceStill(item);
      reading->shot(item, edit ? u"plan-list-edit"_s : u"plan-list"_s);
      QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
      // A meal time's name wraps between words only: each word fits its column whole
      // ("Frühstück", not "Frühst" over "ück").
      int names = 0;
      const std::function<void(QQuickItem*)> walk = [&](QQuickItem* i) {
        auto* meal = qobject_cast<PlanMealPicture*>(i);
        if (meal && meal->isVisible() && !meal->recipes().isEmpty()) {
          ++names;
          const QFontMetricsF metrics(meal->look()->property("mealFont").value<QFont>());
          // Drawn whole, however it is split into lines.
          QCOMPARE(meal->mealLines().join(QString()).remove(u' '), meal->mealTimeName().remove(u' '));
          for (const QString& word : meal->mealTimeName().split(u' ', Qt::SkipEmptyParts))
            QVERIFY2(metrics.horizontalAdvance(word) <= meal->mealWidth() + 0.5,
                     qPrintable(u"\"%1\" is %2 wide in a column of %3"_s.arg(word).arg(metrics.horizontalAdvance(word)).arg(meal->mealWidth())));
        }
        for (QQuickItem* c : i->childItems()) walk(c);
      };
      walk(item);
      QCOMPARE(names, 2);
      page.reset();
      harness->settle();
    }
    reading.reset();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }
};

QTEST_MAIN(TestPlanList)
#include "tst_plan_list.moc"
