// The recipe list page, loaded from its QML file over fake display rows: the worked example
// of a page test. Any QML warning (a missing role, a broken binding) fails it.

#include "base/service/refresh_hub.h"
#include "controller/show_recipe_source.h"
#include "pager/recipe_list/recipe_list_logic.h"
#include "qml_page_harness.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

class FakeShowRecipeSource : public ShowRecipeSource {
public:
  QList<ShowRecipeInfo> rows;
  int reads = 0;
  QList<ShowRecipeInfo> allShowRecipes() override {
    ++reads;
    return rows;
  }
};

ShowRecipeInfo row(const QString& id, const QString& name, bool starred = false,
                   const std::optional<QString>& pinyin = std::nullopt) {
  ShowRecipeInfo r;
  r.id = id;
  r.name = name;
  r.pinyin = pinyin;
  if (starred) r.todoTime = MicroTime::fromSeconds(1700000000);
  return r;
}

}  // namespace

class TestRecipeListPage : public QObject {
  Q_OBJECT

private:
  struct Loaded {
    std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
    std::shared_ptr<FakeShowRecipeSource> source = std::make_shared<FakeShowRecipeSource>();
    std::unique_ptr<QObject> page;
    RecipeListLogic* logic = nullptr;
    QQuickItem* list = nullptr;

    explicit Loaded(QList<ShowRecipeInfo> rows) {
      source->rows = std::move(rows);
      harness->provide<ShowRecipeSource>(source);
      page = harness->load(u"pager/recipe_list/RecipeListPage.qml"_s);
      if (!page) return;
      logic = page->property("logic").value<RecipeListLogic*>();
      list = page->findChild<QQuickItem*>(u"recipeList"_s);
    }
    [[nodiscard]] QString emptyHint() const {
      auto* hint = page->findChild<QQuickItem*>(u"emptyHint"_s);
      return hint && hint->isVisible() ? hint->property("text").toString() : QString();
    }
  };

private Q_SLOTS:
  void showsTheRowsWithoutWarnings() {
    Loaded t({row(u"a"_s, u"番茄炒蛋"_s, true), row(u"b"_s, u"Pancakes"_s)});
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QVERIFY(t.logic);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
    QCOMPARE(t.logic->totalCount(), 2);
    QCOMPARE(t.list->property("count").toInt(), 2);
    QVERIFY(t.emptyHint().isEmpty());
    // The delegates were made and got their roles.
    auto* content = t.list->property("contentItem").value<QQuickItem*>();
    QVERIFY(content);
    QStringList names;
    // The rows' delegates (the content also holds the focus highlight).
    for (auto* delegate : content->childItems())
      if (delegate->property("uid").isValid()) names << delegate->property("name").toString();
    names.sort();
    QCOMPARE(names, (QStringList{u"Pancakes"_s, u"番茄炒蛋"_s}));
  }

  void emptyNotebookAndEmptyFilterShowDifferentHints() {
    Loaded empty({});
    QVERIFY2(empty.page, qPrintable(empty.harness->problems().join(u'\n')));
    QVERIFY(empty.logic->isEmpty());
    QVERIFY(!empty.emptyHint().isEmpty());
    const QString noRecipes = empty.emptyHint();
    SL_VERIFY_NO_QML_PROBLEMS(*empty.harness);
    empty.page.reset();
    empty.harness.reset();

    Loaded some({row(u"a"_s, u"Soup"_s)});
    QVERIFY2(some.page, qPrintable(some.harness->problems().join(u'\n')));
    QVERIFY(some.emptyHint().isEmpty());
    some.logic->setFilterText(u"cake"_s);
    QVERIFY(some.logic->isFilteredEmpty());
    QVERIFY(!some.emptyHint().isEmpty());
    QVERIFY(some.emptyHint() != noRecipes);
    SL_VERIFY_NO_QML_PROBLEMS(*some.harness);
  }

  void filterMatchesNameOrPinyin_data() {
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("all") << QString() << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("blank is all") << u"  "_s << QStringList{u"a"_s, u"b"_s, u"c"_s};
    QTest::newRow("name, any case") << u"PAN"_s << QStringList{u"b"_s};
    QTest::newRow("pinyin") << u"fanqie"_s << QStringList{u"a"_s};
    QTest::newRow("han") << u"炒"_s << QStringList{u"a"_s};
    QTest::newRow("none") << u"xyz"_s << QStringList{};
  }
  void filterMatchesNameOrPinyin() {
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    Loaded t(
        {row(u"a"_s, u"番茄炒蛋"_s, false, u"fanqiechaodan"_s), row(u"b"_s, u"Pancakes"_s), row(u"c"_s, u"Soup"_s)});
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    auto* field = t.page->findChild<QQuickItem*>(u"filterField"_s);
    QVERIFY(field);
    field->setProperty("text", filter);  // through the page's binding, as typing does
    QCOMPARE(t.logic->filterText(), filter);
    QStringList uids;
    auto* model = t.logic->model();
    for (int i = 0; i < model->rowCount(); ++i) {
      uids << model->data(model->index(i), model->roleNames().key("uid")).toString();
    }
    QCOMPARE(uids, shown);
    QCOMPARE(t.list->property("count").toInt(), shown.size());
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A long list on the desktop: a scroll bar, the keys with a visible place, the wheel, a
  // right click opening the recipe menu, and a star taken off leaving the list where it is.
  void longListDesktopConventions() {
    QList<ShowRecipeInfo> rows;
    for (int i = 0; i < 1800; ++i) rows << row(u"r"_s + QString::number(i), u"菜谱 "_s + QString::number(i), i % 3 == 0);
    Loaded t(rows);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QQuickWindow* window = t.list->window();
    auto* bar = t.page->findChild<QQuickItem*>(u"recipeListScrollBar"_s);
    QVERIFY(bar && bar->isVisible() && bar->opacity() > 0);

    QSignalSpy opened(t.page.get(), SIGNAL(openRecipe(QString)));
    t.list->forceActiveFocus();
    QTest::keyClick(window, Qt::Key_Down);
    QCOMPARE(t.list->property("currentIndex").toInt(), 0);
    auto* focus = t.page->findChild<QQuickItem*>(u"recipeListFocus"_s);
    if (!focus) focus = QmlPageHarness::findItem(t.list, u"recipeListFocus"_s);
    QVERIFY(focus && focus->isVisible());
    QTest::keyClick(window, Qt::Key_PageDown);
    const int afterPage = t.list->property("currentIndex").toInt();
    QVERIFY2(afterPage > 5, qPrintable(QString::number(afterPage)));
    QVERIFY(t.list->property("contentY").toReal() > 0);
    QTest::keyClick(window, Qt::Key_End);
    t.harness->settle();
    QCOMPARE(t.list->property("currentIndex").toInt(), 1799);
    QVERIFY(t.list->property("atYEnd").toBool());
    QTest::keyClick(window, Qt::Key_Home);
    t.harness->settle();
    QCOMPARE(t.list->property("currentIndex").toInt(), 0);
    QVERIFY(t.list->property("atYBeginning").toBool());
    QTest::keyClick(window, Qt::Key_Return);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.constFirst().at(0).toString(), u"r0"_s);

    // The wheel scrolls.
    const QPoint inside = t.list->mapToScene(QPointF(t.list->width() / 2, t.list->height() / 2)).toPoint();
    QWheelEvent wheel(inside, window->mapToGlobal(inside), {}, QPoint(0, -360), Qt::NoButton, {}, Qt::NoScrollPhase,
                      false);
    QGuiApplication::sendEvent(window, &wheel);
    QTRY_VERIFY(t.list->property("contentY").toReal() > 100);

    // A right click on a row: the recipe menu of that row.
    auto* content = t.list->property("contentItem").value<QQuickItem*>();
    QQuickItem* shownRow = nullptr;
    for (auto* d : content->childItems()) {
      const qreal middle = d->mapToItem(t.list, QPointF(0, d->height() / 2)).y();
      if (d->property("uid").isValid() && d->isVisible() && middle > 0 && middle < t.list->height()) shownRow = d;
    }
    QVERIFY(shownRow);
    const QPoint rowCentre = shownRow->mapToScene(QPointF(shownRow->width() / 2, shownRow->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::RightButton, {}, rowCentre);
    auto* menu = t.page->findChild<QObject*>(u"recipeContextMenu"_s);
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("headText").toString(), shownRow->property("name").toString());
    QVERIFY(menu->property("labels").toStringList().contains(u"删除"_s));
    QCOMPARE(opened.size(), 1);  // the right click did not open the recipe as well
    QMetaObject::invokeMethod(menu, "dismiss");
    QTRY_VERIFY(!menu->property("visible").toBool());
    QTest::mouseClick(window, Qt::LeftButton, {}, rowCentre);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.constLast().at(0).toString(), shownRow->property("uid").toString());

    // A star goes: the rows stay and so does the list.
    const qreal before = t.list->property("contentY").toReal();
    const QString starredId = shownRow->property("uid").toString();
    for (auto& r : t.source->rows)
      if (r.id == starredId) r.todoTime = r.todoTime ? std::nullopt : std::optional(MicroTime::fromSeconds(1));
    ServiceRegistry::global().find<RefreshHub>()->refresh(u"TAG_RECIPE_LIST"_s);
    t.harness->settle();
    QCOMPARE(t.list->property("contentY").toReal(), before);
    QCOMPARE(t.list->property("count").toInt(), 1800);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The search field keeps clear of the window's edges.
  void searchFieldHasRoom() {
    Loaded t({row(u"a"_s, u"Soup"_s)});
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    auto* field = t.page->findChild<QQuickItem*>(u"filterField"_s);
    const QRectF inPage = field->mapRectToItem(qobject_cast<QQuickItem*>(t.page.get()),
                                               QRectF(0, 0, field->width(), field->height()));
    QVERIFY(inPage.left() >= 12);
    QVERIFY(qobject_cast<QQuickItem*>(t.page.get())->width() - inPage.right() >= 12);
    QVERIFY(inPage.top() >= 4);
  }

  void reloadsOnlyOnTheRecipeListRefreshId() {
    Loaded t({row(u"a"_s, u"Soup"_s)});
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    const int readsAfterLoad = t.source->reads;
    t.source->rows << row(u"b"_s, u"Bread"_s);
    auto hub = ServiceRegistry::global().find<RefreshHub>();
    hub->refresh(u"TAG_CHECK_LIST"_s);
    QCOMPARE(t.source->reads, readsAfterLoad);
    QCOMPARE(t.list->property("count").toInt(), 1);
    hub->refresh(u"TAG_RECIPE_LIST"_s);  // reaches the page through the QML singleton
    QCOMPARE(t.source->reads, readsAfterLoad + 1);
    QCOMPARE(t.list->property("count").toInt(), 2);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  void modelRolesComeFromOneMapping() {
    RecipeListModel model;
    model.setRows({row(u"a"_s, u"Soup"_s, true)});
    const auto names = model.roleNames();
    QCOMPARE(names.size(), 5);
    const auto value = [&](const QByteArray& role) { return model.data(model.index(0), names.key(role)); };
    QCOMPARE(value("uid").toString(), u"a"_s);
    QCOMPARE(value("name").toString(), u"Soup"_s);
    QCOMPARE(value("cover").toString(), QString());
    QCOMPARE(value("starred").toBool(), true);
    QVERIFY(!model.data(model.index(0), Qt::UserRole + names.size()).isValid());
    QVERIFY(!model.data(model.index(1), names.key("uid")).isValid());
  }

  // The harness itself must catch what the page tests rely on it for.
  void harnessFailsOnMissingRoleAndWarnings_data() {
    QTest::addColumn<QByteArray>("qml");
    QTest::newRow("missing role") << QByteArray(
        "import QtQuick\n"
        "ListView { width: 100; height: 100; model: ListModel { ListElement { name: \"x\" } }\n"
        "  delegate: Item { required property string title; width: 10; height: 10 } }\n");
    QTest::newRow("binding error") << QByteArray("import QtQuick\nItem { width: undefinedThing.width }\n");
    QTest::newRow("console warning") << QByteArray(
        "import QtQuick\nItem { Component.onCompleted: console.warn(\"x\") }\n");
    QTest::newRow("unknown type") << QByteArray("import QtQuick\nNoSuchType {}\n");
  }
  void harnessFailsOnMissingRoleAndWarnings() {
    QFETCH(QByteArray, qml);
    QmlPageHarness harness;
    auto object = harness.loadText(qml);
    QVERIFY(!harness.problems().isEmpty());
  }

  void harnessPassesCleanQml() {
    QmlPageHarness harness;
    auto object = harness.loadText("import QtQuick\nimport Savorlark\nItem { property var hub: RefreshHub }\n");
    QVERIFY(object);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
    // The singleton is the registered service, not a copy.
    QCOMPARE(object->property("hub").value<QObject*>(), ServiceRegistry::global().find<RefreshHub>().get());
  }
};

QTEST_MAIN(TestRecipeListPage)
#include "tst_recipe_list_page.moc"
