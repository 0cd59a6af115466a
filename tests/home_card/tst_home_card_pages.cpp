// The home card pages loaded from their QML files over real holders on an in-memory
// database: each card and settings page shows, reacts to its controls, and raises no QML
// warning.

#include "card_world.h"

#include "base/util/date_util.h"
#include "pager/home_card/card_pager_logic.h"
#include "pager/home_card/home_card_settings_logic.h"
#include "qml_page_harness.h"
#include "view/image/savorlark_image_provider.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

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
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  // Pictures of the card page, light and dark, for a person to look at (not a check).
  void screenshots() {
    const QString dir = qEnvironmentVariable("SAVORLARK_SHOT_DIR");
    if (dir.isEmpty()) QSKIP("set SAVORLARK_SHOT_DIR to write pictures of the card page");
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    fillNotebook(w);
    auto theme = harness.loadText("import QtQuick\nimport Savorlark\nQtObject { property var theme: Theme }\n");
    auto page = harness.load(u"pager/home_card/HomeCardPager.qml"_s, holders(w));
    auto* item = qobject_cast<QQuickItem*>(page.get());
    item->window()->resize(720, 1000);
    item->setSize(QSizeF(720, 1000));
    for (const int mode : {1, 2}) {
      theme->property("theme").value<QObject*>()->setProperty("appearanceOverride", mode);
      harness.settle();
      QTest::qWait(300);
      item->window()->grabWindow().save(dir + (mode == 1 ? u"/cards_light.png"_s : u"/cards_dark.png"_s));
    }
    auto* list = itemNamed(page.get(), u"cardList"_s);
    list->setProperty("contentY", 900);
    harness.settle();
    QTest::qWait(300);
    item->window()->grabWindow().save(dir + u"/cards_dark_scrolled.png"_s);
    item->setVisible(false);
    for (const QString& other : {u"SetHomeCardPager"_s, u"ChangeThemeCard"_s}) {
      auto shown = harness.load(u"pager/home_card/"_s + other + u".qml"_s);
      auto* otherItem = qobject_cast<QQuickItem*>(shown.get());
      otherItem->setSize(QSizeF(720, 1000));
      harness.settle();
      QTest::qWait(300);
      item->window()->grabWindow().save(dir + u"/"_s + other + u".png"_s);
    }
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
    UpdateCardLogic::Deps deps;
    deps.buildNumber = 1;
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
    page->property("logic").value<CardPagerLogic*>()->setUpdateCard(&update);
    harness.settle();
    auto* box = itemNamed(page.get(), u"updateCardBox"_s);
    QVERIFY(box && box->isVisible());
    QVERIFY(click(page.get(), u"updateClose"_s));
    QCOMPARE(update.showType(), UpdateCardLogic::ShowType::hide);
    QCOMPARE(KVData::instance().lastNoUpdateCode(), 2);
    harness.settle();
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  void cardSettingsEditTheLiveList() {
    auto harnessOwner = harnessWithImages();
    QmlPageHarness& harness = *harnessOwner;
    CardWorld w;
    w.h->loadAll();
    CardPagerLogic cards;  // the home page's logic, registered while it lives
    cards.start();
    auto page = harness.load(u"pager/home_card/SetHomeCardPager.qml"_s);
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
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }
};

QTEST_MAIN(TestHomeCardPages)
#include "tst_home_card_pages.moc"
