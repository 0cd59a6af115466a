// The pages take the window's capabilities (telemetry, sync requests, links, the clock) as
// typed inputs bound in their QML: each converted page's logic holds the very service the
// window handed, so a forgotten binding (which would drop a failure report or a sync without
// a word) fails here; and a report and a sync request made through a page reach the logger
// and the session.

#include "base/service/i_logger.h"
#include "base/service/telemetry.h"
#include "base/time/timekeeper.h"
#include "app/session/sharing.h"
#include "base/util/clipboard.h"
#include "base/util/links.h"
#include "card_world.h"
#include "controller/sync_requests.h"
#include "qml_page_harness.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQuickItem>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct PageWorld {
  QmlPageHarness harness;
  CardWorld world;
  PageWorld() {
    harness.provide<SessionParts>(std::make_shared<WorldSession>(world));
    world.h->tags.load();
    world.h->recipes.load();
    world.h->inventory.load();
  }
};

// The first object below root made from the C++ class of that name.
QObject* logicOf(QObject* root, const QByteArray& className) {
  for (QObject* o : root->findChildren<QObject*>())
    if (className == o->metaObject()->className()) return o;
  return nullptr;
}

QObject* handed(QQmlEngine& engine, const QString& input) {
  QmlServices& services = QmlServices::of(engine);
  if (input == u"telemetry") return services.handed<Telemetry>();
  if (input == u"syncs") return services.handed<SyncRequests>();
  if (input == u"links") return services.handed<Links>();
  if (input == u"clock") return services.handed<Timekeeper>();
  if (input == u"clipboard") return services.handed<Clipboard>();
  if (input == u"sharing") return services.handed<Sharing>();
  return nullptr;
}

class RecordingLogger : public ILogger {
public:
  QStringList errors;
  void error(const QString& message, const std::optional<QString>& error, const std::optional<QString>&,
             bool) override {
    errors << message + u'|' + error.value_or(QString());
  }
  void warning(const QString&) override {}
  void info(const QString&) override {}
  void verbose(const QString&) override {}
  void navigationLogWriter(const QString&, bool) override {}
};

}  // namespace

class TestCapabilityInputs : public QObject {
  Q_OBJECT
private Q_SLOTS:
  void pagesBindTheWindowsCapabilities_data() {
    QTest::addColumn<QString>("page");
    QTest::addColumn<QByteArray>("logic");
    QTest::addColumn<QStringList>("inputs");
    QTest::newRow("tag sort") << u"pager/tag/TagSortPager.qml"_s << QByteArray("TagSortPagerState")
                              << QStringList{u"telemetry"_s};
    QTest::newRow("pantry") << u"pager/inventory/InventoryPage.qml"_s << QByteArray("InventoryLogic")
                            << QStringList{u"syncs"_s};
    QTest::newRow("plan list") << u"pager/plan/PlanPage.qml"_s << QByteArray("PlanPageLogic") << QStringList{u"syncs"_s};
    QTest::newRow("cooking view") << u"pager/plan_details/PlanDetailsPage.qml"_s << QByteArray("PlanDetailsLogic")
                                  << QStringList{u"syncs"_s};
    QTest::newRow("about") << u"pager/my/AboutPager.qml"_s << QByteArray("AboutLogic") << QStringList{u"links"_s};
    QTest::newRow("forced update") << u"pager/fallback/FUpdatePager.qml"_s << QByteArray("ForceUpdateLogic")
                                   << QStringList{u"links"_s};
    const QStringList pageCapabilities{u"telemetry"_s, u"syncs"_s, u"links"_s, u"clipboard"_s};
    QTest::newRow("recipe page") << u"pager/details/DetailsPage.qml"_s << QByteArray("DetailsLogic") << pageCapabilities;
    QTest::newRow("recipe editor") << u"pager/edit_recipe/EditRecipePage.qml"_s << QByteArray("EditRecipeLogic")
                                   << pageCapabilities;
    QTest::newRow("plan to shopping") << u"pager/recipe_add_to_todo/RecipeAddToTodoPage.qml"_s
                                      << QByteArray("RecipeAddToTodoLogic") << QStringList{u"telemetry"_s};
  }
  void pagesBindTheWindowsCapabilities() {
    QFETCH(QString, page);
    QFETCH(QByteArray, logic);
    QFETCH(QStringList, inputs);
    PageWorld w;
    auto root = w.harness.load(page);
    QVERIFY2(root, qPrintable(w.harness.problems().join(u'\n')));
    w.harness.settle();
    QObject* found = logicOf(root.get(), logic);
    QVERIFY2(found, logic.constData());
    for (const QString& input : inputs) {
      QObject* service = handed(w.harness.engine(), input);
      QVERIFY2(service, qPrintable(input));
      QCOMPARE(found->property(input.toUtf8().constData()).value<QObject*>(), service);
    }
    SL_VERIFY_NO_QML_PROBLEMS(w.harness);
  }

  // A drop out of range on the tag sort page is reported through the page's telemetry to the
  // logger in force; leaving the pantry's edit mode asks the session for a sync.
  void reportsAndSyncsReachTheProgram() {
    PageWorld w;
    auto logger = std::make_shared<RecordingLogger>();
    ILogger::replaceWith(logger);
    auto sort = w.harness.load(u"pager/tag/TagSortPager.qml"_s);
    QVERIFY2(sort, qPrintable(w.harness.problems().join(u'\n')));
    QObject* state = logicOf(sort.get(), "TagSortPagerState");
    QVERIFY(state);
    bool moved = true;
    QVERIFY(QMetaObject::invokeMethod(state, "onListReorder", Q_RETURN_ARG(bool, moved), Q_ARG(int, -1), Q_ARG(int, 0)));
    QVERIFY(!moved);
    QCOMPARE(logger->errors, QStringList{u"_onListReorder error=index out of range|"_s});

    auto pantry = w.harness.load(u"pager/inventory/InventoryPage.qml"_s);
    QVERIFY2(pantry, qPrintable(w.harness.problems().join(u'\n')));
    QObject* logic = logicOf(pantry.get(), "InventoryLogic");
    QVERIFY(logic);
    const int before = w.world.session->syncStarts;
    QVERIFY(QMetaObject::invokeMethod(logic, "onEditClick"));
    QCOMPARE(w.world.session->syncStarts, before);  // entering the edit mode changes nothing yet
    QVERIFY(QMetaObject::invokeMethod(logic, "onEditClick"));
    QCOMPARE(w.world.session->syncStarts, before + 1);

    // Copying a recipe's source on its page puts it on the desktop's clipboard.
    auto details = w.harness.load(u"pager/details/DetailsPage.qml"_s);
    QVERIFY2(details, qPrintable(w.harness.problems().join(u'\n')));
    QObject* recipePage = logicOf(details.get(), "DetailsLogic");
    QVERIFY(recipePage);
    QVERIFY(QMetaObject::invokeMethod(recipePage, "copyOrigin", Q_ARG(QString, u"https://e.example/soup"_s)));
    QCOMPARE(QGuiApplication::clipboard()->text(), u"https://e.example/soup"_s);
    SL_VERIFY_NO_QML_PROBLEMS(w.harness);
  }
};

QTEST_MAIN(TestCapabilityInputs)
#include "tst_capability_inputs.moc"
