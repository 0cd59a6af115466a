// The picture repair page over a real database and holders, with a fake validator: view and
// remove through the page's logic (dialog answers, a sync or session change in between, the
// holders' refresh), then the page itself and the My tab's tile in QML.

#include "image_repair_rig.h"
#include "model_watch.h"

#include "card_world.h"
#include "main_shell_fakes.h"
#include "qml_page_harness.h"

#include "app/i18n/app_translation.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "data/info/image_uri_list.h"
#include "data/info/table_rows.h"
#include "pager/image_repair/image_repair_page_logic.h"
#include "view/services/qml_services.h"

#include <QQuickItem>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace image_repair_test;

namespace {
// Records what the navigator asks its page stack to show.
class PageStack : public QObject {
  Q_OBJECT
public:
  QList<std::pair<QUrl, QVariantMap>> pushed;
  Q_INVOKABLE QVariant pushPage(const QVariant& url, const QVariant& properties) {
    pushed.append({url.toUrl(), properties.toMap()});
    return QVariant::fromValue(new QObject(this));
  }
  Q_INVOKABLE QVariant replaceAllPages(const QVariant& url, const QVariant& properties) {
    return pushPage(url, properties);
  }
  Q_INVOKABLE void popPage() {}
};

// The page's logic over a notebook with a broken cover and a broken plan picture.
struct PageRig {
  QmlPageHarness harness;  // the composition root the holders use
  BasicRig<CardWorld> rig;
  FakeDialogHost host;
  DialogKit kit{nullptr};
  Navigator navigator;
  PageStack stack;
  ImageRepairPageLogic logic;
  const bool m_logicModelsWatched = ModelWatch::watchModelsOf(&logic);

  PageRig() {
    rig.picture(u"ok.png"_s);
    rig.add(rig.f.db->recipeDao(), recipe(u"r1"_s, u"local_gone.png"_s));
    rig.add(rig.f.db->planDao(), plan(u"p1"_s, std::nullopt, u"soup"_s, u"早"_s,
                                      {u"local_ok.png"_s, u"local_gone2.png"_s, u"local_ok.png"_s}));
    rig.f.h->loadAll();
    kit.setHost(&host);
    navigator.attach(&stack);
    logic.setController(rig.controller.get());
    logic.setDialogs(&kit);
    logic.setNavigator(&navigator);
    logic.setRecipes(&rig.f.h->recipes);
    logic.setPlans(&rig.f.h->plans);
    logic.open();
    QTRY_COMPARE(logic.model()->count(), 2);
    QTRY_VERIFY(!logic.scanning());
  }
  int rowOf(BrokenImageReference::Kind kind) const {
    const auto& rows = logic.model()->rows();
    for (int i = 0; i < rows.size(); ++i)
      if (rows[i].reference.kind == kind) return i;
    return -1;
  }
  // The remove question, answered.
  void answer(bool yes) {
    QTRY_VERIFY(!host.routes.isEmpty());
    host.remove(host.routes.constLast().id, yes);
  }
  QStringList snackTexts() const {
    QStringList out;
    for (const auto& s : host.snacks) out << s.value(u"message"_s).toString();
    return out;
  }
};
}  // namespace

class TestImageRepairPage : public QObject {
  Q_OBJECT
  AppTranslation m_translation;

private Q_SLOTS:
  void initTestCase() { m_translation.install(u"zh_CN"_s); }

  // Removing the cover: the row loses it, the recipe lists' cover follows, the list rescans.
  void removeCoverRefreshesTheLists() {
    PageRig p;
    const int row = p.rowOf(BrokenImageReference::Kind::cover);
    p.logic.removeImage(row);
    QVERIFY(p.logic.busy());
    p.answer(true);
    QTRY_VERIFY(!p.logic.busy());
    QCOMPARE(p.rig.f.db->recipeDao().table().selectByKey(u"r1"_s)->coverUri, std::nullopt);
    const ShowRecipeRow shown = p.rig.f.h->recipes.showRecipeList().constFirst();
    QCOMPARE(shown->cover, QString());
    QCOMPARE(p.logic.model()->count(), 1);
    QTest::qWait(400);  // nothing may come: longer than a wide window's snack bar delay
    QVERIFY(p.snackTexts().isEmpty());
  }

  // While the question is open the page is busy: view and a second remove do nothing; "no"
  // writes nothing.
  void busyMakesActionsExclusive() {
    PageRig p;
    const int planRow = p.rowOf(BrokenImageReference::Kind::plan);
    p.logic.removeImage(planRow);
    QTRY_COMPARE(p.host.routes.size(), 1);
    p.logic.view(planRow);
    p.logic.removeImage(planRow);
    QCOMPARE(p.stack.pushed.size(), 0);
    QCOMPARE(p.host.routes.size(), 1);
    p.answer(false);
    QTRY_VERIFY(!p.logic.busy());
    QCOMPARE(ImageUriList::split(p.rig.f.db->planDao().table().selectByKey(u"p1"_s)->image)->size(), 3);
    QCOMPARE(p.logic.model()->count(), 2);
  }

  // A sync or a session change around the question: nothing is written and the page says why.
  void removeRefusedAroundTheQuestion_data() {
    QTest::addColumn<QString>("when");
    QTest::addColumn<QString>("message");  // empty: none
    QTest::addColumn<bool>("asked");
    QTest::newRow("sync before") << u"sync before"_s << u"正在同步，请稍等一下。"_s << false;
    QTest::newRow("sync during the question") << u"sync during"_s << u"正在同步，请稍等一下。"_s << true;
    QTest::newRow("session changed") << u"session"_s << QString() << true;
    QTest::newRow("row edited") << u"edited"_s << u"内容已经更新，请重新查看。"_s << true;
  }
  void removeRefusedAroundTheQuestion() {
    QFETCH(QString, when);
    QFETCH(QString, message);
    QFETCH(bool, asked);
    PageRig p;
    const int planRow = p.rowOf(BrokenImageReference::Kind::plan);
    if (when == u"sync before") p.rig.syncing = true;
    p.logic.removeImage(planRow);
    if (asked) {
      if (when == u"sync during") p.rig.syncing = true;
      if (when == u"session") p.rig.user = 8;
      if (when == u"edited") {
        PlanTableData row = *p.rig.f.db->planDao().table().selectByKey(u"p1"_s);
        row.usn = 3;
        p.rig.f.db->planDao().table().replace(row, u"p1"_s);
      }
      p.answer(true);
    }
    QCOMPARE(p.host.everPushed.size(), asked ? 1 : 0);
    QTRY_VERIFY(!p.logic.busy());
    QCOMPARE(ImageUriList::split(p.rig.f.db->planDao().table().selectByKey(u"p1"_s)->image)->size(), 3);
    if (message.isEmpty()) {
      QTest::qWait(400);  // nothing may come: longer than a wide window's snack bar delay
      QCOMPARE(p.snackTexts(), QStringList());
    } else {
      QTRY_COMPARE(p.snackTexts(), QStringList{message});  // a wide window's bar comes after its delay
    }
    QCOMPARE(p.logic.isCurrent(), when != u"session");
  }

  // "查看菜谱" opens the recipe; a plan picture without a recipe opens the plan's day.
  void viewOpensRecipeOrPlan() {
    PageRig p;
    p.logic.view(p.rowOf(BrokenImageReference::Kind::cover));
    QTRY_COMPARE(p.stack.pushed.size(), 1);
    QCOMPARE(p.stack.pushed[0].first, AppPage::recipeDetailsPage());
    QCOMPARE(p.stack.pushed[0].second.value(u"recipeId"_s).toString(), u"r1"_s);
    QVERIFY(p.logic.busy());
    p.navigator.pop();
    QTRY_VERIFY(!p.logic.busy());
    const int planRow = p.rowOf(BrokenImageReference::Kind::plan);
    QVERIFY(p.logic.model()->rows()[planRow].viewsPlan);
    p.logic.view(planRow);
    QTRY_COMPARE(p.stack.pushed.size(), 2);
    const QVariantMap arguments = p.stack.pushed[1].second.value(u"routeArguments"_s).toMap();
    QCOMPARE(arguments.value(u"uid"_s).toString(), u"p1"_s);
    QCOMPARE(arguments.value(u"mealTimeName"_s).toString(), u"早"_s);
    p.navigator.pop();
    QTRY_VERIFY(!p.logic.busy());
  }

  // A note whose recipe is gone: "未命名", no view, remove still offered.
  void orphanNoteCannotBeViewed() {
    BrokenImageReference r;
    r.kind = BrokenImageReference::Kind::experience;
    r.recordTime = MicroTime::fromSeconds(2000);
    const ImageRepairRow row = ImageRepairListModel::rowOf(r);
    QCOMPARE(row.title, u"未命名"_s);
    QVERIFY(!row.canView);
    QVERIFY(!row.viewsPlan);
  }

  // The page over two broken pictures, at a card width where the buttons stack and where
  // they stand side by side; then the My tab's tile with its count.
  void pageShows_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("stacked");
    QTest::newRow("1280") << 1280 << false;
    QTest::newRow("720") << 720 << false;
    QTest::newRow("card 280") << 312 << true;
  }
  void pageShows() {
    QFETCH(int, width);
    QFETCH(bool, stacked);
    auto p = std::make_unique<PageRig>();
    QmlPageHarness* harness = &p->harness;
    QmlServices::of(harness->engine()).hand<ImageRepairController>(p->rig.controller.get());
    auto page = harness->load(u"pager/image_repair/ImageRepairPage.qml"_s);
    auto* item = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(item, qPrintable(harness->problems().join(u'\n')));
    item->window()->resize(width, 800);
    item->setSize(QSizeF(width, 800));
    harness->settle();
    QTRY_VERIFY(QmlPageHarness::findItem(item, u"imageRepairCard1"_s));
    auto* card = QmlPageHarness::findItem(item, u"imageRepairCard0"_s);
    QVERIFY(card && card->width() <= 640);
    auto* actions = QmlPageHarness::findItem(card, u"repairActions"_s);
    QVERIFY(actions);
    QCOMPARE(actions->property("stacked").toBool(), stacked);
    auto* primary = QmlPageHarness::findItem(card, u"repairPrimary"_s);
    auto* secondary = QmlPageHarness::findItem(card, u"repairSecondary"_s);
    QVERIFY(primary->height() >= 48 && secondary->height() >= 48);
    QCOMPARE(primary->y() < secondary->y(), stacked);
    QVERIFY(!QmlPageHarness::findItem(item, u"imageRepairChanged"_s)->isVisible());

    auto tile = harness->loadText("import QtQuick\nimport Savorlark\nImageRepairEntry { width: 400; "
                                  "controller: ImageRepair; navigator: Navigator }");
    QVERIFY2(tile, qPrintable(harness->problems().join(u'\n')));
    harness->settle();
    QVERIFY(tile->property("visible").toBool());
    auto* title = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(tile.get()), u"imageRepairEntryTitle"_s);
    QCOMPARE(title->property("text").toString(), u"有 2 张图片没能同步"_s);
    // The tile's scan validates on a worker: it ends before the validator goes with the rig.
    QTRY_VERIFY(!p->rig.controller->isScanRunning());
    tile.reset();
    page.reset();
    harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*harness);
  }
};

QTEST_MAIN(TestImageRepairPage)
#include "tst_image_repair_page.moc"
