// The recipe detail page loaded from its QML file over a test notebook: every mode at the
// width class boundaries, resizing in place, the more menu, the ingredient menu's add to the
// shopping list and the error page. Any QML warning fails a case.

#include "app/i18n/app_translation.h"
#include "card_world.h"
#include "text_fit.h"
#include "fake_details_ports.h"
#include "main_shell_fakes.h"
#include "navigator_window.h"
#include "page_input.h"
#include "qml_page_harness.h"
#include "refused_writes.h"

#include "app/navigation/navigator.h"
#include <QRegularExpression>
#include <QUuid>
#include "base/file/app_file_manager.h"

#include "app/session/session_parts.h"
#include "base/service/service_registry.h"
#include "controller/holder_share_recipe_store.h"
#include "functionality/image/disk_image_image_manager.h"
#include "pager/details/details_logic.h"

#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QSignalSpy>
#include <QScopeGuard>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

bool shown(QQuickItem* item) {
  for (QQuickItem* i = item; i; i = i->parentItem())
    if (!i->isVisible() || i->opacity() <= 0) return false;
  return item != nullptr;
}

struct Loaded {
  std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
  std::unique_ptr<CardWorld> world = std::make_unique<CardWorld>();
  RecipeInfo recipe;
  std::unique_ptr<QObject> page;
  DetailsLogic* logic = nullptr;

  explicit Loaded(const QString& mode, bool stored = true, bool starred = false,
                  const std::function<void(CardWorld&, RecipeInfo&)>& setup = {}) {
    recipe = CardWorld::sectionedRecipe();
    if (starred) recipe.todoTime = MicroTime::now();
    if (setup) setup(*world, recipe);
    if (stored) {
      world->db->recipeDao().addBean(recipe);
      world->h->recipes.addExpFromData(ExperienceInfo::newData(recipe.uid, u"好吃"_s, std::nullopt));
      world->h->recipes.load();
    }
    harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
    QVariantMap properties;
    if (mode == u"normal"_s || mode == u"planCooking"_s) properties.insert(u"recipeId"_s, stored ? recipe.uid : u"gone"_s);
    else properties = DetailsLogic::cookFileArguments(recipe, mode == u"singleCookFile"_s, QString());
    properties.insert(u"mode"_s, mode);
    page = harness->load(u"pager/details/DetailsPage.qml"_s, properties);
    if (page) logic = page->property("logic").value<DetailsLogic*>();
  }
  QQuickItem* item() const { return qobject_cast<QQuickItem*>(page.get()); }
  void resize(int width) {
    item()->window()->resize(width, 800);
    item()->setSize(QSizeF(width, 800));
    harness->settle();
    harness->settle();
  }
  QQuickItem* find(const QString& name) const { return QmlPageHarness::findItem(item(), name); }
  // The first item of that name a user can see (each layout has its own copy).
  QQuickItem* findShown(const QString& name) const {
    QList<QQuickItem*> stack{item()};
    while (!stack.isEmpty()) {
      QQuickItem* i = stack.takeLast();
      if (i->objectName() == name && shown(i)) return i;
      stack << i->childItems();
    }
    return nullptr;
  }
  // The page's columns make only the rows in view: scrolls the shown columns down, half a
  // column at a time, until a shown item of that name is made; none at the columns' ends.
  QQuickItem* scrollTo(const QString& name) {
    for (const QString& column : {u"narrowScroll"_s, u"stepColumn"_s, u"foodColumn"_s}) {
      QQuickItem* list = find(column);
      if (!shown(list)) continue;
      for (int i = 0; i < 200; ++i) {
        if (QQuickItem* found = findShown(name)) return found;
        if (list->property("atYEnd").toBool()) break;
        list->setProperty("contentY", list->property("contentY").toReal() + list->height() / 2);
        harness->settle();
      }
    }
    return findShown(name);
  }
  // Back to the top of every column.
  void scrollToTop() {
    for (const QString& column : {u"narrowScroll"_s, u"stepColumn"_s, u"foodColumn"_s}) {
      if (QQuickItem* list = find(column); shown(list)) QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    }
    harness->settle();
  }
  void click(QQuickItem* target) {
    QTest::mouseClick(target->window(), Qt::LeftButton, {},
                      target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    harness->settle();
  }
};

}  // namespace

class TestDetailsPage : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The program's style: its scroll bars are wider than the default style's.
  void initTestCase() { QQuickStyle::setStyle(u"Material"_s); }

  // Each mode at 719 (narrow), 720 (middle) and 800 (wide), resized in place.
  void eachModeAtTheBoundaries_data() {
    QTest::addColumn<QString>("mode");
    QTest::newRow("normal") << u"normal"_s;
    QTest::newRow("planCooking") << u"planCooking"_s;
    QTest::newRow("singleCookFile") << u"singleCookFile"_s;
    QTest::newRow("listCookFile") << u"listCookFile"_s;
  }
  void eachModeAtTheBoundaries() {
    QFETCH(QString, mode);
    Loaded t(mode);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QVERIFY(t.logic);
    QCOMPARE(t.logic->recipes(), &t.world->h->recipes);  // the session's holder, through Session
    QTRY_COMPARE(t.logic->pagerState(), 1);
    const bool normal = mode == u"normal"_s;
    const bool file = mode.endsWith(u"CookFile"_s);
    for (const int width : {719, 720, 800, 719}) {
      t.resize(width);
      QCOMPARE(t.logic->theme().width(), double(width));
      const bool narrow = width < 720;
      QCOMPARE(shown(t.find(u"narrowScroll"_s)), narrow);
      QCOMPARE(shown(t.find(u"foodColumn"_s)), !narrow);
      QCOMPARE(shown(t.find(u"stepColumn"_s)), !narrow);
      QCOMPARE(shown(t.find(u"detailsBottomBar"_s)), normal && width < 800);
      QCOMPARE(shown(t.find(u"detailsSideBar"_s)), normal && width >= 800);
      QCOMPARE(shown(t.find(u"floatingBack"_s)), file);
      QCOMPARE(shown(t.find(u"saveCookFileButton"_s)), mode == u"singleCookFile"_s);
      QCOMPARE(shown(t.find(u"servingsButton"_s)), !file);
      // A recipe file's amounts are shown at its servings, which the heading says in words.
      QCOMPARE(shown(t.find(u"servingsLabel"_s)), file);
      if (file) QCOMPARE(t.findShown(u"servingsLabel"_s)->property("text").toString(), u"按份量 ×2 显示用量"_s);
      QCOMPARE(shown(t.find(u"foodMenuButton"_s)), !file);
      QVERIFY(shown(t.find(u"recipeTitle"_s)));
      QVERIFY(shown(t.find(u"stepText"_s)));
      // Further down, made as the columns come to them.
      QCOMPARE(t.scrollTo(u"recordRow"_s) != nullptr, !file);
      QVERIFY(t.scrollTo(u"originButton"_s));
      t.scrollToTop();
    }
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A recipe file's first group heading says at which servings its amounts are shown; where
  // the group's name and that note do not fit side by side the note goes under the name, so
  // the name is never broken inside a word ("Ingredien|ts" beside the German note at 720).
  void fileServingsNoteLeavesTheGroupNameWhole_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("note");
    QTest::newRow("German 720") << u"de_DE"_s << 720 << u"Mengen für die Portionen ×2"_s;
    QTest::newRow("German 1280") << u"de_DE"_s << 1280 << u"Mengen für die Portionen ×2"_s;
    QTest::newRow("English 720") << u"en_US"_s << 720 << u"Amounts shown for servings ×2"_s;
    QTest::newRow("narrow, Chinese") << u"zh_CN"_s << 500 << u"按份量 ×2 显示用量"_s;
  }
  void fileServingsNoteLeavesTheGroupNameWhole() {
    QFETCH(QString, table);
    QFETCH(int, width);
    QFETCH(QString, note);
    Loaded t(u"singleCookFile"_s, false, false,
             [](CardWorld&, RecipeInfo& r) { (*r.foodList)[0].name = u"Ingredients"_s; });
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    auto* translation = t.harness->env().services().translation.get();
    translation->install(table);
    const auto restore = qScopeGuard([translation] { translation->install(u"zh_CN"_s); });
    t.resize(width);
    QQuickItem* label = nullptr;
    QTRY_VERIFY((label = t.findShown(u"servingsLabel"_s)));
    t.harness->settle();
    QCOMPARE(label->property("text").toString(), note);
    QQuickItem* heading = label->parentItem();
    QCOMPARE(heading->objectName(), u"foodHeading"_s);
    QStringList wrong = text_fit::cutTexts(heading);
    QQuickItem* name = nullptr;
    for (QQuickItem* child : heading->childItems())
      if (child->property("text").toString() == u"Ingredients"_s) name = child;
    QVERIFY(name);
    if (name->property("lineCount").toInt() != 1) wrong << u"the name is broken over lines"_s;
    // Neither lies over the other, and both stay inside the heading's box.
    const QRectF nameBox = name->mapRectToItem(heading, QRectF(0, 0, name->property("contentWidth").toReal(), name->height()));
    const QRectF noteBox = label->mapRectToItem(heading, QRectF(0, 0, label->width(), label->height()));
    if (nameBox.intersects(noteBox)) wrong << u"the name and the note overlap"_s;
    if (!QRectF(0, 0, heading->width(), heading->height()).contains(noteBox)) wrong << u"the note runs out of the heading"_s;
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u" | "_s)));
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A word longer than the line makes the title smaller instead of breaking inside the word;
  // titles that wrap anywhere (Chinese) or fit keep their size.
  void aLongWordShrinksTheTitle_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("smaller");
    QTest::newRow("a German compound") << u"Schwäbischer Zwiebelkuchen"_s << true;
    QTest::newRow("short words") << u"Pie of the day"_s << false;
    QTest::newRow("Chinese without spaces") << QString(40, u'焗') << false;
  }
  void aLongWordShrinksTheTitle() {
    QFETCH(QString, name);
    QFETCH(bool, smaller);
    Loaded t(u"normal"_s, true, false, [&](CardWorld&, RecipeInfo& r) { r.recipeName = name; });
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QTRY_COMPARE(t.logic->pagerState(), 1);
    for (const int width : {400, 800}) {
      t.resize(width);
      QQuickItem* title = t.findShown(u"recipeTitle"_s);
      QVERIFY(title);
      const QFont font = title->property("font").value<QFont>();
      const qreal full = title->property("fullSize").toReal();
      QCOMPARE(font.pixelSize() < full - 1, smaller);
      const QFontMetricsF metrics(font);
      for (const QString& word : name.split(u' '))
        if (!word.startsWith(u'焗'))
          QVERIFY2(metrics.horizontalAdvance(word) <= title->width(),
                   qPrintable(u"%1: %2 > %3 at %4 of %5"_s.arg(word).arg(metrics.horizontalAdvance(word)).arg(title->width()).arg(font.pixelSize()).arg(full)));
    }
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A recipe saved without ingredients shows them once the editor has added some: the
  // ingredient rows, made only then, still have their names and amounts.
  void ingredientsAddedLaterAreShown() {
    Loaded l(u"normal"_s, true, false, [](CardWorld&, RecipeInfo& r) { r.foodList = QList<FoodInfo>(); });
    l.resize(1280);
    QVERIFY(!l.findShown(u"foodHeading"_s));
    RecipeInfo r = *l.world->h->recipes.getRecipe(l.recipe.uid, true);
    r.foodList = QList<FoodInfo>{FoodInfo(true, u"Teig"_s, std::nullopt), FoodInfo(false, u"Mehl"_s, u"200 g"_s)};
    l.world->h->recipes.updateRecipeFields(r, {RecipeFieldUpdateType::foodList});
    l.logic->init();  // what the page does when the editor returns
    QTRY_VERIFY(l.scrollTo(u"foodHeading"_s));
    QVERIFY(l.scrollTo(u"foodAmount"_s));
    // The amount as the page shows it, scaled by the recipe's servings.
    QVERIFY(l.scrollTo(u"foodAmount"_s)->property("sourceText").toString().endsWith(u" g"_s));
    SL_VERIFY_NO_QML_PROBLEMS(*l.harness);
  }

  void moreMenuOrderAndStar() {
    Loaded t(u"normal"_s, true, true);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QTRY_COMPARE(t.logic->pagerState(), 1);
    t.resize(720);
    auto* more = QmlPageHarness::findItem(t.find(u"detailsBottomBar"_s), u"moreButton"_s);
    QVERIFY(shown(more));
    QMetaObject::invokeMethod(more, "clicked");
    auto* menu = more->findChild<QObject*>(u"moreMenu"_s);
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    QStringList labels;
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
      QQuickItem* entry = nullptr;
      QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
      labels << entry->property("text").toString();
    }
    QCOMPARE(labels, (QStringList{u"添加记录"_s, u"移除星标"_s, u"分享菜谱"_s, u"复制菜谱"_s, u"删除菜谱"_s}));
    // At a doubled text size the menu grows with its entries, so none is cut.
    QFont large = menu->property("font").value<QFont>();
    large.setPixelSize(QFontInfo(large).pixelSize() * 2);
    menu->setProperty("font", large);
    for (int i = 0; i < menu->property("count").toInt(); ++i) {
      QQuickItem* entry = nullptr;
      QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
      auto* text = entry->property("contentItem").value<QQuickItem*>();
      QTRY_VERIFY2(text->width() + 0.5 >= text->implicitWidth(), qPrintable(labels.at(i)));
    }
    QMetaObject::invokeMethod(menu, "close");
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A recipe name in the page's texts opens that recipe's own detail page.
  void linkedRecipeOpensItsPage() {
    QString other;
    Loaded t(u"normal"_s, true, false, [&](CardWorld& w, RecipeInfo& r) {
      other = w.addRecipe(u"宫保鸡丁"_s).uid;
      r.recipeDescription = u"配一份宫保鸡丁"_s;
    });
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QTRY_COMPARE(t.logic->pagerState(), 1);
    FakeStackHost stack;
    Navigator::instance()->attach(&stack);
    t.resize(719);  // one column: one description
    auto* description = t.find(u"description"_s);
    QVERIFY(shown(description));
    const QString styled = description->property("text").toString();
    const auto link = QRegularExpression(u"href=\"(run:\\d+)\""_s).match(styled);
    QVERIFY2(link.hasMatch(), qPrintable(styled));
    QVERIFY(QMetaObject::invokeMethod(description, "linkActivated", Q_ARG(QString, link.captured(1))));
    QCOMPARE(stack.pushed.size(), 1);
    QCOMPARE(stack.pushed.first().first, DetailsLogic::pageUrl());
    QCOMPARE(stack.pushed.first().second.value(u"recipeId"_s).toString(), other);
    Navigator::instance()->attach(nullptr);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A linked name that several recipes share asks which, in recipe rows (cover, name, when
  // each was last seen); the keyboard reaches every row and opens the one it is on, and it
  // stays in the sheet: Tab went on to the page under it, where Enter opened the editor.
  void aSharedNameAsksWhichByRows_data() {
    QTest::addColumn<bool>("byKeyboard");
    QTest::newRow("mouse") << false;
    QTest::newRow("keyboard") << true;
  }
  void aSharedNameAsksWhichByRows() {
    QFETCH(bool, byKeyboard);
    QmlPageHarness harness;
    CardWorld world;
    RecipeInfo recipe = RecipeInfo::newRecipe();
    recipe.recipeName = u"早餐"_s;
    recipe.recipeDescription = u"配一份宫保鸡丁"_s;
    world.db->recipeDao().addBean(recipe);
    const QStringList twins{world.addRecipe(u"宫保鸡丁"_s).uid, world.addRecipe(u"宫保鸡丁"_s).uid};
    world.h->recipes.load();
    harness.provide<SessionParts>(std::make_shared<WorldSession>(world));
    auto root = harness.loadText(QmlPageHarness::kNavigatorLayer);
    auto* item = qobject_cast<QQuickItem*>(root.get());
    QVERIFY2(item, qPrintable(harness.problems().join(u'\n')));
    QQuickWindow* window = item->window();
    window->resize(1280, 800);
    item->setSize(QSizeF(1280, 800));
    Navigator::instance()->openPage(DetailsLogic::pageUrl(), DetailsLogic::recipeArguments(recipe.uid));
    harness.settle();
    QVERIFY(page_input::waitStill(window));
    QQuickItem* description = nullptr;
    QTRY_VERIFY((description = QmlPageHarness::findItem(item, u"description"_s)) && shown(description));
    const auto link = QRegularExpression(u"href=\"(run:\\d+)\""_s).match(description->property("text").toString());
    QVERIFY(link.hasMatch());
    QVERIFY(QMetaObject::invokeMethod(description, "linkActivated", Q_ARG(QString, link.captured(1))));
    harness.settle();
    QQuickItem* rows[2] = {};
    QTRY_VERIFY((rows[0] = QmlPageHarness::findItem(item, u"linkedChoice0"_s)) &&
                (rows[1] = QmlPageHarness::findItem(item, u"linkedChoice1"_s)));
    for (QQuickItem* row : rows) {
      QVERIFY(QmlPageHarness::findItem(row, u"coverPlaceholder"_s) || QmlPageHarness::findItem(row, u"rowCover"_s));
      QCOMPARE(QmlPageHarness::findItem(row, u"rowName"_s)->property("text").toString(), u"宫保鸡丁"_s);
      QVERIFY(!QmlPageHarness::findItem(row, u"rowTime"_s)->property("text").toString().isEmpty());
    }
    const QString chosen = rows[1]->property("row").toMap().value(u"uid"_s).toString();
    QVERIFY(twins.contains(chosen));
    if (byKeyboard) {
      QTRY_COMPARE(window->activeFocusItem(), rows[0]);
      QTest::keyClick(window, Qt::Key_Tab);
      QCOMPARE(window->activeFocusItem(), rows[1]);
      QTest::keyClick(window, Qt::Key_Tab);  // round again, not into the page
      QCOMPARE(window->activeFocusItem(), rows[0]);
      QTest::keyClick(window, Qt::Key_Backtab);
      QCOMPARE(window->activeFocusItem(), rows[1]);
      QTest::keyClick(window, Qt::Key_Return);
    } else {
      page_input::click(rows[1]);
    }
    harness.settle();
    QVERIFY(page_input::waitStill(window));
    QTRY_COMPARE(Navigator::instance()->currentItem()->property("recipeId").toString(), chosen);
    QVERIFY(!QmlPageHarness::findItem(item, u"linkedChoice0"_s));
    Navigator::instance()->attach(nullptr);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A long recipe: the list makes the rows it shows, not all 60 steps, and the rest as it
  // scrolls to them. A deleted record is one row less in the page's list: the rows made
  // already keep their delegates and nothing else is announced as changed.
  void aLongRecipeMakesTheRowsItShows() {
    Loaded t(u"normal"_s, true, false, [&](CardWorld&, RecipeInfo& r) {
      QList<StepInfo> steps;
      for (int i = 0; i < 60; ++i) steps << StepInfo(std::nullopt, u"炖"_s + QString::number(i + 1));
      r.stepList = steps;
    });
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QTRY_COMPARE(t.logic->pagerState(), 1);
    QTRY_COMPARE(t.logic->stepPagerState(), 1);
    t.resize(719);
    QQuickItem* list = t.find(u"narrowScroll"_s);
    QVERIFY(list);
    const auto made = [&](const QString& name) {
      QList<QQuickItem*> out;
      for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems())
        if (row->objectName() == name && shown(row)) out << row;
      return out;
    };
    const QList<QQuickItem*> steps = made(u"stepRow"_s);
    QVERIFY(!steps.isEmpty());
    QVERIFY2(steps.size() < 30, qPrintable(QString::number(steps.size())));
    auto* model = qobject_cast<QAbstractItemModel*>(list->property("model").value<QObject*>());
    QVERIFY(model);
    const int recordsAt = [&] {
      int at = -1;
      QMetaObject::invokeMethod(model, "rowOf", Q_RETURN_ARG(int, at), Q_ARG(QString, u"records"_s));
      return at;
    }();
    QVERIFY(recordsAt > 60);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    const int rows = model->rowCount();
    QCOMPARE(t.logic->recordModel()->count(), 1);
    t.logic->deleteRecord(t.logic->recordModel()->rows().first().uid);
    QCOMPARE(model->rowCount(), rows - 1);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(removed.size(), 1);
    QCOMPARE(removed.first().at(1).toInt(), recordsAt);
    for (const QList<QVariant>& c : std::as_const(changed)) QVERIFY(c.at(0).toModelIndex().row() >= recordsAt);
    t.harness->settle();
    QCOMPARE(made(u"stepRow"_s), steps);
    // The end: the last step, made as the list comes to it, and no record left.
    QMetaObject::invokeMethod(list, "positionViewAtEnd");
    t.harness->settle();
    QStringList labels;
    for (QQuickItem* row : made(u"stepRow"_s)) labels << row->property("text").toString();
    QVERIFY2(labels.contains(u"炖60"_s), qPrintable(labels.join(u' ')));
    QVERIFY(!made(u"stepRow"_s).contains(steps.first()));
    QVERIFY(made(u"recordRow"_s).isEmpty());
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A tap on a record's picture opens the gallery at it, not the record's editor as well;
  // a tap elsewhere on the record opens the editor.
  void recordPictureOpensOnlyTheGallery() {
    const QString picture = u"https://example.org/a.jpg"_s;
    Loaded t(u"normal"_s, true, false, [&](CardWorld& w, RecipeInfo& r) {
      w.h->recipes.addExpFromData(ExperienceInfo::newData(r.uid, u"配图"_s, QStringList{picture}));
    });
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QTRY_COMPARE(t.logic->pagerState(), 1);
    FakeStackHost stack;
    Navigator::instance()->attach(&stack);
    FakeDialogHost dialogs;
    t.harness->dialogs().setHost(&dialogs);
    t.resize(719);
    QQuickItem* tile = t.scrollTo(u"recordPicture"_s);
    QVERIFY(shown(tile));
    auto* flick = t.find(u"narrowScroll"_s);
    if (flick) flick->setProperty("contentY", std::max(0.0, tile->mapToItem(flick, QPointF()).y() - 100));
    t.harness->settle();
    const auto click = [&](QQuickItem* item, QPointF at) {
      QTest::mouseClick(item->window(), Qt::LeftButton, {}, item->mapToScene(at).toPoint());
      t.harness->settle();
    };
    click(tile, QPointF(tile->width() / 2, tile->height() / 2));
    QTRY_COMPARE(stack.pushed.size(), 1);
    QVERIFY(stack.pushed.first().first.toString().endsWith(u"pager/gallery/GalleryPager.qml"_s));
    QCOMPARE(stack.pushed.first().second.value(u"images"_s).toStringList(), QStringList{picture});
    QVERIFY(dialogs.everPushed.isEmpty());
    QQuickItem* text = nullptr;
    for (QQuickItem* row = tile; row && !text; row = row->parentItem())
      if (row->objectName() == u"recordRow"_s) text = QmlPageHarness::findItem(row, u"recordText"_s);
    QVERIFY(shown(text));
    // The record editor is a page of its own.
    click(text, QPointF(4, text->height() / 2));
    QTRY_COMPARE(stack.pushed.size(), 2);
    QVERIFY(!stack.pushed.last().first.toString().endsWith(u"pager/gallery/GalleryPager.qml"_s));
    Navigator::instance()->attach(nullptr);
    t.harness->dialogs().setHost(nullptr);
  }

  // A cover or step picture that cannot be read shows "加载错误" with "重试" in its box, and
  // "重试" shows it once the file is there.
  void unreadablePicturesOfferRetry_data() {
    QTest::addColumn<QString>("pictureName");
    QTest::addColumn<int>("width");
    QTest::newRow("cover, narrow") << u"coverPicture"_s << 719;
    QTest::newRow("step, narrow") << u"stepPicture"_s << 719;
    QTest::newRow("step, wide") << u"stepPicture"_s << 1280;
  }
  void unreadablePicturesOfferRetry() {
    QFETCH(QString, pictureName);
    QFETCH(int, width);
    const QString tag = QUuid::createUuid().toString(QUuid::Id128);
    const QString cover = u"local_cover_"_s + tag + u".jpg"_s;
    const QString step = u"local_step_"_s + tag + u".jpg"_s;
    Loaded t(u"normal"_s, true, false, [&](CardWorld&, RecipeInfo& r) {
      AppFileManager::instance().initUserPath(u"1"_s);
      r.coverUri = cover;
      (*r.stepList)[1].imageUri = step;
    });
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QTRY_COMPARE(t.logic->pagerState(), 1);
    t.resize(width);
    QQuickItem* picture = nullptr;
    QTRY_VERIFY((picture = t.scrollTo(pictureName)));
    t.harness->verifyPictureRetry(picture, pictureName == u"coverPicture"_s ? cover : step);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // On the wide layout the cover's box (a picture or its error state) lines up with the step
  // pictures under it: it ran to the window's edge, under the scroll bar, its corner cut off.
  void wideCoverLinesUpWithTheSteps_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("720") << 720;
    QTest::newRow("1280") << 1280;
  }
  void wideCoverLinesUpWithTheSteps() {
    QFETCH(int, width);
    Loaded t(u"normal"_s, true, false, [](CardWorld&, RecipeInfo& r) {
      AppFileManager::instance().initUserPath(u"1"_s);
      r.coverUri = u"local_cover_gone.jpg"_s;
      (*r.stepList)[1].imageUri = u"local_step_gone.jpg"_s;
    });
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QTRY_COMPARE(t.logic->pagerState(), 1);
    t.resize(width);
    QQuickItem* cover = nullptr;
    QQuickItem* step = nullptr;
    QTRY_VERIFY((cover = t.findShown(u"coverPicture"_s)) && (step = t.findShown(u"stepPicture"_s)));
    QTRY_VERIFY(step->width() > 0);
    const QRectF c = cover->mapRectToScene(QRectF(0, 0, cover->width(), cover->height()));
    const QRectF s = step->mapRectToScene(QRectF(0, 0, step->width(), step->height()));
    QCOMPARE(c.left(), s.left());
    QCOMPARE(c.right(), s.right());
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A record's time sits at its row's right end: on a page long enough for the column's
  // scroll bar it ran a few pixels under the bar, at both layouts.
  void recordTimeStaysClearOfTheScrollBar_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("column");
    QTest::newRow("narrow") << 719 << u"narrowScroll"_s;
    QTest::newRow("720") << 720 << u"stepColumn"_s;
    QTest::newRow("1280") << 1280 << u"stepColumn"_s;
  }
  void recordTimeStaysClearOfTheScrollBar() {
    QFETCH(int, width);
    QFETCH(QString, column);
    Loaded t(u"normal"_s, true, false, [](CardWorld&, RecipeInfo& r) {
      for (int i = 0; i < 30; ++i) r.stepList->append(StepInfo(std::nullopt, u"炖"_s));
    });
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QTRY_COMPARE(t.logic->pagerState(), 1);
    t.resize(width);
    QQuickItem* time = nullptr;
    QTRY_VERIFY((time = t.scrollTo(u"recordTime"_s)));
    QQuickItem* bar = QmlPageHarness::findItem(t.find(column), u"rowScrollBar"_s);
    QVERIFY(bar && shown(bar));
    const qreal textRight = time->mapToScene(QPointF(time->width(), 0)).x();
    const qreal barLeft = bar->mapToScene(QPointF(0, 0)).x();
    QVERIFY2(textRight <= barLeft, qPrintable(u"time ends at %1, bar starts at %2"_s.arg(textRight).arg(barLeft)));
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The page under the gallery keeps its sizes while covered, so both layouts come back
  // where the user had scrolled them (through the program's page stack).
  void aCoveredPageKeepsItsScrollPosition_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("scroll");
    QTest::newRow("narrow") << 719 << u"narrowScroll"_s;
    QTest::newRow("wide") << 800 << u"stepColumn"_s;
    QTest::newRow("1280") << 1280 << u"stepColumn"_s;
  }
  void aCoveredPageKeepsItsScrollPosition() {
    QFETCH(int, width);
    QFETCH(QString, scroll);
    QmlPageHarness harness;
    CardWorld world;
    RecipeInfo recipe = RecipeInfo::newRecipe();
    recipe.recipeName = u"红烧肉"_s;
    recipe.stepList = QList<StepInfo>();
    // Pictures from a loopback port where nothing listens: they fail late, as network ones do.
    // Enough steps for a tall page even once the unreadable pictures shrink to small boxes.
    for (int i = 0; i < 30; ++i) recipe.stepList->append(StepInfo(u"http://127.0.0.1:9/res/1.jpg"_s, u"炖"_s));
    world.db->recipeDao().addBean(recipe);
    world.h->recipes.addExpFromData(ExperienceInfo::newData(recipe.uid, u"好吃"_s, QStringList{u"local_a.jpg"_s}));
    world.h->recipes.load();
    harness.provide<SessionParts>(std::make_shared<WorldSession>(world));
    auto root = harness.loadText(QmlPageHarness::kNavigatorLayer);
    auto* item = qobject_cast<QQuickItem*>(root.get());
    QVERIFY2(item, qPrintable(harness.problems().join(u'\n')));
    item->window()->resize(width, 500);
    item->setSize(QSizeF(width, 500));
    const auto settle = [&] {
      harness.settle();
      QVERIFY(page_input::waitStill(item->window()));  // the page transition
      harness.settle();
    };
    Navigator::instance()->openPage(DetailsLogic::pageUrl(), DetailsLogic::recipeArguments(recipe.uid));
    settle();
    QQuickItem* flick = QmlPageHarness::findItem(item, scroll);
    QVERIFY(flick);
    QTRY_VERIFY(flick->property("contentHeight").toReal() > 2000);
    flick->setProperty("contentY", 1500.0);
    harness.settle();
    Navigator::instance()->openPage(QmlPageHarness::moduleUrl(u"pager/gallery/GalleryPager.qml"_s),
                                    {{u"images"_s, QStringList{u"local_a.jpg"_s}}, {u"index"_s, 0}});
    settle();
    QCOMPARE(Navigator::instance()->currentItem()->objectName(), u"galleryPager"_s);
    Navigator::instance()->pop();
    settle();
    QCOMPARE(QmlPageHarness::findItem(item, scroll), flick);  // the same layout, not a new one
    QCOMPARE(flick->property("contentY").toReal(), 1500.0);
    Navigator::instance()->attach(nullptr);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The ingredient menu's "加入采购" puts the shown recipe on the shopping list: its name and
  // each ingredient with its amount and unit, at its servings (×2).
  void addToShoppingTakesTheShownRecipe_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("narrow") << 719;
    QTest::newRow("wide") << 800;
  }
  void addToShoppingTakesTheShownRecipe() {
    QFETCH(int, width);
    Loaded t(u"normal"_s);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QTRY_COMPARE(t.logic->pagerState(), 1);
    t.resize(width);
    QQuickItem* button = t.findShown(u"foodMenuButton"_s);
    QVERIFY(button);
    t.click(button);
    auto* menu = button->findChild<QObject*>(u"foodMenu"_s);
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    QQuickItem* entry = nullptr;
    for (int i = 0; i < menu->property("count").toInt() && !entry; ++i) {
      QQuickItem* at = nullptr;
      QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, at), Q_ARG(int, i));
      if (at && at->property("text").toString() == u"加入采购"_s) entry = at;
    }
    QVERIFY(entry);
    QTRY_VERIFY(entry->width() > 0 && entry->isVisible());  // the menu's opening transition
    QVERIFY(page_input::waitPlaced(entry));
    t.click(entry);
    const QList<BuyTodoInfo>& list = t.world->h->buyTodo.buyTodoInfoList();
    QTRY_COMPARE(list.size(), 1);
    QVERIFY(list.first().todoRecipeInfo);
    const TodoRecipeInfo& group = *list.first().todoRecipeInfo;
    QCOMPARE(group.recipeId, std::optional<QString>(t.recipe.uid));
    QCOMPARE(group.name, std::optional<QString>(u"红烧肉"_s));
    QStringList lines;
    for (const TodoFoodInfo& line : group.todoFoodList.value_or(QList<TodoFoodInfo>()))
      lines << line.name.value_or(QString()) + u':' + line.proportion.value_or(QString());
    QCOMPARE(lines, (QStringList{u"五花肉:1000 g"_s, u"冰糖:60 g"_s}));
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  void missingRecipeShowsTheErrorPage() {
    Loaded t(u"normal"_s, false);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QTRY_COMPARE(t.logic->pagerState(), 2);
    auto* error = t.find(u"detailsError"_s);
    QVERIFY(shown(error));
    QCOMPARE(t.find(u"errorMessage"_s)->property("text").toString(), u"加载错误"_s);
    const QVariantList buttons = error->property("buttons").toList();
    QCOMPARE(buttons.size(), 2);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }
  // "保存到我的菜谱" on a recipe file's one recipe: stored, the page closes and the bar says it
  // was saved (the recipe's one step picture is not in the file); with the notebook refusing
  // writes nothing is stored and the bar says why (it said "保存失败，已保存 0 个菜谱", a count
  // for a list where there was one recipe).
  // A recipe file's preview by the keyboard: Tab reaches the floating back and save buttons,
  // each showing its ring, and Enter on the save button saves the recipe.
  void fileControlsTakeTabWithARing_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("719") << 719;
    QTest::newRow("1280") << 1280;
  }
  void fileControlsTakeTabWithARing() {
    QFETCH(int, width);
    Loaded t(u"singleCookFile"_s, false);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    t.resize(width);
    QTRY_COMPARE(t.logic->pagerState(), 1);
    ServiceRegistry::global().replace<IShareRecipeStore>(std::make_shared<HolderShareRecipeStore>(&t.world->h->recipes));
    ServiceRegistry::global().replace<IDiskImageManager>(std::make_shared<DiskImageImageManager>());
    FakeDialogHost host;
    host.width = width;
    t.harness->dialogs().setHost(&host);
    QQuickWindow* window = t.item()->window();
    window->requestActivate();
    t.item()->forceActiveFocus();
    const auto ringShown = [](QQuickItem* control) {
      QQuickItem* ring = QmlPageHarness::findItem(control, u"focusRing"_s);
      return ring && ring->isVisible() && ring->width() > control->width();
    };
    for (const QString& name : {u"floatingBack"_s, u"saveCookFileButton"_s}) {
      QQuickItem* control = t.findShown(name);
      QVERIFY2(control, qPrintable(name));
      QVERIFY2(!ringShown(control), qPrintable(name));
      for (int i = 0; i < 30 && window->activeFocusItem() != control; ++i) {
        QTest::keyClick(window, Qt::Key_Tab);
        t.harness->settle();
      }
      QVERIFY2(window->activeFocusItem() == control, qPrintable(name));
      QVERIFY2(ringShown(control), qPrintable(name));
    }
    QSignalSpy closed(t.logic, &DetailsLogic::closeRequested);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE(closed.size(), 1);
    QTRY_VERIFY(!t.logic->saving());
    QCOMPARE(t.world->db->recipeDao().queryAllBeanCount(), 1);
    t.harness->settle();
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  void savingAFileRecipe_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<QString>("message");
    QTest::newRow("saved") << u"zh_CN"_s << false << u"已保存菜谱，跳过 1 张无法读取的图片"_s;
    // One picture: the singular.
    QTest::newRow("saved, English") << u"en_US"_s << false << u"Recipe saved; 1 unreadable picture was skipped"_s;
    QTest::newRow("saved, German") << u"de_DE"_s << false << u"Rezept gespeichert; 1 nicht lesbares Bild wurde übersprungen"_s;
    QTest::newRow("notebook read-only") << u"zh_CN"_s << true << u"无法保存：没有写入权限"_s;
  }
  void savingAFileRecipe() {
    QFETCH(QString, table);
    QFETCH(bool, refused);
    QFETCH(QString, message);
    Loaded t(u"singleCookFile"_s, false);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    auto* translation = t.harness->env().services().translation.get();
    translation->install(table);
    const auto restore = qScopeGuard([translation] { translation->install(u"zh_CN"_s); });
    t.resize(720);
    // The session's store and picture import, as a signed-in session registers them.
    ServiceRegistry::global().replace<IShareRecipeStore>(std::make_shared<HolderShareRecipeStore>(&t.world->h->recipes));
    ServiceRegistry::global().replace<IDiskImageManager>(std::make_shared<DiskImageImageManager>());
    FakeDialogHost host;
    host.width = 600;
    t.harness->dialogs().setHost(&host);
    QSignalSpy closed(t.logic, &DetailsLogic::closeRequested);
    {
      std::optional<RefusedWrites> refusing;
      if (refused) refusing.emplace(*t.world->db, QString(), RefusedWrites::Kind::readOnly);
      t.click(t.findShown(u"saveCookFileButton"_s));
      QTRY_COMPARE(closed.size(), 1);
      QTRY_VERIFY(!t.logic->saving());
      t.harness->settle();
    }
    const auto texts = [&host] {
      QStringList out;
      for (const QVariantMap& bar : std::as_const(host.snacks)) out << bar.value(u"message"_s).toString();
      return out;
    };
    QTRY_COMPARE(texts().size(), 1);
    QCOMPARE(texts(), QStringList{message});
    QCOMPARE(t.world->db->recipeDao().queryAllBeanCount(), refused ? 0 : 1);
    t.harness->dialogs().releaseHost(&host);
    ServiceRegistry::global().remove<IShareRecipeStore>();
    ServiceRegistry::global().remove<IDiskImageManager>();
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }
  // The same recipe file opened twice and saved twice: the second save stores a second copy (a
  // file's recipe always becomes a new one) and says the notebook held it already; a recipe of
  // the same name with other text is no copy and saves without a word.
  void savingAFileRecipeTwice_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<bool>("sameText");
    QTest::addColumn<QStringList>("secondMessages");
    QTest::newRow("same file again") << u"zh_CN"_s << true << QStringList{u"已保存，我的菜谱中已有 1 个相同的菜谱"_s};
    // One copy: the singular.
    QTest::newRow("same file again, English")
        << u"en_US"_s << true << QStringList{u"Saved; 1 identical recipe was already in your recipes"_s};
    QTest::newRow("same file again, German")
        << u"de_DE"_s << true << QStringList{u"Gespeichert; 1 gleiches Rezept gab es in deinen Rezepten schon"_s};
    QTest::newRow("same name, other amounts") << u"zh_CN"_s << false << QStringList{};
  }
  void savingAFileRecipeTwice() {
    QFETCH(QString, table);
    QFETCH(bool, sameText);
    QFETCH(QStringList, secondMessages);
    // Every picture readable, so the only bar is the one about the copy.
    const auto noPictures = [](CardWorld&, RecipeInfo& r) { r.stepList = QList<StepInfo>{StepInfo(std::nullopt, u"切块"_s)}; };
    Loaded t(u"singleCookFile"_s, false, false, noPictures);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    auto* translation = t.harness->env().services().translation.get();
    translation->install(table);
    const auto restore = qScopeGuard([translation] { translation->install(u"zh_CN"_s); });
    ServiceRegistry::global().replace<IShareRecipeStore>(std::make_shared<HolderShareRecipeStore>(&t.world->h->recipes));
    ServiceRegistry::global().replace<IDiskImageManager>(std::make_shared<DiskImageImageManager>());
    FakeDialogHost host;
    host.width = 600;
    t.harness->dialogs().setHost(&host);
    const auto texts = [&host] {
      QStringList out;
      for (const QVariantMap& bar : std::as_const(host.snacks)) out << bar.value(u"message"_s).toString();
      return out;
    };
    const auto pressSave = [&t] {
      t.resize(720);
      QSignalSpy closed(t.logic, &DetailsLogic::closeRequested);
      t.click(t.findShown(u"saveCookFileButton"_s));
      QTRY_COMPARE(closed.size(), 1);
      QTRY_VERIFY(!t.logic->saving());
      t.harness->settle();
    };
    pressSave();
    QCOMPARE(t.world->db->recipeDao().queryAllBeanCount(), 1);
    QCOMPARE(texts(), QStringList{});

    // Opened again: the file's recipe comes with a fresh uid, as every open makes it anew.
    RecipeInfo again = t.recipe;
    again.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!sameText) (*again.foodList)[1].proportion = u"600 g"_s;
    t.page.reset();
    t.page = t.harness->load(u"pager/details/DetailsPage.qml"_s,
                             [&] {
                               QVariantMap p = DetailsLogic::cookFileArguments(again, true, QString());
                               p.insert(u"mode"_s, u"singleCookFile"_s);
                               return p;
                             }());
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    t.logic = t.page->property("logic").value<DetailsLogic*>();
    pressSave();
    if (!secondMessages.isEmpty()) QTRY_COMPARE(texts(), secondMessages);
    // The bar comes 500 ms after the page closes; nothing more may follow it.
    QTest::qWait(700);
    QCOMPARE(texts(), secondMessages);
    QCOMPARE(t.world->db->recipeDao().queryAllBeanCount(), 2);
    t.harness->dialogs().releaseHost(&host);
    ServiceRegistry::global().remove<IShareRecipeStore>();
    ServiceRegistry::global().remove<IDiskImageManager>();
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }
  // On a wide window the top snack bar keeps clear of the "+" beside the notes heading: the
  // button stays in sight and takes the press while the bar shows.
  void snackBarLeavesTheNoteButtonFree_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("message");
    QTest::newRow("1000") << 1000 << u"已添加"_s;
    QTest::newRow("1280") << 1280 << u"已添加"_s;
    QTest::newRow("1280, a long message") << 1280 << u"已保存到相册，可以在相册中查看刚刚保存的图片"_s;
  }
  void snackBarLeavesTheNoteButtonFree() {
    QFETCH(int, width);
    QFETCH(QString, message);
    NavigatorWindow w;
    CardWorld world;
    const RecipeInfo recipe = world.addRecipe(u"Suppe"_s);
    world.h->recipes.load();
    w.harness->provide<SessionParts>(std::make_shared<WorldSession>(world));
    QVERIFY2(w.show(width), qPrintable(w.harness->problems().join(u'\n')));
    w.open(u"pager/details/DetailsPage.qml"_s, {{u"recipeId"_s, recipe.uid}, {u"mode"_s, u"normal"_s}});
    QTRY_VERIFY(w.shown(u"addRecordButton"_s));
    QQuickItem* add = w.shown(u"addRecordButton"_s);
    const QRectF addBox = add->mapRectToScene(QRectF(0, 0, add->width(), add->height()));
    w.harness->dialogs().showSnackBar(message);
    QTRY_VERIFY(w.shown(u"overlaySnackBar"_s));
    QQuickItem* bar = w.shown(u"overlaySnackBar"_s);
    w.harness->settle();
    const auto barBox = [bar] { return bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())); };
    // At the top right, as wide as its text ...
    QTRY_COMPARE(barBox().right(), qreal(width - 24));
    // ... and clear of the button while it shows, still in the window's upper half.
    QTRY_VERIFY2(w.dialogs->hasOverlaySnack() && !barBox().intersects(addBox), qPrintable(u"bar %1,%2 %3x%4 over the button at %5,%6"_s.arg(barBox().x())
                                                              .arg(barBox().y()).arg(barBox().width()).arg(barBox().height())
                                                              .arg(addBox.x()).arg(addBox.y())));
    QVERIFY(barBox().bottom() < 800 / 2.0);
    QVERIFY(w.dialogs->hasOverlaySnack());
    const int depth = Navigator::instance()->depth();
    w.click(add);
    QTRY_COMPARE(Navigator::instance()->depth(), depth + 1);
    w.close();
    SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
  }
  // The share sheet's rows are worked with the keyboard: it opens on the first row, the arrows
  // move between the rows (stopping at the ends) and Tab goes on from the first.
  void shareSheetKeys() {
    NavigatorWindow w;
    CardWorld world;
    RecipeInfo recipe = CardWorld::sectionedRecipe();
    world.db->recipeDao().addBean(recipe);
    world.h->recipes.load();
    w.harness->provide<SessionParts>(std::make_shared<WorldSession>(world));
    QVERIFY2(w.show(1000), qPrintable(w.harness->problems().join(u'\n')));
    w.open(u"pager/details/DetailsPage.qml"_s, {{u"recipeId"_s, recipe.uid}, {u"mode"_s, u"normal"_s}});
    QVERIFY(QMetaObject::invokeMethod(w.page(), "share"));
    QTRY_VERIFY(w.shown(u"shareRow0"_s));
    QQuickWindow* window = w.item->window();
    const auto focused = [window] {
      QQuickItem* f = window->activeFocusItem();
      return f ? f->objectName() : QString();
    };
    QTRY_COMPARE(focused(), u"shareRow0"_s);
    const QList<std::pair<Qt::Key, QString>> steps{{Qt::Key_Down, u"shareRow1"_s}, {Qt::Key_Down, u"shareRow2"_s},
                                                   {Qt::Key_Down, u"shareRow2"_s}, {Qt::Key_Up, u"shareRow1"_s},
                                                   {Qt::Key_Up, u"shareRow0"_s},   {Qt::Key_Up, u"shareRow0"_s},
                                                   {Qt::Key_Tab, u"shareRow1"_s},  {Qt::Key_Backtab, u"shareRow0"_s}};
    for (const auto& [key, expected] : steps) {
      QTest::keyClick(window, key);
      QTRY_COMPARE(focused(), expected);
    }
    // The focused row shows where the keyboard is.
    QQuickItem* ring = QmlPageHarness::findItem(window->activeFocusItem(), u"focusRing"_s);
    QVERIFY(ring && ring->isVisible());
    w.close();
    SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
  }
};

QTEST_MAIN(TestDetailsPage)
#include "tst_details_page.moc"
