// The home card pages loaded from their QML files over real holders on an in-memory
// database: each card and settings page shows, reacts to its controls, and raises no QML
// warning.

#include "page_input.h"
#include "card_world.h"
#include "plan_test_helpers.h"
#include "model_watch.h"

#include "app/later_services.h"
#include "app/app.h"
#include "app/app_services.h"
#include "app/navigation/navigator.h"
#include "app/session/session_parts.h"
#include "app/shell/app_shell_ports.h"
#include "controller/i_analytics_recorder.h"
#include "data/net/oauth_login_help.h"
#include "data/settings/base_kv_data_data.h"
#include "recipe_web_importer/import_network.h"
#include "base/util/date_util.h"
#include "pager/home/home_pager_logic.h"
#include "pager/main/main_pager_logic.h"
#include "pager/home_card/card_pager_logic.h"
#include "pager/home_card/home_card_row_picture.h"
#include "view/kit/overlay_dialog_host.h"
#include "pager/home_card/home_card_settings_logic.h"
#include "qml_page_harness.h"
#include "view/image/savorlark_image_provider.h"
#include "view/theme/theme_state.h"

#include "base/util/links.h"
#include "view/services/qml_services.h"

#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QQuickItem>
#include <QStyleHints>
#include <QSignalSpy>
#include <QTest>

#include <cmath>

using namespace Qt::StringLiterals;

namespace {

QVariantMap holders(CardWorld& w) {
  return {{u"recipes"_s, QVariant::fromValue<QObject*>(&w.h->recipes)},
          {u"tags"_s, QVariant::fromValue<QObject*>(&w.h->tags)},
          {u"plans"_s, QVariant::fromValue<QObject*>(&w.h->plans)},
          {u"buyTodo"_s, QVariant::fromValue<QObject*>(&w.h->buyTodo)}};
}

// Every item under root, through the visual tree (view delegates have no QObject parent)
// and the QObject tree alike.
void collect(QObject* root, QList<QObject*>& out) {
  if (!root || out.contains(root)) return;
  out << root;
  for (QObject* child : root->children()) collect(child, out);
  if (auto* item = qobject_cast<QQuickItem*>(root))
    for (QQuickItem* child : item->childItems()) collect(child, out);
}

QList<QObject*> named(QObject* root, const QString& objectName) {
  QList<QObject*> all, out;
  collect(root, all);
  for (QObject* o : all)
    if (o->objectName() == objectName) out << o;
  return out;
}

// Every visible text of the items of that name.
QStringList texts(QObject* root, const QString& objectName) {
  QStringList out;
  for (QObject* o : named(root, objectName)) {
    auto* item = qobject_cast<QQuickItem*>(o);
    if (item && item->isVisible()) out << item->property("text").toString();
  }
  return out;
}

QQuickItem* itemNamed(QObject* root, const QString& objectName) {
  for (QObject* o : named(root, objectName))
    if (auto* item = qobject_cast<QQuickItem*>(o)) return item;
  return nullptr;
}

bool click(QObject* root, const QString& objectName) {
  QQuickItem* button = itemNamed(root, objectName);
  return button && QMetaObject::invokeMethod(button, "clicked");
}

// A harness whose engine shows the program's pictures and icons.
std::unique_ptr<QmlPageHarness> harnessWithImages() {
  auto harness = std::make_unique<QmlPageHarness>();
  harness->engine().addImageProvider(QString::fromLatin1(SavorlarkImageProvider::kId), new SavorlarkImageProvider);
  return harness;
}

QString w_firstRecipe(CardWorld& w) {
  const auto& rows = w.h->recipes.showRecipeList();
  return rows.isEmpty() ? QString() : rows.first()->id;
}

// A notebook with something in every card, every card shown.
void fillNotebook(CardWorld& w) {
  KVData::instance().setHomeCardList({{HomeCardType::recipe, 1},
                                      {HomeCardType::plan, 1},
                                      {HomeCardType::buy_list, 1},
                                      {HomeCardType::star_recipe, 1},
                                      {HomeCardType::no_tag_recipe, 1}});
  const QStringList ids = w.addRecipes(25, u"菜"_s);
  w.addTag(u"汤"_s);
  w.h->loadAll();
  w.h->recipes.updateRecipeTodo(ids.at(0), MicroTime::fromSeconds(1709700000));
  w.h->recipes.updateRecipeTodo(ids.at(1), MicroTime::fromSeconds(1709710000));
  const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
  w.h->plans.addPlanRecipe(today, u"午餐"_s, u"番茄炒蛋"_s);
  w.h->plans.addNote(today + PlanController::kDayMs, u"<b>买菜</b>"_s, {});
  BuyTodoInfo eggs;
  eggs.type = BuyTodoInfo::kTypeSingle;
  eggs.singFoodInfo = TodoFoodInfo{false, u"鸡蛋"_s, u"6个"_s, std::nullopt, std::nullopt};
  w.h->buyTodo.addFoodToList(eggs);
}

// Only the untagged card is shown, and the notebook has a tag (so untagged recipes count).
void showOnlyTheUntaggedCard(CardWorld& w) {
  KVData::instance().setHomeCardList({{HomeCardType::no_tag_recipe, 1},
                                      {HomeCardType::recipe, 0},
                                      {HomeCardType::plan, 0},
                                      {HomeCardType::buy_list, 0},
                                      {HomeCardType::star_recipe, 0}});
  w.addTag(u"汤"_s);
}

template <typename T> void registerHolder(T* holder) {
  ServiceRegistry::global().put<T>(std::shared_ptr<T>(holder, [](T*) {}), {}, true);
}

// The program's shell ports over a world's session, with the world's sync.
class WorldShellPorts : public AppShellPorts {
public:
  WorldShellPorts(CardWorld& w, SessionParts& session)
      : AppShellPorts({KVData::instance(), NoSqlData::instance(), *Navigator::instance(), AppFileManager::instance(),
                       *App::instance(), session,
                       ImportNetwork::instance(), OauthLoginHelp::instance(), BaseKvDataData::instance(), m_later}),
        m_w(w) {}
  HomeSyncPorts& homeSync() override { return *m_w.sync; }

private:
  // Nothing built later: the world's sync stands in for the user controller.
  static inline LaterServices m_later;
  CardWorld& m_w;
};

// The home page as the program shows it: on the navigator's stack under the dialog layer,
// over a session of the world's holders.
struct HomeWindow {
  std::unique_ptr<QmlPageHarness> harness = harnessWithImages();
  CardWorld w;
  std::shared_ptr<WorldSession> session = std::make_shared<WorldSession>(w);
  std::unique_ptr<QObject> root;
  QQuickItem* item = nullptr;
  OverlayDialogHost* dialogs = nullptr;

  explicit HomeWindow(const std::function<void(CardWorld&)>& fill = {}) {
    if (fill) fill(w);
    w.h->loadAll();
    ServiceRegistry::global().replace<SessionParts>(session);
    harness->provide<MainShellPorts>(std::make_shared<WorldShellPorts>(w, *session));
    registerHolder(&w.h->recipes);
    registerHolder(&w.h->tags);
    registerHolder(&w.h->plans);
    registerHolder(&w.h->buyTodo);
    root = harness->loadText(QmlPageHarness::kNavigatorLayer);
    item = qobject_cast<QQuickItem*>(root.get());
    if (!item) return;
    item->window()->resize(700, 900);
    item->setSize({700, 900});
    dialogs = qvariant_cast<QObject*>(item->property("overlay"))->findChild<OverlayDialogHost*>();
    Navigator::instance()->replaceAll(QmlPageHarness::moduleUrl(u"pager/home/HomePager.qml"_s));
    settleTransition();
  }
  // The stack takes no input while a page fades in.
  void settleTransition() const {
    harness->settle();
    QVERIFY(page_input::waitStill(item->window()));
    harness->settle();
  }
  ~HomeWindow() { Navigator::instance()->attach(nullptr); }
  [[nodiscard]] QQuickItem* find(const QString& name) const { return QmlPageHarness::findItem(item, name); }
  [[nodiscard]] QQuickItem* shown(const QString& name) const {
    QList<QObject*> all;
    collect(item, all);
    for (QObject* o : all) {
      auto* candidate = qobject_cast<QQuickItem*>(o);
      if (candidate && o->objectName() == name && candidate->isVisible()) return candidate;
    }
    return nullptr;
  }
  [[nodiscard]] QString route() const { return Navigator::instance()->currentRouteName(); }
  [[nodiscard]] QObject* top() const { return Navigator::instance()->currentItem(); }
  [[nodiscard]] CardPagerLogic* cards() const {
    auto* pager = find(u"homeCardPager"_s);
    return pager ? pager->property("logic").value<CardPagerLogic*>() : nullptr;
  }
  [[nodiscard]] QQuickItem* cardList() const { return find(u"cardList"_s); }
};

void tapItem(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton) {
  QVERIFY(target);
  page_input::waitStill(target->window());
  const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
  QTest::mouseClick(target->window(), button, {}, centre.toPoint());
}

// A mouse drag on the window from a point, down by dy in small steps, released or not.
void dragDown(QQuickWindow* window, QPoint from, int dy, bool release = true) {
  QTest::mousePress(window, Qt::LeftButton, {}, from);
  for (int moved = 8; moved <= dy; moved += 8) {
    QTest::mouseMove(window, from + QPoint(0, moved), 16);
  }
  if (release) QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, dy), 16);
}

// What a recipe row shows in its cover's box, read from the window: the box's top left
// pixel (outside its rounded corner), a point on the middle of its left edge (away from an
// error picture's glyph in the middle) and its centre.
struct CoverLook {
  QRgb corner = 0;
  QRgb edge = 0;
  QRgb centre = 0;
};
CoverLook coverLook(HomeCardRowPicture* row) {
  const QImage shot = row->window()->grabWindow();
  const QRectF box = row->coverRect();
  const auto at = [&](QPointF p) { return shot.pixelColor(row->mapToScene(p).toPoint()).rgb(); };
  return {at(box.topLeft()), at(QPointF(box.left() + 6, box.center().y())), at(box.center())};
}

// Within a JPEG's error of a colour.
bool closeTo(QRgb seen, const QColor& colour) {
  const QColor c(seen);
  return std::abs(c.red() - colour.red()) < 12 && std::abs(c.green() - colour.green()) < 12 &&
         std::abs(c.blue() - colour.blue()) < 12;
}

}  // namespace

class TestHomeCardPages : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void cardPagerShowsEveryCard() {
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    fillNotebook(w);
    auto page = harness.load(u"pager/home_card/HomeCardPager.qml"_s, holders(w));
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* logic = page->property("logic").value<CardPagerLogic*>();
    QVERIFY(logic);
    // The update card's download link opens through the window's links.
    QCOMPARE(logic->property("links").value<QObject*>(), QmlServices::of(harness.engine()).handed<Links>());
    auto* list = itemNamed(page.get(), u"cardList"_s);
    QVERIFY(list);
    const QStringList kinds = logic->model()->kinds();
    for (const QString& kind : {u"firstTip"_s, u"recent"_s, u"planHead"_s, u"planDay"_s, u"buyHead"_s, u"buyRow"_s,
                                u"starHead"_s, u"starRow"_s, u"noTagHead"_s, u"noTagRow"_s})
      QVERIFY2(kinds.contains(kind), qPrintable(kind));
    QCOMPARE(list->property("count").toInt(), kinds.size());
    harness.settle();
    // The titles of the cards near the top were made; the rest as the list scrolls.
    QStringList titles = texts(page.get(), u"cardTitle"_s);
    QVERIFY2(titles.contains(u"计划"_s), qPrintable(titles.join(u',')));
    QVERIFY(titles.contains(u"最近"_s));
    QVERIFY(texts(page.get(), u"planNote"_s).contains(u"✎ <b>买菜</b>"_s));  // plain text, never markup
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, logic->model()->firstRowOf(u"noTagHead"_s)),
                              Q_ARG(int, 0));
    harness.settle();
    titles = texts(page.get(), u"cardTitle"_s);
    QVERIFY2(titles.contains(u"无分类菜谱列表(25)"_s), qPrintable(titles.join(u',')));
    // A starred recipe's row: a tap opens that recipe, a right click asks for its menu.
    const int starRow = logic->model()->firstRowOf(u"starRow"_s);
    const QVariantMap shown = logic->model()->row(starRow);
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, starRow), Q_ARG(int, 0));
    harness.settle();
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, starRow));
    QVERIFY(row);
    QTRY_COMPARE(row->property("shownLines").toStringList().value(0), shown.value(u"name"_s).toString());
    QSignalSpy opened(page.get(), SIGNAL(openRecipe(QString)));
    tapItem(row);
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.first().first().toString(), shown.value(u"uid"_s).toString());
    QVERIFY(named(page.get(), u"starMenu"_s).isEmpty());  // made at its first use
    tapItem(row, Qt::RightButton);
    QObject* menu = named(page.get(), u"starMenu"_s).value(0);
    QVERIFY(menu);
    QTRY_VERIFY(menu->property("opened").toBool());
    QCOMPARE(menu->property("headText").toString(), shown.value(u"name"_s).toString());
    QCOMPARE(menu->property("recipeId").toString(), shown.value(u"uid"_s).toString());
    QCOMPARE(opened.size(), 1);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A starred row says how long ago it was starred, and says it anew as time passes while it
  // is shown: "5秒前" becomes "2分钟前" at the clock's next step, without a rebuild.
  void starredTimeMovesOnWhileShown() {
    QmlPageHarness harness;
    FixedClock* clock = &harness.env().clock();
    CardWorld w;
    KVData::instance().setHomeCardList({{HomeCardType::star_recipe, 1},
                                        {HomeCardType::recipe, 0},
                                        {HomeCardType::plan, 0},
                                        {HomeCardType::buy_list, 0},
                                        {HomeCardType::no_tag_recipe, 0}});
    const QStringList ids = w.addRecipes(1, u"菜"_s);
    w.h->loadAll();
    w.h->recipes.updateRecipeTodo(ids.at(0), MicroTime::fromUs(clock->nowUs() - 5'000'000));
    auto page = harness.load(u"pager/home_card/HomeCardPager.qml"_s, holders(w));
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* logic = page->property("logic").value<CardPagerLogic*>();
    auto* list = itemNamed(page.get(), u"cardList"_s);
    QVERIFY(logic && list);
    harness.settle();
    const int starRow = logic->model()->firstRowOf(u"starRow"_s);
    QVERIFY(starRow >= 0);
    QQuickItem* row = nullptr;
    QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, starRow));
    QVERIFY(row);
    QCOMPARE(row->property("shownLines").toStringList().value(1), u"5秒前"_s);
    clock->advanceMs(115'000);
    logic->rereadRelativeTimes();
    QCOMPARE(row->property("subtitle").toString(), u"2分钟前"_s);
    QTRY_COMPARE(row->property("shownLines").toStringList().value(1), u"2分钟前"_s);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A long untagged card scrolled from its top to its end: its rows are a handful of items
  // made once and reused, and each shows the recipe of the place it stands at (a reused row
  // never keeps its last recipe's name or picture). A cover shows once decoded at the row's
  // size, a recipe without one shows the placeholder.
  void longCardReusesItsRows() {
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    showOnlyTheUntaggedCard(w);
    AppFileManager::instance().initUserPath(u"cook"_s);
    QImage pic(300, 100, QImage::Format_RGB32);
    pic.fill(Qt::darkGreen);
    QVERIFY(pic.save(AppFileManager::instance().imagePath() + u"wide.jpg"_s, "JPG"));
    for (const auto& [name, cover] : {std::pair{u"有图"_s, u"local_wide.jpg"_s}, {u"坏图"_s, u"local_gone.jpg"_s}}) {
      RecipeInfo r = RecipeInfo::newRecipe();
      r.recipeName = name;
      r.coverUri = cover;
      w.db->recipeDao().addBean(r);
    }
    w.addRecipes(240, u"菜"_s);
    w.h->loadAll();
    auto page = harness.load(u"pager/home_card/HomeCardPager.qml"_s, holders(w));
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* logic = page->property("logic").value<CardPagerLogic*>();
    auto* list = itemNamed(page.get(), u"cardList"_s);
    HomeCardFeedModel* model = logic->model();
    const int first = model->firstRowOf(u"noTagRow"_s);
    QVERIFY(first >= 0);
    QCOMPARE(model->kinds().count(u"noTagRow"_s), 242);

    const auto rowItem = [&](int index) {
      QQuickItem* item = nullptr;
      QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
      return item;
    };
    QList<QPointer<QQuickItem>> made;
    QStringList wrong;
    const auto checkShownRows = [&] {
      // A frame: the rows draw what they were given since the last one.
      list->window()->grabWindow();
      const qreal top = list->property("contentY").toReal();
      for (int i = first; i < first + 242; ++i) {
        QQuickItem* row = rowItem(i);
        if (!row || !row->isVisible() || row->y() + row->height() < top || row->y() > top + list->height()) continue;
        if (!made.contains(row)) made << row;
        const QString name = row->property("shownLines").toStringList().value(0);
        if (name != model->row(i).value(u"name"_s).toString()) wrong << QString::number(i) + u": "_s + name;
      }
    };
    while (!list->property("atYEnd").toBool()) {
      list->setProperty("contentY", list->property("contentY").toReal() + 250);
      QMetaObject::invokeMethod(list, "forceLayout");
      harness.settle();
      checkShownRows();
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u", "_s)));
    // About two screens of rows for 242 recipes, none of them thrown away on the way.
    QVERIFY2(made.size() < 30, qPrintable(QString::number(made.size())));
    QVERIFY(std::all_of(made.cbegin(), made.cend(), [](const QPointer<QQuickItem>& row) { return !row.isNull(); }));

    // The pictures, wherever their rows stand: the cover drawn in its box with the corners
    // rounded off on the card, a cover that cannot be read as the provider's error picture on
    // the placeholder's colour, a recipe without one as the placeholder.
    const auto rowNamed = [&](const QString& name) {
      for (int i = first; i < first + 242; ++i)
        if (model->row(i).value(u"name"_s).toString() == name) return i;
      return -1;
    };
    for (const QString& name : {u"有图"_s, u"坏图"_s, u"菜7"_s}) {
      const int index = rowNamed(name);
      QVERIFY2(index >= 0, qPrintable(name));
      QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, index), Q_ARG(int, 0));
      harness.settle();
      auto* row = qobject_cast<HomeCardRowPicture*>(rowItem(index));
      QVERIFY(row);
      if (name != u"菜7"_s) {
        QTRY_VERIFY(row->coverReady());
      } else {
        QVERIFY(row->coverSource().isEmpty());
        QVERIFY(!row->coverReady());
      }
      harness.settle();
      const CoverLook look = coverLook(row);
      QCOMPARE(look.corner, row->cardFill().rgb());
      if (name == u"有图"_s) {
        QVERIFY2(closeTo(look.centre, Qt::darkGreen), qPrintable(QColor(look.centre).name()));
        QVERIFY2(closeTo(look.edge, Qt::darkGreen), qPrintable(QColor(look.edge).name()));
      } else {
        QCOMPARE(look.edge, row->placeholder().rgb());
      }
    }
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // Rows that show the same picture at the same size ask the provider for it once, and every
  // row still waiting gets it, even when the row that asked first is gone before it comes.
  void rowsShareOnePictureRequest() {
    struct CountingProvider : SavorlarkImageProvider {
      int asked = 0;
      QQuickImageResponse* requestImageResponse(const QString& id, const QSize& size) override {
        ++asked;
        return SavorlarkImageProvider::requestImageResponse(id, size);
      }
    };
    QmlPageHarness harness;
    auto* provider = new CountingProvider;
    harness.engine().addImageProvider(QString::fromLatin1(SavorlarkImageProvider::kId), provider);
    AppFileManager::instance().initPath();
    AppFileManager::instance().initUserPath(u"cook"_s);
    QImage pic(300, 100, QImage::Format_RGB32);
    pic.fill(Qt::darkGreen);
    QVERIFY(pic.save(AppFileManager::instance().imagePath() + u"shared.jpg"_s, "JPG"));
    auto page = harness.loadText(
        "import QtQuick\nimport Savorlark\n"
        "Column { width: 360\n"
        "  HomeCardRowLook { id: rowLook }\n"
        "  Repeater { model: 3\n"
        "    HomeCardRecipeItem { width: 360; look: rowLook; name: 'Soup ' + index } } }");
    auto* root = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    QList<QPointer<HomeCardRowPicture>> rows;
    for (QQuickItem* child : root->childItems())
      if (auto* row = qobject_cast<HomeCardRowPicture*>(child)) rows << row;
    QCOMPARE(rows.size(), 3);
    // The frame where the rows ask; the answer comes in a later pass of the event loop.
    for (const auto& row : rows) row->setProperty("cover", u"local_shared.jpg"_s);
    root->window()->grabWindow();
    QCOMPARE(provider->asked, 1);
    QVERIFY(!rows.first()->coverReady());
    delete rows.takeFirst().data();
    QTRY_VERIFY(std::all_of(rows.cbegin(), rows.cend(), [](const auto& row) { return row && row->coverReady(); }));
    QCOMPARE(provider->asked, 1);
    harness.settle();
    for (const auto& row : rows) {
      const CoverLook look = coverLook(row);
      QVERIFY2(closeTo(look.centre, Qt::darkGreen), qPrintable(QColor(look.centre).name()));
    }
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A recipe row's cover that cannot be read shows the error glyph on the placeholder's
  // colour, the look of a cover still loading, not on the row's ground, light and dark; the
  // rounded corners show the ground.
  void brokenCoverLooksLikeLoading_data() {
    QTest::addColumn<int>("appearance");
    QTest::newRow("light") << 1;
    QTest::newRow("dark") << 2;
  }
  void brokenCoverLooksLikeLoading() {
    QFETCH(int, appearance);
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    AppFileManager::instance().initPath();
    AppFileManager::instance().initUserPath(u"1"_s);
    auto page = harness.loadText(
        "import QtQuick\nimport Savorlark\n"
        "Rectangle { property var theme: Theme; color: 'red'\n"
        "  HomeCardRowLook { id: look }\n"
        "  HomeCardRecipeItem { objectName: 'row'; width: 360; look: look; name: 'Soup'; cover: 'local_no_such_cover.jpg' } }");
    auto* root = qobject_cast<QQuickItem*>(page.get());
    QVERIFY2(root, qPrintable(harness.problems().join(u'\n')));
    root->property("theme").value<QObject*>()->setProperty("appearanceOverride", appearance);
    auto* row = qobject_cast<HomeCardRowPicture*>(QmlPageHarness::findItem(root, u"row"_s));
    QVERIFY(row);
    QTRY_VERIFY(row->coverReady());
    harness.settle();
    const CoverLook look = coverLook(row);
    QCOMPARE(look.edge, row->placeholder().rgb());
    QCOMPARE(look.corner, row->pageFill().rgb());
    QVERIFY(row->placeholder() != row->pageFill());
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A recipe row draws its name on up to two lines, the last one elided when the name goes
  // on, and its date on one line below it.
  void recipeRowLaysOutItsTexts_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("subtitle");
    QTest::addColumn<int>("nameLines");
    QTest::addColumn<bool>("nameElided");
    QTest::addColumn<bool>("dateElided");
    const QString longName = QString(u"番茄炒蛋"_s).repeated(12);
    QTest::newRow("name and date") << u"Soup"_s << u"3天前"_s << 1 << false << false;
    QTest::newRow("no date") << u"Soup"_s << QString() << 1 << false << false;
    QTest::newRow("long name: two lines, the second elided") << longName << u"3天前"_s << 2 << true << false;
    QTest::newRow("words wrap at their spaces") << u"Rice with peas"_s << QString() << 2 << false << false;
    QTest::newRow("long date: one line, elided") << u"Soup"_s << u"2024-03-01 "_s.repeated(8) << 1 << false << true;
  }
  void recipeRowLaysOutItsTexts() {
    QFETCH(QString, name);
    QFETCH(QString, subtitle);
    QFETCH(int, nameLines);
    QFETCH(bool, nameElided);
    QFETCH(bool, dateElided);
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    auto page = harness.loadText(
        "import QtQuick\nimport Savorlark\n"
        "Item { property alias row: row\n"
        "  HomeCardRowLook { id: look }\n"
        "  HomeCardRecipeItem { id: row; width: 280; look: look } }");
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* row = page->property("row").value<HomeCardRowPicture*>();
    QVERIFY(row);
    row->setName(name);
    row->setSubtitle(subtitle);
    row->window()->grabWindow();
    const QStringList lines = row->shownLines();
    QCOMPARE(lines.size(), nameLines + (subtitle.isEmpty() ? 0 : 1));
    const QStringList nameShown = lines.mid(0, nameLines);
    QVERIFY2(nameShown.last().endsWith(u'…') == nameElided, qPrintable(lines.join(u"|"_s)));
    if (!nameElided) QCOMPARE(nameShown.join(u' '), name);
    if (!subtitle.isEmpty()) {
      QCOMPARE(lines.last().endsWith(u'…'), dateElided);
      if (!dateElided) QCOMPARE(lines.last(), subtitle);
    }
    // What was drawn is the row's size at the window's ratio.
    QCOMPARE(row->picture().size(), (row->size() * row->window()->effectiveDevicePixelRatio()).toSize());
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The trailing button whose picture the row draws: the keyboard reaches it, the row draws its
  // ring while it has the keyboard and Space presses it.
  void recipeRowDrawsItsButtonRing() {
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    auto page = harness.loadText(
        "import QtQuick\nimport Savorlark\n"
        "Item { id: top; property alias row: row; property alias button: button; property int pressed: 0\n"
        "  HomeCardRowLook { id: look }\n"
        "  HomeCardRecipeItem { id: row; width: 360; look: look; name: 'Soup'; inset: 12\n"
        "    iconSource: look.tagIcon\n"
        "    trailing: HomeCardRowButton { id: button; look: look; onActivated: top.pressed++ } } }");
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* row = page->property("row").value<HomeCardRowPicture*>();
    auto* button = page->property("button").value<QQuickItem*>();
    QVERIFY(row && button);
    harness.settle();
    const QRectF box = row->trailingRect();
    QVERIFY(box.width() > 0);
    const auto ringPixel = [&] {
      return row->picture().pixelColor(QPointF(box.left() + 1, box.center().y()).toPoint()).rgb();
    };
    const QRgb ring = row->ringColor().rgb();
    QVERIFY(ringPixel() != ring);
    button->forceActiveFocus();
    row->window()->grabWindow();
    QVERIFY(row->ring());
    QCOMPARE(ringPixel(), ring);
    QTest::keyClick(row->window(), Qt::Key_Space);
    QCOMPARE(page->property("pressed").toInt(), 1);
    button->setFocus(false);
    row->window()->grabWindow();
    QVERIFY(ringPixel() != ring);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // With the scroll bar shown, the cards and every row end before it, and the cards' box
  // behind the rows never reaches past the rows' own width; without a bar they use the
  // whole width.
  void cardsLeaveTheScrollBarItsRoom_data() {
    QTest::addColumn<int>("recipes");
    QTest::newRow("long card, bar shown") << 60;
    QTest::newRow("short page, no bar") << 0;
  }
  void cardsLeaveTheScrollBarItsRoom() {
    QFETCH(int, recipes);
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    KVData::instance().setHomeCardList({{HomeCardType::no_tag_recipe, 1},
                                        {HomeCardType::recipe, 1},
                                        {HomeCardType::plan, 0},
                                        {HomeCardType::buy_list, 0},
                                        {HomeCardType::star_recipe, 0}});
    w.addTag(u"汤"_s);
    w.addRecipes(recipes, u"菜"_s);
    w.h->loadAll();
    auto page = harness.load(u"pager/home_card/HomeCardPager.qml"_s, holders(w));
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* list = itemNamed(page.get(), u"cardList"_s);
    auto* bar = itemNamed(page.get(), u"cardScrollBar"_s);
    auto* box = itemNamed(page.get(), u"cardBox"_s);
    QVERIFY(list && bar && box);
    QCOMPARE(bar->isVisible(), recipes > 0);
    const qreal end = bar->isVisible() ? bar->mapToItem(list, QPointF(0, 0)).x() : list->width();
    QVERIFY2(box->mapToItem(list, QPointF(box->width(), 0)).x() <= end - 12,
             qPrintable(QString::number(box->mapToItem(list, QPointF(box->width(), 0)).x())));
    auto* content = list->property("contentItem").value<QQuickItem*>();
    int rows = 0;
    for (QQuickItem* row : content->childItems()) {
      if (row == box || !row->isVisible()) continue;
      ++rows;
      QVERIFY2(row->x() + row->width() <= end, qPrintable(QString::number(row->x() + row->width())));
    }
    QVERIFY(rows > 2);
    if (!bar->isVisible()) QCOMPARE(box->width(), list->width() - 24);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // The first frame makes only the rows it shows; once it is drawn, the list makes its margin
  // of rows below the fold, so their covers are decoding before the user scrolls to them.
  void rowsBelowTheFoldFollowTheFirstFrame() {
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    showOnlyTheUntaggedCard(w);
    w.addRecipes(60, u"菜"_s);
    w.h->loadAll();
    auto page = harness.load(u"pager/home_card/HomeCardPager.qml"_s, holders(w));
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* list = itemNamed(page.get(), u"cardList"_s);
    QVERIFY(list);
    const auto rowsBelow = [&] {
      int below = 0;
      const qreal bottom = list->property("contentY").toReal() + list->height();
      for (QQuickItem* row : list->property("contentItem").value<QQuickItem*>()->childItems())
        if (row->isVisible() && row->y() >= bottom) ++below;
      return below;
    };
    QTRY_VERIFY(page->property("pastFirstFrame").toBool());
    harness.settle();
    QVERIFY(list->property("cacheBuffer").toInt() > 0);
    QVERIFY2(rowsBelow() > 0, qPrintable(QString::number(rowsBelow())));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // Pictures of the card page, light and dark, for a person to look at (not a check).
  void screenshots_data() {
    QTest::addColumn<bool>("filled");
    QTest::newRow("notebook") << true;
    QTest::newRow("empty") << false;
  }
  void screenshots() {
    QFETCH(bool, filled);
    const QString dir = qEnvironmentVariable("SAVORLARK_SHOT_DIR");
    if (dir.isEmpty()) QSKIP("set SAVORLARK_SHOT_DIR to write pictures of the card page");
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    // Starred rows with a cover, with one that cannot be read and with none.
    AppFileManager::instance().initUserPath(u"shots"_s);
    QImage pic(300, 200, QImage::Format_RGB32);
    pic.fill(Qt::darkCyan);
    QVERIFY(pic.save(AppFileManager::instance().imagePath() + u"shot.jpg"_s, "JPG"));
    for (const auto& [name, cover] : {std::pair{u"有图"_s, u"local_shot.jpg"_s}, {u"坏图"_s, u"local_gone.jpg"_s}}) {
      if (!filled) break;
      RecipeInfo r = RecipeInfo::newRecipe();
      r.recipeName = name;
      r.coverUri = cover;
      r.todoTime = MicroTime::fromSeconds(1709800000);
      w.db->recipeDao().addBean(r);
    }
    if (filled)
      fillNotebook(w);
    else
      w.h->loadAll();
    auto theme = harness.loadText("import QtQuick\nimport Savorlark\nQtObject { property var theme: Theme }\n");
    auto page = harness.load(u"pager/home_card/HomeCardPager.qml"_s, holders(w));
    auto* item = qobject_cast<QQuickItem*>(page.get());
    auto* list = itemNamed(page.get(), u"cardList"_s);
    const auto shoot = [&](const QString& name) {
      harness.settle();
      QTest::qWait(300);  // a picture for looking at: the cards' fades end first
      item->window()->grabWindow().save(dir + u"/"_s + name + u".png"_s);
    };
    for (const int width : {720, 1280}) {
      item->window()->resize(width, 1000);
      item->setSize(QSizeF(width, 1000));
      for (const int mode : {1, 2}) {
        theme->property("theme").value<QObject*>()->setProperty("appearanceOverride", mode);
        list->setProperty("contentY", list->property("originY"));
        const QString look = (filled ? u""_s : u"empty_"_s) + (mode == 1 ? u"light_"_s : u"dark_"_s) + QString::number(width);
        shoot(u"cards_"_s + look);
        list->setProperty("contentY", list->property("originY").toReal() + 900);
        shoot(u"cards_scrolled_"_s + look);
      }
    }
    item->setVisible(false);
    for (const QString& other : {u"SetHomeCardPager"_s, u"ChangeThemeCard"_s}) {
      if (!filled) break;
      auto shown = harness.load(u"pager/home_card/"_s + other + u".qml"_s);
      auto* otherItem = qobject_cast<QQuickItem*>(shown.get());
      otherItem->setSize(QSizeF(720, 1000));
      shoot(other);
      otherItem->setVisible(false);
    }
  }

  // Tab on the cards shows one ring: the focused button's, not also one around the list of
  // cards that holds it.
  void oneFocusRingAtATime() {
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    w.h->loadAll();
    auto page = harness.loadInWindow(u"pager/home_card/HomeCardPager.qml"_s, holders(w));
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* root = qobject_cast<QQuickItem*>(page.get());
    root->window()->resize(1280, 800);
    root->setSize(QSizeF(1280, 800));
    harness.settle();
    QQuickItem* list = QmlPageHarness::findItem(root, u"cardList"_s);
    QVERIFY(list);
    list->forceActiveFocus(Qt::TabFocusReason);
    harness.settle();
    // The list itself with the keyboard (it scrolls by the arrows) shows its ring.
    QVERIFY(QmlPageHarness::findItem(root, u"cardFocus"_s)->isVisible());
    QTest::keyClick(root->window(), Qt::Key_Tab);
    harness.settle();
    QStringList rings;
    const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
      if (!item->isVisible()) return;
      const QMetaProperty border = item->metaObject()->property(item->metaObject()->indexOfProperty("border"));
      if (QObject* b = border.isValid() ? border.read(item).value<QObject*>() : nullptr) {
        if (b->property("width").toReal() == 2 && item->property("color").value<QColor>().alpha() == 0)
          rings << QString::fromLatin1(item->metaObject()->className()) + u' ' + item->objectName() + u' ' +
                       QString::number(item->width()) + u'x' + QString::number(item->height());
      }
      for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(root->window()->contentItem());
    QVERIFY2(rings.size() == 1, qPrintable(rings.join(u", "_s)));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  void welcomeCardClosesForGood() {
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    w.h->loadAll();
    auto page = harness.load(u"pager/home_card/HomeCardPager.qml"_s, holders(w));
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* logic = page->property("logic").value<CardPagerLogic*>();
    QCOMPARE(logic->model()->firstRowOf(u"firstTip"_s), 1);
    harness.settle();
    QVERIFY(click(page.get(), u"firstTipClose"_s));
    QCOMPARE(logic->model()->firstRowOf(u"firstTip"_s), -1);
    QCOMPARE(KVData::instance().isFirstTipClose(), false);
    // No recipe: the recently viewed card shows its hint.
    harness.settle();
    QVERIFY(!texts(page.get(), u"recentEmptyHint"_s).isEmpty());
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  void updateCardOffersAndCloses() {
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    w.h->loadAll();
    UpdateCardLogic::Ports deps;
    deps.buildNumber = 1;
    deps.settings = &KVData::instance();
    deps.fetch = []() -> QCoro::Task<Result<UpdateInfo>> {
      UpdateInfo info;
      info.title = u"有新版本"_s;
      info.subTitle = u"<i>更快</i>"_s;
      info.btnText = u"去下载"_s;
      info.netUrl = u"https://example.invalid/"_s;
      info.code = 2;
      co_return Result<UpdateInfo>{0, std::nullopt, info};
    };
    UpdateCardLogic update(deps);
    runTask(update.updateApp());
    auto page = harness.load(u"pager/home_card/HomeCardPager.qml"_s, holders(w));
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* logic = page->property("logic").value<CardPagerLogic*>();
    // Without an offer the list has no row for the card.
    QCOMPARE(logic->model()->firstRowOf(u"update"_s), -1);
    logic->setUpdateCard(&update);
    harness.settle();
    QVERIFY(logic->model()->firstRowOf(u"update"_s) >= 0);
    // The view makes the new row at its next frame.
    QTRY_VERIFY(itemNamed(page.get(), u"updateCardBox"_s) && itemNamed(page.get(), u"updateCardBox"_s)->isVisible());
    QVERIFY(click(page.get(), u"updateClose"_s));
    QCOMPARE(update.showType(), UpdateCardLogic::ShowType::hide);
    QCOMPARE(KVData::instance().lastNoUpdateCode(), 2);
    harness.settle();
    QCOMPARE(logic->model()->firstRowOf(u"update"_s), -1);
    QVERIFY(!itemNamed(page.get(), u"updateCardBox"_s) || !itemNamed(page.get(), u"updateCardBox"_s)->isVisible());
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // Me → Settings → "首页卡片设置" opens the card list, not a blank page: with the home page
  // made, through its logic (the cards follow at once); before it, over the stored list.
  void cardSettingsFromSettings_data() {
    QTest::addColumn<bool>("homeMade");
    QTest::newRow("home page made") << true;
    QTest::newRow("home page not made yet") << false;
  }
  void cardSettingsFromSettings() {
    QFETCH(bool, homeMade);
    HomeWindow h;
    QVERIFY(h.cards());
    MainPagerLogic main;
    // As the main window hands its logic to the tab pages.
    if (homeMade) h.top()->setProperty("mainLogic", QVariant::fromValue(&main));
    QCOMPARE(main.homeCardLogic() != nullptr, homeMade);
    Navigator::instance()->openPage(QmlPageHarness::moduleUrl(u"pager/my/SetPager.qml"_s),
                                    {{u"mainLogic"_s, QVariant::fromValue(&main)}});
    h.settleTransition();
    QCOMPARE(h.top()->objectName(), u"setPager"_s);
    // The row lies below the fold of the settings list: it is pressed as a click does.
    QVERIFY(h.shown(u"homeCardsRow"_s));
    QVERIFY(QMetaObject::invokeMethod(h.shown(u"homeCardsRow"_s), "clicked"));
    h.settleTransition();
    QCOMPARE(h.top()->objectName(), u"setHomeCardPager"_s);
    QCOMPARE(texts(h.top(), u"cardName0"_s), QStringList{u"最近"_s});
    QCOMPARE(named(h.top(), u"visibility4"_s).isEmpty(), false);
    QVERIFY(click(h.top(), u"visibility0"_s));
    h.harness->settle();
    QCOMPARE(KVData::instance().getHomeCardList().first().show, 0);
    if (homeMade) QCOMPARE(h.cards()->cardList().first().show, 0);
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  void cardSettingsEditTheLiveList() {
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    w.h->loadAll();
    CardPagerLogic cards(w.ports.get());  // the home page's logic, handed over by the route
    QVERIFY(ModelWatch::watchModelsOf(&cards));
    cards.start();
    auto page = harness.load(u"pager/home_card/SetHomeCardPager.qml"_s,
                             {{u"routeArguments"_s, QVariantMap{{u"cardLogic"_s, QVariant::fromValue<QObject*>(&cards)}}}});
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    harness.settle();
    QCOMPARE(texts(page.get(), u"cardName0"_s), QStringList{u"最近"_s});
    QVERIFY(click(page.get(), u"visibility0"_s));
    QCOMPARE(cards.cardList().first().show, 0);
    QVERIFY(KVData::instance().getHomeCardList().first().show == 0);
    // Only the plan, shopping and untagged rows have a settings button.
    harness.settle();
    QStringList withSettings;
    for (int i = 0; i < 5; ++i) {
      auto* b = itemNamed(page.get(), u"settings"_s + QString::number(i));
      if (b && b->isVisible()) withSettings << cards.cardList().at(i).name();
    }
    QCOMPARE(withSettings, (QStringList{u"计划"_s, u"采购清单"_s, u"无分类菜谱列表"_s}));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  void planCardSettings() {
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    auto page = harness.load(u"pager/home_card/SetPlanCardPager.qml"_s);
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* logic = page->property("logic").value<SetPlanCardLogic*>();
    QCOMPARE(logic->index(), 4);
    QCOMPARE(texts(page.get(), u"dayCountLabel"_s), QStringList{u"7天"_s});
    QStringList announced;
    connect(ServiceRegistry::global().find<RefreshHub>().get(), &RefreshHub::refreshed,
            [&](const QString& id) { announced << id; });
    logic->setIndex(5);
    QCOMPARE(KVData::instance().getHomePlanMaxCount(), 0);
    auto* box = itemNamed(page.get(), u"showTypeBox"_s);
    QVERIFY(box);
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 1));
    QCOMPARE(KVData::instance().homeCardShowType(), 1);
    QCOMPARE(announced, (QStringList{u"tag_plan_card"_s, u"tag_plan_card"_s}));
    harness.settle();
    QCOMPARE(texts(page.get(), u"dayCountLabel"_s), QStringList{u"所有"_s});
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  void shoppingCardSettingsSwitchTheHolder() {
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    w.h->loadAll();
    auto page = harness.load(u"pager/home_card/SetTodoCardPager.qml"_s,
                             {{u"buyTodo"_s, QVariant::fromValue<QObject*>(&w.h->buyTodo)}});
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* box = itemNamed(page.get(), u"styleBox"_s);
    QCOMPARE(box->property("currentIndex").toInt(), w.h->buyTodo.isTypeFood() ? 0 : 1);
    QMetaObject::invokeMethod(box, "activated", Q_ARG(int, 1));
    QVERIFY(!w.h->buyTodo.isTypeFood());
    QCOMPARE(box->property("currentIndex").toInt(), 1);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  void todoRecipePagerUnstarsToTheErrorPage() {
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    const QStringList ids = w.addRecipes(2);
    w.h->loadAll();
    w.h->recipes.updateRecipeTodo(ids.at(1), MicroTime::fromSeconds(1709700000));
    auto page = harness.load(u"pager/home_card/TodoRecipePager.qml"_s,
                             {{u"recipes"_s, QVariant::fromValue<QObject*>(&w.h->recipes)}});
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    harness.settle();
    auto* empty = itemNamed(page.get(), u"todoEmpty"_s);
    QVERIFY(!empty->isVisible());
    QCOMPARE(itemNamed(page.get(), u"todoList"_s)->property("count").toInt(), 1);
    QVERIFY(click(page.get(), u"unstar"_s));
    QVERIFY(!w.h->recipes.isRecipeStarred(ids.at(1)));
    QVERIFY(empty->isVisible());
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // A starred recipe's row opens its detail page on that recipe.
  void todoRecipePagerOpensTheRecipe() {
    HomeWindow h([](CardWorld& w) {
      const QStringList ids = w.addRecipes(1);
      w.h->recipes.load();
      w.h->recipes.updateRecipeTodo(ids.at(0), MicroTime::fromSeconds(1709700000));
    });
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    Navigator::instance()->open(u"/todo_recipe"_s);
    h.settleTransition();
    QCOMPARE(h.top()->objectName(), u"todoRecipePager"_s);
    const QString uid = h.w.h->recipes.showRecipeList().first()->id;
    auto* row = QmlPageHarness::findItem(qobject_cast<QQuickItem*>(h.top()), u"todoRecipeItem"_s);
    QVERIFY(row);
    // What the row's tap runs (the tap itself is the shared recipe item's, tested with it).
    QVERIFY(QMetaObject::invokeMethod(row, "clicked"));
    h.settleTransition();
    QCOMPARE(h.top()->objectName(), u"detailsPage"_s);
    QCOMPARE(h.top()->property("recipeId").toString(), uid);
    QTRY_COMPARE(h.top()->property("logic").value<QObject*>()->property("pagerState").toInt(), 1);
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // The settings button of the cards opens the card settings page; its rows open the plan
  // card's and the shopping card's settings.
  void settingsButtonOpensTheCardSettings() {
    HomeWindow h;
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    tapItem(h.find(u"settingsButton"_s));
    h.settleTransition();
    QCOMPARE(h.route(), u"/set_home_card"_s);
    QCOMPARE(h.top()->objectName(), u"setHomeCardPager"_s);
    const QList<HomeCardInfo> cards = KVData::instance().getHomeCardList();
    const auto rowOf = [&](HomeCardType type) {
      for (int i = 0; i < cards.size(); ++i)
        if (cards.at(i).type == type) return QString::number(i);
      return QString();
    };
    const QList<std::pair<HomeCardType, QString>> reached{{HomeCardType::plan, u"/set_plan_card"_s},
                                                          {HomeCardType::buy_list, u"/set_todo_card"_s}};
    for (const auto& [type, route] : reached) {
      QVERIFY(click(h.item, u"settings"_s + rowOf(type)));
      h.settleTransition();
      QCOMPARE(h.route(), route);
      QVERIFY(Navigator::instance()->back());
      h.settleTransition();
      QCOMPARE(h.route(), u"/set_home_card"_s);
    }
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // A recently viewed recipe's long name wraps to a second line between its words, whole and
  // inside its tile, rather than being cut after a few letters.
  void recentNameWrapsToTwoLines() {
    HomeWindow h([](CardWorld& w) { w.addRecipe(u"Tomaten mit Ei"_s); });
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    auto* name = h.shown(u"recentName"_s);
    QVERIFY(name);
    QCOMPARE(name->property("lineCount").toInt(), 2);
    QVERIFY(!name->property("truncated").toBool());
    QVERIFY(name->property("contentWidth").toReal() <= name->width() + 0.5);
    QQuickItem* tile = name->parentItem();
    QVERIFY(name->y() + name->property("contentHeight").toReal() <= tile->height() + 0.5);
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // A right click on a recently viewed recipe: the standard menu; its delete asks
  // "是否要删除「name」", and both answers close the dialog.
  void recentRecipeDeleteAsksAndCloses() {
    HomeWindow h([](CardWorld& w) { w.addRecipe(u"宫保鸡丁"_s); });
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    const QString uid = w_firstRecipe(h.w);
    auto* strip = h.shown(u"recentStrip"_s);
    QVERIFY(strip);
    auto* tile = strip->property("contentItem").value<QQuickItem*>()->childItems().value(0);
    QVERIFY(tile);
    for (const bool confirm : {false, true}) {
      tapItem(tile, Qt::RightButton);
      // Made at the first right click, the same menu at the next.
      QObject* menu = named(h.find(u"homeCardPager"_s), u"recentMenu"_s).value(0);
      QVERIFY(menu);
      QCOMPARE(named(h.find(u"homeCardPager"_s), u"recentMenu"_s).size(), 1);
      QTRY_VERIFY(menu->property("opened").toBool());
      QCOMPARE(menu->property("labels").toStringList(),
               (QStringList{u"加入计划"_s, u"加入采购"_s, u"添加记录"_s, u"删除"_s}));
      QCOMPARE(menu->property("headText").toString(), u"宫保鸡丁"_s);
      QMetaObject::invokeMethod(menu, "dismiss");
      QMetaObject::invokeMethod(menu, "triggered", Q_ARG(QString, u"删除"_s));
      QTRY_VERIFY(h.shown(u"messageDialog"_s));
      QTRY_VERIFY(!menu->property("visible").toBool());
      QCOMPARE(h.shown(u"dialogContent"_s)->property("text").toString(), u"是否要删除「宫保鸡丁」"_s);
      QCOMPARE(h.shown(u"dialogButton0"_s)->property("text").toString(), u"取消"_s);
      QCOMPARE(h.shown(u"dialogButton1"_s)->property("text").toString(), u"确定"_s);
      tapItem(h.shown(confirm ? u"dialogButton1"_s : u"dialogButton0"_s));
      QTRY_VERIFY(!h.shown(u"messageDialog"_s));
      QVERIFY(h.dialogs->routes().isEmpty());
      QCOMPARE(h.w.h->recipes.getRecipe(uid, false).has_value(), !confirm);
      h.harness->settle();
    }
    QVERIFY(h.shown(u"recentEmptyHint"_s));
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // A note on the plan card opens the same note editor as the plan tab, over the stored note;
  // its update is stored and the card shows it.
  void planNoteOpensTheNoteEditor() {
    HomeWindow h(fillNotebook);
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    const qint64 tomorrow = date_util::utcToday().toMSecsSinceEpoch() + PlanController::kDayMs;
    QString uid;
    for (const PlanInfo& p : *h.w.h->plans.getDayPlanList(tomorrow).planList)
      if (p.type == PlanInfo::kTypeNote) uid = p.uid;
    QVERIFY(!uid.isEmpty());
    tapItem(h.shown(u"planNote"_s));
    h.settleTransition();
    QObject* editor = h.top();
    QVERIFY(editor);
    QCOMPARE(editor->property("pageTitle").toString(), u"更新备注"_s);
    QCOMPARE(editor->property("initialText").toString(), u"<b>买菜</b>"_s);
    editor->property("logic").value<QObject*>()->setProperty("text", u"买鸡蛋"_s);
    // A second click within the double-click time would not be a click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    tapItem(QmlPageHarness::findItem(qobject_cast<QQuickItem*>(editor), u"actionButton"_s));
    h.settleTransition();
    QCOMPARE(h.top()->objectName(), u"homePager"_s);
    QCOMPARE(h.w.h->plans.getPlan(uid)->note, std::optional<QString>(u"买鸡蛋"_s));
    QTRY_VERIFY(texts(h.item, u"planNote"_s).contains(u"✎ 买鸡蛋"_s));
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // The plan card's arrow and its menu's "编辑" and "历史" open the plan list, in edit mode
  // only for "编辑".
  void planListOpensFromTheCard_data() {
    QTest::addColumn<bool>("edit");
    QTest::newRow("edit") << true;
    QTest::newRow("history") << false;
  }
  void planListOpensFromTheCard() {
    QFETCH(bool, edit);
    HomeWindow h(fillNotebook);
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    QMetaObject::invokeMethod(h.find(u"homeCardPager"_s), "openPlanList", Q_ARG(bool, edit));
    h.settleTransition();
    QObject* top = h.top();
    QVERIFY(top);
    QCOMPARE(top->objectName(), u"planPage"_s);
    auto* logic = top->property("logic").value<QObject*>();
    QVERIFY(logic);
    QCOMPARE(logic->property("openedInEdit").toBool(), edit);
    QCOMPARE(logic->property("editMode").toBool(), edit);
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // A planned recipe on the card opens its cooking view on that meal time.
  void plannedRecipeOpensItsCookingView() {
    HomeWindow h(fillNotebook);
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    QMetaObject::invokeMethod(h.find(u"homeCardPager"_s), "openPlanRecipe", Q_ARG(QString, u"p1"_s),
                              Q_ARG(QString, u"午餐"_s));
    h.settleTransition();
    QObject* top = h.top();
    QVERIFY(top);
    QCOMPARE(top->objectName(), u"planDetailsPage"_s);
    auto* logic = top->property("logic").value<QObject*>();
    QCOMPARE(logic->property("mealTimeName").toString(), u"午餐"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // A planned recipe deleted on another device: the plan card shows it as deleted, in both of
  // its looks, and its remove button takes the entry off the stored plan; the other stays.
  void deletedPlannedRecipeOffersRemoval_data() {
    QTest::addColumn<int>("showType");
    QTest::newRow("names") << 0;
    QTest::newRow("pictures") << 1;
  }
  void deletedPlannedRecipeOffersRemoval() {
    QFETCH(int, showType);
    const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
    QStringList ids;
    HomeWindow h([&](CardWorld& w) {
      fillNotebook(w);
      KVData::instance().setHomeCardShowType(showType);
      for (const QString& name : {u"菜3"_s, u"菜4"_s})
        for (const ShowRecipeRow& row : w.h->recipes.showRecipeList())
          if (row->name == name) {
            w.h->plans.addPlanRecipe(today, u"晚餐"_s, name, row->id);
            ids << row->id;
          }
    });
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    QCOMPARE(ids.size(), 2);
    plan_test::deleteAsSyncWould(h.w, ids.at(1));
    h.settleTransition();
    // The recipe names the card shows, a deleted one marked.
    const auto shownNames = [&] {
      QStringList out;
      for (QObject* o : named(h.item, u"planRecipeName"_s)) {
        auto* label = qobject_cast<QQuickItem*>(o);
        if (label && label->isVisible())
          out << label->property("text").toString() + (label->property("font").value<QFont>().strikeOut() ? u" struck"_s : QString());
      }
      return out;
    };
    QTRY_COMPARE(shownNames(), (QStringList{u"番茄炒蛋"_s, u"菜3"_s, u"菜4 struck"_s}));
    QCOMPARE(texts(h.item, showType == 1 ? u"planRecipeGoneTile"_s : u"planRecipeGone"_s), QStringList{u"菜谱已删除"_s});
    QQuickItem* remove = h.shown(u"planRecipeRemove"_s);
    QVERIFY(remove);
    tapItem(remove);
    h.settleTransition();
    QCOMPARE(plan_test::storedEntries(h.w), (QStringList{u"番茄炒蛋"_s, u"菜3"_s}));
    QTRY_COMPARE(shownNames(), (QStringList{u"番茄炒蛋"_s, u"菜3"_s}));
    QVERIFY(!h.shown(u"planRecipeRemove"_s));
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // A removed entry's button pressed by the keyboard: the focus goes on to the control now in
  // its place in the plan card (the next deleted entry's button, in the same meal or a later
  // day), or back to the card's menu button when none follows; the whole list never takes it.
  void keyboardRemovalHandsTheFocusOn_data() {
    QTest::addColumn<int>("secondDay");  // days after today of the second deleted entry; -1: none
    QTest::addColumn<QString>("focused");
    QTest::newRow("same meal") << 0 << u"菜4"_s;
    QTest::newRow("later day") << 1 << u"菜4"_s;
    QTest::newRow("none after") << -1 << u"planMenu"_s;
  }
  void keyboardRemovalHandsTheFocusOn() {
    QFETCH(int, secondDay);
    QFETCH(QString, focused);
    const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
    QStringList ids;
    HomeWindow h([&](CardWorld& w) {
      fillNotebook(w);
      for (const QString& name : {u"菜3"_s, u"菜4"_s}) {
        if (name == u"菜4"_s && secondDay < 0) break;
        for (const ShowRecipeRow& row : w.h->recipes.showRecipeList())
          if (row->name == name) {
            const qint64 day = name == u"菜3"_s ? today : today + secondDay * PlanController::kDayMs;
            w.h->plans.addPlanRecipe(day, u"晚餐"_s, name, row->id);
            ids << row->id;
          }
      }
    });
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    for (const QString& id : ids) plan_test::deleteAsSyncWould(h.w, id);
    h.settleTransition();
    // The remove button of a shown entry (rows the list keeps for reuse hold stale ones).
    auto* list = h.find(u"cardList"_s);
    const auto removeOf = [&](const QString& name) -> QQuickItem* {
      QList<QQuickItem*> rows;
      for (int i = 0; i < list->property("count").toInt(); ++i) {
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, i));
        if (row) rows << row;
      }
      for (QObject* o : named(h.item, u"planRecipeRemove"_s)) {
        auto* button = qobject_cast<QQuickItem*>(o);
        QQuickItem* row = button;
        while (row && !rows.contains(row)) row = row->parentItem();
        if (!row) continue;
        auto* label = button ? QmlPageHarness::findItem(button->parentItem(), u"planRecipeName"_s) : nullptr;
        if (button->isVisible() && label && label->property("text").toString() == name) return button;
      }
      return nullptr;
    };
    QTRY_VERIFY(removeOf(u"菜3"_s));
    removeOf(u"菜3"_s)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(h.item->window(), Qt::Key_Return);
    h.harness->settle();
    QTRY_VERIFY(!removeOf(u"菜3"_s));
    QVERIFY(!plan_test::storedEntries(h.w).contains(u"菜3"_s));
    QQuickItem* now = h.item->window()->activeFocusItem();
    QVERIFY(now);
    if (focused == u"planMenu"_s) {
      QCOMPARE(now->objectName(), focused);
    } else {
      QCOMPARE(now, removeOf(focused));
    }
    QVERIFY(!h.shown(u"cardFocus"_s));
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // The card's "⋮" menu by keyboard: the arrows mark a row (going round), Enter or Space
  // chooses it, Esc closes the menu with nothing chosen.
  void planMenuByKeyboard_data() {
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("opened");  // "edit", "history" or none
    QTest::newRow("Down, Enter: the first row") << QList<int>{Qt::Key_Down, Qt::Key_Return} << u"edit"_s;
    QTest::newRow("Down twice, Space: the second row")
        << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Space} << u"history"_s;
    QTest::newRow("Up goes round to the last row") << QList<int>{Qt::Key_Up, Qt::Key_Enter} << u"history"_s;
    QTest::newRow("Enter with nothing marked chooses nothing") << QList<int>{Qt::Key_Return, Qt::Key_Escape} << QString();
    QTest::newRow("Esc closes") << QList<int>{Qt::Key_Down, Qt::Key_Escape} << QString();
  }
  void planMenuByKeyboard() {
    QFETCH(QList<int>, keys);
    QFETCH(QString, opened);
    HomeWindow h([](CardWorld& w) {
      fillNotebook(w);
      const ShowRecipeRow row = w.h->recipes.showRecipeList().first();
      w.h->plans.addPlanRecipe(date_util::utcToday().toMSecsSinceEpoch(), u"晚餐"_s, row->name, row->id);
    });
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    QQuickWindow* window = h.item->window();
    const auto menuRows = [window] {
      QList<QObject*> all;
      collect(window->contentItem(), all);
      QList<QQuickItem*> rows;
      for (QObject* o : all)
        if (auto* i = qobject_cast<QQuickItem*>(o); i && o->objectName() == u"floatMenuItem"_s && i->isVisible())
          rows << i;
      return rows;
    };
    QTRY_VERIFY(h.shown(u"planMenu"_s));
    h.shown(u"planMenu"_s)->forceActiveFocus(Qt::TabFocusReason);
    QTest::keyClick(window, Qt::Key_Return);
    QTRY_COMPARE(menuRows().size(), 2);
    for (const int key : keys) {
      QTest::keyClick(window, Qt::Key(key));
      h.harness->settle();
      if (key == Qt::Key_Down || key == Qt::Key_Up) {  // one row marked
        const QList<QQuickItem*> rows = menuRows();
        QCOMPARE(std::count_if(rows.begin(), rows.end(), [](QQuickItem* r) { return r->property("highlighted").toBool(); }),
                 1);
      }
      if (key == Qt::Key_Return && keys.first() == Qt::Key_Return) QCOMPARE(menuRows().size(), 2);
    }
    QTRY_VERIFY(menuRows().isEmpty());
    h.settleTransition();
    QObject* top = h.top();
    if (opened.isEmpty()) {
      QVERIFY(!top || top->objectName() != u"planPage"_s);
    } else {
      QVERIFY(top);
      QCOMPARE(top->objectName(), u"planPage"_s);
      QCOMPARE(top->property("logic").value<QObject*>()->property("openedInEdit").toBool(), opened == u"edit"_s);
    }
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // A meal's third recipe tapped on the card opens its cooking view on that recipe: the page
  // in view, the pager's current page (the one the more menu acts on) and the indicator's
  // mark all name it, with the indicator as a strip and as a column.
  void plannedThirdRecipeIsShownAndMarked_data() {
    QTest::addColumn<int>("width");
    QTest::newRow("strip") << 700;
    QTest::newRow("column") << 1280;
  }
  void plannedThirdRecipeIsShownAndMarked() {
    QFETCH(int, width);
    const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
    HomeWindow h([today](CardWorld& w) {
      fillNotebook(w);
      for (const QString& name : {u"菜3"_s, u"菜4"_s, u"菜5"_s})
        for (const ShowRecipeRow& row : w.h->recipes.showRecipeList())
          if (row->name == name) w.h->plans.addPlanRecipe(today, u"晚餐"_s, name, row->id);
    });
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    h.item->window()->resize(width, 900);
    h.item->setSize(QSizeF(width, 900));
    h.settleTransition();
    QString third;
    for (const PlanInfo& e : h.w.h->plans.getPlanList(today))
      for (const PlanInfo& r : e.recipeList.value_or(QList<PlanInfo>()))
        if (r.recipeName == u"菜5"_s) third = r.uid;
    QVERIFY(!third.isEmpty());
    QQuickItem* name = nullptr;
    for (QObject* o : named(h.item, u"planRecipeName"_s))
      if (o->property("text").toString() == u"菜5"_s) name = qobject_cast<QQuickItem*>(o);
    tapItem(name);
    h.settleTransition();
    auto* page = qobject_cast<QQuickItem*>(h.top());
    QVERIFY(page);
    QCOMPARE(page->objectName(), u"planDetailsPage"_s);
    QObject* logic = page->property("logic").value<QObject*>();
    auto* pager = QmlPageHarness::findItem(page, u"planDetailsPager"_s);
    QCOMPARE(logic->property("currentUid").toString(), third);
    QVERIFY(pager);
    QCOMPARE(pager->property("currentIndex").toInt(), 2);
    // The page in view is the current one.
    auto* current = pager->property("currentItem").value<QQuickItem*>();
    QVERIFY(current);
    QCOMPARE(current->property("index").toInt(), 2);
    QCOMPARE(pager->property("contentX").toReal(), current->x());
    QStringList marked;
    for (QObject* o : named(page, u"planIndicatorItem"_s))
      if (o->property("marked").toBool()) marked << o->property("modelData").toMap().value(u"name"_s).toString();
    QCOMPARE(marked, QStringList{u"菜5"_s});
    // An indicator tap, a swipe and the arrow keys each show and mark the page they reach:
    // what is shown, the pager's index, the logic's recipe and the mark; empty when they agree.
    const auto disagreement = [&](int index, const QString& recipe) -> QString {
      QTest::qWaitFor([&] { return pager->property("contentX").toReal() == index * pager->width(); });
      QStringList names;
      for (QObject* o : named(page, u"planIndicatorItem"_s))
        if (o->property("marked").toBool()) names << o->property("modelData").toMap().value(u"name"_s).toString();
      const QString recipeId = logic->property("currentRecipeId").toString();
      if (pager->property("contentX").toReal() == index * pager->width() &&
          pager->property("currentIndex").toInt() == index &&
          recipeId == logic->property("pages").toList().at(index).toMap().value(u"recipeId"_s).toString() &&
          names == QStringList{recipe})
        return {};
      return u"x %1, index %2, marked %3"_s.arg(pager->property("contentX").toReal())
          .arg(pager->property("currentIndex").toInt())
          .arg(names.join(u','));
    };
    // A second click within the double-click time would not be a click.
    QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
    for (QObject* o : named(page, u"planIndicatorItem"_s))
      if (o->property("index").toInt() == 0) tapItem(qobject_cast<QQuickItem*>(o));
    QString wrong = disagreement(0, u"菜3"_s);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    const QPoint middle = pager->mapToScene(QPointF(pager->width() / 2, pager->height() / 2)).toPoint();
    const int distance = int(pager->width() * 0.6);
    QTest::mousePress(pager->window(), Qt::LeftButton, {}, middle);
    for (int moved = 16; moved <= distance; moved += 16)
      QTest::mouseMove(pager->window(), middle - QPoint(moved, 0), 10);
    QTest::mouseRelease(pager->window(), Qt::LeftButton, {}, middle - QPoint(distance, 0), 10);
    wrong = disagreement(1, u"菜4"_s);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // The arrow keys page too (the page took the keys from the home page it covers), and stop
    // at the last page.
    QTest::keyClick(pager->window(), Qt::Key_Right);
    QTest::keyClick(pager->window(), Qt::Key_Right);
    wrong = disagreement(2, u"菜5"_s);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // The plan card's "+" opens the quick add with its search; a starred recipe's add-to-plan
  // opens the add-to-plan pop-up for that recipe.
  void planAddsOpenThePlanPopUps() {
    HomeWindow h(fillNotebook);
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    tapItem(h.shown(u"planAdd"_s));
    QTRY_VERIFY(h.shown(u"addInputPlanPop"_s));
    QVERIFY(h.shown(u"addInputField"_s));
    h.dialogs->back();
    QTRY_VERIFY(!h.shown(u"addInputPlanPop"_s));
    QMetaObject::invokeMethod(h.cardList(), "positionViewAtIndex",
                              Q_ARG(int, h.cards()->model()->firstRowOf(u"starRow"_s)), Q_ARG(int, 0));
    h.harness->settle();
    tapItem(h.shown(u"addPlanButton"_s));
    QTRY_VERIFY(h.shown(u"planAddDateMonthPop"_s));
    QCOMPARE(h.shown(u"entryName"_s)->property("text").toString(), u"菜1"_s);  // newest star first
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // A plan note's pictures open the picture gallery at the one tapped.
  void notePicturesOpenTheGallery() {
    HomeWindow h(fillNotebook);
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    QMetaObject::invokeMethod(h.find(u"homeCardPager"_s), "openGallery",
                              Q_ARG(QVariant, (QVariantList{u"local_a.jpg"_s, u"local_b.jpg"_s})), Q_ARG(int, 1));
    h.settleTransition();
    QObject* top = h.top();
    QVERIFY(top);
    QCOMPARE(top->objectName(), u"galleryPager"_s);
    QCOMPARE(top->property("logic").value<QObject*>()->property("images").toStringList(),
             (QStringList{u"local_a.jpg"_s, u"local_b.jpg"_s}));
    QCOMPARE(top->property("logic").value<QObject*>()->property("index").toInt(), 1);
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // A pull past the header's distance starts one sync, on a short page as on a long one; a
  // second pull while it runs does nothing; a failed pass says so.
  void pullToRefresh_data() {
    QTest::addColumn<int>("untagged");
    QTest::newRow("short page") << 0;
    QTest::newRow("1,800 untagged recipes") << 1800;
  }
  void pullToRefresh() {
    QFETCH(int, untagged);
    HomeWindow h([untagged](CardWorld& w) {
      if (untagged > 0) {
        w.addTag(u"汤"_s);
        w.addRecipes(untagged, u"菜"_s);
      }
    });
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    auto* list = h.cardList();
    auto* header = h.find(u"pullHeader"_s);
    QVERIFY(list && header);
    if (untagged > 0) {
      // Down the page and back up, as the wheel takes it, before pulling: the rows above are
      // made again on the way and the view's estimate of its top moves.
      for (int step = 0; step < 40; ++step) {
        list->setProperty("contentY", list->property("contentY").toReal() + 300);
        h.harness->settle();
      }
      while (!list->property("atYBeginning").toBool()) {
        const qreal top = list->property("originY").toReal() - list->property("topMargin").toReal();
        list->setProperty("contentY", std::max(top, list->property("contentY").toReal() - 300));
        h.harness->settle();
      }
    }
    const qreal threshold = h.find(u"homeCardPager"_s)->property("pullThreshold").toReal();
    const QPoint start = list->mapToScene(QPointF(list->width() / 2, 60)).toPoint();
    QQuickWindow* window = list->window();
    // A short pull: not armed, and the release does nothing.
    dragDown(window, start, 40, false);
    QVERIFY(!header->property("armed").toBool());
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, 40), 16);
    QTRY_VERIFY(!list->property("moving").toBool());
    QCOMPARE(h.w.sync->manualSyncs, 0);
    // A long one arms the header when the cards have moved the header's distance down, the
    // same on a short page and a long one; the release syncs.
    h.w.sync->holdManual = true;
    dragDown(window, start, 200, false);
    const qreal pull = header->property("pull").toReal();
    QVERIFY2(pull >= threshold && pull <= 200, qPrintable(QString::number(pull)));
    QVERIFY(header->property("armed").toBool());
    QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, 200), 16);
    QCOMPARE(h.w.sync->manualSyncs, 1);
    QVERIFY(h.cards()->refreshing());
    // Again while it runs: nothing more.
    h.cards()->pullRefresh();
    QCOMPARE(h.w.sync->manualSyncs, 1);
    QTRY_VERIFY(!list->property("moving").toBool());  // the cards rest under the header
    h.w.sync->syncResult = false;
    h.w.sync->failure = u"同步发生一些错误"_s;
    h.w.sync->endPass();
    QTRY_VERIFY(!h.cards()->refreshing());
    // The cards go back to the top, the header out of sight.
    QTRY_COMPARE(header->property("pull").toReal(), 0.0);
    QTRY_VERIFY(list->property("atYBeginning").toBool());
    const auto said = [&] {
      return h.dialogs->snack().value(u"message"_s).toString() + h.dialogs->pageSnack().value(u"message"_s).toString();
    };
    QTRY_COMPARE(said(), u"同步发生一些错误"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // A sync started elsewhere (the sync key, the My tab) while the cards rest at the top: the
  // cards move down under the header instead of its texts standing over the first card.
  void aSyncStartedElsewhereMakesRoomForTheHeader() {
    HomeWindow h([](CardWorld& w) { w.addRecipes(30, u"菜"_s); });
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    auto* list = h.cardList();
    auto* header = h.find(u"pullHeader"_s);
    QVERIFY(list && header);
    // Down and back up with the wheel first, as a user does before pressing the key.
    const QPoint middle = list->mapToScene(QPointF(list->width() / 2, list->height() / 2)).toPoint();
    for (const int notches : {-3, 3}) {
      QWheelEvent wheel(middle, list->window()->mapToGlobal(middle), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                        Qt::NoModifier, Qt::NoScrollPhase, false);
      QCoreApplication::sendEvent(list->window(), &wheel);
      QTRY_VERIFY(!list->property("moving").toBool());
    }
    QTRY_VERIFY(list->property("atYBeginning").toBool());
    h.w.sync->holdManual = true;
    h.cards()->pullRefresh();
    QVERIFY(h.cards()->refreshing());
    const auto firstCardTop = [&] { return list->property("originY").toReal() - list->property("contentY").toReal(); };
    QTRY_VERIFY2(firstCardTop() >= header->y() + header->height() - 0.5,
                 qPrintable(u"first card at %1, header ends at %2"_s.arg(firstCardTop()).arg(header->y() + header->height())));
    h.w.sync->endPass();
    QTRY_VERIFY(!h.cards()->refreshing());
    QTRY_VERIFY(list->property("atYBeginning").toBool());
    QTRY_COMPARE(firstCardTop(), 0.0);
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // Taking a star off a starred recipe in the middle of a long page leaves the page where it
  // was; the keys move it a page, and to its ends.
  void longPageKeepsItsPlaceAndTakesKeys() {
    HomeWindow h([](CardWorld& w) {
      const QStringList ids = w.addRecipes(60, u"菜"_s);
      w.h->loadAll();
      for (int i = 0; i < 40; ++i) w.h->recipes.updateRecipeTodo(ids.at(i), MicroTime::fromSeconds(1709700000 + i));
    });
    QVERIFY2(h.item, qPrintable(h.harness->problems().join(u'\n')));
    auto* list = h.cardList();
    auto* logic = h.cards();
    const int firstStar = logic->model()->firstRowOf(u"starRow"_s);
    QVERIFY(firstStar > 0);
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, firstStar + 20), Q_ARG(int, 0));
    h.harness->settle();
    const qreal before = list->property("contentY").toReal();
    QVERIFY(before > 500);
    const int count = list->property("count").toInt();
    const QString uid = logic->model()->row(firstStar + 22).value(u"uid"_s).toString();
    logic->removeStar(uid);
    h.harness->settle();
    QCOMPARE(list->property("count").toInt(), count - 1);
    QVERIFY(!h.w.h->recipes.isRecipeStarred(uid));
    QCOMPARE(list->property("contentY").toReal(), before);

    list->forceActiveFocus();
    QVERIFY(h.shown(u"cardFocus"_s));
    QTest::keyClick(list->window(), Qt::Key_PageDown);
    QVERIFY(list->property("contentY").toReal() > before + list->height() / 2);
    QTest::keyClick(list->window(), Qt::Key_Home);
    h.harness->settle();
    QVERIFY(list->property("atYBeginning").toBool());
    QTest::keyClick(list->window(), Qt::Key_End);
    h.harness->settle();
    QVERIFY(list->property("atYEnd").toBool());
    SL_VERIFY_NO_QML_PROBLEMS(*h.harness);
  }

  // Taking the star off a recipe in the middle of a long starred list leaves the list where
  // it was.
  void todoRecipePagerKeepsItsPlace() {
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    const QStringList ids = w.addRecipes(60);
    w.h->loadAll();
    for (int i = 0; i < ids.size(); ++i) w.h->recipes.updateRecipeTodo(ids.at(i), MicroTime::fromSeconds(1709700000 + i));
    auto page = harness.load(u"pager/home_card/TodoRecipePager.qml"_s,
                             {{u"recipes"_s, QVariant::fromValue<QObject*>(&w.h->recipes)}});
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* list = itemNamed(page.get(), u"todoList"_s);
    QMetaObject::invokeMethod(list, "positionViewAtIndex", Q_ARG(int, 30), Q_ARG(int, 0));
    harness.settle();
    const qreal before = list->property("contentY").toReal();
    QVERIFY(before > 1000);
    QQuickItem* unstar = nullptr;
    for (QObject* o : named(list, u"unstar"_s)) {
      auto* b = qobject_cast<QQuickItem*>(o);
      const qreal y = b ? b->mapToItem(list, QPointF(0, 0)).y() : -1;
      if (b && b->isVisible() && y > 0 && y < list->height() - b->height()) unstar = b;
    }
    QVERIFY(unstar);
    tapItem(unstar);
    harness.settle();
    QCOMPARE(list->property("count").toInt(), 59);
    QCOMPARE(list->property("contentY").toReal(), before);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  void themeCard_data() {
    QTest::addColumn<qint64>("stored");
    QTest::addColumn<int>("selected");
    QTest::newRow("default") << qint64(0xFFFB8C00) << 0;
    QTest::newRow("in the palette") << qint64(0xFF002FA7) << 8;
    QTest::newRow("not in the palette") << qint64(0xFF123456) << 0;
  }
  void themeCard() {
    QFETCH(qint64, stored);
    QFETCH(int, selected);
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    KVData::instance().setThemeColor(stored);
    auto page = harness.load(u"pager/home_card/ChangeThemeCard.qml"_s);
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto* logic = page->property("logic").value<ChangeThemeCardLogic*>();
    QCOMPARE(logic->selectedIndex(), selected);
    QCOMPARE(KVData::instance().themeColor(), stored);  // kept until a circle is chosen
    QStringList announced;
    connect(ServiceRegistry::global().find<RefreshHub>().get(), &RefreshHub::refreshed,
            [&](const QString& id) { announced << id; });
    logic->choose(3);
    QCOMPARE(KVData::instance().themeColor(), qint64(0xFF8BC34A));
    QCOMPARE(announced, QStringList{u"ThemeControllerTag"_s});
    logic->choose(14);  // no such circle: nothing
    QCOMPARE(logic->selectedIndex(), 3);
    QSignalSpy closing(page.get(), SIGNAL(closeRequested()));
    QVERIFY(click(page.get(), u"closeTheme"_s));
    QCOMPARE(closing.count(), 1);
    // Esc closes it too: the card has the keyboard once it is shown.
    auto* card = qobject_cast<QQuickItem*>(page.get());
    card->window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(card->window()));
    QTest::keyClick(card->window(), Qt::Key_Escape);
    QCOMPARE(closing.count(), 2);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // Every circle, once pressed, shows its check in a shade that stands out from the circle, in
  // the light and the dark theme (the default one was a white check on a near-white circle).
  void themeCardMarkStandsOut_data() {
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << false;
    QTest::newRow("dark") << true;
  }
  void themeCardMarkStandsOut() {
    QFETCH(bool, dark);
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    auto page = harness.load(u"pager/home_card/ChangeThemeCard.qml"_s);
    QVERIFY2(page, qPrintable(harness.problems().join(u'\n')));
    auto probe = harness.loadText("import QtQuick\nimport Savorlark\nItem { property QtObject theme: Theme }");
    QVERIFY(probe);
    auto* theme = qobject_cast<ThemeState*>(probe->property("theme").value<QObject*>());
    QVERIFY(theme);
    theme->setAppearanceOverride(dark ? 2 : 1);
    const auto luminance = [](const QColor& c) {
      const auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
      return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
    };
    const auto contrast = [&](const QColor& a, const QColor& b) {
      const double x = luminance(a), y = luminance(b);
      return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
    };
    auto* logic = page->property("logic").value<ChangeThemeCardLogic*>();
    const int circles = int(logic->property("palette").toList().size());
    QVERIFY(circles > 1);
    for (int i = 0; i < circles; ++i) {
      QQuickItem* circle = itemNamed(page.get(), u"themeCircle%1"_s.arg(i));
      QVERIFY(circle);
      QTest::mouseClick(circle->window(), Qt::LeftButton, {},
                        circle->mapToScene(QPointF(circle->width() / 2, circle->height() / 2)).toPoint());
      QCOMPARE(logic->selectedIndex(), i);
      QQuickItem* check = itemNamed(page.get(), u"themeCheck%1"_s.arg(i));
      QVERIFY(check && check->isVisible());
      const QColor fill = circle->property("color").value<QColor>();
      const QColor mark = check->property("color").value<QColor>();
      QVERIFY2(contrast(fill, mark) >= 3.0,
               qPrintable(u"circle %1: %2 on %3"_s.arg(i).arg(mark.name(), fill.name())));
    }
    theme->setAppearanceOverride(-1);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }
};

QTEST_MAIN(TestHomeCardPages)
#include "tst_home_card_pages.moc"
