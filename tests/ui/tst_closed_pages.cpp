// Pages opened and closed through the navigator's page stack, as the program opens them: once a
// page has gone, nothing of it is left (its items, its logic, the logic's models, its pictures),
// and the navigator hands the freed memory back a moment later.

#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "card_world.h"
#include "navigator_window.h"
#include "pager/details/details_logic.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QQuickItem>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every object of the page and what its logic shows through its model properties.
QList<QPointer<QObject>> objectsOf(QObject* page) {
  QList<QPointer<QObject>> out{page};
  for (QObject* child : page->findChildren<QObject*>()) out << child;
  // Items placed under another parent (pop-ups, repeaters' rows) still belong to the page.
  for (QQuickItem* item : qobject_cast<QQuickItem*>(page)->findChildren<QQuickItem*>()) out << item;
  if (auto* logic = page->property("logic").value<QObject*>()) {
    out << logic;
    const QMetaObject* meta = logic->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i) {
      QObject* value = meta->property(i).read(logic).value<QObject*>();
      if (qobject_cast<QAbstractItemModel*>(value)) out << value;
    }
  }
  return out;
}

int countLeft(const QList<QPointer<QObject>>& objects) {
  return int(std::count_if(objects.begin(), objects.end(), [](const QPointer<QObject>& o) { return !o.isNull(); }));
}

}  // namespace

class TestClosedPages : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void aClosedPageLeavesNothing_data() {
    QTest::addColumn<QString>("page");
    QTest::newRow("recipe details") << u"details"_s;
    QTest::newRow("recipe editor") << u"editor"_s;
    QTest::newRow("pantry") << u"pantry"_s;
  }
  void aClosedPageLeavesNothing() {
    QFETCH(QString, page);
    NavigatorWindow w;
    CardWorld world;
    RecipeInfo recipe = CardWorld::sectionedRecipe();
    world.db->recipeDao().addBean(recipe);
    world.h->recipes.addExpFromData(ExperienceInfo::newData(recipe.uid, u"好吃"_s, std::nullopt));
    world.h->loadAll();
    w.harness->provide<SessionParts>(std::make_shared<WorldSession>(world));
    QVERIFY2(w.show(1280, 900), qPrintable(w.harness->problems().join(u'\n')));
    w.open(u"pager/fallback/LoadingPager.qml"_s);
    auto navigator = Navigator::instance();
    const int depth = navigator->depth();

    if (page == u"details"_s) {
      navigator->openPage(DetailsLogic::pageUrl(), DetailsLogic::recipeArguments(recipe.uid));
    } else if (page == u"editor"_s) {
      QVariantMap arguments = AppPage::editRecipeParameters(1);
      arguments.insert(u"recipeInfo"_s, QVariant::fromValue(*world.h->recipes.getRecipe(recipe.uid, true)));
      navigator->open(u"/edit_recipe"_s, arguments);
    } else {
      navigator->openPage(AppPage::modulePage(u"pager/inventory/InventoryPage.qml"_s), {{u"pageType"_s, 0}});
    }
    QCOMPARE(navigator->depth(), depth + 1);
    QObject* shown = navigator->currentItem();
    QVERIFY(shown);
    auto* logic = shown->property("logic").value<QObject*>();
    QVERIFY(logic);
    // Shown and drawn: its rows and pictures are made.
    QTRY_VERIFY(!logic->property("pagerState").isValid() || logic->property("pagerState").toInt() == 1);
    QTRY_VERIFY(!logic->property("ready").isValid() || logic->property("ready").toBool());
    w.harness->settle();
    (void)page_input::waitStill(w.item->window());
    const QList<QPointer<QObject>> objects = objectsOf(shown);
    QVERIFY(objects.size() > 20);

    navigator->pop();
    QTRY_COMPARE(countLeft(objects), 0);
    QCOMPARE(navigator->depth(), depth);
    SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
  }
};

QTEST_MAIN(TestClosedPages)
#include "tst_closed_pages.moc"
