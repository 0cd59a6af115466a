// The recipe list page, loaded from its QML file over the session's real recipe holder: the
// worked example of a page test. Any QML warning (a missing role, a broken binding) fails it.

#include "app/session/session_parts.h"
#include "base/service/refresh_hub.h"
#include "card_world.h"
#include "pager/recipe_list/recipe_list_page_logic.h"
#include "view/widget/recipe_list/recipe_card_list.h"
#include "view/widget/recipe_list/recipe_grid_row.h"
#include "view/widget/recipe_list/recipe_rows.h"
#include "view/widget/recipe_list/recipe_star_state.h"
#include "animations_wait.h"
#include "navigator_window.h"
#include "qml_page_harness.h"
#include "model_watch.h"
#include "text_fit.h"

#include <QQmlContext>
#include <QQmlExpression>
#include <QGuiApplication>
#include <QQuickItem>
#include <QWheelEvent>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Recipe {
  QString id;
  QString name;
  bool starred = false;
  std::optional<QString> pinyin;
};

// Stores the recipes and loads the holder over them.
void store(CardWorld& world, const QList<Recipe>& recipes) {
  for (const Recipe& recipe : recipes) {
    RecipeInfo r = RecipeInfo::newRecipe();
    r.uid = recipe.id;
    r.recipeName = recipe.name;
    r.recipeNamePingYin = recipe.pinyin;
    if (recipe.starred) r.todoTime = MicroTime::fromSeconds(1700000000);
    world.db->recipeDao().addBean(r);
  }
  world.h->recipes.load();
}

// A tag tree with links: each tag's name, its parent's name (empty: a top tag) and the
// recipes filed under it. Loads both holders.
struct TagSpec {
  QString name;
  QString parent;
  QStringList recipeIds;
};
QHash<QString, QString> storeTags(CardWorld& world, const QList<TagSpec>& specs) {
  QHash<QString, QString> uidOf;
  int key = 100;
  for (const TagSpec& spec : specs) {
    TagInfo t = TagInfo::newData(spec.name, QString::number(key += 100), spec.parent.isEmpty() ? 0 : 1,
                                 spec.parent.isEmpty() ? std::nullopt : std::optional(uidOf.value(spec.parent)));
    world.db->tagDao().addBean(t);
    uidOf.insert(spec.name, t.uid);
  }
  world.h->tags.load();
  for (const TagSpec& spec : specs)
    for (const QString& recipe : spec.recipeIds) world.h->tags.linkRecipeTag(recipe, uidOf.value(spec.name));
  world.h->tags.load();
  world.h->recipes.load();
  return uidOf;
}

QStringList shownUids(QAbstractItemModel& model) {
  QStringList uids;
  for (int i = 0; i < model.rowCount(); ++i) uids << model.data(model.index(i, 0), model.roleNames().key("uid")).toString();
  return uids;
}

}  // namespace

class TestRecipeListPage : public QObject {
  Q_OBJECT

private:
  struct Loaded {
    std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
    std::unique_ptr<CardWorld> world = std::make_unique<CardWorld>();
    std::unique_ptr<QObject> page;
    RecipeListPageLogic* logic = nullptr;
    QQuickItem* list = nullptr;
    QHash<QString, QString> tagUids;

    // withTags: two tags, T1 over the first half of the recipes and T2 over the rest, with an
    // empty tag between them.
    explicit Loaded(const QList<Recipe>& recipes, RecipeListShowType layout = RecipeListShowType::list,
                    bool withTags = false) {
      world->settings.showType = layout;
      store(*world, recipes);
      if (withTags) {
        QStringList first, second;
        for (int i = 0; i < recipes.size(); ++i) (i < recipes.size() / 2 ? first : second) << recipes[i].id;
        tagUids = storeTags(*world, {{u"T1"_s, {}, first}, {u"Empty"_s, {}, {}}, {u"T2"_s, {}, second}});
      }
      harness->provide<SessionParts>(std::make_shared<WorldSession>(*world));
      page = harness->load(u"pager/recipe_list/RecipeListPage.qml"_s);
      if (!page) return;
      logic = page->property("logic").value<RecipeListPageLogic*>();
      list = QmlPageHarness::findItem(item(), u"recipeList"_s);
    }
    [[nodiscard]] QQuickItem* item() const { return qobject_cast<QQuickItem*>(page.get()); }
    // Shown: visible up to the page.
    [[nodiscard]] bool shown(const QString& name) const {
      QQuickItem* found = QmlPageHarness::findItem(item(), name);
      return found && found->isVisible();
    }
    // The made row delegates of the "全部" list.
    [[nodiscard]] QList<QQuickItem*> rows() const {
      QList<QQuickItem*> out;
      auto* content = list->property("contentItem").value<QQuickItem*>();
      for (auto* d : content->childItems())
        if (d->property("recipeId").isValid() && d->isVisible()) out << d;
      return out;
    }
    void resize(int width) {
      item()->window()->resize(width, 600);
      item()->setWidth(width);
      harness->settle();
    }
    // Runs the first button of an empty view.
    void tapButton(const QString& view) const {
      QQuickItem* found = QmlPageHarness::findItem(item(), view);
      QJSValue onTap = found->property("buttons").value<QJSValue>().property(0).property(u"onTap"_s);
      onTap.call();
    }
  };

private Q_SLOTS:
  void showsTheRowsWithoutWarnings() {
    Loaded t({{u"a"_s, u"番茄炒蛋"_s, true}, {u"b"_s, u"Pancakes"_s}}, RecipeListShowType::list);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QVERIFY(t.logic);
    QCOMPARE(t.logic->recipes(), &t.world->h->recipes);  // the session's holders, through Session
    QCOMPARE(t.logic->tags(), &t.world->h->tags);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
    QCOMPARE(t.logic->totalCount(), 2);
    QCOMPARE(t.list->property("count").toInt(), 2);
    QVERIFY(!t.shown(u"noRecipeView"_s));
    // The delegates were made and got their rows.
    QStringList names;
    for (auto* delegate : t.rows()) names << delegate->property("info").toMap().value(u"recipeNameShow"_s).toString();
    names.sort();
    QCOMPARE(names, (QStringList{u"Pancakes"_s, u"番茄炒蛋"_s}));
  }

  // A row's "更多" button opens the recipe menu under the pointer: the button's tooltip goes with
  // it, whether it was already shown or still waiting for its delay, so it never stands over
  // the menu's first entry.
  void theMoreTooltipGivesWayToItsMenu() {
    Loaded t({{u"a"_s, u"番茄炒蛋"_s}, {u"b"_s, u"Pancakes"_s}}, RecipeListShowType::list);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QTRY_VERIFY(!t.rows().isEmpty());
    auto* more = QmlPageHarness::findItem(t.rows().constFirst(), u"rowMore"_s);
    QVERIFY(more && more->isVisible());
    // The offscreen platform asks for no hover effects; a desktop pointer has them.
    more->setProperty("hoverEnabled", true);
    auto* menu = t.page->findChild<QObject*>(u"recipeContextMenu"_s);
    QVERIFY(menu);
    QQuickWindow* window = more->window();
    const auto attached = [&](const QString& what) {
      QQmlExpression expression(qmlContext(more), more, u"ToolTip."_s + what);
      return expression.evaluate();
    };
    auto* tip = attached(u"toolTip"_s).value<QObject*>();
    QVERIFY(tip);
    const QPoint onMore = more->mapToScene(QPointF(more->width() / 2, more->height() / 2)).toPoint();
    const QPoint away = more->mapToScene(QPointF(-200, more->height() / 2)).toPoint();

    // Shown before the press.
    QTest::mouseMove(window, onMore);
    QTRY_VERIFY(tip->property("visible").toBool());
    QTest::mouseClick(window, Qt::LeftButton, {}, onMore);
    QTRY_VERIFY(menu->property("opened").toBool());
    QTRY_VERIFY(!tip->property("visible").toBool());
    QMetaObject::invokeMethod(menu, "dismiss");
    QTRY_VERIFY(!menu->property("visible").toBool());

    // Pressed within the tooltip's delay: it must not come up over the open menu afterwards.
    QTest::mouseMove(window, away);
    QTRY_VERIFY(!more->property("hovered").toBool());
    QTest::mouseMove(window, onMore);
    QTRY_VERIFY(more->property("hovered").toBool());
    QTest::mouseClick(window, Qt::LeftButton, {}, onMore);
    QTRY_VERIFY(menu->property("opened").toBool());
    const int delay = attached(u"delay"_s).toInt();
    QTest::qWait(delay + 300);  // past the delay: the tooltip would have opened by now
    QVERIFY(menu->property("visible").toBool());
    QVERIFY(!tip->property("visible").toBool());
    QMetaObject::invokeMethod(menu, "dismiss");
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // No recipe: "全部" shows the no-recipe view, whose button adds one; no tag: the tag view
  // shows the no-tag view, whose button asks for the tag page; no bar and no floating button.
  void emptyViews() {
    Loaded t({});
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QVERIFY(t.logic->isEmpty());
    QVERIFY(t.shown(u"noRecipeView"_s));
    QVERIFY(!t.shown(u"tagBar"_s));
    QVERIFY(!t.shown(u"tagFab"_s));
    QSignalSpy added(t.page.get(), SIGNAL(addRecipe()));
    t.tapButton(u"noRecipeView"_s);
    QCOMPARE(added.size(), 1);
    QSignalSpy tagPage(t.page.get(), SIGNAL(openTagPage(int)));
    t.logic->initOk();
    t.logic->onTagClick(u"none"_s);  // not a tag: nothing changes
    QCOMPARE(t.logic->contentType(), int(RecipeListPageLogic::All));
    t.world->settings.selectTag = u"x"_s;  // the tag view, as after a restart
    t.logic->initOk();
    t.harness->settle();
    QVERIFY(t.shown(u"noTagView"_s));
    t.tapButton(u"noTagView"_s);
    QCOMPARE(tagPage.size(), 1);
    QCOMPARE(tagPage.at(0).at(0).toInt(), 1);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The bar's gaps: a top tag after another entry is set off by 24 when its own child follows
  // or a child comes before it; the first chip never is.
  void barGaps_data() {
    QTest::addColumn<QList<int>>("levels");
    QTest::addColumn<QList<bool>>("gaps");
    QTest::newRow("tops only") << QList<int>{0, 0, 0} << QList<bool>{false, false, false};
    QTest::newRow("first with child") << QList<int>{0, 1, 0} << QList<bool>{false, false, true};
    QTest::newRow("top with child after a top") << QList<int>{0, 0, 1} << QList<bool>{false, true, false};
    QTest::newRow("top after a child") << QList<int>{0, 1, 1, 0, 0} << QList<bool>{false, false, false, true, false};
    QTest::newRow("two groups") << QList<int>{0, 1, 0, 1} << QList<bool>{false, false, true, false};
  }
  void barGaps() {
    QFETCH(QList<int>, levels);
    QFETCH(QList<bool>, gaps);
    QList<TagInfo> flat;
    for (int level : levels) {
      TagInfo t;
      t.level = level;
      flat << t;
    }
    QList<bool> got;
    for (const TagBarChip& chip : TagBarModel::chips(flat)) got << chip.gapBefore;
    QCOMPARE(got, gaps);
  }

  // A tag without recipes keeps its section index: the next tag's chip scrolls to the right
  // section, and its empty header takes no room.
  void sectionIndexWithEmptyTags() {
    QmlPageHarness harness;
    CardWorld world;
    const QStringList ids = world.addRecipes(3);
    world.h->recipes.load();
    const auto uid = storeTags(world, {{u"A"_s, {}, {ids[0], ids[1]}}, {u"B"_s, {}, {}}, {u"C"_s, {}, {ids[2]}}});
    RecipeListPageLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.setRecipes(&world.h->recipes);
    logic.setTags(&world.h->tags);
    QCOMPARE(logic.sections()->count(), 3 + 3);  // three headers, three rows
    QCOMPARE(logic.gridSections()->count(), 3);
    QCOMPARE(logic.headerRow(1), 3);  // B's header follows A's two rows
    QCOMPARE(logic.headerRow(2), 4);
    QVERIFY(!logic.noTaggedRecipe());
    QSignalSpy scrolls(&logic, &RecipeListPageLogic::scrollToSectionRequested);
    logic.onTagClick(uid[u"C"_s]);
    QCOMPARE(scrolls.size(), 1);
    QCOMPARE(scrolls.at(0).at(0).toInt(), 2);
    QCOMPARE(logic.selectedTagUid(), uid[u"C"_s]);
    QCOMPARE(world.settings.selectTag, std::optional(uid[u"C"_s]));
    logic.setSectionGeometry(50, 100, 0);
    QCOMPARE(logic.sectionOffsets(), (QList<double>{0, 250, 250}));
    logic.setSectionGeometry(50, 100, 2);  // cards two to a row
    QCOMPARE(logic.sectionOffsets(), (QList<double>{0, 150, 150}));
  }

  // A renamed recipe moves to its new place in every tag section, in both layouts, whether
  // the editor stores the name alone or the whole recipe.
  void aRenameReordersTheTagSections_data() {
    QTest::addColumn<bool>("wholeRecipe");
    QTest::newRow("the name alone") << false;
    QTest::newRow("the whole recipe") << true;
  }
  void aRenameReordersTheTagSections() {
    QFETCH(bool, wholeRecipe);
    QmlPageHarness harness;
    CardWorld world;
    world.settings.sortType = RecipeListSortType::name;
    store(world, {{u"a"_s, u"Apple"_s}, {u"b"_s, u"Banana"_s}, {u"c"_s, u"Cherry"_s}, {u"d"_s, u"Date"_s}});
    storeTags(world, {{u"T1"_s, {}, {u"a"_s, u"b"_s, u"c"_s}}, {u"T2"_s, {}, {u"a"_s, u"d"_s}}});
    harness.provide<SessionParts>(std::make_shared<WorldSession>(world));
    auto page = harness.load(u"pager/recipe_list/RecipeListPage.qml"_s);
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* logic = page->property("logic").value<RecipeListPageLogic*>();
    QVERIFY(logic);
    // Each section as "tag:names", from the list layout's rows and from the grid's sections.
    const auto listSections = [logic] {
      QStringList out;
      for (const RecipeSectionRow& row : logic->sections()->rows()) {
        if (!row.recipe) out << row.tagName + u':';
        else out.last() += (out.last().endsWith(u':') ? QString() : u","_s) + row.recipe->name;
      }
      return out;
    };
    const auto gridSections = [logic] {
      QStringList out;
      for (const RecipeSectionRow& row : logic->gridSections()->rows()) {
        QStringList names;
        for (const ShowRecipeRow& recipe : row.recipes) names << recipe->name;
        out << row.tagName + u':' + names.join(u',');
      }
      return out;
    };
    QCOMPARE(listSections(), (QStringList{u"T1:Apple,Banana,Cherry"_s, u"T2:Apple,Date"_s}));
    QCOMPARE(gridSections(), listSections());
    std::optional<RecipeInfo> apple = world.h->recipes.getRecipe(u"a"_s, true);
    QVERIFY(apple);
    apple->recipeName = u"Zucchini"_s;
    if (wholeRecipe) world.h->recipes.updateRecipe(*apple);
    else world.h->recipes.updateRecipeFields(*apple, {RecipeFieldUpdateType::recipeName});
    harness.settle();
    QCOMPARE(listSections(), (QStringList{u"T1:Banana,Cherry,Zucchini"_s, u"T2:Date,Zucchini"_s}));
    QCOMPARE(gridSections(), listSections());
    page.reset();
    harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A recipe renamed in place (its order kept) shows its new name on its own row of "全部": the
  // holder changes the row it hands the list in place, and the row reads it again.
  void aRenameInPlaceShowsOnItsRow() {
    QmlPageHarness harness;
    CardWorld world;
    world.settings.sortType = RecipeListSortType::name;
    world.settings.showType = RecipeListShowType::list;
    store(world, {{u"a"_s, u"Apple"_s}, {u"b"_s, u"Banana"_s}, {u"c"_s, u"Cherry"_s}});
    harness.provide<SessionParts>(std::make_shared<WorldSession>(world));
    auto page = harness.load(u"pager/recipe_list/RecipeListPage.qml"_s);
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* list = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(page.get()), u"recipeList"_s);
    QVERIFY(list);
    const auto shownNames = [list] {
      QMap<QString, QString> out;
      auto* content = list->property("contentItem").value<QQuickItem*>();
      for (auto* d : content->childItems()) {
        if (!d->isVisible() || d->property("recipeId").toString().isEmpty()) continue;
        auto* lines = QmlPageHarness::findItem(d, u"rowLines"_s);
        if (lines) out.insert(d->property("recipeId").toString(), lines->property("nameLines").toStringList().join(u'|'));
      }
      return out;
    };
    QTRY_COMPARE(shownNames().size(), 3);
    std::optional<RecipeInfo> apple = world.h->recipes.getRecipe(u"a"_s, true);
    QVERIFY(apple);
    apple->recipeName = u"Apricot"_s;
    world.h->recipes.updateRecipeFields(*apple, {RecipeFieldUpdateType::recipeName});
    // The row's texts are drawn with the next frame.
    QTRY_COMPARE(shownNames().value(u"a"_s), u"Apricot"_s);
    const QMap<QString, QString> names = shownNames();
    QCOMPARE(names.value(u"b"_s), u"Banana"_s);
    QCOMPARE(names.value(u"c"_s), u"Cherry"_s);
    page.reset();
    harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A home row's texts drawn as one picture look as the labels they replace laid them out
  // (RecipeItem's time layouts: the name, 6 below it the tag line, the time line with 2 above
  // it, centred on the row): the same pixels, for names and tag lines that fit, wrap or are
  // cut short, with and without tags, also where the row lies between pixels.
  void rowLinesDrawAsTheLabels_data() {
    QTest::addColumn<int>("showType");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QPointF>("offset");
    const QString longName = u"Tomaten mit Ei und sehr viel Basilikum aus dem eigenen Garten, dazu Brot"_s;
    const QStringList longTags{u"Abendessen für die ganze Familie"_s, u"Vegetarisch"_s, u"Schnell gemacht"_s,
                               u"Sommer"_s, u"Italienische Küche"_s, u"Lieblingsrezepte"_s};
    const QPointF whole(0, 0);
    QTest::newRow("short, one tag") << int(RecipeRows::TagAndUpdate) << u"番茄炒蛋"_s << QStringList{u"家常"_s} << whole;
    QTest::newRow("cut name, cut tags") << int(RecipeRows::TagAndUpdate) << longName << longTags << whole;
    QTest::newRow("no tags") << int(RecipeRows::TagAndUpdate) << u"Pancakes"_s << QStringList{} << whole;
    QTest::newRow("two name lines") << int(RecipeRows::UpdateTime) << longName << longTags << whole;
    QTest::newRow("long cjk name") << int(RecipeRows::UpdateTime)
                                   << u"红烧肉配米饭和青菜还有一碗热汤以及饭后甜点和水果拼盘外加一杯茶"_s << QStringList{} << whole;
    QTest::newRow("no name") << int(RecipeRows::TagAndUpdate) << QString() << QStringList{u"家常"_s} << whole;
    QTest::newRow("between pixels") << int(RecipeRows::UpdateTime) << longName << QStringList{} << QPointF(0.5, 0.6);
    QTest::newRow("just past a pixel") << int(RecipeRows::TagAndUpdate) << u"Pancakes"_s << QStringList{u"家常"_s}
                                       << QPointF(0.25, 0.3);
  }
  void rowLinesDrawAsTheLabels() {
    QFETCH(int, showType);
    QFETCH(QString, name);
    QFETCH(QStringList, tags);
    QFETCH(QPointF, offset);
    static const QByteArray qml = R"(
import QtQuick
import QtQuick.Controls
import Savorlark
Item {
    id: root
    width: 432
    height: 230
    property int showType
    property string name
    property var tags
    property point offset
    HomeRowLook { id: look }
    RecipeRowBase {
        id: row
        info: ({recipeId: "r1", recipeNameShow: root.name, tagNames: root.tags, lastCheckTime: 1700000000000})
    }
    Rectangle { anchors.fill: parent; color: "white" }
    Item {
        x: root.offset.x
        y: root.offset.y
        width: root.width
        height: Math.max(87, texts.implicitHeight) + 16
        Column {
            id: texts
            width: parent.width
            anchors.verticalCenter: parent.verticalCenter
            Label {
                width: parent.width
                text: row.nameShow
                textFormat: Text.PlainText
                elide: Text.ElideRight
                wrapMode: Text.Wrap
                maximumLineCount: root.showType === RecipeRows.TagAndUpdate ? 1 : 2
                font.pixelSize: Theme.text.titleMedium
                color: Theme.colors.onSurface
            }
            Item { width: 1; height: 6 }
            RecipeGridTagBottom {
                width: parent.width
                visible: root.showType === RecipeRows.TagAndUpdate && joined.length > 0
                joined: row.tagBottomText
            }
            Label {
                width: parent.width
                topPadding: 2
                text: {
                    row.recipeId  // with the row
                    return row.timeLine(root.showType)
                }
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: Theme.text.labelSmall
                color: Theme.styles.black38
            }
        }
    }
    HomeRowLines {
        objectName: "lines"
        x: root.offset.x
        y: 115 + root.offset.y
        width: root.width
        height: 103
        row: row
        showType: root.showType
        nameFont: look.nameFont
        tagFont: look.tagFont
        timeFont: look.timeFont
        nameColor: look.nameColor
        tagColor: look.tagColor
        timeColor: look.timeColor
    }
}
)";
    QmlPageHarness harness;
    harness.setPageSize(QSizeF(432, 230));
    auto page = harness.loadTextInWindow(qml, {{u"showType"_s, showType}, {u"name"_s, name}, {u"tags"_s, tags}, {u"offset"_s, offset}});
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* root = qobject_cast<QQuickItem*>(page.get());
    harness.settle();
    auto* lines = QmlPageHarness::findItem(root, u"lines"_s);
    QVERIFY(lines);
    QTRY_VERIFY(lines->property("timeText").toString().size() > 0);
    const QImage shot = root->window()->grabWindow().convertToFormat(QImage::Format_RGB32);
    const qreal ratio = root->window()->effectiveDevicePixelRatio();
    const QImage labels = shot.copy(QRectF(0, 0, 432 * ratio, 115 * ratio).toRect());
    const QImage picture = shot.copy(QRectF(0, 115 * ratio, 432 * ratio, 115 * ratio).toRect());
    QCOMPARE(picture.size(), labels.size());
    // Glyphs of a fallback font (CJK) come out a shade apart in their edge pixels; a line
    // out of place or another font differs by far more.
    int differing = 0;
    int worst = 0;
    for (int y = 0; y < labels.height(); ++y)
      for (int x = 0; x < labels.width(); ++x) {
        const QRgb a = labels.pixel(x, y);
        const QRgb b = picture.pixel(x, y);
        const int apart = std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
        worst = std::max(worst, apart);
        if (apart > 0) ++differing;
      }
    if (worst > 0 && qEnvironmentVariableIsSet("ROW_SHOTS"))
      shot.save(u"/tmp/rowshot_%1.png"_s.arg(QString::fromUtf8(QTest::currentDataTag())).replace(u' ', u'_'));
    QVERIFY2(worst <= 40, qPrintable(u"%1 pixels differ, by up to %2"_s.arg(differing).arg(worst)));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A recipe renamed in place (its order kept) changes its own card in the tag sections as
  // cards: the section's card list tells of that one row, and no other card reads its row again.
  void aRenameTouchesItsCardAlone() {
    QmlPageHarness harness;
    CardWorld world;
    world.settings.sortType = RecipeListSortType::name;
    world.settings.showType = RecipeListShowType::grid;
    store(world, {{u"a"_s, u"Apple"_s}, {u"b"_s, u"Banana"_s}, {u"c"_s, u"Cherry"_s}, {u"d"_s, u"Date"_s}});
    const auto tags = storeTags(world, {{u"T1"_s, {}, {u"a"_s, u"b"_s, u"c"_s, u"d"_s}}});
    harness.provide<SessionParts>(std::make_shared<WorldSession>(world));
    auto page = harness.loadInWindow(u"pager/recipe_list/RecipeListPage.qml"_s);
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* logic = page->property("logic").value<RecipeListPageLogic*>();
    QVERIFY(logic);
    logic->onTagClick(tags.value(u"T1"_s));
    harness.settle();
    auto* view = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(page.get()), u"tagSectionGrid"_s);
    QVERIFY(view);
    // The section's card list (an object of its delegate) and the cards shown, with their rows.
    RecipeCardListModel* cards = nullptr;
    QList<QQuickItem*> todo{view};
    while (!todo.isEmpty()) {
      QQuickItem* it = todo.takeFirst();
      for (auto* model : it->findChildren<RecipeCardListModel*>(QString(), Qt::FindDirectChildrenOnly))
        if (model->count() == 4) cards = model;
      todo << it->childItems();
    }
    QVERIFY(cards);
    QHash<QString, RecipeGridRow*> rows;
    for (auto* row : page->findChildren<RecipeGridRow*>())
      if (row->parent() && qobject_cast<QQuickItem*>(row->parent())->isVisible() && !row->uid().isEmpty())
        rows.insert(row->uid(), row);
    QCOMPARE(rows.size(), 4);
    QSignalSpy changed(cards, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(cards, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(cards, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(cards, &QAbstractItemModel::rowsRemoved);
    std::vector<std::unique_ptr<QSignalSpy>> named;
    for (const QString& uid : {u"a"_s, u"c"_s, u"d"_s})
      named.push_back(std::make_unique<QSignalSpy>(rows.value(uid), &RecipeGridRow::nameChanged));
    std::optional<RecipeInfo> banana = world.h->recipes.getRecipe(u"b"_s, true);
    QVERIFY(banana);
    banana->recipeName = u"Blueberry"_s;
    world.h->recipes.updateRecipeFields(*banana, {RecipeFieldUpdateType::recipeName});
    harness.settle();
    QTRY_COMPARE(rows.value(u"b"_s)->name(), u"Blueberry"_s);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(changed.first().at(0).toModelIndex().row(), 1);
    QCOMPARE(changed.first().at(1).toModelIndex().row(), 1);
    QCOMPARE(reset.size() + inserted.size() + removed.size(), 0);
    for (const auto& spy : named) QCOMPARE(spy->size(), 0);
    page.reset();
    harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // Deleting the chosen tag from its chip's menu: the list goes back to "全部" with that chip
  // chosen, and neither the bar nor the tag sections keep the deleted tag (nor its children).
  void deletingTheChosenTag_data() {
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("deleted");
    QTest::newRow("the chosen tag") << u"T1"_s << u"T1"_s;
    QTest::newRow("the chosen tag's parent") << u"Kid"_s << u"T1"_s;
    QTest::newRow("another tag") << u"T2"_s << u"T1"_s;
  }
  void deletingTheChosenTag() {
    QFETCH(QString, chosen);
    QFETCH(QString, deleted);
    // Sections rebuilt and a page closed while spare cards are still asked for make no card.
    QTest::failOnWarning(QRegularExpression(u"could not be made|invalid context"_s));
    NavigatorWindow w;
    CardWorld world;
    store(world, {{u"a"_s, u"Apple"_s}, {u"b"_s, u"Banana"_s}, {u"c"_s, u"Cherry"_s}});
    const auto uids = storeTags(world, {{u"T1"_s, {}, {u"a"_s}}, {u"Kid"_s, u"T1"_s, {u"b"_s}}, {u"T2"_s, {}, {u"c"_s}}});
    w.harness->provide<SessionParts>(std::make_shared<WorldSession>(world));
    QVERIFY2(w.show(1000), qPrintable(w.harness->problems().join(u'\n')));
    w.open(u"pager/recipe_list/RecipeListPage.qml"_s);
    auto* logic = w.page()->property("logic").value<RecipeListPageLogic*>();
    QVERIFY(logic);
    const auto chip = [&](const QString& name) {
      return page_input::firstShown(w.item, [&name](QQuickItem* i) {
        return i->objectName() == u"barChip"_s && i->property("name").toString() == name;
      });
    };
    const auto sectionTags = [logic] {
      QStringList out;
      for (const RecipeSectionRow& row : logic->gridSections()->rows()) out << row.tagName;
      return out;
    };
    w.click(chip(chosen));
    QTRY_COMPARE(logic->selectedTagUid(), uids.value(chosen));
    QTRY_VERIFY(chip(chosen)->property("isSelect").toBool());
    w.click(chip(deleted), Qt::RightButton);
    // The menu lies in the window's pop-up layer.
    const auto deleteEntry = [&] {
      return page_input::firstShown(w.item->window()->contentItem(), [](QQuickItem* i) {
        return i->objectName() == u"floatMenuItem"_s && i->property("modelData").toString() == u"删除"_s;
      });
    };
    QTRY_VERIFY(deleteEntry());
    w.click(deleteEntry());
    QTRY_VERIFY(w.dialogButton(u"删除"_s));
    w.click(w.dialogButton(u"删除"_s));
    QTRY_VERIFY(!chip(deleted));
    QVERIFY(!chip(u"Kid"_s));
    QCOMPARE(sectionTags(), QStringList{u"T2"_s});
    if (chosen == u"T2"_s) {
      QCOMPARE(logic->selectedTagUid(), uids.value(u"T2"_s));
      QVERIFY(chip(u"T2"_s)->property("isSelect").toBool());
    } else {
      QCOMPARE(logic->contentType(), int(RecipeListPageLogic::All));
      QVERIFY(w.shown(u"allChip"_s)->property("isSelect").toBool());
      QVERIFY(!chip(u"T2"_s)->property("isSelect").toBool());
      QCOMPARE(world.settings.homeSelectTag(), std::nullopt);
    }
    w.close();
    SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
  }

  void currentSection_data() {
    QTest::addColumn<QList<double>>("offsets");
    QTest::addColumn<double>("line");
    QTest::addColumn<int>("current");
    const QList<double> three{0, 300, 600};
    QTest::newRow("first header at the line") << three << 0.0 << 0;
    QTest::newRow("inside the first") << three << 120.0 << 0;
    QTest::newRow("second header just below") << three << 299.0 << 0;
    QTest::newRow("second header on the line") << three << 300.0 << 0;
    QTest::newRow("inside the second") << three << 301.0 << 1;
    QTest::newRow("past every header") << three << 700.0 << -1;
    QTest::newRow("an empty section before the next") << QList<double>{0, 300, 300} << 250.0 << 0;
    QTest::newRow("no sections") << QList<double>{} << 10.0 << -1;
  }
  void currentSection() {
    QFETCH(QList<double>, offsets);
    QFETCH(double, line);
    QFETCH(int, current);
    QCOMPARE(RecipeListPageLogic::currentSection(offsets, line), current);
  }

  // The bar follows the scrolled sections, except while a chip tap's guard is on: then the
  // first scroll after the guard brings the chosen chip (not the section's) into view.
  void barFollowsTheScrollAfterTheGuard() {
    QmlPageHarness harness;
    CardWorld world;
    const QStringList ids = world.addRecipes(3);
    world.h->recipes.load();
    const auto uid = storeTags(world, {{u"A"_s, {}, {ids[0]}}, {u"A1"_s, u"A"_s, {ids[1]}}, {u"C"_s, {}, {ids[2]}}});
    RecipeListPageLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.setClickGuardMs(30);
    logic.setRecipes(&world.h->recipes);
    logic.setTags(&world.h->tags);
    logic.setSectionGeometry(50, 100, 0);  // headers at 0, 150, 300
    QSignalSpy bar(&logic, &RecipeListPageLogic::barScrollRequested);
    const auto chipOf = [&](const QString& name) {
      for (int i = 0; i < logic.bar()->count(); ++i)
        if (logic.bar()->rows().at(i).tag.uid == uid[name]) return i;
      return -1;
    };

    logic.onListScrolled(200);  // inside A1, nothing chosen: the bar follows
    QCOMPARE(bar.size(), 1);
    QCOMPARE(bar.takeFirst().at(0).toInt(), chipOf(u"A1"_s));

    logic.onTagClick(uid[u"C"_s]);  // guarded
    QVERIFY(logic.clickGuard());
    logic.onListScrolled(200);
    QCOMPARE(bar.size(), 0);  // held back
    QTRY_VERIFY(!logic.clickGuard());
    logic.onListScrolled(210);
    QCOMPARE(bar.size(), 1);
    QCOMPARE(bar.takeFirst().at(0).toInt(), chipOf(u"C"_s));  // the chosen chip
    logic.onListScrolled(400);  // inside C, the chosen one: nothing
    QCOMPARE(bar.size(), 0);

    // The picker's choice sets no guard.
    logic.onTagClick(uid[u"A"_s], true);
    QVERIFY(!logic.clickGuard());
  }

  // Scrolling the tag sections keeps the bar on the chip of the section at the top, step after
  // step within one section, and a bar moved away by hand comes back at the next step.
  void barStaysOnTheSectionAtTheTop() {
    QList<Recipe> rows;
    for (int i = 0; i < 300; ++i) rows.append({u"r"_s + QString::number(i), u"菜谱 "_s + QString::number(i)});
    Loaded t(rows, RecipeListShowType::list);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QList<TagSpec> tagged;
    for (int tag = 0; tag < 30; ++tag) {
      QStringList ids;
      for (int k = 0; k < 10; ++k) ids << rows[tag * 10 + k].id;
      tagged.append({u"T%1"_s.arg(tag, 2, 10, QChar(u'0')), {}, ids});
    }
    storeTags(*t.world, tagged);
    t.harness->settle();
    t.logic->onTagClick(t.logic->bar()->rows().first().tag.uid, true);
    t.harness->settle();
    auto* list = QmlPageHarness::findItem(t.item(), u"tagSectionList"_s);
    auto* chips = QmlPageHarness::findItem(t.item(), u"tagChips"_s);
    QVERIFY(list && chips);
    auto* sections = list->property("model").value<QAbstractItemModel*>();
    QVERIFY(sections);
    const int tagUidRole = sections->roleNames().key("tagUid");
    // The tag of the section across the follow line, and the tag of the chip starting the bar.
    const auto topTag = [&] {
      const qreal line = list->property("contentY").toReal() + t.logic->followLine() - list->mapToItem(nullptr, {0, 0}).y();
      int at = -1;
      QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, at), Q_ARG(qreal, 10), Q_ARG(qreal, line));
      return at < 0 ? QString() : sections->index(at, 0).data(tagUidRole).toString();
    };
    const auto barTag = [&] {
      int at = -1;
      QMetaObject::invokeMethod(chips, "indexAt", Q_RETURN_ARG(int, at),
                                Q_ARG(qreal, chips->property("contentX").toReal() + 30), Q_ARG(qreal, chips->height() / 2));
      return at < 0 ? QString() : t.logic->bar()->rows().at(at).tag.uid;
    };
    const auto step = [&](qreal by) {
      list->setProperty("contentY", list->property("contentY").toReal() + by);
      t.harness->settle();
      list->window()->grabWindow();
    };
    // Into the middle of the seventh section, a screen at a time as a wheel would.
    const auto lineAt = [&](qreal y) {
      return list->property("originY").toReal() + y - t.logic->followLine() + list->mapToItem(nullptr, {0, 0}).y();
    };
    while (list->property("contentY").toReal() < lineAt(t.logic->sectionOffset(6))) step(230);
    list->setProperty("contentY", lineAt(t.logic->sectionOffset(6) + 500));
    step(0);
    const QString top = topTag();
    QVERIFY(!top.isEmpty());
    QCOMPARE(top, t.logic->bar()->rows().at(6).tag.uid);
    QVERIFY(page_input::waitAnimationsDone(t.item()));
    QCOMPARE(barTag(), top);
    const qreal barX = chips->property("contentX").toReal();
    QVERIFY(barX > 0);
    for (int i = 0; i < 3; ++i) {
      step(10);
      QCOMPARE(topTag(), top);
      QVERIFY(page_input::waitAnimationsDone(t.item()));
      QCOMPARE(chips->property("contentX").toReal(), barX);
    }
    chips->setProperty("contentX", 0);
    step(10);
    QVERIFY(page_input::waitAnimationsDone(t.item()));
    QCOMPARE(chips->property("contentX").toReal(), barX);
    QCOMPARE(barTag(), top);

    // Sections that pass faster than the bar glides (a fast wheel or a dragged scroll bar): the
    // bar is never more than the one chip it glides to behind the chip it was asked for.
    auto* bar = QmlPageHarness::findItem(t.item(), u"tagBar"_s);
    QVERIFY(bar);
    int passed = 0;
    while (list->property("contentY").toReal() < lineAt(t.logic->sectionOffset(20))) {
      step(350);
      const int asked = bar->property("shownChip").toInt();
      if (asked < 8) continue;
      ++passed;
      QQuickItem* before = nullptr;
      QMetaObject::invokeMethod(chips, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, before), Q_ARG(int, asked - 1));
      QVERIFY2(before, qPrintable(u"no chip made before chip %1"_s.arg(asked)));
      QVERIFY2(chips->property("contentX").toReal() >= before->x() - 1,
               qPrintable(u"chip %1 asked for, the bar at %2, chip %3 at %4"_s.arg(asked)
                              .arg(chips->property("contentX").toReal())
                              .arg(asked - 1)
                              .arg(before->x())));
    }
    QVERIFY(passed > 10);
    QVERIFY(page_input::waitAnimationsDone(t.item()));
    QCOMPARE(barTag(), topTag());
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The tag bar by the keyboard: the chips are one Tab stop between "全部" and the picker
  // button, whatever their number; the arrows move the ring, Enter chooses the ringed tag and
  // the menu key asks for its menu.
  void tagBarByTheKeyboard() {
    QList<Recipe> rows;
    for (int i = 0; i < 6; ++i) rows.append({u"r"_s + QString::number(i), u"菜谱 "_s + QString::number(i)});
    Loaded t(rows, RecipeListShowType::list, true);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    t.resize(1280);
    QQuickWindow* window = t.item()->window();
    auto* bar = QmlPageHarness::findItem(t.item(), u"tagBar"_s);
    auto* all = QmlPageHarness::findItem(t.item(), u"allChip"_s);
    auto* chips = QmlPageHarness::findItem(t.item(), u"tagChips"_s);
    QVERIFY(bar && all && chips);
    QVERIFY(chips->property("count").toInt() >= 2);
    QSignalSpy menus(bar, SIGNAL(tagLongClicked(QString, QPointF)));
    const auto chipAt = [&](int index) {
      QQuickItem* cell = nullptr;
      QMetaObject::invokeMethod(chips, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, cell), Q_ARG(int, index));
      return cell;
    };
    const auto ringShownOn = [&](int index) {
      QQuickItem* cell = chipAt(index);
      auto* ring = cell ? QmlPageHarness::findItem(cell, u"focusRing"_s) : nullptr;
      return ring && ring->isVisible();
    };

    all->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Tab);
    QTRY_VERIFY(chips->hasActiveFocus());
    QCOMPARE(chips->property("currentIndex").toInt(), 0);
    QVERIFY(ringShownOn(0));
    QTest::keyClick(window, Qt::Key_Right);
    QCOMPARE(chips->property("currentIndex").toInt(), 1);
    QVERIFY(ringShownOn(1) && !ringShownOn(0));
    const QString uid = chipAt(1)->property("uid").toString();
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE(t.logic->selectedTagUid(), uid);
    QTest::keyClick(window, Qt::Key_Menu);
    QCOMPARE(menus.size(), 1);
    QCOMPARE(menus.constFirst().at(0).toString(), uid);
    // From the bar again, whatever the menu did with the keyboard.
    chips->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Tab);
    QTRY_COMPARE(window->activeFocusItem()->objectName(), u"tagBarExpand"_s);
    QVERIFY(!ringShownOn(1));
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_VERIFY(chips->hasActiveFocus());
    QTest::keyClick(window, Qt::Key_Backtab, Qt::ShiftModifier);
    QTRY_COMPARE(window->activeFocusItem(), all);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A saved tag opens the tag view with nothing chosen; none opens "全部", which waits for a
  // load in progress to end.
  void startView() {
    QmlPageHarness harness;
    CardWorld world;
    world.addRecipes(2);
    world.h->recipes.load();
    {
      world.settings.selectTag = u"gone-or-not"_s;
      RecipeListPageLogic logic;
      QVERIFY(ModelWatch::watchModelsOf(&logic));
      logic.setRecipes(&world.h->recipes);
      logic.initOk();
      QCOMPARE(logic.contentType(), int(RecipeListPageLogic::Tag));
      QCOMPARE(logic.selectedTagUid(), QString());
      logic.onAllClick();
      QCOMPARE(logic.contentType(), int(RecipeListPageLogic::All));
      QCOMPARE(world.settings.selectTag, std::nullopt);
    }
    {
      RecipeListPageLogic logic;
      QVERIFY(ModelWatch::watchModelsOf(&logic));
      RecipeController loading(
          HolderContext{world.daos, *ServiceRegistry::global().find<RefreshHub>(), world.analytics, world.settings});
      logic.setRecipes(&loading);  // never loaded: still loading
      world.settings.selectTag = u"x"_s;
      logic.initOk();
      logic.onAllClick();
      QCOMPARE(logic.contentType(), int(RecipeListPageLogic::Tag));  // waits
      loading.load();
      QCOMPARE(logic.contentType(), int(RecipeListPageLogic::All));
      QCOMPARE(world.settings.selectTag, std::nullopt);
    }
  }

  // 720 wide: the plain list and the floating button; 721: the two columns and no button.
  void narrowAndWideAll_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("twoColumns");
    QTest::newRow("720") << 720 << false;
    QTest::newRow("721") << 721 << true;
  }
  void narrowAndWideAll() {
    QFETCH(int, width);
    QFETCH(bool, twoColumns);
    Loaded t({{u"a"_s, u"Soup"_s}, {u"b"_s, u"Bread"_s}}, RecipeListShowType::list, true);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    t.resize(width);
    QCOMPARE(t.shown(u"allTwoColumns"_s), twoColumns);
    QCOMPARE(t.shown(u"recipeList"_s), !twoColumns);
    QCOMPARE(t.shown(u"tagFab"_s), !twoColumns);
    QVERIFY(t.shown(u"tagBar"_s));
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // Every body, list and grid, "全部" and by tag, builds without a warning, goes to its top
  // and keeps its place while covered.
  void eachBodyJumpsToTop_data() {
    QTest::addColumn<bool>("grid");
    QTest::addColumn<bool>("byTag");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("view");
    QTest::newRow("all list") << false << false << u"allList"_s << u"recipeList"_s;
    QTest::newRow("all grid") << true << false << u"allGrid"_s << u"allGrid"_s;
    QTest::newRow("tag list") << false << true << u"tagList"_s << u"tagSectionList"_s;
    QTest::newRow("tag grid") << true << true << u"tagGrid"_s << u"tagSectionGrid"_s;
  }
  void eachBodyJumpsToTop() {
    QFETCH(bool, grid);
    QFETCH(bool, byTag);
    QFETCH(QString, body);
    QFETCH(QString, view);
    QList<Recipe> rows;
    for (int i = 0; i < 120; ++i) rows.append({u"r"_s + QString::number(i), u"菜谱 "_s + QString::number(i)});
    Loaded t(rows, grid ? RecipeListShowType::grid : RecipeListShowType::list, true);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    if (byTag) t.logic->onTagClick(t.tagUids.value(u"T1"_s));
    t.harness->settle();
    QVERIFY2(t.shown(body), qPrintable(body));
    auto* flick = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(t.page.get()), view);
    QVERIFY(flick);
    QTRY_VERIFY(flick->property("contentHeight").toReal() > flick->height());
    // Scrolled through step by step, as a wheel does: every step lays the cards out again.
    const qreal end = flick->property("contentHeight").toReal() - flick->height();
    for (qreal y = 0; y < end; y += 97) {
      flick->setProperty("contentY", y);
      t.harness->settle();
    }
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
    flick->setProperty("contentY", 400);
    QMetaObject::invokeMethod(t.page.get(), "jumpToTop");
    // At the top within a rounding error (a grid's rows are placed by floating sums); a
    // view of rows of estimated height counts from its origin.
    QTRY_VERIFY(qAbs(flick->property("contentY").toReal() - flick->property("originY").toReal()) < 0.5);
    // The jump glides for 150 ms and is within half a pixel of the top before its last step:
    // let that step land before scrolling again, or it puts the body back at the top.
    QVERIFY(page_input::waitAnimationsDone(t.page.get()));
    // A page over the home page hides it for a while: the body keeps its place.
    flick->setProperty("contentY", 400);
    t.harness->settle();
    t.item()->setVisible(false);
    t.harness->settle();
    t.item()->setVisible(true);
    t.harness->settle();
    QCOMPARE(flick->property("contentY").toReal(), 400.0);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A grid's scroll bar has a lane of its own: no card shown lies under it, in all the recipes'
  // grid and in the tag sections alike, at a narrow and a wide window.
  void noCardLiesUnderTheScrollBar_data() {
    QTest::addColumn<bool>("byTag");
    QTest::addColumn<QString>("view");
    QTest::addColumn<QString>("bar");
    QTest::addColumn<int>("width");
    QTest::newRow("all grid, 1280") << false << u"allGrid"_s << QString() << 1280;
    QTest::newRow("tag sections, 1280") << true << u"tagSectionGrid"_s << u"sectionScrollBar"_s << 1280;
    QTest::newRow("tag sections, 720") << true << u"tagSectionGrid"_s << u"sectionScrollBar"_s << 720;
  }
  void noCardLiesUnderTheScrollBar() {
    QFETCH(bool, byTag);
    QFETCH(QString, view);
    QFETCH(QString, bar);
    QFETCH(int, width);
    QList<Recipe> rows;
    for (int i = 0; i < 120; ++i) rows.append({u"r"_s + QString::number(i), u"菜谱 "_s + QString::number(i)});
    Loaded t(rows, RecipeListShowType::grid, true);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    t.item()->window()->resize(width, 800);
    t.item()->setSize({qreal(width), 800});
    if (byTag) t.logic->onTagClick(t.tagUids.value(u"T1"_s));
    t.harness->settle();
    auto* grid = QmlPageHarness::findItem(t.item(), view);
    QVERIFY(grid);
    QTRY_VERIFY(grid->property("contentHeight").toReal() > grid->height());
    QQuickItem* scrollBar = bar.isEmpty() ? grid->property("ScrollBar.vertical").value<QQuickItem*>()
                                          : QmlPageHarness::findItem(grid, bar);
    if (!scrollBar) {
      for (QQuickItem* child : grid->childItems())
        if (child->inherits("QQuickScrollBar")) scrollBar = child;
    }
    QVERIFY(scrollBar && scrollBar->isVisible());
    const qreal lane = scrollBar->mapToScene(QPointF(0, 0)).x();
    QStringList under;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (!item->isVisible()) return;
      if (item->objectName() == u"gridCard"_s) {
        const qreal right = item->mapToScene(QPointF(item->width(), 0)).x();
        if (right > lane + 0.5) under << item->property("name").toString();
      }
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(grid);
    QVERIFY2(under.isEmpty(), qPrintable(under.join(u", "_s)));
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // Choosing the first tag from the end of the sections lands on its header, in rows and in
  // cards, though the view's origin moves as the sections on the way are made.
  void choosingATagLandsOnItsHeader_data() {
    QTest::addColumn<bool>("grid");
    QTest::addColumn<QString>("view");
    QTest::newRow("rows") << false << u"tagSectionList"_s;
    QTest::newRow("cards") << true << u"tagSectionGrid"_s;
  }
  void choosingATagLandsOnItsHeader() {
    QFETCH(bool, grid);
    QFETCH(QString, view);
    QList<Recipe> rows;
    for (int i = 0; i < 300; ++i) rows.append({u"r"_s + QString::number(i), u"菜谱 "_s + QString::number(i)});
    Loaded t(rows, grid ? RecipeListShowType::grid : RecipeListShowType::list);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    // Sections of very different sizes, so the view's estimate of the ones not made is off.
    const auto ids = [&rows](int from, int to) {
      QStringList out;
      for (int i = from; i < to; ++i) out << rows[i].id;
      return out;
    };
    const auto tags = storeTags(*t.world, {{u"A"_s, {}, ids(0, 3)}, {u"B"_s, {}, ids(3, 200)}, {u"C"_s, {}, ids(200, 202)},
                                           {u"D"_s, {}, ids(202, 300)}});
    t.harness->settle();
    t.logic->onTagClick(tags.value(u"D"_s));
    t.harness->settle();
    auto* flick = QmlPageHarness::findItem(t.item(), view);
    QVERIFY(flick);
    const auto atTop = [flick] { return flick->property("contentY").toReal() - flick->property("originY").toReal(); };
    for (int i = 0; i < 40; ++i) {
      QMetaObject::invokeMethod(flick, "flick", Q_ARG(qreal, 0), Q_ARG(qreal, -4000));
      t.harness->settle();
    }
    QTRY_VERIFY(!flick->property("moving").toBool());
    QVERIFY(atTop() > 1000);
    t.logic->onTagClick(tags.value(u"A"_s));
    QTRY_VERIFY2(qAbs(atTop()) < 0.5, qPrintable(QString::number(atTop())));
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The tag sections are handed on as they scroll: every section or row made shows only its
  // own tag's recipes, in rows and in cards, down to the end and back.
  void tagSectionsShowTheirOwnRecipesWhileScrolling_data() { choosingATagLandsOnItsHeader_data(); }
  void tagSectionsShowTheirOwnRecipesWhileScrolling() {
    QFETCH(bool, grid);
    QFETCH(QString, view);
    QList<Recipe> rows;
    for (int i = 0; i < 240; ++i) rows.append({u"r"_s + QString::number(i), u"菜谱 "_s + QString::number(i)});
    Loaded t(rows, grid ? RecipeListShowType::grid : RecipeListShowType::list);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    QList<TagSpec> tagged;
    int next = 0;
    for (int tag = 0; next < rows.size(); ++tag) {
      QStringList ids;
      for (int k = 0; k < 3 + (tag * 5) % 11 && next < rows.size(); ++k) ids << rows[next++].id;
      tagged.append({u"T%1"_s.arg(tag, 2, 10, QChar(u'0')), {}, ids});
    }
    const auto tags = storeTags(*t.world, tagged);
    t.harness->settle();
    t.logic->onTagClick(tags.value(u"T00"_s));
    t.harness->settle();
    // The glide to the chosen tag lands first: each of its steps puts the list back on its way.
    QVERIFY(page_input::waitAnimationsDone(t.item()));
    auto* list = QmlPageHarness::findItem(t.item(), view);
    QVERIFY(list);
    auto* model = list->property("model").value<QAbstractItemModel*>();
    QVERIFY(model);
    const QHash<int, QByteArray> roles = model->roleNames();
    const auto role = [&](const char* name) { return roles.key(name); };
    // The recipes an entry of the view holds.
    const auto held = [&](int i) {
      QSet<QString> out;
      const QModelIndex at = model->index(i, 0);
      if (!grid) {
        if (at.data(role("kind")).toString() == u"recipe"_s) out << at.data(role("uid")).toString();
        return out;
      }
      for (const RecipeGridRow::Values& card : at.data(role("cards")).value<RecipeCardList>().cards) out << card.uid;
      return out;
    };
    // The recipes an entry shows: its row's uid, or its cards' in sight.
    const auto shown = [&](QQuickItem* entry) {
      QSet<QString> out;
      if (!grid) {
        if (entry->property("info").isValid() && entry->isVisible()) out << entry->property("recipeId").toString();
        return out;
      }
      QList<QQuickItem*> todo{entry};
      while (!todo.isEmpty()) {
        QQuickItem* it = todo.takeFirst();
        if (!it->isVisible()) continue;
        if (it->objectName() == u"gridCard"_s) out << it->property("rowUid").toString();
        else todo << it->childItems();
      }
      return out;
    };
    const auto checkMade = [&] {
      int checked = 0;
      for (int i = 0; i < model->rowCount(); ++i) {
        QQuickItem* entry = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, entry), Q_ARG(int, i));
        if (!entry || !entry->isVisible()) continue;
        const QSet<QString> s = shown(entry);
        if (!held(i).contains(s)) return u"entry %1 shows recipes of another tag"_s.arg(i);
        checked += s.isEmpty() ? 0 : 1;
      }
      return checked > 0 ? QString() : u"nothing shown"_s;
    };
    QCOMPARE(checkMade(), QString());
    const auto end = [&] { return list->property("originY").toReal() + list->property("contentHeight").toReal() - list->height(); };
    for (int step = 0; step < 400 && list->property("contentY").toReal() < end() - 1; ++step) {
      list->setProperty("contentY", std::min(end(), list->property("contentY").toReal() + 230));
      t.harness->settle();
      // The frame drawn, as the window would: the sections lay out their grids in it.
      list->window()->grabWindow();
      QCOMPARE(checkMade(), QString());
    }
    QVERIFY(list->property("atYEnd").toBool());
    QMetaObject::invokeMethod(list, "positionViewAtBeginning");
    t.harness->settle();
    list->window()->grabWindow();
    QCOMPARE(checkMade(), QString());
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // A long list on the desktop, one column or two: a scroll bar, the keys with a visible
  // place, the wheel, a right click opening the recipe menu, and a star taken off leaving the
  // list where it is.
  void longListDesktopConventions_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("view");
    QTest::addColumn<int>("nextKey");  // the key to the next recipe
    QTest::newRow("one column") << 720 << u"recipeList"_s << int(Qt::Key_Down);
    QTest::newRow("two columns") << 1280 << u"allTwoColumns"_s << int(Qt::Key_Right);
  }
  void longListDesktopConventions() {
    QFETCH(int, width);
    QFETCH(QString, view);
    QFETCH(int, nextKey);
    QList<Recipe> rows;
    for (int i = 0; i < 1800; ++i) rows.append({u"r"_s + QString::number(i), u"菜谱 "_s + QString::number(i), i % 3 == 0});
    Loaded t(rows, RecipeListShowType::list);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    t.resize(width);
    t.list = QmlPageHarness::findItem(t.item(), view);
    QVERIFY(t.list && t.list->isVisible());
    QQuickWindow* window = t.list->window();
    QQuickItem* bar = nullptr;
    for (auto* b : t.list->findChildren<QQuickItem*>())
      if (b->inherits("QQuickScrollBar")) bar = b;
    QVERIFY(bar && bar->isVisible() && bar->opacity() > 0);

    QSignalSpy opened(t.page.get(), SIGNAL(openRecipe(QString)));
    // The keyboard arriving makes the first row in sight current; the arrows move from there.
    t.list->forceActiveFocus();
    QCOMPARE(t.list->property("currentIndex").toInt(), 0);
    QTest::keyClick(window, Qt::Key(nextKey));
    QCOMPARE(t.list->property("currentIndex").toInt(), 1);
    auto* focus = t.list->property("highlightItem").value<QQuickItem*>();
    QVERIFY(focus && focus->objectName() == u"focusRing"_s && focus->isVisible());
    QTest::keyClick(window, Qt::Key_PageDown);
    const int afterPage = t.list->property("currentIndex").toInt();
    QVERIFY2(afterPage >= 4, qPrintable(QString::number(afterPage)));  // a view of 103-high rows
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
    QCOMPARE(opened.constFirst().at(0).toString(), t.logic->model()->uidAt(0));

    // The menu key and Shift+F10 open the current row's menu; Tab leaves the list instead of
    // passing every row's more button.
    auto* menu = t.page->findChild<QObject*>(u"recipeContextMenu"_s);
    QVERIFY(menu);
    const auto nameAt = [&](int index) {
      return t.list->property("currentIndex").toInt() == index
                 ? qvariant_cast<QQuickItem*>(t.list->property("currentItem"))->property("info").toMap().value(u"recipeNameShow"_s).toString()
                 : QString();
    };
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
      const int index = t.list->property("currentIndex").toInt();
      QTest::keyClick(window, key, modifiers);
      QTRY_VERIFY(menu->property("opened").toBool());
      QCOMPARE(menu->property("headText").toString(), nameAt(index));
      QTest::keyClick(window, Qt::Key_Escape);
      QTRY_VERIFY(!menu->property("visible").toBool());
      QTRY_VERIFY(t.list->hasActiveFocus());
      QTest::keyClick(window, Qt::Key(nextKey));
    }
    QTest::keyClick(window, Qt::Key_F10);
    t.harness->settle();
    QVERIFY(!menu->property("visible").toBool());
    QTest::keyClick(window, Qt::Key_Tab);
    t.harness->settle();
    QVERIFY(window->activeFocusItem());
    QVERIFY2(window->activeFocusItem()->objectName() != u"rowMore"_s, "Tab went to a row's more button");
    QCOMPARE(opened.size(), 1);
    t.list->forceActiveFocus();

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
      if (d->property("recipeId").isValid() && d->isVisible() && middle > 0 && middle < t.list->height()) shownRow = d;
    }
    QVERIFY(shownRow);
    const QPoint rowCentre = shownRow->mapToScene(QPointF(shownRow->width() / 2, shownRow->height() / 2)).toPoint();
    QTest::mouseClick(window, Qt::RightButton, {}, rowCentre);
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("headText").toString(), shownRow->property("info").toMap().value(u"recipeNameShow"_s).toString());
    QVERIFY(menu->property("labels").toStringList().contains(u"删除"_s));
    QCOMPARE(opened.size(), 1);  // the right click did not open the recipe as well
    QMetaObject::invokeMethod(menu, "dismiss");
    QTRY_VERIFY(!menu->property("visible").toBool());
    QTest::mouseClick(window, Qt::LeftButton, {}, rowCentre);
    QCOMPARE(opened.size(), 2);
    QCOMPARE(opened.constLast().at(0).toString(), shownRow->property("recipeId").toString());

    // A star goes: the rows stay and so does the list.
    const qreal before = t.list->property("contentY").toReal();
    const QString starredId = shownRow->property("recipeId").toString();
    auto& recipes = t.world->h->recipes;
    recipes.updateRecipeTodo(starredId, recipes.isRecipeStarred(starredId) ? std::nullopt
                                                                          : std::optional(MicroTime::fromSeconds(1)));
    t.harness->settle();
    QCOMPARE(shownRow->property("info").toMap().value(u"isStarred"_s).toBool(), recipes.isRecipeStarred(starredId));
    QCOMPARE(t.list->property("contentY").toReal(), before);
    QCOMPARE(t.list->property("count").toInt(), 1800);
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The tag sections on the desktop, as rows and as cards, narrow and wide: the whole view is
  // one Tab stop, the arrows move the ring from recipe to recipe over the headers and across
  // the sections (and the empty tag between them), Enter opens the recipe the ring is on, the
  // menu key or Shift+F10 opens its menu, Esc gives the ring back, and Tab leaves.
  void tagSectionsDesktopConventions_data() {
    QTest::addColumn<bool>("grid");
    QTest::addColumn<int>("width");
    QTest::newRow("rows, narrow") << false << 720;
    QTest::newRow("rows, wide") << false << 1280;
    QTest::newRow("cards, narrow") << true << 720;
    QTest::newRow("cards, wide") << true << 1280;
  }
  void tagSectionsDesktopConventions() {
    QFETCH(bool, grid);
    QFETCH(int, width);
    QList<Recipe> rows;
    QHash<QString, QString> nameOf;
    for (int i = 0; i < 60; ++i) {
      rows.append({u"r"_s + QString::number(i), u"菜谱 "_s + QString::number(i)});
      nameOf.insert(rows.last().id, rows.last().name);
    }
    Loaded t(rows, grid ? RecipeListShowType::grid : RecipeListShowType::list, true);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    t.resize(width);
    t.logic->onTagClick(t.tagUids.value(u"T1"_s), true);
    t.harness->settle();
    QVERIFY(page_input::waitAnimationsDone(t.item()));
    auto* view = QmlPageHarness::findItem(t.item(), grid ? u"tagSectionGrid"_s : u"tagSectionList"_s);
    QVERIFY(view && view->isVisible());
    QQuickWindow* window = view->window();

    // The recipes of each section with recipes, in the order shown.
    auto* model = view->property("model").value<QAbstractItemModel*>();
    QVERIFY(model);
    const QHash<int, QByteArray> roles = model->roleNames();
    QList<QStringList> sections;
    for (int i = 0; i < model->rowCount(); ++i) {
      const QModelIndex at = model->index(i, 0);
      if (grid) {
        QStringList uids;
        for (const RecipeGridRow::Values& card : at.data(roles.key("cards")).value<RecipeCardList>().cards) uids << card.uid;
        if (!uids.isEmpty()) sections << uids;
      } else if (at.data(roles.key("kind")).toString() == u"header"_s) {
        if (at.data(roles.key("hasRecipes")).toBool()) sections << QStringList();
      } else {
        sections.last() << at.data(roles.key("uid")).toString();
      }
    }
    QCOMPARE(sections.size(), 2);
    const QStringList& first = sections[0];
    const QStringList& second = sections[1];
    QCOMPARE(first.size() + second.size(), 60);
    const int columns =
        grid ? t.item()->findChild<QObject*>(u"tagGrid"_s)->property("cardMetrics").value<QObject*>()->property("count").toInt() : 1;
    QVERIFY(columns >= 1 && columns < first.size());

    // Where the ring is, by what Enter opens.
    QSignalSpy opened(t.page.get(), SIGNAL(openRecipe(QString)));
    const auto ringOn = [&] {
      opened.clear();
      QTest::keyClick(window, Qt::Key_Return);
      return opened.isEmpty() ? QString() : opened.constFirst().at(0).toString();
    };
    const auto press = [&](Qt::Key key, int times = 1) {
      for (int i = 0; i < times; ++i) QTest::keyClick(window, key);
      t.harness->settle();
    };
    // The recipe the ring is drawn around: the row or card under its centre.
    const auto underRing = [&]() -> QString {
      QList<QQuickItem*> rings, entries;
      QList<QQuickItem*> todo{view};
      while (!todo.isEmpty()) {
        QQuickItem* it = todo.takeFirst();
        if (!it->isVisible()) continue;
        if (it->objectName() == u"focusRing"_s) rings << it;
        if (grid ? it->objectName() == u"gridCard"_s : it->property("recipeId").isValid()) entries << it;
        todo << it->childItems();
      }
      if (rings.size() != 1) return u"%1 rings"_s.arg(rings.size());
      const QPointF centre = rings[0]->mapToScene(QPointF(rings[0]->width() / 2, rings[0]->height() / 2));
      for (QQuickItem* entry : entries)
        if (entry->contains(entry->mapFromScene(centre)))
          return entry->property(grid ? "rowUid" : "recipeId").toString();
      return u"nothing under the ring"_s;
    };
    const Qt::Key next = grid ? Qt::Key_Right : Qt::Key_Down;
    const Qt::Key previous = grid ? Qt::Key_Left : Qt::Key_Up;

    view->forceActiveFocus();
    t.harness->settle();
    QCOMPARE(ringOn(), first[0]);
    QCOMPARE(underRing(), first[0]);
    press(next);
    QCOMPARE(ringOn(), first[1]);
    press(previous, 3);  // no further than the first recipe
    QCOMPARE(ringOn(), first[0]);
    if (grid) {
      press(Qt::Key_Down);
      QCOMPARE(ringOn(), first[columns]);
      press(Qt::Key_Up);
      QCOMPARE(ringOn(), first[0]);
    }
    // Over the end of the first section, the empty tag and the second's header.
    press(next, int(first.size()));
    QCOMPARE(ringOn(), second[0]);
    QCOMPARE(underRing(), second[0]);
    press(previous);
    QCOMPARE(ringOn(), first.last());
    if (grid) {
      press(next);
      press(Qt::Key_Up);  // to the first section's last row, in the same column
      QCOMPARE(ringOn(), first[(int(first.size()) - 1) / columns * columns]);
      press(Qt::Key_Down);
      QCOMPARE(ringOn(), second[0]);
    }
    press(Qt::Key_PageDown);
    const int afterPage = int(second.indexOf(ringOn()));
    QVERIFY2(afterPage >= columns, qPrintable(QString::number(afterPage)));
    QCOMPARE(underRing(), second[afterPage]);
    press(Qt::Key_End);
    QCOMPARE(ringOn(), second.last());
    QCOMPARE(underRing(), second.last());
    QVERIFY(view->property("atYEnd").toBool());
    press(Qt::Key_Home);
    QCOMPARE(ringOn(), first[0]);
    QVERIFY(view->property("atYBeginning").toBool());
    press(next, 2);

    // The ring's recipe in its menu, by the menu key and by Shift+F10; Esc gives the ring back.
    const QString third = first[2];
    QCOMPARE(ringOn(), third);
    auto* menu = grid ? nullptr : t.page->findChild<QObject*>(u"recipeContextMenu"_s);
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_Menu, Qt::NoModifier}, std::pair{Qt::Key_F10, Qt::ShiftModifier}}) {
      QTest::keyClick(window, key, modifiers);
      if (!menu) {
        for (auto* found : t.page->findChildren<QObject*>(u"recipeContextMenu"_s))
          if (found->property("opened").toBool()) menu = found;
      }
      QVERIFY(menu);
      QTRY_VERIFY(menu->property("opened").toBool());
      QCOMPARE(menu->property("headText").toString(), nameOf.value(third));
      QTest::keyClick(window, Qt::Key_Escape);
      QTRY_VERIFY(!menu->property("visible").toBool());
      QTRY_VERIFY(view->hasActiveFocus());
      QCOMPARE(ringOn(), third);
    }
    QTest::keyClick(window, Qt::Key_F10);
    t.harness->settle();
    QVERIFY(!menu->property("visible").toBool());

    // Tab leaves the sections instead of passing every row's more button.
    QTest::keyClick(window, Qt::Key_Tab);
    t.harness->settle();
    QVERIFY(!view->hasActiveFocus());
    QQuickItem* focused = window->activeFocusItem();
    QVERIFY2(!focused || focused->objectName() != u"rowMore"_s, "Tab went to a row's more button");
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The recipe menu is as wide as its widest entry: in each fit language, narrow and wide, at
  // the default and the largest text size, every entry reads whole ("Add to shopping list"
  // was cut at a fixed width) and the menu stays in the window.
  void recipeMenuReadsWhole_data() { text_fit::addRows(); }
  void recipeMenuReadsWhole() {
    Loaded t({{u"a"_s, u"Soup"_s}}, RecipeListShowType::list);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    text_fit::Conditions reading(*t.harness);
    t.resize(reading.width());
    reading.apply();
    // The recipe's row, in one column or in two.
    const auto recipeRow = [&t]() -> QQuickItem* {
      QList<QQuickItem*> stack{t.item()};
      while (!stack.isEmpty()) {
        QQuickItem* i = stack.takeFirst();
        if (!i->isVisible()) continue;
        if (i->property("recipeId").toString() == u"a"_s && i->width() > 0) return i;
        stack << i->childItems();
      }
      return nullptr;
    };
    QTRY_VERIFY(recipeRow());
    QQuickItem* row = recipeRow();
    // Opened near the row's right side, where the menu may turn to the left.
    const QPoint at = row->mapToScene(QPointF(row->width() - 40, row->height() / 2)).toPoint();
    QTest::mouseClick(row->window(), Qt::RightButton, {}, at);
    auto* menu = t.page->findChild<QObject*>(u"recipeContextMenu"_s);
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    QVERIFY(menu->property("labels").toStringList().contains(qtTrId("加入采购")));
    auto* box = menu->property("contentItem").value<QQuickItem*>();
    QVERIFY(box);
    // Every entry made (the list grows to its height as the menu opens).
    const auto entries = [box] {
      int made = 0;
      for (QList<QQuickItem*> stack{box}; !stack.isEmpty();) {
        QQuickItem* i = stack.takeLast();
        if (i->objectName() == u"floatMenuItem"_s && i->isVisible()) ++made;
        stack << i->childItems();
      }
      return made;
    };
    QTRY_COMPARE(entries(), int(menu->property("labels").toStringList().size()));
    const QStringList cut = text_fit::cutOnceStill(box);
    reading.shot(t.item(), u"recipe-menu"_s);
    QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_s)));
    const QRectF area = box->mapRectToScene(QRectF(0, 0, box->width(), box->height()));
    QVERIFY2(area.left() >= 0 && area.right() <= reading.width(),
             qPrintable(u"%1..%2"_s.arg(area.left()).arg(area.right())));
    QMetaObject::invokeMethod(menu, "dismiss");
    QTRY_VERIFY(!menu->property("visible").toBool());
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The page follows its holder: a recipe stored through it shows at once, lists of other ids
  // leave the rows alone, and a session that ends takes the rows along.
  void followsTheHolder() {
    Loaded t({{u"a"_s, u"Soup"_s}}, RecipeListShowType::list);
    QVERIFY2(t.page, qPrintable(t.harness->problems().join(u'\n')));
    auto& recipes = t.world->h->recipes;
    QSignalSpy resets(t.logic->model(), &QAbstractItemModel::modelReset);
    RecipeInfo bread = RecipeInfo::newRecipe();
    bread.uid = u"b"_s;
    bread.recipeName = u"Bread"_s;
    recipes.insertRecipe(bread);
    QCOMPARE(t.list->property("count").toInt(), 2);
    QCOMPARE(t.logic->totalCount(), 2);

    t.world->db->recipeDao().delBean(u"b"_s, false);  // behind the holder's back
    Q_EMIT recipes.listsChanged({RecipeController::TAG_CHECK_LIST});
    QCOMPARE(t.list->property("count").toInt(), 2);
    QCOMPARE(resets.size(), 0);

    // The session ends: Session lets go, and the page shows nothing of it.
    t.world->h.reset();
    QCOMPARE(t.logic->recipes(), nullptr);
    QCOMPARE(t.list->property("count").toInt(), 0);
    QVERIFY(t.logic->isEmpty());
    SL_VERIFY_NO_QML_PROBLEMS(*t.harness);
  }

  // The logic on its own, as a test or another page's C++ makes it: a holder set as its
  // property, the filter narrowing without resetting the model.
  void logicOverAHolder() {
    QmlPageHarness harness;
    CardWorld world;
    store(world, {{u"a"_s, u"Tomato soup"_s}, {u"b"_s, u"Pancakes"_s}, {u"c"_s, u"Soup"_s, false, u"tang"_s}});
    RecipeListPageLogic logic;
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    QVERIFY(logic.isEmpty());  // no holder, no rows
    logic.setRecipes(&world.h->recipes);
    QCOMPARE(logic.totalCount(), 3);
    QSignalSpy resets(logic.model(), &QAbstractItemModel::modelReset);
    QSignalSpy listChanged(&logic, &RecipeListPageLogic::listChanged);
    for (const QString& typed : {u"s"_s, u"so"_s, u"sou"_s, u"soup"_s}) logic.setFilterText(typed);
    QStringList soups = shownUids(*logic.model());
    soups.sort();
    QCOMPARE(soups, (QStringList{u"a"_s, u"c"_s}));
    QCOMPARE(resets.size(), 0);  // rows left; nothing rebuilt
    QCOMPARE(listChanged.size(), 4);
    logic.setFilterText(u"TANG"_s);
    QCOMPARE(shownUids(*logic.model()), QStringList{u"c"_s});
    QCOMPARE(logic.model()->uidAt(0), u"c"_s);
    QCOMPARE(logic.model()->uidAt(1), QString());
    logic.setFilterText(u"xyz"_s);
    QVERIFY(logic.isFilteredEmpty());
    QVERIFY(!logic.isEmpty());

    // The rows are the holder's, in its list order.
    logic.setFilterText(QString());
    QStringList order;
    for (const auto& row : world.h->recipes.sortedShowRecipeInfoList()) order << row->id;
    QCOMPARE(shownUids(*logic.model()), order);

    logic.setRecipes(nullptr);
    QVERIFY(logic.isEmpty());
  }

  // A cover's star follows the holder's star changes of its own recipe; without a holder the
  // star the list was loaded with stands. Handed to another recipe of the same star, it tells
  // of no change (the badge's bindings stay asleep).
  void starFollowsTheHolder() {
    QmlPageHarness harness;
    CardWorld world;
    store(world, {{u"a"_s, u"Soup"_s}, {u"b"_s, u"Bread"_s, true}, {u"c"_s, u"Cake"_s}, {u"d"_s, u"Dal"_s, true}});
    RecipeStarState star;
    star.setRecipeId(u"a"_s);
    star.setIsStarred(true);
    QVERIFY(star.starred());  // nothing to ask yet
    star.setRecipes(&world.h->recipes);
    QVERIFY(!star.starred());
    QSignalSpy changed(&star, &RecipeStarState::starredChanged);
    star.setRecipeId(u"c"_s);
    QCOMPARE(changed.size(), 0);
    star.setRecipeId(u"d"_s);
    QCOMPARE(changed.size(), 1);
    QVERIFY(star.starred());
    star.setRecipeId(u"b"_s);
    QCOMPARE(changed.size(), 1);
    star.setRecipeId(u"a"_s);
    QCOMPARE(changed.size(), 2);
    QVERIFY(!star.starred());
    changed.clear();
    world.h->recipes.updateRecipeTodo(u"b"_s, std::nullopt);  // another recipe's star
    QCOMPARE(changed.size(), 0);
    world.h->recipes.updateRecipeTodo(u"a"_s, MicroTime::fromSeconds(5));
    QCOMPARE(changed.size(), 1);
    QVERIFY(star.starred());
    world.h.reset();  // the session ends
    QVERIFY(star.starred());  // the loaded star again
    QCOMPARE(star.recipes(), nullptr);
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
