// The home cards without a window: the stored card list, the untagged-card threshold, the
// update card's two checks, which cards the flat list holds, and the pull-to-refresh.

#include "card_world.h"
#include "fake_url_launcher.h"
#include "model_watch.h"

#include "app/later_services.h"
#include "app/app.h"
#include "app/app_services.h"
#include "app/shell/home_sync_ports.h"
#include "base/service/service_registry.h"
#include "base/util/date_util.h"
#include "base/util/links.h"
#include "controller/user_controller.h"
#include "app/theme/theme_model.h"
#include "pager/home_card/card_pager_logic.h"
#include "pager/home_card/home_card_settings_logic.h"
#include "pager/home_card/home_card_rules.h"
#include "pager/home_card/update_card_logic.h"
#include "run_task.h"

#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The tests plant and read raw text under this key, so they check the stored form itself and not
// only what KVData makes of it.
const QString kCardListKey = u"home_card_list"_s;

// Entries have the form word,flag and are joined with dots, as in "plan,1.recipe,0". The result is
// an empty string when nothing is stored.
QString storedCardList() { return PreferenceFile::instance()->value(kCardListKey).toString(); }

// A card page over the world's holders and ports, started.
std::unique_ptr<CardPagerLogic> cardPage(CardWorld& w, UpdateCardLogic* update = nullptr) {
  // The logic keeps plain pointers into the world (ports, holders), so it has to be destroyed
  // before w. Tests get that by declaring the CardWorld first.
  auto logic = std::make_unique<CardPagerLogic>(w.ports.get());
  // Attached before the holders are handed over and before start(), so the row changes those cause
  // come after the watch is in place.
  ModelWatch::watchModelsOf(logic.get());
  logic->setRefreshHub(ServiceRegistry::global().find<RefreshHub>().get());
  logic->setRecipes(&w.h->recipes);
  logic->setTags(&w.h->tags);
  logic->setPlans(&w.h->plans);
  logic->setBuyTodo(&w.h->buyTodo);
  // The default card has the page logic as its parent and is freed with it. It is built without
  // ports of its own.
  logic->setUpdateCard(update ? update : new UpdateCardLogic(logic.get()));
  logic->start();
  return logic;
}

// The kinds of the card rows, without the page's fixed rows above the cards.
QStringList cardKinds(const CardPagerLogic& logic) {
  // The cast is there only because model() is not const; the rows are just read.
  QStringList kinds = const_cast<CardPagerLogic&>(logic).model()->kinds();
  // With these three kinds gone, an empty result means that no card is shown, and tests can
  // compare a card's rows as one complete list.
  kinds.removeAll(u"gap"_s);
  kinds.removeAll(u"firstTip"_s);
  kinds.removeAll(u"update"_s);
  return kinds;
}

// Shows one card: all five in the list (a shorter list is completed with the defaults),
// only this one shown.
void showOnly(HomeCardType type) {
  // Counts on the card types being numbered 0 to 4. For plan, which is 1, the flags stored in type
  // order are 0, 1, 0, 0, 0.
  QList<HomeCardInfo> cards;
  for (int t = 0; t < 5; ++t)
    cards.append({static_cast<HomeCardType>(t), static_cast<HomeCardType>(t) == type ? 1 : 0});
  // Callers do this before they build the page logic, which then starts from this list.
  KVData::instance().setHomeCardList(cards);
}

// A kind without a row gives an empty title, so a comparison with an expected title fails plainly
// and row -1 is never read.
QString headTitle(CardPagerLogic& logic, const QString& kind) {
  const int row = logic.model()->firstRowOf(kind);
  return row < 0 ? QString() : logic.model()->row(row).value(u"title"_s).toString();
}

// The update card over a fake server answer and a what's-new file of the test's own.
struct UpdateWorld {
  // Stands in for the server, the clock and the run number of an update card. The logics made by
  // start() hold callables that point back here, so this object has to outlive them. Tests change
  // the fields between two starts to play a later run, another day or another answer.
  QTemporaryDir dir;
  // Tells whether a start got as far as asking the server; 0 means it stopped before that.
  int fetches = 0;
  // While unset, each query ends as a transport failure.
  std::optional<Result<UpdateInfo>> answer;
  QList<UpdateInfo> forced;
  // Read through a lambda at the time of the call, so a new value also reaches logics that already
  // exist.
  qint64 runId = 1000;
  // A fixed day, so the stored day key can be compared with a literal.
  QDate today{2024, 3, 7};

  // Opening for writing empties the file first, so a second call replaces the log. A test that
  // never calls this leaves the path without a file.
  void writeLog(const QByteArray& json) {
    QFile file(dir.filePath(u"log.json"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(json);
  }
  // Fills the ports with lambdas that capture this world, apart from the settings, which are the
  // real KVData.
  UpdateCardLogic::Ports deps(int build) {
    UpdateCardLogic::Ports d;
    // This coroutine reaches the world through the lambda's capture, so the stored callable has to
    // live until the task has finished.
    d.fetch = [this]() -> QCoro::Task<Result<UpdateInfo>> {
      ++fetches;
      co_return answer.value_or(Result<UpdateInfo>{Result<UpdateInfo>::kTransport, std::nullopt, std::nullopt});
    };
    d.forceUpdate = [this](const UpdateInfo& info) { forced << info; };
    // Reports success without opening a browser.
    d.openUrl = [](const QString&) { return true; };
    d.logPath = dir.filePath(u"log.json"_s);
    d.buildNumber = build;
    d.versionName = u"2.1.0"_s;
    d.runId = [this] { return runId; };
    d.today = [this] { return today; };
    // Shared by the logics of successive starts: what one start stores, the next one finds, as
    // between two real runs.
    d.settings = &KVData::instance();
    return d;
  }
  // One start of the program at that build: a fresh logic running both checks.
  std::unique_ptr<UpdateCardLogic> start(int build) {
    // runTask drives the checks to their end before the logic is handed back, so callers can
    // compare its state at once without waiting.
    auto logic = std::make_unique<UpdateCardLogic>(deps(build));
    runTask(logic->initUpdateInfo());
    return logic;
  }
};

UpdateInfo notice(std::optional<qint64> code, bool force = false) {
  UpdateInfo info;
  info.title = u"新版本"_s;
  info.code = code;
  info.isForce = force;
  info.netUrl = u"https://example.invalid/get"_s;
  return info;
}

// The build number is given once as a number under introducedBuild and once as text under code, so
// both spellings have to be understood. Only the entry of 125 is a main one: an update from 120 to
// 125 has something to show, one from 119 to 121 has not.
const QByteArray kLog120to125 = R"([
  {"version": "2.0.1", "introducedBuild": 121, "content": "small", "main": false},
  {"version": "2.1.0", "code": "125", "content": "big news", "main": true}
])";

}  // namespace

// Tests set up AppTestEnv, then usually a CardWorld, then the logic under test, so destruction
// runs the other way and a logic goes before the holders it points to. Changes are made through
// the holders, KVData or the logic's own methods, and the outcome is read back as row kinds,
// stored values or the calls counted by the fakes.
class TestHomeCardLogic : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // An empty error means the text is accepted. 0 is the lowest accepted number; -1 is refused for
  // its range, while "abc" and "1.5" are refused as not being whole numbers.
  void thresholdText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("error");
    QTest::newRow("zero") << u"0"_s << QString();
    QTest::newRow("large") << u"150"_s << QString();
    QTest::newRow("negative") << u"-1"_s << u"数量必须大于等于0"_s;
    QTest::newRow("letters") << u"abc"_s << u"请输入一个整数"_s;
    QTest::newRow("decimal") << u"1.5"_s << u"请输入一个整数"_s;
  }
  void thresholdText() {
    QFETCH(QString, text);
    QFETCH(QString, error);
    // QString compares null and empty as equal, so the null string of the accepted rows matches
    // either form of "no error".
    QCOMPARE(home_card::checkShowCountText(text), error);
    AppTestEnv env;
    CardWorld w;
    auto logic = cardPage(w);
    logic->storeShowCount(text);
    // A refused text must leave the default of 20 in place: "150" stores 150, "1.5" leaves 20.
    QCOMPARE(KVData::instance().showNoTagRecipeCount(), error.isEmpty() ? text.toLongLong() : 20);
  }

  // The reading cases, then every edit leaves exactly the shown list in the preference.
  void cardListReadAndRoundTrip_data() {
    // A short list is filled up by position, not by missing card. "foo,1.recipe,0" yields two
    // entries, the unknown word being read as recipe, and then takes the defaults from the third
    // place on. So recipe appears twice and plan not at all. A flag of 2 is kept as it is.
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("read");
    QTest::newRow("nothing") << QString() << u"recipe,1.plan,1.buy_list,1.todo_recipe,1.no_tag_recipe,0"_s;
    QTest::newRow("two") << u"plan,1.recipe,0"_s << u"plan,1.recipe,0.buy_list,1.todo_recipe,1.no_tag_recipe,0"_s;
    QTest::newRow("three") << u"plan,1.buy_list,0.recipe,1"_s
                           << u"plan,1.buy_list,0.recipe,1.todo_recipe,1.no_tag_recipe,0"_s;
    QTest::newRow("unknown word") << u"foo,1.recipe,0"_s
                                  << u"recipe,1.recipe,0.buy_list,1.todo_recipe,1.no_tag_recipe,0"_s;
    QTest::newRow("bad pieces") << u"plan.plan,1,2.plan,x"_s
                                << u"plan,1.plan,1.buy_list,1.todo_recipe,1.no_tag_recipe,0"_s;
    QTest::newRow("flag 2") << u"recipe,2.plan,0.buy_list,1.todo_recipe,1.no_tag_recipe,1"_s
                            << u"recipe,2.plan,0.buy_list,1.todo_recipe,1.no_tag_recipe,1"_s;
  }
  void cardListReadAndRoundTrip() {
    QFETCH(QString, stored);
    QFETCH(QString, read);
    AppTestEnv env;
    CardWorld w;
    // Null stands for a preference that was never written. Other texts are written before the page
    // is built, because the page reads the list from there.
    if (!stored.isNull()) runTask(PreferenceFile::instance()->setValue(kCardListKey, stored));
    auto logic = cardPage(w);
    // Stores back what the page has read, which turns the parsed list into text that can be
    // compared with the expected column.
    KVData::instance().setHomeCardList(logic->cardList());
    QCOMPARE(storedCardList(), read);

    // A flag of 1 becomes 0, any other becomes 1; the moved card keeps its flag.
    const qint64 first = logic->cardList().first().show;
    logic->toggleCard(0);
    QCOMPARE(logic->cardList().first().show, first == 1 ? 0 : 1);
    const HomeCardInfo moved = logic->cardList().first();
    // The card ends up at index 3 of the resulting list.
    logic->moveCard(0, 3);
    QCOMPARE(logic->cardList().at(3).type, moved.type);
    QCOMPARE(logic->cardList().at(3).show, moved.show);
    logic->moveCard(1, 1);  // the same place: nothing moves
    logic->moveCard(0, 9);  // out of range: nothing moves
    // Indexed by the numeric card type, so the order here has to follow the enum.
    static const QStringList words{u"recipe"_s, u"plan"_s, u"buy_list"_s, u"todo_recipe"_s, u"no_tag_recipe"_s};
    QStringList shownText;
    for (const auto& card : logic->cardList())
      shownText << words.at(static_cast<int>(card.type)) + u","_s + QString::number(card.show);
    // The expected text is put together by hand from the page's list, so the stored format is
    // checked without relying on KVData's own writer.
    QCOMPARE(storedCardList(), shownText.join(u'.'));
    const QList<HomeCardInfo> shown = logic->cardList();
    // Hidden cards have no rows: hide every card and only the page's fixed rows remain.
    QList<HomeCardInfo> hidden = shown;
    // Uses 2 and not 0 to check that a flag other than 1 hides a card as well.
    for (auto& card : hidden) card.show = 2;
    logic->setCards(hidden);
    QVERIFY(cardKinds(*logic).isEmpty());
  }

  // The running build is 100. A code is offered from 100 upwards, unless it is the one closed
  // before: with 101 closed, 101 stays hidden and 102 is offered. A notice without a code is not
  // offered.
  void updateNotice_data() {
    QTest::addColumn<std::optional<qint64>>("code");
    QTest::addColumn<qint64>("closedCode");
    QTest::addColumn<bool>("offered");
    QTest::newRow("below the build") << std::optional<qint64>(99) << qint64(0) << false;
    QTest::newRow("equal to the build") << std::optional<qint64>(100) << qint64(0) << true;
    QTest::newRow("above the build") << std::optional<qint64>(101) << qint64(0) << true;
    QTest::newRow("closed before") << std::optional<qint64>(101) << qint64(101) << false;
    QTest::newRow("newer than the closed") << std::optional<qint64>(102) << qint64(101) << true;
    QTest::newRow("no code") << std::optional<qint64>() << qint64(0) << false;
  }
  void updateNotice() {
    QFETCH(std::optional<qint64>, code);
    QFETCH(qint64, closedCode);
    QFETCH(bool, offered);
    AppTestEnv env;
    CardWorld w;
    UpdateWorld u;
    // An empty list is a usable log with nothing in it. Without a usable log the start would end
    // before it asks the server.
    u.writeLog("[]");
    // Stores a value, although it reads like a getter: lastNoUpdateCode() gives the same code
    // back. 0 stands for nothing closed yet.
    KVData::instance().lastNoUpdateText(closedCode);
    // The leading 0 marks success; the message is left out and the notice is the payload.
    u.answer = Result<UpdateInfo>{0, std::nullopt, notice(code)};
    auto logic = u.start(100);
    QCOMPARE(u.fetches, 1);
    QCOMPARE(logic->showType(), offered ? UpdateCardLogic::ShowType::update : UpdateCardLogic::ShowType::hide);
    QCOMPARE(logic->state(), offered ? UpdateCardLogic::StateType::newVersion : UpdateCardLogic::StateType::init);
    if (!offered) return;
    // Closing stores the code so the same notice is never offered again.
    logic->closeUpdateClick();
    QCOMPARE(logic->showType(), UpdateCardLogic::ShowType::hide);
    // The rows that get this far are the offered ones, and those carry a code, so the optional is
    // not empty here.
    QCOMPARE(KVData::instance().lastNoUpdateCode(), *code);
    auto again = u.start(100);
    QCOMPARE(again->showType(), UpdateCardLogic::ShowType::hide);
  }

  // A forced notice goes to the forceUpdate port and not to the card, even though its code 120 is
  // above build 100 and would otherwise be offered.
  void forcedNoticeLeavesTheCardAlone() {
    AppTestEnv env;
    CardWorld w;
    UpdateWorld u;
    u.writeLog("[]");
    u.answer = Result<UpdateInfo>{0, std::nullopt, notice(120, true)};
    auto logic = u.start(100);
    QCOMPARE(u.forced.size(), 1);
    QCOMPARE(logic->showType(), UpdateCardLogic::ShowType::hide);
    // The forced path leaves the state at loading, whereas the failed query below ends in init.
    // The card is hidden in both cases.
    QCOMPARE(logic->state(), UpdateCardLogic::StateType::loading);
    // A failed query changes nothing either.
    u.answer = Result<UpdateInfo>{5, u"no"_s, std::nullopt};
    auto failed = u.start(100);
    QCOMPARE(failed->showType(), UpdateCardLogic::ShowType::hide);
    QCOMPARE(failed->state(), UpdateCardLogic::StateType::init);
  }

  // The four starts share KVData, which carries the last build, the armed flag and the mark of the
  // first showing from one to the next. Their order therefore matters.
  void whatsNewShowsOnceThenClears() {
    AppTestEnv env;
    CardWorld w;
    UpdateWorld u;
    u.writeLog(kLog120to125);
    // First installation: nothing armed.
    QCOMPARE(u.start(120)->showType(), UpdateCardLogic::ShowType::hide);
    // The first start only records build 120, which is what lets the start at 125 count as an
    // update.
    QCOMPARE(KVData::instance().showUpdateOkCard(), false);
    // Updated to 125: the main entry of 125 shows, and the first showing is remembered.
    u.runId = 2000;
    // The saved build is 120 and the running one 125, so the entry of 125 falls in the range.
    auto shown = u.start(125);
    QCOMPARE(shown->showType(), UpdateCardLogic::ShowType::updateOk);
    QCOMPARE(shown->updateOkContent(), u"big news"_s);
    QCOMPARE(shown->updateOkTitle(), u"v2.1.0 更新成功~"_s);
    // The first showing is marked with the run number and with the day as year, month and day
    // digits: 2024-03-07 becomes 20240307.
    QCOMPARE(KVData::instance().updateOkCardShownSessionId(), 2000);
    QCOMPARE(KVData::instance().updateOkCardShownDayKey(), 20240307);
    // Another check in the same run and day keeps it.
    QCOMPARE(u.start(125)->showType(), UpdateCardLogic::ShowType::updateOk);
    // The next run clears it without showing it.
    u.runId = 3000;
    // The saved mark still says run 2000, so run 3000 counts as a later one even though the day is
    // the same.
    QCOMPARE(u.start(125)->showType(), UpdateCardLogic::ShowType::hide);
    QCOMPARE(KVData::instance().showUpdateOkCard(), false);
    // The mark goes back to 0 together with the flag, so a later update starts from a clean state.
    QCOMPARE(KVData::instance().updateOkCardShownSessionId(), 0);
  }

  void whatsNewClearsOnAnotherDayAndByItsButton() {
    AppTestEnv env;
    CardWorld w;
    UpdateWorld u;
    u.writeLog(kLog120to125);
    // Takes the place of an earlier start at build 120.
    KVData::instance().setSaveCurrentVersion(120);
    QCOMPARE(u.start(125)->showType(), UpdateCardLogic::ShowType::updateOk);
    // The run number stays at 1000, so the change of day alone has to clear the card.
    u.today = u.today.addDays(1);
    QCOMPARE(u.start(125)->showType(), UpdateCardLogic::ShowType::hide);

    // An update without a main entry in range arms and clears at once.
    KVData::instance().setSaveCurrentVersion(119);
    // From 119 to 121 the log offers only the entry of 121, which is not a main one; the entry of
    // 125 lies above the running build.
    QCOMPARE(u.start(121)->showType(), UpdateCardLogic::ShowType::hide);
    QCOMPARE(KVData::instance().showUpdateOkCard(), false);

    KVData::instance().setSaveCurrentVersion(120);
    auto shown = u.start(125);
    // The button clears the armed flag at once, without waiting for another run or day.
    shown->showUpdateOkCardCloseClick();
    QCOMPARE(shown->showType(), UpdateCardLogic::ShowType::hide);
    QCOMPARE(KVData::instance().showUpdateOkCard(), false);
  }

  // Each row spoils the log in its own way: no file, an entry without a build number, an entry
  // naming both 125 and 124, and an object where a list is expected.
  void unusableWhatsNewSkipsTheQuery_data() {
    QTest::addColumn<QByteArray>("log");
    QTest::newRow("unreadable") << QByteArray();
    QTest::newRow("no build number") << QByteArray(R"([{"version": "1", "content": "x", "main": true}])");
    QTest::newRow("two build numbers") << QByteArray(R"([{"introducedBuild": 125, "code": 124, "main": true}])");
    QTest::newRow("not a list") << QByteArray(R"({"introducedBuild": 125})");
  }
  void unusableWhatsNewSkipsTheQuery() {
    QFETCH(QByteArray, log);
    AppTestEnv env;
    CardWorld w;
    UpdateWorld u;
    // For the empty row no file is written, so reading the path fails.
    if (!log.isEmpty()) u.writeLog(log);
    KVData::instance().setSaveCurrentVersion(120);
    // Code 130 is above build 125 and would be offered if the server were asked, so a hidden card
    // shows that the start really ended earlier.
    u.answer = Result<UpdateInfo>{0, std::nullopt, notice(130)};
    auto logic = u.start(125);
    QCOMPARE(u.fetches, 0);
    QCOMPARE(logic->showType(), UpdateCardLogic::ShowType::hide);
  }

  // By the default threshold the card needs more than 20 untagged recipes and at least one tag: 20
  // is too few, 21 is enough, and 21 without a tag stays hidden. The keep flag overrides both
  // conditions, but a card with no recipes is not shown even then.
  void untaggedCardThreshold_data() {
    QTest::addColumn<int>("untagged");
    QTest::addColumn<bool>("withTag");
    QTest::addColumn<bool>("keepVisible");
    QTest::addColumn<bool>("shown");
    QTest::newRow("20 with a tag") << 20 << true << false << false;
    QTest::newRow("21 with a tag") << 21 << true << false << true;
    QTest::newRow("21 without tags") << 21 << false << false << false;
    QTest::newRow("1 without tags, by the flag") << 1 << false << true << true;
    QTest::newRow("none, by the flag") << 0 << false << true << false;
  }
  void untaggedCardThreshold() {
    QFETCH(int, untagged);
    QFETCH(bool, withTag);
    QFETCH(bool, keepVisible);
    QFETCH(bool, shown);
    AppTestEnv env;
    CardWorld w;
    showOnly(HomeCardType::no_tag_recipe);
    w.addRecipes(untagged);
    if (withTag) w.addTag(u"汤"_s);
    // Recipes and tag are added before this, and the page is built after it, so the first rows
    // already rest on the full data.
    w.h->loadAll();
    auto logic = cardPage(w);
    // Set in both directions so that the row does not depend on the flag's starting value;
    // rebuild() then applies it to the rows.
    logic->setKeepNoTagVisible(keepVisible);
    logic->rebuild();
    QCOMPARE(cardKinds(*logic).contains(u"noTagHead"_s), shown);
    // The threshold decides only whether the card appears. It does not cap the rows: 21 recipes
    // give 21 rows.
    if (shown) QCOMPARE(cardKinds(*logic).count(u"noTagRow"_s), untagged);
  }

  // Filing through the tag button keeps the card, now one shorter; a pull goes back to the
  // threshold rule.
  void untaggedCardKeptWhileFiling() {
    AppTestEnv env;
    CardWorld w;
    showOnly(HomeCardType::no_tag_recipe);
    // One more than the default threshold, so filing a single recipe brings the count down to 20,
    // where the rule alone would hide the card.
    const QStringList ids = w.addRecipes(21);
    const TagInfo tag = w.addTag(u"汤"_s);
    w.h->loadAll();
    auto logic = cardPage(w);
    logic->setKeepNoTagVisible(false);
    logic->rebuild();
    QCOMPARE(headTitle(*logic, u"noTagHead"_s), u"无分类菜谱列表(21)"_s);
    // Opening the picker does two things: it returns the tags to choose from, one here, and it
    // sets the keep flag. That has to happen before the filing, or the card would vanish under the
    // user's hand.
    const QVariantList picker = logic->tagButtonClicked(ids.first());
    QCOMPARE(picker.size(), 1);
    QVERIFY(logic->keepNoTagVisible());
    logic->fileRecipeTag(ids.first(), tag.uid);
    QCOMPARE(headTitle(*logic, u"noTagHead"_s), u"无分类菜谱列表(20)"_s);
    QCOMPARE(cardKinds(*logic).count(u"noTagRow"_s), 20);
    QVERIFY(!w.h->recipes.isContainsNoTagRecipeList(ids.first()));

    // The refresh drops the keep flag, and 20 recipes do not exceed the threshold of 20.
    runTask(logic->refresh());
    QVERIFY(!logic->keepNoTagVisible());
    QVERIFY(!cardKinds(*logic).contains(u"noTagHead"_s));
  }

  void removingTheLastStarHidesTheStarredCard() {
    AppTestEnv env;
    CardWorld w;
    showOnly(HomeCardType::star_recipe);
    const QStringList ids = w.addRecipes(3);
    w.h->loadAll();
    auto logic = cardPage(w);
    QVERIFY(cardKinds(*logic).isEmpty());
    // Starring goes through the holder and no rebuild() follows, so the rows have to update by
    // themselves.
    w.h->recipes.updateRecipeTodo(ids.at(0), MicroTime::fromSeconds(1700000000));
    w.h->recipes.updateRecipeTodo(ids.at(2), MicroTime::fromSeconds(1700000100));
    QCOMPARE(cardKinds(*logic), (QStringList{u"starHead"_s, u"starRow"_s, u"starRow"_s, u"cardFoot"_s}));
    // Newest star first.
    QCOMPARE(logic->model()->row(logic->model()->firstRowOf(u"starRow"_s)).value(u"uid"_s).toString(), ids.at(2));
    // A newer star on the other recipe: the same rows, now in the other order.
    w.h->recipes.updateRecipeTodo(ids.at(0), MicroTime::fromSeconds(1700000200));
    // Recipe 0 now carries 1700000200 against 1700000100 for recipe 2. The number of rows stays at
    // two, so only their order shows the change.
    QCOMPARE(logic->model()->row(logic->model()->firstRowOf(u"starRow"_s)).value(u"uid"_s).toString(), ids.at(0));
    logic->removeStar(ids.at(2));
    QCOMPARE(cardKinds(*logic).count(u"starRow"_s), 1);
    logic->removeStar(ids.at(0));
    QVERIFY(cardKinds(*logic).isEmpty());
    // The star has to be gone from the holder too, not just from the rows.
    QVERIFY(!w.h->recipes.isRecipeStarred(ids.at(0)));
  }

  // Without the hub the cards still follow the recipe holder; the hub brings the plan card's
  // settings only.
  void theCardsFollowTheRecipeHolderAndThePlanSettingsOnTheHub() {
    AppTestEnv env;
    CardWorld w;
    showOnly(HomeCardType::star_recipe);
    const QStringList ids = w.addRecipes(2);
    w.h->loadAll();
    // Built by hand and not with cardPage(), which would connect the registry's hub from the
    // start.
    CardPagerLogic logic(w.ports.get());
    QVERIFY(ModelWatch::watchModelsOf(&logic));
    logic.setRecipes(&w.h->recipes);
    logic.setUpdateCard(new UpdateCardLogic(&logic));
    logic.start();
    QVERIFY(cardKinds(logic).isEmpty());
    w.h->recipes.updateRecipeTodo(ids.at(1), MicroTime::fromSeconds(1700000000));
    QCOMPARE(cardKinds(logic), (QStringList{u"starHead"_s, u"starRow"_s, u"cardFoot"_s}));

    RefreshHub hub;
    logic.setRefreshHub(&hub);
    QSignalSpy planSettings(&logic, &CardPagerLogic::planSettingsChanged);
    // An announcement with another id must not pass for a change of the plan settings.
    hub.refresh(RecipeController::TAG_TODO_LIST);
    QCOMPARE(planSettings.size(), 0);
    SetPlanCardLogic settings;
    settings.setPorts(w.ports.get());
    settings.setRefreshHub(&hub);
    // One call stores the type and announces it on the hub; the page answers with one signal and
    // then reports the new type.
    settings.setType(1);
    QCOMPARE(planSettings.size(), 1);
    QCOMPARE(logic.planShowType(), 1);
  }

  // The settings pages store through the ports they are handed and announce on their hub.
  void theSettingsPagesStoreAndAnnounce() {
    AppTestEnv env;
    CardWorld w;
    RefreshHub hub;
    QStringList announced;
    // Records the ids in the order they arrive, so the comparison below also catches an extra or a
    // misplaced announcement.
    connect(&hub, &RefreshHub::refreshed, [&](const QString& id) { announced << id; });
    SetPlanCardLogic plan;
    plan.setPorts(w.ports.get());
    plan.setRefreshHub(&hub);
    QCOMPARE(plan.index(), int(KVData::instance().getHomePlanMax()));
    plan.setIndex(2);
    QCOMPARE(KVData::instance().getHomePlanMax(), 2);
    ChangeThemeCardLogic theme;
    theme.setPorts(w.ports.get());
    theme.setRefreshHub(&hub);
    theme.choose(8);
    // Compared as a 64-bit number because the opaque colour, 4278202279, does not fit into a
    // signed 32-bit one.
    QCOMPARE(KVData::instance().themeColor(), qint64(0xFF002FA7));
    // One id for each stored choice, plan first. Handing over ports and hub announces nothing.
    QCOMPARE(announced, (QStringList{PlanController::tag_plan_card, QString::fromLatin1(ThemeModel::kRefreshId)}));
    SetTodoCardLogic todo;
    todo.setPorts(w.ports.get());
    todo.choose(false);  // no holder: the choice is kept in the settings
    QVERIFY(!KVData::instance().isBuyTodoTypeFood());
    QVERIFY(!todo.isTypeFood());
    TodoRecipePagerLogic starred;
    starred.setPorts(w.ports.get());
    starred.openRecipe(u"r1"_s);
    // The page does not open the recipe itself; the request arrives at the ports, which note the
    // id.
    QCOMPARE(w.ports->details, QStringList{u"r1"_s});
  }

  // The session's update card reaches the server, the forced update and the browser through
  // the ports.
  void theSessionUpdateCardWorksThroughThePorts() {
    AppTestEnv env;
    CardWorld w;
    UpdateInfo offer;
    offer.code = 5;
    offer.title = u"有新版本"_s;
    offer.netUrl = u"https://example.invalid/new"_s;
    // Code 5 is above build 4, so the notice qualifies for the card.
    w.ports->build = 4;
    w.ports->notice = offer;
    auto launcher = std::make_shared<FakeUrlLauncher>();
    // The launcher already registered is taken out first, so that the fake is the one found when
    // the card opens its address.
    ServiceRegistry::global().remove<IUrlLauncher>({}, true);
    ServiceRegistry::global().put<IUrlLauncher>(launcher, {}, true);
    // A failed comparison leaves the test function early; the guard takes the fake out of the
    // registry in that case as well.
    const auto unregister = qScopeGuard([] { ServiceRegistry::global().remove<IUrlLauncher>({}, true); });
    Links links;
    UpdateCardLogic* card = UpdateCardLogic::sessionLogic(*w.ports, &links);
    // sessionLogic() hands the card back before the query has ended, so the result has to be
    // waited for.
    QTRY_COMPARE(card->showType(), UpdateCardLogic::ShowType::update);
    QCOMPARE(card->title(), u"有新版本"_s);
    // Going to the update also stores its code as closed, so the notice of build 5 is not offered
    // again.
    card->toUpdateClick();
    QCOMPARE(launcher->launched, QList<QUrl>{QUrl(u"https://example.invalid/new"_s)});
    QCOMPARE(KVData::instance().lastNoUpdateCode(), 5);

    // Ends the life of the first card; the next sessionLogic() call makes a new one that asks
    // again.
    w.ports->endSession();
    offer.code = 6;
    offer.isForce = true;
    w.ports->notice = offer;
    UpdateCardLogic* next = UpdateCardLogic::sessionLogic(*w.ports, nullptr);
    QTRY_COMPARE(w.ports->forced.size(), 1);
    QCOMPARE(next->showType(), UpdateCardLogic::ShowType::hide);
  }

  // Walks one card through its states in the order loading, empty, filled and error, each reached
  // from the one before.
  void planCardStates() {
    AppTestEnv env;
    CardWorld w;
    showOnly(HomeCardType::plan);
    auto logic = cardPage(w);
    // Before the plan holder has loaded: the indicator under the title.
    QCOMPARE(cardKinds(*logic), (QStringList{u"planHead"_s, u"planLoading"_s, u"cardFoot"_s}));
    w.h->loadAll();
    logic->rebuild();
    // No planned day: the title row and one empty child.
    QCOMPARE(cardKinds(*logic), (QStringList{u"planHead"_s, u"planEmpty"_s, u"cardFoot"_s}));
    // Midnight UTC in milliseconds. Planned days are this value plus whole multiples of kDayMs.
    const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
    w.h->plans.addVoice(today, u"voice.m4a"_s);
    w.h->plans.addPlanRecipe(today + 2 * PlanController::kDayMs, u"午餐"_s, u"番茄炒蛋"_s);
    w.h->plans.addNote(today + 3 * PlanController::kDayMs, QString(), {u"local_a.jpg"_s});
    logic->rebuild();
    // Content sits on today, today + 2 and today + 3. Tomorrow has none and gets no row, so there
    // are three rows and not four.
    QCOMPARE(cardKinds(*logic).count(u"planDay"_s), 3);
    const int first = logic->model()->firstRowOf(u"planDay"_s);
    // The voice-only day: its caption, nothing under it.
    QVERIFY(logic->model()->row(first).value(u"entries"_s).toList().isEmpty());
    QVERIFY(!logic->model()->row(first).value(u"caption"_s).toString().isEmpty());
    QVERIFY(logic->model()->row(first).value(u"isFirst"_s).toBool());
    // Rows follow the dates, so the row after today's is the one two days ahead.
    const QVariantList meal = logic->model()->row(first + 1).value(u"entries"_s).toList();
    QCOMPARE(meal.size(), 1);
    QCOMPARE(meal.first().toMap().value(u"recipes"_s).toList().first().toMap().value(u"name"_s), u"番茄炒蛋"_s);
    const QVariantMap note = logic->model()->row(first + 2).value(u"entries"_s).toList().first().toMap();
    QCOMPARE(note.value(u"images"_s).toStringList(), QStringList{u"local_a.jpg"_s});

    // The error state: only the title row (and the card's foot).
    w.db->exec(u"DROP TABLE IF EXISTS "_s + plansTable(*w.db));
    // With the table gone the load fails and the holder goes into its error state. The rows follow
    // without a rebuild() here.
    w.h->plans.load();
    QCOMPARE(w.h->plans.pagerState(), PagerState::error);
    QCOMPARE(cardKinds(*logic), (QStringList{u"planHead"_s, u"cardFoot"_s}));
  }

  // Day-count codes: 0 shows only the first day with content (not today), 5 every day.
  void planDayCodes_data() {
    // Codes 0 and 2 show one day more than their number; 5 lifts the limit, so the nine planned
    // days all appear.
    QTest::addColumn<qint64>("code");
    QTest::addColumn<int>("days");
    QTest::newRow("code 0: one day") << qint64(0) << 1;
    QTest::newRow("code 2: three days") << qint64(2) << 3;
    QTest::newRow("code 5: all") << qint64(5) << 9;
  }
  void planDayCodes() {
    QFETCH(qint64, code);
    QFETCH(int, days);
    AppTestEnv env;
    CardWorld w;
    showOnly(HomeCardType::plan);
    KVData::instance().setHomePlanMax(code);
    // The plan holder takes its limit from the world's settings and not from KVData, so the value
    // is copied across before the load.
    w.settings.planMaxCount = KVData::instance().getHomePlanMaxCount();
    w.h->loadAll();
    const qint64 today = date_util::utcToday().toMSecsSinceEpoch();
    // Starts at 1 to leave today empty; the first row must then be tomorrow, which the caption
    // check below confirms.
    for (int d = 1; d <= 9; ++d) w.h->plans.addPlanRecipe(today + d * PlanController::kDayMs, u"晚餐"_s, u"汤"_s);
    auto logic = cardPage(w);
    QCOMPARE(cardKinds(*logic).count(u"planDay"_s), days);
    const QString caption =
        logic->model()->row(logic->model()->firstRowOf(u"planDay"_s)).value(u"caption"_s).toString();
    QVERIFY2(caption.startsWith(u"明天"_s), qPrintable(caption));
  }

  // A pull while a pass runs waits for that pass and starts none; the indicator ends with it.
  void pullDuringARunningSync() {
    AppTestEnv env;
    CardWorld w;
    auto logic = cardPage(w);
    // Set by hand to play a pass started elsewhere; endPass() below finishes it.
    w.sync->running = true;
    QSignalSpy refreshing(logic.get(), &CardPagerLogic::refreshingChanged);
    logic->pullRefresh();
    QVERIFY(logic->refreshing());
    logic->pullRefresh();  // a second pull meanwhile starts nothing either
    QTest::qWait(20);  // a while in which nothing may end the pull
    QVERIFY(logic->refreshing());
    QCOMPARE(w.sync->manualSyncs, 0);
    w.sync->endPass();
    QTRY_VERIFY(!logic->refreshing());
    QCOMPARE(w.sync->manualSyncs, 0);
    // One change to true and one to false: the second pull must not signal again.
    QCOMPARE(refreshing.count(), 2);
  }

  // The same over the real user controller: the pull follows the controller's running pass,
  // not the flag stored in the user record, which a failed picture upload leaves set.
  void pullFollowsTheControllersPassNotTheStoredFlag() {
    AppTestEnv env;
    CardWorld w;
    LaterServices later;
    // The world's ports keep a plain pointer to this local. The page logic is declared after it
    // and so is gone first.
    UserControllerSyncPorts programPort(later);  // the program's port over the user controller
    w.ports->syncPort = &programPort;
    // Gives the controller the world's database in place of opening one.
    struct Host : BasicUserSessionHost {
      MyDatabase* db = nullptr;
      MyDatabase* openDatabase() override { return db; }
    };
    auto host = std::make_shared<Host>();
    host->db = w.db.get();
    auto controller = std::make_shared<UserController>(host);
    UserController::install(controller);
    later.user = controller;
    UserInfo user;
    user.id = 7;
    runTask(controller->fillUserData(user));
    SyncStateValues noWrite;
    // Keeps the state changes in memory, so the database record plays no part in this test.
    noWrite.persistToDatabase = false;
    controller->setSyncState(true, std::nullopt, noWrite);  // a pass is running
    auto logic = cardPage(w);
    logic->pullRefresh();
    QVERIFY(logic->refreshing());
    QTest::qWait(20);  // a while in which nothing may end the pull
    QVERIFY(logic->refreshing());
    // Ends the pass with the same no-write setting and adds the time that lastSyncText() shows
    // afterwards.
    SyncStateValues done = noWrite;
    done.lastSyncTime = env.clock().nowMs();
    controller->setSyncState(false, std::nullopt, done);
    // A pull that looked at the record would go on waiting from here; one that follows the
    // controller ends.
    controller->user()->isSyncing = 1;  // the stored flag stays set
    QTRY_VERIFY(!logic->refreshing());
    QVERIFY(!controller->isSyncing());  // no second pass was started
    QVERIFY2(logic->lastSyncText().startsWith(u"今天"_s), qPrintable(logic->lastSyncText()));
  }

  // A successful sync needs no reload on top of it; after a failed one the holders are reloaded
  // once, so the pull still brings up the local data.
  void pullRunsOneManualSync_data() {
    QTest::addColumn<bool>("syncOk");
    QTest::addColumn<int>("reloads");
    QTest::newRow("sync succeeds") << true << 0;
    QTest::newRow("sync fails: holders reloaded") << false << 1;
  }
  void pullRunsOneManualSync() {
    QFETCH(bool, syncOk);
    QFETCH(int, reloads);
    AppTestEnv env;
    CardWorld w;
    auto logic = cardPage(w);
    w.sync->syncResult = syncOk;
    runTask(logic->refresh());
    QCOMPARE(w.sync->manualSyncs, 1);
    QCOMPARE(w.sync->reloads, reloads);
    // The indicator has to end after a failed sync too.
    QVERIFY(!logic->refreshing());
  }

  // The update card of a session goes with it: the next account gets a card of its own.
  void updateCardEndsWithTheSession() {
    AppTestEnv env;
    CardWorld w;
    // endUserSession() works on the program's own session, so these ports are used and not the
    // world's fakes.
    MainShellPorts& ports = *env.services().shellPorts;  // the program's, from its root
    // A QPointer turns null when its object is destroyed, which makes the end of the card visible
    // below.
    QPointer<UpdateCardLogic> first = UpdateCardLogic::sessionLogic(ports, nullptr);
    QVERIFY(first);
    QCOMPARE(UpdateCardLogic::sessionLogic(ports, nullptr), first.data());  // one per session
    runTask(App::instance()->endUserSession());
    QVERIFY(first.isNull());
    QVERIFY(!ports.sessionUpdateCard());
    QVERIFY(UpdateCardLogic::sessionLogic(ports, nullptr));
  }

  // A time without a signed-in user counts as never synced, and so does a time of 0. The time used
  // is 2024-03-07 04:05:06 UTC, and the "today" wording of the last row needs the environment's
  // clock to be on that day.
  void lastSyncText_data() {
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<std::optional<qint64>>("lastSync");
    QTest::addColumn<bool>("never");
    QTest::newRow("no user") << false << std::optional<qint64>(1709784306123) << true;
    QTest::newRow("no time") << true << std::optional<qint64>() << true;
    QTest::newRow("zero") << true << std::optional<qint64>(0) << true;
    QTest::newRow("synced") << true << std::optional<qint64>(1709784306123) << false;
  }
  void lastSyncText() {
    QFETCH(bool, signedIn);
    QFETCH(std::optional<qint64>, lastSync);
    QFETCH(bool, never);
    AppTestEnv env;
    const QString text = home_card::lastSyncText(signedIn, lastSync);
    QCOMPARE(text == u"未同步"_s, never);
    if (!never) QVERIFY2(text.startsWith(u"今天"_s), qPrintable(text));
  }

private:
  // Looks the table up by pattern so that the test does not depend on its exact name, and takes
  // the first match. The statement is finished when this returns, before the table is dropped;
  // SQLite refuses to drop a table while a query on the same connection is still open.
  static QString plansTable(MyDatabase& db) {
    SQLite::Statement q(db.connection(),
                        "SELECT name FROM sqlite_master WHERE type = 'table' AND lower(name) LIKE '%plan%' "
                        "AND lower(name) NOT LIKE '%condition%' AND lower(name) NOT LIKE '%sqlite%'");
    return q.executeStep() ? QString::fromStdString(q.getColumn(0).getString()) : QString();
  }
};

// Runs with a QCoreApplication only, so the tests need no display.
QTEST_GUILESS_MAIN(TestHomeCardLogic)
#include "tst_home_card_logic.moc"
