// The shared components on their gallery page and the record editor page, over fake state.
// Every case ends with no QML warning.

#include "base/file/app_file_manager.h"
#include "base/util/url_launcher.h"
#include "card_world.h"
#include "fake_url_launcher.h"
#include "page_input.h"
#include "qml_page_harness.h"
#include "raw_answer_server.h"
#include "sortable_list/sortable_list_state.h"
#include "view/image_pick/i_stored_image_picker.h"
#include "view/popup/edit_graphic_logic.h"
#include "view/widget/float/ffloat_state.h"
#include "view/widget/image/details_image_logic.h"
#include "base/service/refresh_hub.h"
#include "view/services/qml_services.h"
#include "view/widget/recipe_list/recipe_rows.h"
#include "view/widget/text_picture.h"
#include "view/widget/tips/tips_logic.h"
#include "view/widget/linked_text/linked_text_logic.h"
#include "view/widget/recipe_list/recipe_grid_metrics.h"
#include "view/widget/recipe_list/recipe_card_picture.h"
#include "view/widget/recipe_list/recipe_card_tile.h"
#include "view/theme/theme_state.h"
#include "app/theme/named_styles.h"

#include <QBuffer>
#include <QFile>
#include <QFontMetricsF>
#include <QtMath>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QQuickTextDocument>
#include <QTextDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSet>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

class FakePicker : public IStoredImagePicker {
public:
  QList<int> limits;
  QCoro::Task<QStringList> getMultiImage(int limit, ImageResType) override {
    limits.append(limit);
    co_return QStringList();
  }
  std::optional<QString> single;
  QCoro::Task<std::optional<QString>> getSingleImage(ImageResType) override {
    std::optional<QString> answer = single;
    co_return answer;
  }
};

// Stores a recipe through the session's recipe holder.
void addRecipe(CardWorld& world, const QString& id, const QString& name) {
  RecipeInfo r = RecipeInfo::newRecipe();
  r.uid = id;
  r.recipeName = name;
  world.h->recipes.insertRecipe(r);
}

// Items below root in the visual tree (view delegates have no QObject parent to search).
QList<QQuickItem*> itemsNamed(QQuickItem* root, const QString& name) {
  QList<QQuickItem*> found;
  for (QQuickItem* item : root->childItems()) {
    if (item->objectName() == name) found.append(item);
    found.append(itemsNamed(item, name));
  }
  return found;
}

template <typename T> T* child(QObject* page, const char* property) {
  if (!page) QTest::qFail("the page did not load", __FILE__, __LINE__);
  return page ? page->property(property).value<T*>() : nullptr;
}

}  // namespace

class TestSharedComponents : public QObject {
  Q_OBJECT

private:
  struct Gallery {
    std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
    std::shared_ptr<FakeUrlLauncher> launcher = std::make_shared<FakeUrlLauncher>();
    std::unique_ptr<QObject> page;

    Gallery() {
      harness->provide<IUrlLauncher>(launcher);
      page = harness->load(u"view/SharedComponentsGallery.qml"_s);
      if (auto* item = qobject_cast<QQuickItem*>(page.get())) {
        item->window()->resize(1000, 700);
        item->setSize({1000, 700});
      }
      harness->settle();
    }
  };

private Q_SLOTS:
  // Each component alone, so a broken one names itself rather than its page.
  void componentLoads_data() {
    QTest::addColumn<QString>("path");
    for (const char* path : {"view/widget/recipe_list/RecipeStarBadge.qml",
                             "view/widget/recipe_list/RecipeGridCard.qml",
                             "view/widget/recipe_list/RecipeGridList.qml",
                             "view/widget/linked_text/LinkedRecipeText.qml",
                             "view/widget/float/FFloatBubble.qml",
                             "view/widget/float/FloatMenu.qml",
                             "sortable_list/SortableList.qml",
                             "sortable_list/TwoColumnSortList.qml",
                             "view/widget/date/WeeklyDatePicker.qml",
                             "view/widget/step/StepDocumentArea.qml",
                             "view/popup/EditGraphicPage.qml",
                             "view/widget/tag/TagChip.qml",
                             "view/widget/tag/TagGroupsView.qml",
                             "view/widget/tips/ChatBubble.qml",
                             "view/widget/tips/MiniSwitch.qml",
                             "view/widget/PlatformSwitch.qml",
                             "view/widget/tips/SyncButton.qml",
                             "view/widget/recipe_list/RecipeGridSliver.qml",
                             "view/widget/recipe_list/RecipeGridWaterfall.qml",
                             "view/widget/recipe_list/RecipeItem.qml",
                             "view/widget/recipe_list/RecipeGridTagBottom.qml",
                             "view/widget/recipe_list/RecipeGridFoodBottom.qml",
                             "view/widget/date/MealtimeHead.qml",
                             "view/widget/date/DayPlanListWidget.qml",
                             "view/widget/date/LineCard.qml",
                             "view/widget/tips/SearchTipView.qml",
                             "view/widget/tips/TodoAddToInventoryTipView.qml",
                             "view/widget/tips/ClearBuyTodoTipView.qml",
                             "view/widget/tips/DoneBuyTodoTipView.qml",
                             "view/widget/recipe_list/SelectTextImageGridItem.qml",
                             "view/widget/image/DetailsImage.qml"}) {
      QTest::newRow(path) << QString::fromUtf8(path);
    }
  }
  void componentLoads() {
    QFETCH(QString, path);
    QmlPageHarness harness;
    auto component = harness.load(path);
    QVERIFY2(component, qPrintable(harness.problems().join(QLatin1Char('\n'))));
    harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // Each component as a type inside another document, sized as a page would size it.
  void typeUsable_data() {
    QTest::addColumn<QString>("type");
    for (const char* type : {"RecipeStarBadge",
                             "RecipeGridCard",
                             "RecipeGridList",
                             "LinkedRecipeText",
                             "FFloatBubble",
                             "FloatMenu",
                             "SortableList",
                             "TwoColumnSortList",
                             "WeeklyDatePicker",
                             "StepDocumentArea",
                             "EditGraphicPage",
                             "TagChip",
                             "TagGroupsView",
                             "ChatBubble",
                             "MiniSwitch",
                             "PlatformSwitch",
                             "SyncButton",
                             "RecipeGridSliver",
                             "RecipeGridWaterfall",
                             "RecipeItem",
                             "MealtimeHead",
                             "DayPlanListWidget",
                             "LineCard",
                             "SearchTipView",
                             "TodoAddToInventoryTipView",
                             "ClearBuyTodoTipView",
                             "SelectTextImageGridItem",
                             "DetailsImage"}) {
      QTest::newRow(type) << QString::fromUtf8(type);
    }
  }
  void typeUsable() {
    QFETCH(QString, type);
    QmlPageHarness harness;
    const QString qml = u"import QtQuick\nimport Savorlark\nItem { width: 400; height: 400\n"_s + type +
                        u" { width: 400; height: 300 } }"_s;
    auto page = harness.loadText(qml.toUtf8());
    QVERIFY2(page, qPrintable(harness.problems().join(QLatin1Char('\n'))));
    harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A text drawn as one picture breaks its lines within its width, or cuts its one line and
  // says so, draws ink where it stands, and two items of the same text share one picture.
  void textPictureLaysOutItsText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("wrap");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    QTest::newRow("fits") << u"Pick a date"_s << 400 << true << 1 << false;
    QTest::newRow("wraps") << u"Pick a date for the plan"_s << 70 << true << 3 << false;
    QTest::newRow("cut") << u"Pick a date for the plan"_s << 70 << false << 1 << true;
    QTest::newRow("emoji") << u"📅 Pick a date"_s << 400 << true << 1 << false;
    QTest::newRow("two lines given") << u"Breakfast\nLunch"_s << 400 << false << 2 << false;
  }
  void textPictureLaysOutItsText() {
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(bool, wrap);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    QmlPageHarness harness;
    const QString qml = u"import QtQuick\nimport Savorlark\nRectangle { width: 420; height: 300; color: \"white\"\n"
                        u"property alias first: a\nproperty alias second: b\n"
                        u"TextPicture { id: a; width: %1; wrap: %2; font.pixelSize: 16; color: \"black\"; text: \"%3\" }\n"
                        u"TextPicture { id: b; y: 150; width: %1; wrap: %2; font.pixelSize: 16; color: \"black\"; text: \"%3\" } }"_s
                            .arg(width)
                            .arg(wrap ? u"true"_s : u"false"_s)
                            .arg(QString(text).replace(u"\n"_s, u"\\n"_s));
    const int keptBefore = TextPicture::keptPictures();
    auto page = harness.loadTextInWindow(qml.toUtf8());
    QVERIFY2(page, qPrintable(harness.problems().join(QLatin1Char('\n'))));
    auto* root = qobject_cast<QQuickItem*>(page.get());
    auto* first = root->property("first").value<QQuickItem*>();
    QVERIFY(first);
    const QImage shot = root->window()->grabWindow();
    QCOMPARE(first->property("lineCount").toInt(), lines);
    QCOMPARE(first->property("elidedTexts").toStringList(), cut ? QStringList{text} : QStringList());
    const QFontMetricsF metrics([] { QFont f; f.setPixelSize(16); return f; }());
    QCOMPARE(first->height(), std::ceil(metrics.height() * lines));
    if (!wrap && !cut) QVERIFY(first->implicitWidth() <= width);
    // Ink within the item's bounds, none right of them.
    const QPointF at = first->mapToScene(QPointF(0, 0));
    int ink = 0;
    int outside = 0;
    for (int y = int(at.y()); y < int(at.y() + first->height()); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (qGray(shot.pixel(x, y)) < 200) ++(x < width + 1 ? ink : outside);
    QVERIFY(ink > 0);
    QCOMPARE(outside, 0);
    // The second item of the same text drew the picture the first made.
    QCOMPARE(TextPicture::keptPictures() - keptBefore, 1);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  void galleryLoads() {
    Gallery g;
    QVERIFY2(g.page, qPrintable(g.harness->problems().join(QLatin1Char('\n'))));
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }

  void gridSizes() {
    Gallery g;
    auto* grid = child<QQuickItem>(g.page.get(), "recipeGrid");
    QVERIFY(grid);
    grid->setWidth(800);
    g.harness->settle();
    auto* metrics = grid->property("metrics").value<RecipeGridMetrics*>();
    QCOMPARE(metrics->count(), 4);
    // The scroll bar's lane is beside the cards, not over the last column.
    const qreal lane = grid->property("barRoom").toDouble();
    QVERIFY(lane > 0);
    QCOMPARE(metrics->cardWidth(), (800.0 - lane) / 4);
    QCOMPARE(grid->property("cellWidth").toDouble(), (800.0 - lane) / 4);
    QCOMPARE(grid->property("count").toInt(), 4);
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }

  // The grid lends its cards from cell to cell: scrolling a long grid through makes no card
  // per row, and each card shows, and reports a tap on, the row of the cell it is in.
  void gridLendsItsCards() {
    QmlPageHarness harness;
    auto page = harness.loadText(
        "import QtQuick\nimport Savorlark\n"
        "RecipeGridList { windowWidth: 1000; itemWidth: 200\n"
        "  model: ListModel { id: rows }\n"
        "  Component.onCompleted: { for (let i = 0; i < 400; ++i)\n"
        "    rows.append({ uid: 'r' + i, name: 'Recipe ' + i, cover: '', starred: false, subText: '' }) } }");
    auto* grid = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(grid, qPrintable(harness.problems().join(u'\n')));
    grid->window()->resize(800, 600);
    grid->setSize({800, 600});
    harness.settle();
    const auto cards = [grid] { return grid->findChildren<QQuickItem*>(u"gridCard"_s); };
    const qsizetype atFirst = cards().size();
    QVERIFY(atFirst > 0);
    // A card never leaves the window as its cell goes: out of it, it would lose its scene
    // nodes and make them all again in its next cell.
    int windowChanges = 0;
    for (QQuickItem* card : cards())
      QObject::connect(card, &QQuickItem::windowChanged, grid, [&windowChanges] { ++windowChanges; });
    const qreal end = grid->property("contentHeight").toReal() - grid->height();
    QVERIFY(end > 20 * grid->height());
    // Scrolled step by step as the event loop's passes do it, the cells that went out still
    // waiting for their deferred deletion: a cell gives its card back as it goes.
    for (qreal y = 0; y < end; y += 97) {
      grid->setProperty("contentY", y);
      QCoreApplication::processEvents();
    }
    harness.settle();
    // A hundred rows went by: the cards are still about a screenful and its buffer (the cells
    // of a row are made before the ones going out are let go, so a few rows more).
    QVERIFY2(cards().size() < 2 * atFirst, qPrintable(u"%1 cards, %2 at first"_s.arg(cards().size()).arg(atFirst)));
    QCOMPARE(windowChanges, 0);
    // Each cell holds a card of its own, and a card given back is hidden until a cell takes it
    // again.
    QSet<QQuickItem*> lent;
    for (QQuickItem* item : grid->property("contentItem").value<QQuickItem*>()->childItems()) {
      if (!item->inherits("RecipeGridSlot")) continue;
      auto* card = item->property("card").value<QQuickItem*>();
      QVERIFY(card);
      QVERIFY2(!lent.contains(card), "a card lent to two cells");
      lent.insert(card);
    }
    QVERIFY(!lent.isEmpty());
    for (QQuickItem* card : cards()) QCOMPARE(card->isVisible(), lent.contains(card));

    QSignalSpy tapped(grid, SIGNAL(recipeClicked(QString, QPointF)));
    QVERIFY(tapped.isValid());
    const int top = grid->property("count").toInt() - 1;
    int checked = 0;
    for (int i = top; i >= 0 && checked < 8; --i) {
      QQuickItem* cell = nullptr;
      QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell), Q_ARG(int, i));
      if (!cell) continue;
      auto* card = cell->property("card").value<QQuickItem*>();
      QVERIFY(card);
      if (!card->isVisible()) continue;
      // Beside its cell, where the cell is, and shown.
      QCOMPARE(card->parentItem(), cell->parentItem());
      QCOMPARE(card->position(), cell->position());
      QVERIFY(card->isVisible());
      QCOMPARE(card->property("rowUid").toString(), u"r"_s + QString::number(i));
      QCOMPARE(card->property("name").toString(), u"Recipe "_s + QString::number(i));
      const QPointF middle = cell->mapToScene({cell->width() / 2, cell->height() / 2});
      if (middle.y() > 0 && middle.y() < grid->height()) {
        QTest::mouseClick(grid->window(), Qt::LeftButton, {}, middle.toPoint());
        QTRY_COMPARE(tapped.size(), 1);
        QCOMPARE(tapped.takeFirst().at(0).toString(), u"r"_s + QString::number(i));
      }
      ++checked;
    }
    QCOMPARE(checked, 8);

    // Enter opens the current card's recipe, the card its cell borrowed.
    grid->setProperty("contentY", 0);
    harness.settle();
    grid->forceActiveFocus();
    QTest::keyClick(grid->window(), Qt::Key_Down);
    QTest::keyClick(grid->window(), Qt::Key_Right);
    const int current = grid->property("currentIndex").toInt();
    QVERIFY(current > 0);
    QTest::keyClick(grid->window(), Qt::Key_Return);
    QCOMPARE(tapped.size(), 1);
    QCOMPARE(tapped.takeFirst().at(0).toString(), u"r"_s + QString::number(current));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A card reads its row in either row form, the grid's own names first, a missing or null
  // role falling back to the other form's; a tile shows its name, a cover one blank.
  void gridCardReadsEitherRowForm_data() {
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("cover");
    QTest::addColumn<bool>("starred");
    QTest::addColumn<QString>("subText");
    QTest::addColumn<QString>("tileText");
    QTest::newRow("grid form") << QByteArray("({ uid: 'a', name: 'Soup', cover: '', starred: true, subText: 'Sat' })")
                               << u"a"_s << u"Soup"_s << QString() << true << u"Sat"_s << u"Soup"_s;
    QTest::newRow("holders' form")
        << QByteArray("({ recipeId: 'b', recipeNameShow: 'Stew', coverUri: 'local_c.jpg', isStarred: true })")
        << u"b"_s << u"Stew"_s << u"local_c.jpg"_s << true << QString() << u" "_s;
    QTest::newRow("own names first, null falls back")
        << QByteArray("({ uid: 'a', recipeId: 'b', name: null, recipeNameShow: 'Stew', starred: false, isStarred: true })")
        << u"a"_s << u"Stew"_s << QString() << false << QString() << u"Stew"_s;
    QTest::newRow("no name") << QByteArray("({ uid: 'a' })") << u"a"_s << QString() << QString() << false << QString()
                             << u" "_s;
    QTest::newRow("no row") << QByteArray("null") << QString() << QString() << QString() << false << QString()
                            << u" "_s;
  }
  void gridCardReadsEitherRowForm() {
    QFETCH(QByteArray, row);
    QmlPageHarness harness;
    auto card = harness.loadText("import QtQuick\nimport Savorlark\nRecipeGridCell { row: " + row + " }");
    QVERIFY2(card, qPrintable(harness.problems().join(u'\n')));
    // From script and from C++ alike.
    for (int pass = 0; pass < 2; ++pass) {
      QTEST(card->property("rowUid").toString(), "uid");
      QTEST(card->property("name").toString(), "name");
      QTEST(card->property("imageUri").toString(), "cover");
      QTEST(card->property("isStarred").toBool(), "starred");
      QTEST(card->property("subText").toString(), "subText");
      QTEST(card->property("tileText").toString(), "tileText");
      const QVariant value = card->property("row");
      card->setProperty("row", QVariant());
      QCOMPARE(card->property("tileText").toString(), u" "_s);
      card->setProperty("row", value.metaType() == QMetaType::fromType<QJSValue>() ? value.value<QJSValue>().toVariant()
                                                                                      : value);
    }
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A grid's cards show their rows from a list model and from a list of objects, and follow a
  // list model's row as it changes (a star given, a name edited) without being handed again.
  void gridCardsFollowTheirRows_data() {
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<bool>("live");
    QTest::newRow("list model") << QByteArray("ListModel { id: rows }") << true;
    QTest::newRow("list of objects") << QByteArray("[]") << false;
  }
  void gridCardsFollowTheirRows() {
    QFETCH(QByteArray, model);
    QFETCH(bool, live);
    QmlPageHarness harness;
    auto page = harness.loadText(
        "import QtQuick\nimport Savorlark\n"
        "RecipeGridList { windowWidth: 1000; itemWidth: 200\n"
        "  model: " + model + "\n"
        "  function fill() { const list = []\n"
        "    for (let i = 0; i < 30; ++i) list.push({ uid: 'r' + i, name: 'Recipe ' + i, cover: '', starred: false,"
        " subText: '' })\n"
        "    if (Array.isArray(model)) model = list; else for (const row of list) model.append(row) }\n"
        "  Component.onCompleted: fill() }");
    auto* grid = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(grid, qPrintable(harness.problems().join(u'\n')));
    grid->window()->resize(800, 600);
    grid->setSize({800, 600});
    harness.settle();
    const auto cardAt = [grid](int index) -> QQuickItem* {
      QQuickItem* cell = nullptr;
      QMetaObject::invokeMethod(grid, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell), Q_ARG(int, index));
      return cell ? cell->property("card").value<QQuickItem*>() : nullptr;
    };
    QQuickItem* card = cardAt(2);
    QVERIFY(card);
    QCOMPARE(card->property("rowUid").toString(), u"r2"_s);
    QCOMPARE(card->property("name").toString(), u"Recipe 2"_s);
    QCOMPARE(card->property("isStarred").toBool(), false);
    if (!live) return;
    auto* rows = grid->property("model").value<QObject*>();
    QVERIFY(rows);
    QMetaObject::invokeMethod(rows, "setProperty", Q_ARG(int, 2), Q_ARG(QString, u"starred"_s), Q_ARG(QVariant, true));
    QMetaObject::invokeMethod(rows, "setProperty", Q_ARG(int, 2), Q_ARG(QString, u"name"_s),
                              Q_ARG(QVariant, u"Soup"_s));
    QCOMPARE(cardAt(2), card);
    QCOMPARE(card->property("isStarred").toBool(), true);
    QCOMPARE(card->property("name").toString(), u"Soup"_s);
    QCOMPARE(card->property("tileText").toString(), u"Soup"_s);
    // Every role at once (the view tells of each in turn): the card shows them all.
    QVariantMap whole{{u"uid"_s, u"x"_s}, {u"name"_s, u"Stew"_s}, {u"cover"_s, u"local_c.jpg"_s},
                      {u"starred"_s, false}, {u"subText"_s, u"Sat"_s}};
    QMetaObject::invokeMethod(rows, "set", Q_ARG(int, 2), Q_ARG(QJSValue, qmlEngine(grid)->toScriptValue(whole)));
    QCOMPARE(cardAt(2), card);
    QCOMPARE(card->property("rowUid").toString(), u"x"_s);
    QCOMPARE(card->property("name").toString(), u"Stew"_s);
    QCOMPARE(card->property("imageUri").toString(), u"local_c.jpg"_s);
    QCOMPARE(card->property("isStarred").toBool(), false);
    QCOMPARE(card->property("subText").toString(), u"Sat"_s);
    QCOMPARE(card->property("tileText").toString(), u" "_s);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // While a grid scrolls, no item of it asks to hear of each move (a Text left empty from the
  // start does, and then each step walks every item of the grid), with covers and tiles alike.
  void noItemFollowsTheScroll_data() {
    QTest::addColumn<QString>("cover");
    QTest::newRow("covers") << u"local_missing_cover.jpg"_s;
    QTest::newRow("tiles") << QString();
  }
  void noItemFollowsTheScroll() {
    QFETCH(QString, cover);
    QmlPageHarness harness;
    AppFileManager::instance().initPath();
    AppFileManager::instance().initUserPath(u"1"_s);
    auto page = harness.loadText(
        "import QtQuick\nimport Savorlark\n"
        "RecipeGridList { windowWidth: 1000; itemWidth: 200\n"
        "  property string cover\n"
        "  model: ListModel { id: rows }\n"
        "  Component.onCompleted: { for (let i = 0; i < 200; ++i)\n"
        "    rows.append({ uid: 'r' + i, name: 'Recipe ' + i, cover: cover, starred: i % 3 === 0, subText: '' }) } }",
        {{u"cover"_s, cover}});
    auto* grid = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(grid, qPrintable(harness.problems().join(u'\n')));
    grid->window()->resize(800, 600);
    grid->setSize({800, 600});
    harness.settle();
    for (qreal y = 0; y < 3000; y += 97) {
      grid->setProperty("contentY", y);
      harness.settle();
    }
    QStringList watching;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (item->flags().testFlag(QQuickItem::ItemObservesViewport))
        watching << QString::fromLatin1(item->metaObject()->className()) + u' ' + item->objectName();
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(grid);
    QVERIFY2(watching.isEmpty(), qPrintable(watching.join(u", "_s)));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A cover that cannot be read shows the error glyph on the placeholder's colour, the look of
  // a cover still loading, not on the page's ground; the name is drawn under it all the same.
  // The grid's card and a list row (the search results, the plan's lists) alike.
  void brokenCoverLooksLikeLoading_data() {
    QTest::addColumn<QByteArray>("shown");
    QTest::addColumn<QString>("coverName");
    QTest::newRow("grid card") << QByteArray("RecipeGridCard { cardWidth: 200; cardHeight: 210; name: 'Soup'; "
                                             "imageUri: 'local_no_such_cover.jpg' }")
                               << u"cardCover"_s;
    QTest::newRow("list row") << QByteArray("RecipeItem { width: 240; info: ({ recipeId: 'r1', recipeNameShow: 'Soup', "
                                            "coverUri: 'local_no_such_cover.jpg' }) }")
                              << u"rowCover"_s;
  }
  void brokenCoverLooksLikeLoading() {
    QFETCH(QByteArray, shown);
    QFETCH(QString, coverName);
    QmlPageHarness harness;
    AppFileManager::instance().initPath();
    AppFileManager::instance().initUserPath(u"1"_s);
    auto page = harness.loadText("import QtQuick\nimport Savorlark\n"
                                 "Rectangle { color: 'red'; width: 240; height: 240\n  " + shown + " }");
    auto* root = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    harness.verifyBrokenCoverOnPlaceholder(root, coverName);
    if (coverName != u"cardCover"_s) {
      SL_VERIFY_NO_QML_PROBLEMS(harness);
      return;
    }
    auto* cover = qobject_cast<RecipeCardPicture*>(QmlPageHarness::findItem(root, u"cardCover"_s));
    QVERIFY(cover);
    QCOMPARE(cover->shownText(), u"Soup"_s);
    // The glyph in the middle of the box, on the placeholder's colour.
    const QImage picture = cover->picture();
    const QRgb placeholder = cover->placeholderColor().rgb();
    bool glyph = false;
    for (int y = picture.height() / 3; y < picture.height() / 2 && !glyph; ++y)
      for (int x = picture.width() / 3; x < 2 * picture.width() / 3 && !glyph; ++x)
        glyph = picture.pixelColor(x, y).rgb() != placeholder;
    QVERIFY(glyph);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A grid card whose cover cannot be read shows "加载错误" with "重试" over its box, and
  // "重试" draws the cover once the file is there.
  void brokenCardCoverOffersRetry() {
    QmlPageHarness harness;
    AppFileManager::instance().initPath();
    AppFileManager::instance().initUserPath(u"1"_s);
    const QString reference = u"local_card_"_s + QUuid::createUuid().toString(QUuid::Id128) + u".jpg"_s;
    auto page = harness.loadTextInWindow("import QtQuick\nimport Savorlark\n"
                                         "Item { width: 240; height: 240\n  RecipeGridCard { objectName: 'card'; "
                                         "cardWidth: 200; cardHeight: 210; name: 'Soup'; imageUri: '" +
                                         reference.toUtf8() + "' } }");
    auto* root = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    harness.verifyPictureRetry(QmlPageHarness::findItem(root, u"card"_s), reference);
    auto* cover = qobject_cast<RecipeCardPicture*>(QmlPageHarness::findItem(root, u"cardCover"_s));
    QVERIFY(cover);
    // The cover's green now fills the box's middle.
    QTRY_COMPARE(cover->picture().pixelColor(cover->picture().width() / 2, cover->picture().height() / 3).green() > 80,
                 true);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A web cover that cannot be fetched shows the error state as well, and still does after a
  // "重试" that fails again.
  void unreachableWebCardCoverShowsTheErrorState() {
    QmlPageHarness harness;
    AppFileManager::instance().initPath();
    AppFileManager::instance().initUserPath(u"1"_s);
    // A port nothing listens on: the connection is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const QByteArray address = "http://127.0.0.1:" + QByteArray::number(port) + "/cover.jpg";
    auto page = harness.loadTextInWindow("import QtQuick\nimport Savorlark\n"
                                         "Item { width: 240; height: 240\n  RecipeGridCard { objectName: 'card'; "
                                         "cardWidth: 200; cardHeight: 210; name: 'Soup'; imageUri: '" +
                                         address + "' } }");
    auto* root = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    QQuickItem* card = QmlPageHarness::findItem(root, u"card"_s);
    QTRY_VERIFY(card->property("broken").toBool());
    QQuickItem* retry = page_input::shown(card, u"pictureRetry"_s);
    QVERIFY(retry);
    QVERIFY(page_input::shown(card, u"pictureErrorText"_s));
    page_input::click(retry);
    QTRY_VERIFY(!page_input::shown(card, u"pictureRetry"_s) || !card->property("broken").toBool());
    QTRY_VERIFY(card->property("broken").toBool());
    QTRY_VERIFY(page_input::shown(card, u"pictureRetry"_s));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A cover decoded at its box's size fills it one to one (the wide picture as high as the box,
  // cropped at its sides), with the name under it in the one picture; the placeholder colour
  // goes once the cover is there. With a view under the card the box is as high as the grid's
  // pictures and the card follows the name line.
  void coverDrawnOneToOne_data() {
    QTest::addColumn<bool>("withBottom");
    QTest::newRow("card") << false;
    QTest::newRow("with a view under it") << true;
  }
  void coverDrawnOneToOne() {
    QFETCH(bool, withBottom);
    QmlPageHarness harness;
    AppFileManager::instance().initPath();
    AppFileManager::instance().initUserPath(u"1"_s);
    // Red at its left and right ends, cyan between: a crop at the sides shows no red.
    QImage file(1280, 480, QImage::Format_RGB32);
    file.fill(Qt::darkCyan);
    QPainter(&file).fillRect(0, 0, 160, 480, Qt::red);
    QPainter(&file).fillRect(1120, 0, 160, 480, Qt::red);
    QVERIFY(file.save(AppFileManager::instance().imagePath() + u"wide_cover.jpg"_s, "JPG", 95));
    auto page = harness.loadText(
        "import QtQuick\nimport Savorlark\n"
        "Rectangle { color: '#fafafa'; width: 240; height: 300; property bool withBottom\n"
        "  RecipeGridCard { objectName: 'card'; cardWidth: 200; cardHeight: 210; imageHeight: 150; ground: '#fafafa'\n"
        "    name: 'Soup'; imageUri: 'local_wide_cover.jpg'\n"
        "    bottomView: withBottom ? line : null\n"
        "    Component { id: line; Rectangle { height: 12; color: 'blue' } } } }",
        {{u"withBottom"_s, withBottom}});
    auto* root = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    auto* card = QmlPageHarness::findItem(root, u"card"_s);
    auto* cover = qobject_cast<RecipeCardPicture*>(QmlPageHarness::findItem(root, u"cardCover"_s));
    QVERIFY(card && cover);
    QTRY_COMPARE(cover->status(), int(RecipeCardPicture::Ready));
    harness.settle();
    const QImage picture = cover->picture();
    QCOMPARE(cover->width(), 192.0);
    QCOMPARE(picture.size(), QSize(192, qCeil(cover->height())));
    QVERIFY(!picture.hasAlphaChannel());
    const qreal nameHeight = 2 + std::ceil(RecipeCardPicture::lineHeight(u"Soup"_s, cover->font()));
    const int box = withBottom ? 150 : int(std::floor(cover->height() - nameHeight));
    if (withBottom) {
      QCOMPARE(cover->height(), 150 + nameHeight);
      QCOMPARE(card->height(), cover->height() + 12);
    } else {
      QCOMPARE(cover->height(), 210.0 - 6);
    }
    // Cyan to the box's corners (the red quarters cropped away), then the name on the ground.
    for (const QPoint p : {QPoint(0, 0), QPoint(191, 0), QPoint(0, box - 1), QPoint(191, box - 1), QPoint(96, box / 2)}) {
      const QColor c = picture.pixelColor(p);
      QVERIFY2(c.red() < 40 && c.green() > 100 && c.blue() > 100, qPrintable(u"%1,%2: %3"_s.arg(p.x()).arg(p.y()).arg(c.name())));
    }
    QCOMPARE(picture.pixelColor(0, box + 1).rgb(), QColor(u"#fafafa"_s).rgb());
    QCOMPARE(cover->shownText(), u"Soup"_s);
    // What the window shows is that picture, where the cover lies.
    const QImage shot = root->window()->grabWindow();
    const QPoint at = cover->mapToScene({96, 20}).toPoint();
    QCOMPARE(shot.pixelColor(at).rgb(), picture.pixelColor(96, 20).rgb());
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The picture follows its recipe: a change of star or colours keeps the picture shown until
  // the new one is drawn, another recipe's cover and name never stand in for the new one's.
  void pictureFollowsItsRecipe() {
    QmlPageHarness harness;
    AppFileManager::instance().initPath();
    AppFileManager::instance().initUserPath(u"1"_s);
    for (const auto& [name, colour] : {std::pair{u"red_cover.jpg"_s, QColor(Qt::red)}, std::pair{u"green_cover.jpg"_s, QColor(Qt::green)}}) {
      QImage file(300, 300, QImage::Format_RGB32);
      file.fill(colour);
      QVERIFY(file.save(AppFileManager::instance().imagePath() + name, "JPG", 95));
    }
    auto page = harness.loadText(
        "import QtQuick\nimport Savorlark\n"
        "Rectangle { color: 'white'; width: 240; height: 240\n"
        "  RecipeCardPicture { objectName: 'picture'; width: 192; height: 204; topPadding: 2; leftPadding: 3\n"
        "    font.pixelSize: 14; ground: 'white'; placeholderColor: '#eeeeee'; starColor: 'blue'; badgeColor: 'white'\n"
        "    source: 'local_red_cover.jpg'; text: 'Red' } }");
    auto* root = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    auto* picture = qobject_cast<RecipeCardPicture*>(QmlPageHarness::findItem(root, u"picture"_s));
    QVERIFY(picture);
    const auto near = [](QColor a, QColor b) {
      return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40 && std::abs(a.blue() - b.blue()) < 40;
    };
    QTRY_COMPARE(picture->status(), int(RecipeCardPicture::Ready));
    QVERIFY(near(picture->picture().pixelColor(96, 100), Qt::red));
    // The star: drawn at the cover's top right, the same recipe's picture shown meanwhile.
    const QPoint badge(192 - 6 - 11, 6 + 11);
    QVERIFY(near(picture->picture().pixelColor(badge), Qt::red));
    picture->setStarred(true);
    root->window()->grabWindow();
    QVERIFY(!picture->picture().isNull());
    QTRY_VERIFY(near(picture->picture().pixelColor(badge), Qt::blue));
    QVERIFY(near(picture->picture().pixelColor(96, 100), Qt::red));
    // Another recipe: nothing of the last one, then its own cover and name.
    picture->setSource(u"local_green_cover.jpg"_s);
    picture->setText(u"Green"_s);
    root->window()->grabWindow();
    QVERIFY(picture->picture().isNull());
    QCOMPARE(picture->status(), int(RecipeCardPicture::Loading));
    QTRY_COMPARE(picture->status(), int(RecipeCardPicture::Ready));
    QVERIFY(near(picture->picture().pixelColor(96, 100), Qt::green));
    QCOMPARE(picture->shownText(), u"Green"_s);
    // Given back (no recipe): no picture, no node.
    picture->setSource(QString());
    picture->setText(QString());
    root->window()->grabWindow();
    QVERIFY(picture->picture().isNull());
    QCOMPARE(picture->status(), int(RecipeCardPicture::Null));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // Qt keeps the fonts a thread lays text out in for that thread alone (FreeType faces and their
  // maps of the font files): however many cards are drawn at once, with covers decoding beside
  // them, their names keep one copy of each font file the first card needed.
  void cardNamesKeepOneCopyOfTheirFonts() {
    QmlPageHarness harness;
    AppFileManager::instance().initPath();
    AppFileManager::instance().initUserPath(u"1"_s);
    for (int i = 0; i < 8; ++i) {
      QImage file(300, 300, QImage::Format_RGB32);
      file.fill(QColor::fromHsv(i * 40, 200, 200));
      QVERIFY(file.save(AppFileManager::instance().imagePath() + u"fonts_cover%1.jpg"_s.arg(i), "JPG", 90));
    }
    // Each file of a font mapped into the process, and how many times.
    const auto fontMaps = [] {
      QFile maps(u"/proc/self/maps"_s);
      QMap<QString, int> count;
      if (!maps.open(QIODevice::ReadOnly)) return count;
      for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0) continue;
        const QString path = QString::fromUtf8(line.mid(slash));
        if (path.endsWith(u".ttf"_s) || path.endsWith(u".ttc"_s) || path.endsWith(u".otf"_s)) ++count[path];
      }
      return count;
    };
    auto page = harness.loadText(
        "import QtQuick\nimport Savorlark\n"
        "Rectangle { color: 'white'; width: 1200; height: 900; property int cards: 1\n"
        "  Grid { objectName: 'grid'; columns: 12\n"
        "    Repeater { model: cards\n"
        "      RecipeCardPicture { width: 96; height: 120; font.pixelSize: 13; ground: 'white'\n"
        "        source: index % 3 == 0 ? '' : 'local_fonts_cover' + (index % 8) + '.jpg'\n"
        "        text: index == 0 ? '菜谱 0123456789' : '菜谱 ' + index } } } }");
    auto* root = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    auto* grid = QmlPageHarness::findItem(root, u"grid"_s);
    QVERIFY(grid);
    const auto pictures = [grid] {
      QList<RecipeCardPicture*> cards;
      for (QQuickItem* item : grid->childItems())
        if (auto* card = qobject_cast<RecipeCardPicture*>(item)) cards.append(card);
      return cards;
    };
    const auto allDrawn = [&] {
      const auto shown = pictures();
      return std::all_of(shown.begin(), shown.end(), [](RecipeCardPicture* card) {
        return !card->picture().isNull() && card->status() != RecipeCardPicture::Loading;
      });
    };
    QTRY_COMPARE(pictures().size(), 1);
    QTRY_VERIFY(allDrawn());
    const auto first = fontMaps();
    if (first.isEmpty()) QSKIP("no font file is mapped here");
    for (int round = 0; round < 3; ++round) {
      root->setProperty("cards", 72);
      QTRY_COMPARE(pictures().size(), 72);
      QTRY_VERIFY(allDrawn());
      root->setProperty("cards", 1);
      QTRY_COMPARE(pictures().size(), 1);
    }
    const auto after = fontMaps();
    for (auto it = first.cbegin(); it != first.cend(); ++it)
      QVERIFY2(after.value(it.key()) <= it.value(),
               qPrintable(u"%1: mapped %2 times, %3 after the first card"_s.arg(it.key()).arg(after.value(it.key())).arg(it.value())));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // Without a cover the picture is the name line alone, where a one-line label stood: as high
  // as the label of its font, the text elided to the width, and drawn on the grid's ground
  // when one is given.
  void namePicture_data() {
    QTest::addColumn<int>("pixelSize");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("ground");
    QTest::newRow("short, on a ground") << 14 << u"Soup"_s << u"#fafafa"_s;
    QTest::newRow("long, elided") << 12 << u"Braised pork belly with rock sugar and star anise"_s << u"#202020"_s;
    QTest::newRow("Chinese, large") << 22 << u"番茄炒鸡蛋配米饭和一碗热汤"_s << u"#fafafa"_s;
    QTest::newRow("no ground") << 16 << u"Mapo tofu"_s << QString();
  }
  void namePicture() {
    QFETCH(int, pixelSize);
    QFETCH(QString, name);
    QFETCH(QString, ground);
    QmlPageHarness harness;
    auto page = harness.loadText(
        "import QtQuick\nimport QtQuick.Controls\nimport Savorlark\n"
        "Rectangle { color: ground.length > 0 ? ground : 'white'; width: 200; height: 100\n"
        "  property int size\n  property string name\n  property string ground\n"
        "  Label { id: label; objectName: 'label'; topPadding: 2; font.pixelSize: size; text: name }\n"
        "  RecipeCardPicture { objectName: 'picture'; width: 150; height: implicitHeight; coverHeight: 0\n"
        "    topPadding: 2; leftPadding: 3\n"
        "    font.family: label.font.family; font.pixelSize: size; text: name; color: '#8a000000'\n"
        "    ground: parent.ground.length > 0 ? parent.ground : 'transparent' } }",
        {{u"size"_s, pixelSize}, {u"name"_s, name}, {u"ground"_s, ground}});
    auto* root = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    auto* label = QmlPageHarness::findItem(root, u"label"_s);
    auto* item = qobject_cast<RecipeCardPicture*>(QmlPageHarness::findItem(root, u"picture"_s));
    QVERIFY(label && item);
    QTRY_VERIFY(!item->picture().isNull());
    harness.settle();
    QCOMPARE(item->implicitHeight(), label->implicitHeight());
    QCOMPARE(item->status(), int(RecipeCardPicture::Null));
    const QString shown = item->shownText();
    const QFontMetricsF metrics(item->font());
    QVERIFY(metrics.horizontalAdvance(shown) <= 150 - 3);
    if (metrics.horizontalAdvance(name) <= 150 - 3) {
      QCOMPARE(shown, name);
    } else {
      QVERIFY(shown.endsWith(QChar(0x2026)));
      QVERIFY(name.startsWith(shown.chopped(1)));
    }
    const QImage picture = item->picture();
    QCOMPARE(picture.size(), QSize(150, qCeil(item->height())));
    QCOMPARE(picture.hasAlphaChannel(), ground.isEmpty());
    // Its corner is the ground (or nothing), and the text is drawn.
    QCOMPARE(picture.pixelColor(0, 0).rgba(), ground.isEmpty() ? 0u : QColor(ground).rgba());
    bool inked = false;
    for (int y = 0; y < picture.height() && !inked; ++y)
      for (int x = 0; x < picture.width() && !inked; ++x) inked = picture.pixel(x, y) != picture.pixel(0, 0);
    QVERIFY(inked);
    // What the window shows is the picture on what lies under it.
    const QImage shot = root->window()->grabWindow();
    const QPoint corner = item->mapToScene({1, 1}).toPoint();
    QCOMPARE(shot.pixelColor(corner).rgb(), root->property("color").value<QColor>().rgb());
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A card's tile drawn as one node shows what a rounded box with the name's label and the
  // line's label under it showed: the same lines, the same pixels (glyph edges a shade apart
  // at most), at a fractional place and on a known ground or none. A name cut at its last line
  // ends in an ellipsis there (where the label cuts it may differ by a character, so only the
  // lines above are compared).
  void tileDrawsAsBoxAndLabels_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QString>("ground");
    QTest::addColumn<double>("at");
    QTest::addColumn<int>("lines");
    QTest::addColumn<bool>("cut");
    QTest::newRow("short, on a ground") << u"菜谱12"_s << QString() << u"#fafafa"_s << 10.0 << 1 << false;
    QTest::newRow("wraps, fractional place") << u"Braised pork belly with sugar"_s << QString() << u"#fafafa"_s << 10.37 << 2 << false;
    QTest::newRow("cut at three lines") << u"Braised pork belly with rock sugar, star anise and a long simmer"_s
                                        << QString() << u"#fafafa"_s << 10.5 << 3 << true;
    QTest::newRow("Chinese, wraps anywhere") << u"番茄炒鸡蛋配米饭和一碗热汤还有小菜"_s << QString() << u"#202020"_s << 10.0 << 2 << false;
    QTest::newRow("line under it") << u"Soup"_s << u"3 left"_s << u"#fafafa"_s << 10.0 << 1 << false;
    QTest::newRow("no ground") << u"Mapo tofu"_s << u"两人份"_s << QString() << 10.62 << 1 << false;
  }
  void tileDrawsAsBoxAndLabels() {
    QFETCH(QString, name);
    QFETCH(QString, sub);
    QFETCH(QString, ground);
    QFETCH(double, at);
    QFETCH(int, lines);
    QFETCH(bool, cut);
    QmlPageHarness harness;
    auto page = harness.loadTextInWindow(
        "import QtQuick\nimport QtQuick.Controls\nimport Savorlark\n"
        "Rectangle { width: 400; height: 240; color: ground.length > 0 ? ground : '#e8f0e0'\n"
        "  property string name\n  property string sub\n  property string ground\n  property real at\n"
        "  Rectangle { objectName: 'box'; x: at; y: 20.4; width: 172.4; height: 170.3; radius: 10; color: '#d3e4ff'\n"
        "    Label { objectName: 'label'; anchors.fill: parent; anchors.margins: 8; text: name\n"
        "      textFormat: Text.PlainText; horizontalAlignment: Text.AlignHCenter; verticalAlignment: Text.AlignVCenter\n"
        "      wrapMode: Text.Wrap; elide: Text.ElideRight; maximumLineCount: 3; font.pixelSize: 15; color: '#001c38' }\n"
        "    Label { anchors.left: parent.left; anchors.right: parent.right; anchors.bottom: parent.bottom\n"
        "      anchors.margins: 4; visible: sub.length > 0; text: sub.length > 0 ? sub : ' '\n"
        "      textFormat: Text.PlainText; horizontalAlignment: Text.AlignHCenter; maximumLineCount: 3\n"
        "      font.pixelSize: 12; color: '#001c38'; opacity: 0.30 } }\n"
        "  RecipeCardTile { objectName: 'tile'; x: at + 200; y: 20.4; width: 172.4; height: 170.3; radius: 10\n"
        "    color: '#d3e4ff'; ground: parent.ground.length > 0 ? parent.ground : 'transparent'\n"
        "    padding: 8; subPadding: 4; maximumLineCount: 3; text: name; subText: sub\n"
        "    font.pixelSize: 15; subFont.pixelSize: 12; textColor: '#001c38'; subTextOpacity: 0.30 } }",
        {{u"name"_s, name}, {u"sub"_s, sub}, {u"ground"_s, ground}, {u"at"_s, at}});
    auto* root = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    auto* box = QmlPageHarness::findItem(root, u"box"_s);
    auto* label = QmlPageHarness::findItem(root, u"label"_s);
    auto* tile = qobject_cast<RecipeCardTile*>(QmlPageHarness::findItem(root, u"tile"_s));
    QVERIFY(box && label && tile);
    QVERIFY(tile->painted());
    harness.settle();
    const QImage shot = root->window()->grabWindow();
    QCOMPARE(tile->shownLines().size(), lines);
    QCOMPARE(label->property("lineCount").toInt(), lines);
    QCOMPARE(tile->shownSubText(), sub);
    QCOMPARE(tile->shownLines().constLast().endsWith(QChar(0x2026)), cut);
    QCOMPARE(label->property("truncated").toBool(), cut);
    int apart = 0;
    int worst = 0;
    QRect area = box->mapRectToScene(box->boundingRect()).toAlignedRect().adjusted(-1, -1, 1, 1);
    if (cut) area.setBottom(area.center().y());
    for (int y = area.top(); y <= area.bottom(); ++y) {
      for (int x = area.left(); x <= area.right(); ++x) {
        const QRgb a = shot.pixel(x, y);
        const QRgb b = shot.pixel(x + 200, y);
        const int d = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        worst = std::max(worst, d);
        if (d > 24) ++apart;
      }
    }
    if (qEnvironmentVariableIsSet("TILE_SHOTS")) shot.save(u"/tmp/tile-%1.png"_s.arg(QString::fromUtf8(QTest::currentDataTag()).replace(u' ', u'_')));
    QVERIFY2(apart <= 12, qPrintable(u"%1 pixels apart, worst by %2"_s.arg(apart).arg(worst)));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A tile's text is laid out once per text, width and font: a second tile of the same name,
  // or the first shown again after another name, lays out nothing; another width does.
  void tileKeepsItsLayouts() {
    RecipeCardTile::clearCaches();
    QmlPageHarness harness;
    auto page = harness.loadTextInWindow(
        "import QtQuick\nimport Savorlark\n"
        "Item { width: 400; height: 240\n"
        "  RecipeCardTile { objectName: 'a'; width: 150; height: 150; text: 'Soup'; font.pixelSize: 15 }\n"
        "  RecipeCardTile { objectName: 'b'; x: 200; width: 150; height: 150; text: 'Soup'; font.pixelSize: 15 } }");
    auto* root = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    auto* a = qobject_cast<RecipeCardTile*>(QmlPageHarness::findItem(root, u"a"_s));
    auto* b = qobject_cast<RecipeCardTile*>(QmlPageHarness::findItem(root, u"b"_s));
    QVERIFY(a && b);
    root->window()->grabWindow();
    QCOMPARE(a->shownLines(), QStringList{u"Soup"_s});
    QCOMPARE(b->shownLines(), QStringList{u"Soup"_s});
    QCOMPARE(RecipeCardTile::layouts(), 1);
    a->setText(u"Stew"_s);
    root->window()->grabWindow();
    a->setText(u"Soup"_s);
    root->window()->grabWindow();
    QCOMPARE(a->shownLines(), QStringList{u"Soup"_s});
    QCOMPARE(RecipeCardTile::layouts(), 2);
    b->setWidth(120);
    root->window()->grabWindow();
    QCOMPARE(RecipeCardTile::layouts(), 3);
    // A hidden tile (a card with a cover, or given back) lays out only once it shows.
    b->setVisible(false);
    b->setText(u"Curry"_s);
    root->window()->grabWindow();
    QCOMPARE(RecipeCardTile::layouts(), 3);
    b->setVisible(true);
    root->window()->grabWindow();
    QCOMPARE(b->shownLines(), QStringList{u"Curry"_s});
    QCOMPARE(RecipeCardTile::layouts(), 4);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The theme's maps are kept between reads, yet every binding sees the new ones after a
  // change: the preview's brightness and the desktop's, for colours and named styles alike.
  void themeMapsFollowChanges() {
    QmlPageHarness harness;
    auto page = harness.loadText(
        "import QtQuick\nimport Savorlark\n"
        "Item { property QtObject theme: Theme\n"
        "  property color surface: Theme.colors.surface\n"
        "  property color click: Theme.styles.imageClick\n"
        "  property color darkSurface: Theme.dark.surface\n"
        "  property real title: Theme.text.titleSmall\n"
        "  property var keptColors: null\n"
        "  function keepColors() { keptColors = Theme.colors }\n"
        "  function sameColors() { return keptColors === Theme.colors } }");
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* theme = qobject_cast<ThemeState*>(page->property("theme").value<QObject*>());
    QVERIFY(theme);
    const auto surfaceOf = [](const ColorScheme& s) { return QColor::fromRgba(s[ColorRole::surface]); };
    const auto clickOf = [](const ColorScheme& s) { return QColor::fromRgba(NamedStyles(s).imageClick()); };
    const bool darkAtFirst = theme->isDark();
    const ColorScheme& first = theme->scheme();
    // Read as one script object until the theme changes: not a new object of the whole table
    // at each read of Theme.colors.x.
    QMetaObject::invokeMethod(page.get(), "keepColors");
    const auto sameObject = [&] {
      QVariant same;
      QMetaObject::invokeMethod(page.get(), "sameColors", Q_RETURN_ARG(QVariant, same));
      return same.toBool();
    };
    QVERIFY(sameObject());
    QCOMPARE(page->property("surface").value<QColor>(), surfaceOf(first));
    QCOMPARE(page->property("click").value<QColor>(), clickOf(first));
    // The preview's brightness, then back to the desktop's, then the desktop's own change.
    theme->setAppearanceOverride(darkAtFirst ? 1 : 2);
    QCOMPARE(theme->isDark(), !darkAtFirst);
    QCOMPARE(page->property("surface").value<QColor>(), surfaceOf(theme->scheme()));
    QCOMPARE(page->property("click").value<QColor>(), clickOf(theme->scheme()));
    QVERIFY(page->property("surface").value<QColor>() != surfaceOf(first));
    QVERIFY(!sameObject());
    theme->setAppearanceOverride(-1);
    QCOMPARE(page->property("surface").value<QColor>(), surfaceOf(first));
    theme->model().setSystemDark(!theme->model().isDark());
    QCOMPARE(theme->isDark(), !darkAtFirst);
    QCOMPARE(page->property("surface").value<QColor>(), surfaceOf(theme->scheme()));
    QCOMPARE(page->property("click").value<QColor>(), clickOf(theme->scheme()));
    QCOMPARE(page->property("darkSurface").value<QColor>(), surfaceOf(theme->model().dark()));
    QVERIFY(page->property("title").toReal() > 0);
    theme->model().setSystemDark(!theme->model().isDark());
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The section form makes only the cards near the outer view and follows its scrolling.
  void sliverGrid() {
    Gallery g;
    auto* sliver = child<QQuickItem>(g.page.get(), "sliverGrid");
    auto* outer = g.page->findChild<QQuickItem*>(u"sliverOuter"_s);
    QVERIFY(sliver && outer);
    g.harness->settle();
    // 60 cards of 150 in 1000: 7 columns, 9 rows; as high as all of them.
    auto* metrics = sliver->property("metrics").value<RecipeGridMetrics*>();
    QCOMPARE(metrics->count(), 7);
    QCOMPARE(sliver->height(), 9 * metrics->cardHeight());
    const auto namesShown = [&] {
      QStringList names;
      for (QQuickItem* card : itemsNamed(sliver, u"gridCard"_s)) {
        if (card->isVisible()) names << card->property("name").toString();
      }
      return names;
    };
    const QStringList first = namesShown();
    QVERIFY(first.contains(u"Recipe 1"_s));
    QVERIFY(!first.contains(u"Recipe 60"_s));
    QVERIFY(first.size() < 60);
    // The section's recipe menu is made at the first right click on a card, not with the section.
    QCOMPARE(sliver->property("recipeMenu").value<QObject*>(), nullptr);
    QQuickItem* card = nullptr;
    for (QQuickItem* c : itemsNamed(sliver, u"gridCard"_s))
      if (!card && c->isVisible() && c->mapToScene(QPointF(c->width() / 2, c->height() / 2)).y() > 0) card = c;
    QVERIFY(card);
    page_input::reveal(card);
    g.harness->settle();
    page_input::click(card, Qt::RightButton);
    QTRY_VERIFY(sliver->property("recipeMenu").value<QObject*>());
    outer->setProperty("contentY", outer->property("contentHeight").toDouble() - outer->height());
    g.harness->settle();
    QTRY_VERIFY(namesShown().contains(u"Recipe 60"_s));
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }

  // The waterfall puts row i in column i mod count, each card at its own height.
  void waterfall() {
    Gallery g;
    auto* fall = child<QQuickItem>(g.page.get(), "waterfall");
    QVERIFY(fall);
    // Two columns: rows 0, 2, 4 in the first, 1 and 3 in the second.
    fall->setProperty("itemWidth", fall->width() / 2);
    g.harness->settle();
    auto* metrics = fall->property("metrics").value<RecipeGridMetrics*>();
    QCOMPARE(metrics->count(), 2);
    QList<QQuickItem*> cards = itemsNamed(fall, u"waterfallCard"_s);
    QCOMPARE(cards.size(), 5);
    std::sort(cards.begin(), cards.end(), [](QQuickItem* a, QQuickItem* b) {
      return a->property("rowIndex").toInt() < b->property("rowIndex").toInt();
    });
    const auto at = [&](int row) { return cards[row]->mapToItem(fall, {0, 0}); };
    // The columns are placed when the window polishes, not at once.
    QTRY_COMPARE(at(1).x(), at(0).x() + metrics->cardWidth());
    QCOMPARE(at(2).x(), at(0).x());
    QCOMPARE(at(4).x(), at(0).x());
    QCOMPARE(at(1).x(), at(0).x() + metrics->cardWidth());
    // Even rows carry a tag line: their cards take their own height, not the grid's, and
    // the next card starts right under them.
    QVERIFY(qAbs(cards[0]->height() - cards[1]->height()) > 1);
    QCOMPARE(cards[1]->height(), metrics->cardHeight());
    QCOMPARE(at(2).y(), at(0).y() + cards[0]->height());
    QCOMPARE(at(3).y(), at(1).y() + cards[1]->height());
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }

  void recipeRows() {
    Gallery g;
    g.harness->settle();
    // Layout 3 (star time) shows row 3, which has no star: an empty time line.
    auto* root = qobject_cast<QQuickItem*>(g.page.get());
    const auto row = [&](const QString& name) { return itemsNamed(root, name).value(0); };
    auto* todo = row(u"recipeItem3"_s);
    QVERIFY(todo);
    const QList<QQuickItem*> times = itemsNamed(todo, u"rowTime"_s);
    QCOMPARE(times.size(), 1);
    QCOMPARE(times.first()->property("text").toString(), QString());
    // Layout 6 (last change) says how long ago, and says it anew at each step of the clock.
    const QList<QQuickItem*> changed = itemsNamed(row(u"recipeItem5"_s), u"rowTime"_s);
    QCOMPARE(changed.size(), 1);
    auto* rows = g.harness->engine().singletonInstance<RecipeRows*>(qmlTypeId("Savorlark", 1, 0, "RecipeRows"));
    QVERIFY(rows);
    g.harness->env().clock().setUs((1765900000000 + 20'000) * 1000);
    rows->tick();
    QCOMPARE(changed.first()->property("text").toString(), u"20秒前"_s);
    g.harness->env().clock().advanceMs(180'000);
    rows->tick();
    QCOMPARE(changed.first()->property("text").toString(), u"3分钟前"_s);
    // The chip layouts show the recipe's tags as chips.
    auto* tagged = row(u"recipeItem0"_s);
    QCOMPARE(itemsNamed(tagged, u"chipName"_s).size(), 2);
    // The tag editing layout marks a recipe that has the tag.
    auto* select = row(u"recipeItem2"_s);
    QCOMPARE(itemsNamed(select, u"tagMark"_s).first()->property("name").toString(), u"remove_circle"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }

  void dayPlanAndRecipeMenu() {
    Gallery g;
    g.harness->settle();
    auto* empty = g.page->findChild<QQuickItem*>(u"emptyDayPlan"_s);
    QVERIFY(itemsNamed(empty, u"noPlanText"_s).first()->isVisible());
    auto* day = child<QQuickItem>(g.page.get(), "dayPlan");
    QVERIFY(!itemsNamed(day, u"noPlanText"_s).first()->isVisible());
    QCOMPARE(itemsNamed(day, u"dayMealTime"_s).size(), 3);
    QCOMPARE(itemsNamed(day, u"dayRecipe"_s).size(), 6);

    // The lists' recipe menu: the item makers' labels, the name as its head.
    QObject* menu = g.page->property("recipeMenu").value<QObject*>();
    const QVariant row =
        QVariantMap{{u"recipeId"_s, u"r2"_s}, {u"recipeNameShow"_s, u"Tomato Egg"_s}, {u"isStarred"_s, true}};
    QMetaObject::invokeMethod(menu, "openFor", Q_ARG(QVariant, row), Q_ARG(QVariant, QVariant(QPointF(300, 300))));
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("headText").toString(), u"Tomato Egg"_s);
    QCOMPARE(menu->property("labels").toStringList(),
             QStringList({u"加入计划"_s, u"加入采购"_s, u"移除星标"_s, u"添加记录"_s, u"删除"_s}));
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }

  void linkedText() {
    Gallery g;
    auto* text = child<QQuickItem>(g.page.get(), "linkedText");
    auto* logic = text->property("logic").value<LinkedTextLogic*>();
    QVERIFY(logic->styledText().contains(u"&lt;b&gt;not bold&lt;/b&gt;"_s));
    const QList<LinkedRun> runs = logic->runs();
    qsizetype term = -1;
    qsizetype address = -1;
    for (qsizetype i = 0; i < runs.size(); ++i) {
      if (runs[i].kind == LinkedRun::term) term = i;
      if (runs[i].kind == LinkedRun::address) address = i;
    }
    QVERIFY(term >= 0 && address >= 0);
    QCOMPARE(runs[term].text, u"mapo tofu"_s);

    // Without a session no name matches.
    QCOMPARE(logic->recipes(), nullptr);
    logic->activate(u"run:%1"_s.arg(term));
    QCOMPARE(g.page->property("lastMessage").toString(), u"没有匹配菜谱"_s);
    // The names are looked for in the recipe holder it is given.
    CardWorld world;
    logic->setRecipes(&world.h->recipes);
    logic->activate(u"run:%1"_s.arg(term));
    QCOMPARE(g.page->property("lastMessage").toString(), u"没有匹配菜谱"_s);
    // One: opens it.
    addRecipe(world, u"r1"_s, u"Mapo Tofu"_s);
    logic->activate(u"run:%1"_s.arg(term));
    QCOMPARE(g.page->property("lastOpened").toString(), u"r1"_s);
    // Two of the same name: asks which.
    addRecipe(world, u"r9"_s, u"MAPO TOFU"_s);
    QSignalSpy choose(logic, &LinkedTextLogic::chooseRecipe);
    logic->activate(u"run:%1"_s.arg(term));
    QCOMPARE(choose.size(), 1);
    QCOMPARE(choose.at(0).at(0).toList().size(), 2);

    logic->activate(u"run:%1"_s.arg(address));
    QCOMPARE(g.launcher->launched, QList<QUrl>({QUrl(u"https://example.org/tofu"_s)}));
    g.launcher->answer = false;
    logic->activate(u"run:%1"_s.arg(address));
    QCOMPARE(g.page->property("lastMessage").toString(), u"当前网址不能打开"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }

  void menus() {
    Gallery g;
    QObject* menu = g.page->property("menu").value<QObject*>();
    QObject* second = g.page->property("secondMenu").value<QObject*>();
    auto* controller = child<FFloatController>(g.page.get(), "menuController");
    QVERIFY(menu && second && controller);
    QMetaObject::invokeMethod(menu, "popupAt", Q_ARG(QVariant, QVariant(QPointF(100, 300))));
    QTRY_VERIFY(menu->property("opened").toBool());
    QVERIFY(controller->isShow());
    // Its corner at the pointer, where there is room right of and below it.
    QCOMPARE(menu->property("location").toPointF(), QPointF(100, 300));

    // A second menu closes the first.
    QMetaObject::invokeMethod(second, "popupAt", Q_ARG(QVariant, QVariant(QPointF(990, 690))));
    QTRY_VERIFY(second->property("opened").toBool());
    QTRY_VERIFY(!menu->property("visible").toBool());
    // In the window's corner it opens to the left and upwards, its far corner at the pointer.
    auto* secondBox = qvariant_cast<QQuickItem*>(second->property("contentItem"));
    QVERIFY(secondBox);
    QCOMPARE(second->property("location").toPointF(),
             QPointF(990 - secondBox->implicitWidth(), 690 - secondBox->implicitHeight()));

    controller->dismiss();
    QTRY_VERIFY(!second->property("visible").toBool());
    QVERIFY(!controller->isShow());
    // Reopening makes a new live bubble.
    QMetaObject::invokeMethod(menu, "popupAt", Q_ARG(QVariant, QVariant(QPointF(400, 300))));
    QTRY_VERIFY(menu->property("opened").toBool());
    controller->dismiss();
    QTRY_VERIFY(!menu->property("visible").toBool());
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }

  void sortable() {
    Gallery g;
    auto* list = child<QQuickItem>(g.page.get(), "sortable");
    auto* state = list->property("sortState").value<SortableListState*>();
    QVERIFY(state);
    QCOMPARE(state->count(), 5);
    QCOMPARE(state->listHeight(), 180.0);
    QVERIFY(state->touch(0, 0, 30));
    state->startPendingDrag();
    state->move(0, 90);
    QCOMPARE(state->hoverIndex(), 2);
    g.harness->settle();
    state->release(0);
    QTRY_VERIFY(!state->active());
    QCOMPARE(g.page->property("sortItems").toStringList(), QStringList({u"B"_s, u"C"_s, u"A"_s, u"D"_s, u"E"_s}));
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }

  void sortableDisposedMidDrag() {
    Gallery g;
    auto* list = child<QQuickItem>(g.page.get(), "sortable");
    auto* state = list->property("sortState").value<SortableListState*>();
    QSignalSpy reorder(state, &SortableListState::reorder);
    QVERIFY(state->touch(0, 0, 30));
    state->startPendingDrag();
    state->move(0, 200);
    g.page.reset();
    QTest::qWait(50);  // nothing may come: time for a stray reorder to be told
    QCOMPARE(reorder.size(), 0);
  }

  void tagGroupsAndSwitch() {
    Gallery g;
    auto* groups = g.page->property("tagGroups").value<QAbstractItemModel*>();
    QVERIFY(groups);
    QCOMPARE(groups->rowCount(), 3);  // [家常, 快手], 汤 with children, [甜点]
    auto* view = g.page->findChild<QQuickItem*>(u"tagGroupsView"_s);
    QVERIFY(view);
    QTRY_VERIFY(!itemsNamed(view, u"chipCount"_s).isEmpty());
    int shownCounts = 0;
    for (QQuickItem* count : itemsNamed(view, u"chipCount"_s)) {
      if (count->isVisible()) ++shownCounts;
    }
    QCOMPARE(shownCounts, 3);  // 12, 3 and 5; "0" and a never counted tag show none

    auto* miniSwitch = child<QQuickItem>(g.page.get(), "miniSwitch");
    QVERIFY(!miniSwitch->property("value").toBool());
    // A tap right of the label, on the row's empty part, toggles it.
    const QPointF point = miniSwitch->mapToScene(QPointF(miniSwitch->width() - 4, miniSwitch->height() / 2));
    QTest::mouseClick(miniSwitch->window(), Qt::LeftButton, {}, point.toPoint());
    QTRY_VERIFY(miniSwitch->property("value").toBool());

    // The program's switch shows its owner's value: a refused press leaves it off, an accepted
    // one turns it on with the check mark, and a change made elsewhere shows at once.
    auto* platform = child<QQuickItem>(g.page.get(), "platformSwitch");
    auto* check = platform->findChild<QQuickItem*>(u"switchCheck"_s);
    QVERIFY(check);
    const auto press = [&] {
      const QPointF centre = platform->mapToScene(QPointF(platform->width() / 2, platform->height() / 2));
      QTest::mouseClick(platform->window(), Qt::LeftButton, {}, centre.toPoint());
      g.harness->settle();
    };
    QVERIFY(!platform->property("checked").toBool());
    platform->setProperty("accepts", false);
    press();
    QVERIFY(!platform->property("checked").toBool());
    QVERIFY(!check->isVisible());
    platform->setProperty("accepts", true);
    press();
    QTRY_VERIFY(platform->property("checked").toBool());
    QVERIFY(platform->property("value").toBool());
    QVERIFY(check->isVisible());
    platform->setProperty("value", false);
    QVERIFY(!platform->property("checked").toBool());
    platform->setProperty("value", true);
    QVERIFY(platform->property("checked").toBool());
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }

  void stepArea() {
    Gallery g;
    auto* area = child<QQuickItem>(g.page.get(), "stepArea");
    QObject* editor = area->property("editor").value<QObject*>();
    QVERIFY(editor);
    QMetaObject::invokeMethod(editor, "load",
                              Q_ARG(QVariantList, QVariantList({QVariantMap{{u"description"_s, u"AB"_s}}})));
    QCOMPARE(editor->property("stepCount").toInt(), 1);
    area->setProperty("cursorPosition", 1);
    QMetaObject::invokeMethod(area, "insertSeparator");
    QCOMPARE(editor->property("stepCount").toInt(), 2);
    QCOMPARE(area->property("cursorPosition").toInt(), 6);
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }

  // A web picture in the step text starts as a tile and is shown once the picture provider
  // has it, at the text's picture height; the text and the steps stay as they were.
  void stepAreaShowsWebPictures() {
    QImage served(400, 300, QImage::Format_RGB32);
    served.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    served.save(&buffer, "PNG");
    RawAnswerServer server;
    server.hostilePath = u"/never"_s;
    server.normal = [png](const QString&) { return png; };
    const quint16 port = server.start();
    QVERIFY(port);
    const QString reference = u"http://127.0.0.1:%1/p.png"_s.arg(port);

    Gallery g;
    auto* area = child<QQuickItem>(g.page.get(), "stepArea");
    QObject* editor = area->property("editor").value<QObject*>();
    QVERIFY(editor);
    QSignalSpy edited(editor, SIGNAL(stepsChanged()));
    QMetaObject::invokeMethod(editor, "load",
                              Q_ARG(QVariantList, QVariantList({QVariantMap{{u"description"_s, u"炒"_s},
                                                                            {u"imageUri"_s, reference}}})));
    QTextDocument* document = area->property("textDocument").value<QQuickTextDocument*>()->textDocument();
    const auto shown = [&] {
      return document->resource(QTextDocument::ImageResource, QUrl(reference)).value<QImage>().size();
    };
    QCOMPARE(shown(), QSize(150, 150));  // the tile
    const qsizetype editsAfterLoad = edited.size();
    QTRY_COMPARE(shown(), QSize(200, 150));
    QCOMPARE(edited.size(), editsAfterLoad);
    QCOMPARE(editor->property("stepCount").toInt(), 1);
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }

  // A QML service singleton is the instance handed to its engine; one nobody handed is named
  // in the log and QML gets null, never a crash.
  void serviceSingletonsAreTheHandedInstances() {
    const QByteArray qml = "import QtQuick\nimport Savorlark\nQtObject { property QtObject hub: RefreshHub }";
    RefreshHub hub;
    {
      QQmlEngine engine;
      engine.addImportPath(u"qrc:/qt/qml"_s);
      QmlServices::of(engine).hand(&hub);
      QQmlComponent component(&engine);
      component.setData(qml, QUrl(u"qrc:/handed.qml"_s));
      std::unique_ptr<QObject> object(component.create());
      QVERIFY2(object, qPrintable(component.errorString()));
      QCOMPARE(object->property("hub").value<QObject*>(), &hub);
    }
    QQmlEngine engine;
    engine.addImportPath(u"qrc:/qt/qml"_s);
    QQmlComponent component(&engine);
    component.setData(qml, QUrl(u"qrc:/missing.qml"_s));
    QTest::ignoreMessage(QtCriticalMsg, "QML service RefreshHub was not handed to this engine before its QML loaded");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(u"\"RefreshHub\" is not available"_s));
    std::unique_ptr<QObject> object(component.create());
    QVERIFY(object);
    QCOMPARE(object->property("hub").value<QObject*>(), nullptr);
  }

  // The tips over the settings they are given: each shows until closed and closing writes it
  // for good (a new logic over the same settings hides it too); without settings each shows.
  void tipsOverTheirSettings() {
    QmlPageHarness harness;
    CardWorld world;
    TipsLogic bare;
    QVERIFY(bare.showSearchTip() && bare.showTodoAddToInventoryTip() && bare.showClearBuyTodoTip());
    NoSqlData& settings = *harness.env().services().noSqlData;
    TipsLogic logic;
    logic.setSettings(&settings);
    logic.setShopping(&world.h->buyTodo);
    QSignalSpy changed(&logic, &TipsLogic::tipsChanged);
    QVERIFY(logic.showSearchTip() && logic.showTodoAddToInventoryTip() && logic.showClearBuyTodoTip());
    logic.closeSearchTip();
    QTRY_COMPARE(changed.size(), 1);
    QVERIFY(!logic.showSearchTip());
    QVERIFY(logic.showTodoAddToInventoryTip() && logic.showClearBuyTodoTip());
    logic.closeTodoAddToInventoryTip();
    QTRY_COMPARE(changed.size(), 2);
    QVERIFY(!logic.showTodoAddToInventoryTip());
    logic.closeClearBuyTodoTip();
    QTRY_COMPARE(changed.size(), 3);
    QVERIFY(!logic.showClearBuyTodoTip());
    TipsLogic later;
    later.setSettings(&settings);
    QVERIFY(!later.showSearchTip() && !later.showTodoAddToInventoryTip() && !later.showClearBuyTodoTip());
  }

  void editorPage() {
    QmlPageHarness harness;
    auto picker = std::make_shared<FakePicker>();
    harness.provide<IStoredImagePicker>(std::static_pointer_cast<IStoredImagePicker>(picker));
    auto page = harness.load(u"view/popup/EditGraphicPage.qml"_s, {{u"pageTitle"_s, u"更新备注"_s}});
    QVERIFY(page);
    auto* logic = page->property("logic").value<EditGraphicLogic*>();
    logic->setActionText(u"更新"_s);
    logic->setDeletesWhenEmpty(true);
    harness.settle();
    auto* action = page->findChild<QObject*>(u"actionButton"_s);
    QCOMPARE(action->property("text").toString(), u"删除"_s);
    // Pictures from files of the signed-in user: nothing here waits on a name look-up.
    AppFileManager::instance().initPath();
    AppFileManager::instance().initUserPath(u"7"_s);
    const auto signOut = qScopeGuard([] { AppFileManager::instance().resetUserPath(); });
    QImage pixel(4, 4, QImage::Format_RGB32);
    pixel.fill(Qt::darkGreen);
    QStringList seven;
    for (int i = 0; i < 7; ++i) {
      QVERIFY(pixel.save(AppFileManager::instance().imagePath() + u"p%1.png"_s.arg(i)));
      seven.append(u"local_p%1.png"_s.arg(i));
    }
    logic->setImages(seven);
    logic->setText(u"note"_s);
    harness.settle();
    QCOMPARE(action->property("text").toString(), u"更新"_s);
    const std::function<int(QQuickItem*)> shownPictures = [&](QQuickItem* item) {
      int ready = item->inherits("QQuickImage") && item->property("source").toUrl().isLocalFile() &&
                  item->property("status").toInt() == 1;  // Image.Ready
      for (QQuickItem* child : item->childItems()) ready += shownPictures(child);
      return ready;
    };
    QTRY_COMPARE(shownPictures(qobject_cast<QQuickItem*>(page.get())), 7);
    logic->addImage();
    QTRY_COMPARE(picker->limits, QList<int>({2}));
    QSignalSpy finished(page.get(), SIGNAL(finished(QString, QVariant)));
    QMetaObject::invokeMethod(action, "clicked");
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.at(0).at(0).toString(), u"note"_s);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The editor's picture slot: its height by state, and what a pick, a cancel and a delete write.
  void pictureSlot() {
    QmlPageHarness harness;
    auto picker = std::make_shared<FakePicker>();
    harness.provide<IStoredImagePicker>(std::static_pointer_cast<IStoredImagePicker>(picker));
    auto slot = harness.load(u"view/widget/image/DetailsImage.qml"_s);
    QVERIFY(slot);
    harness.settle();
    auto* logic = slot->property("logic").value<DetailsImageLogic*>();
    QSignalSpy edited(slot.get(), SIGNAL(referenceEdited(QVariant)));
    // A cover whose reference is the empty text is empty.
    slot->setProperty("reference", u""_s);
    QCOMPARE(logic->state(), 1);
    QCOMPARE(slot->property("implicitHeight").toDouble(), 250.0);

    // Cancelled: nothing written, nobody told.
    logic->pick();
    QTest::qWait(10);  // nothing may come: time for a stray edit to be told
    QCOMPARE(edited.size(), 0);
    picker->single = u"local_new.jpg"_s;
    logic->pick();
    QTRY_COMPARE(edited.size(), 1);
    QCOMPARE(edited.at(0).at(0).toString(), u"local_new.jpg"_s);
    QCOMPARE(logic->state(), 0);
    // Deleting writes null, not the empty text, once.
    logic->remove();
    QTRY_COMPARE(edited.size(), 2);
    QVERIFY(edited.at(1).at(0).isNull());
    QVERIFY(logic->reference().isNull());

    // A step slot without its step takes no room; with one and no picture, 100.
    slot->setProperty("isStep", true);
    slot->setProperty("hasRecord", false);
    QCOMPARE(slot->property("implicitHeight").toDouble(), 0.0);
    slot->setProperty("hasRecord", true);
    QCOMPARE(slot->property("implicitHeight").toDouble(), 100.0);
    slot->setProperty("reference", u"local_a.jpg"_s);
    QCOMPARE(slot->property("implicitHeight").toDouble(), 224.0);
    harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // Pushed as a route, the page starts from what it was opened with.
  void editorRouteStart() {
    QmlPageHarness harness;
    auto page =
        harness.load(u"view/popup/EditGraphicPage.qml"_s, {{u"asRoute"_s, true},
                                                           {u"actionText"_s, u"更新"_s},
                                                           {u"deletesWhenEmpty"_s, true},
                                                           {u"initialText"_s, u"rice"_s},
                                                           {u"initialImages"_s, QStringList{u"local_a.jpg"_s}}});
    QVERIFY(page);
    harness.settle();
    auto* logic = page->property("logic").value<EditGraphicLogic*>();
    QCOMPARE(logic->text(), u"rice"_s);
    QCOMPARE(logic->images(), QStringList({u"local_a.jpg"_s}));
    QVERIFY(logic->deletesWhenEmpty());
    // Typed into after a click, every key lands (the focus stays in the text).
    auto* text = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(page.get()), u"noteText"_s);
    QVERIFY(text);
    text->forceActiveFocus();
    QTest::keyClick(text->window(), Qt::Key_End);
    for (const QChar c : u" and milk"_s) QTest::keyClick(text->window(), c.toLatin1());
    harness.settle();
    QVERIFY(text->hasActiveFocus());
    QCOMPARE(logic->text(), u"rice and milk"_s);
    logic->setText(QString());
    logic->setImages({});
    QCOMPARE(logic->buttonText(), u"删除"_s);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }
};

QTEST_MAIN(TestSharedComponents)
#include "tst_shared_components.moc"
