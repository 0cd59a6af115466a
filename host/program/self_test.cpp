#include "self_test.h"

#include "app/i18n/app_translation.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "app/session/session_parts.h"
#include "app/startup/bootstrap.h"
#include "app/ui/qml_messages.h"
#include "base/file/app_file_manager.h"
#include "base/util/date_util.h"
#include "controller/holder_settings.h"
#include "base/task/unhandled_task_error.h"
#include "controller/plan_condition_to_plan_state.h"
#include "controller/session_holders.h"
#include "view/popup/inventory_item_handle.h"
#include "data/info/user_info.h"
#include "functionality/share/cb_file_help.h"
#include "functionality/image/image_repair.h"
#include "data/settings/no_sql_data.h"
#include "data/settings/kv_data.h"
#include "pager/details/details_logic.h"
#include "pager/main/main_pager_logic.h"
#include "pager/home/set_recipe_list_pop.h"
#include "pager/recipe_add_to_todo/recipe_add_to_todo_logic.h"
#include "pager/tag/tag_select_pager_logic.h"
#include "pager/tag/tag_select_pop.h"
#include "view/kit/dialog_kit.h"
#include "view/kit/privacy_dialog_logic.h"
#include "view/popup/adjust_food_dialog.h"
#include "view/popup/todo_add_to_inventory_view.h"
#include "view/popup/buy_todo_sheets.h"

#include <QAbstractItemModel>
#include <QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QJsonDocument>
#include <QTimer>
#include <QTranslator>

#include <SQLiteCpp/SQLiteCpp.h>

#include <cstdio>
#include <stdexcept>
#include <string>

using namespace Qt::StringLiterals;

namespace {

int g_qmlProblems = 0;
// The self-test's record of the shared objects mapped when the first frame was drawn.
QByteArray g_firstFrameMaps;
QtMessageHandler g_previousHandler = nullptr;

// In self-test mode every QML or JavaScript warning is a failure.
void selfTestMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (isQmlProblem(type, context)) ++g_qmlProblems;
  if (g_previousHandler) g_previousHandler(type, context, message);
}

}  // namespace

void self_test::line(const QString& what) {
  std::fprintf(stderr, "[savorlark.self-test] %s\n", qPrintable(what));
  std::fflush(stderr);
}

namespace {


// Lets the window draw (a frame of the new route) before the next step. The wait is our own:
// QCoro's timed signal wait keeps a queued call to its freed frame when the render thread swaps
// two frames in a row. Here the queued calls go to a context object that dies with the wait.
QCoro::Task<void> nextFrames(QQuickWindow* window) {
  for (int i = 0; i < 2; ++i) {
    auto gate = std::make_unique<QObject>();
    auto finished = std::make_shared<bool>(false);
    QObject* context = gate.get();
    const auto once = [finished]() { *finished = true; };
    QObject::connect(window, &QQuickWindow::frameSwapped, context, once, Qt::QueuedConnection);
    QTimer::singleShot(2000, context, once);
    window->requestUpdate();
    while (!*finished) {
      auto tick = QCoro::sleepFor(std::chrono::milliseconds(5));
      co_await std::move(tick);
    }
  }
}

// The first object of the type below an item, through the visual tree too (delegates of
// views have no QObject parent there).
template <typename T> T* findInItems(QQuickItem* item) {
  if (!item) return nullptr;
  if (auto* found = item->findChild<T*>()) return found;
  for (QQuickItem* child : item->childItems()) {
    if (auto* found = findInItems<T>(child)) return found;
  }
  return nullptr;
}

// The first item of that object name below an item, in the visual tree.
QQuickItem* findNamedItem(QQuickItem* item, const QString& name) {
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = findNamedItem(child, name)) return found;
  }
  return nullptr;
}

// Waits up to the time-out for a condition, letting the window draw meanwhile.
QCoro::Task<bool> waitUntil(QQuickWindow* window, std::function<bool()> done, int timeoutMs) {
  QElapsedTimer timer;
  timer.start();
  while (!done()) {
    if (timer.elapsed() > timeoutMs) co_return false;
    auto frame = nextFrames(window);
    co_await std::move(frame);
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(50));
    co_await std::move(pause);
  }
  co_return true;
}

// Waits until the program is idle as a user's is a moment after a page closed (the navigator
// has handed back what the closed pages held), then says so in a line of its own: the memory
// benchmark reads the program's size at that line.
QCoro::Task<void> idleLine(QQuickWindow* window, QString what) {
  auto navigator = Navigator::instance();
  // The page popped last is destroyed after its leaving move, which starts the release.
  auto gone = QCoro::sleepFor(std::chrono::milliseconds(100));
  co_await std::move(gone);
  auto released = waitUntil(window, [navigator] { return !navigator->isReleasing(); }, 5000);
  const bool idle = co_await std::move(released);
  self_test::line(u"idle "_s + what + (idle ? QString() : u" (still releasing)"_s));
}

// The self-test's throw-away home: the program's folders in a temporary folder, so it
// neither reads nor changes the user's own data.
QTemporaryDir& selfTestHome() {
  static QTemporaryDir dir;
  return dir;
}

// A local user over the sample database named by SAVORLARK_SELF_TEST_DB, saved as the
// signed-in user, so the start page restores it. Runs once the preferences are open.
void seedSelfTestUser() {
  const QString sample = qEnvironmentVariable("SAVORLARK_SELF_TEST_DB");
  if (sample.isEmpty()) return;
  const QString folder = AppFileManager::instance().documentsPath() + u"/1"_s;
  QDir().mkpath(folder);
  if (!QFile::copy(sample, folder + u"/db.sqlite"_s)) {
    self_test::line(u"sample database not copied: "_s + sample);
    return;
  }
  UserInfo user;
  user.id = 1;
  user.uid = u"sample-user"_s;
  user.name = u"Sample"_s;
  user.token = u"self-test"_s;
  KVData::instance().setLoginUserJson(user.toJson());
  self_test::line(u"sample user saved"_s);
}

// The recipe detail page at 700, 760 and 1280 wide: a stored recipe of the restored notebook,
// or without one a sample recipe as a recipe file's entry. True when it loaded and drew
// without a QML warning at each width.
QCoro::Task<bool> selfTestDetails(QQuickWindow* window) {
  auto navigator = Navigator::instance();
  QVariantMap arguments;
  SessionHolders* session = SessionParts::current()->holders();
  if (session && !session->recipes.showRecipeList().isEmpty()) {
    arguments = DetailsLogic::recipeArguments(session->recipes.showRecipeList().first()->id);
  } else {
    RecipeInfo sample;
    sample.uid = u"self-test-recipe"_s;
    sample.recipeName = u"Self-test"_s;
    sample.foodList = QList<FoodInfo>{FoodInfo(true, u"A"_s, std::nullopt), FoodInfo(false, u"B"_s, u"1"_s)};
    sample.stepList = QList<StepInfo>{StepInfo(std::nullopt, u"C"_s)};
    arguments = DetailsLogic::cookFileArguments(sample, false, QString());
  }
  const QSize before = window->size();
  const int problems = g_qmlProblems;
  auto shown = navigator->push(DetailsLogic::pageUrl(), arguments);
  bool ok = true;
  for (const int width : {700, 760, 1280}) {
    window->resize(width, 800);
    auto drawn = nextFrames(window);
    co_await std::move(drawn);
    QObject* page = navigator->currentItem();
    auto* logic = page ? page->property("logic").value<QObject*>() : nullptr;
    const bool loaded = logic && logic->property("pagerState").toInt() == 1;
    self_test::line(u"page=pager/details/DetailsPage.qml width="_s + QString::number(width) + (loaded ? u" ok"_s : u" failed"_s));
    ok = ok && loaded;
  }
  navigator->pop();
  co_await std::move(shown);
  window->resize(before);
  co_return ok && g_qmlProblems == problems;
}

// The plan tab narrow (720) and wide (1280), its end drawer, a search, the month picker,
// the add-to-plan pop-up and the quick add. True when each showed without a QML warning.
QCoro::Task<bool> selfTestPlanTab(QQuickWindow* window) {
  auto navigator = Navigator::instance();
  const QSize before = window->size();
  const int problems = g_qmlProblems;
  bool ok = true;
  const auto line = [&](const QString& what, bool good) {
    self_test::line(u"plan-tab "_s + what + (good ? u" ok"_s : u" failed"_s));
    ok = ok && good;
  };
  // A dialog or sheet the step opened is shown, then closed again.
  const auto closesDialog = [navigator](int depth) {
    const bool shown = navigator->depth() > depth;
    while (navigator->depth() > depth) navigator->pop();
    return shown;
  };
  const int depth = navigator->depth();
  auto shown = navigator->push(AppPage::modulePage(u"pager/mark_plan/MarkPlanPage.qml"_s));
  for (const int width : {720, 1280}) {
    window->resize(width, 800);
    auto drawn = nextFrames(window);
    co_await std::move(drawn);
    QObject* page = navigator->currentItem();
    line(u"width="_s + QString::number(width),
         page && page->objectName() == u"markPlanPage"_s && page->property("logic").value<QObject*>());
  }
  QObject* page = navigator->depth() == depth + 1 ? navigator->currentItem() : nullptr;
  auto* logic = page ? page->property("logic").value<QObject*>() : nullptr;
  auto* draw = page ? page->property("searchDraw").value<QObject*>() : nullptr;
  auto* calendar = page ? page->property("calendar").value<QObject*>() : nullptr;
  if (logic && draw && calendar) {
    window->resize(720, 800);
    QObject* endDraw = page->findChild<QObject*>(u"endDraw"_s);
    if (endDraw) QMetaObject::invokeMethod(endDraw, "open");
    auto opened = waitUntil(window, [endDraw] { return endDraw && endDraw->property("position").toDouble() >= 1; }, 3000);
    line(u"drawer"_s, co_await std::move(opened));
    if (endDraw) QMetaObject::invokeMethod(endDraw, "close");
    window->resize(1280, 800);
    draw->setProperty("searchText", u"a"_s);
    // The list type of a search is 2.
    auto searched = waitUntil(window, [logic] { return logic->property("listType").toInt() == 2; }, 3000);
    line(u"search"_s, co_await std::move(searched));
    QMetaObject::invokeMethod(draw, "searchClear");
    QMetaObject::invokeMethod(calendar, "openCalendar");
    auto month = waitUntil(window, [navigator, depth] { return navigator->depth() > depth + 1; }, 3000);
    co_await std::move(month);
    line(u"month-picker"_s, closesDialog(depth + 1));
    QStringList rows;
    QMetaObject::invokeMethod(logic, "onRecipeTap", Q_RETURN_ARG(QStringList, rows), Q_ARG(int, 0));
    QMetaObject::invokeMethod(logic, "addToOtherDay");
    auto addPop = waitUntil(window, [navigator, depth] { return navigator->depth() > depth + 1; }, 3000);
    co_await std::move(addPop);
    line(u"add-to-plan"_s, closesDialog(depth + 1));
    QQmlEngine* engine = qmlEngine(page);
    const int sessionType = qmlTypeId("Savorlark", 1, 0, "Session");
    QObject* session = engine && sessionType >= 0 ? engine->singletonInstance<QObject*>(sessionType) : nullptr;
    auto* planPop = session ? session->property("planPop").value<QObject*>() : nullptr;
    if (planPop) QMetaObject::invokeMethod(planPop, "openAddInput");
    auto quick = waitUntil(window, [navigator, depth] { return navigator->depth() > depth + 1; }, 3000);
    co_await std::move(quick);
    line(u"quick-add"_s, planPop && closesDialog(depth + 1));
  } else {
    line(u"page"_s, false);
  }
  while (navigator->depth() > depth) navigator->pop();
  co_await std::move(shown);
  window->resize(before);
  co_return ok && g_qmlProblems == problems;
}

// The plan pages over the restored notebook: the plan list in home and edit mode (a card
// marked and unmarked, the delay sheet opened and dismissed), the sort page on the first day
// with recipes, its first meal's cooking view at 800 and 801 wide with the day picker opened and
// dismissed, and the meal times (selfTestShoppingMoves visits the to-shopping page). True when
// each showed without a QML warning.
QCoro::Task<bool> selfTestPlanPages(QQuickWindow* window, DialogKit& dialogs) {
  auto navigator = Navigator::instance();
  SessionHolders* holders = SessionParts::current()->holders();
  if (!holders) co_return false;
  const QSize before = window->size();
  const int problems = g_qmlProblems;
  bool ok = true;
  // The first meal with recipes, today or later first (the list's own order).
  qint64 day = 0;
  QString meal;
  QString uid;
  for (const QList<PlanInfo>& list : holders->plans.allShowPlanList()) {
    for (const PlanInfo& head : list)
      if (head.type == PlanInfo::kTypeHead && head.recipeList && !head.recipeList->isEmpty()) {
        day = head.planTimeUtc;
        meal = head.mealTimeName.value_or(QString());
        uid = head.recipeList->first().uid;
        break;
      }
    if (day != 0) break;
  }
  struct Visit {
    QString what;
    QString route;
    QVariantMap arguments;
    QList<int> widths;
    // Run on the page once drawn; true when what it looked for was there.
    std::function<QCoro::Task<bool>(QObject*)> act;
  };
  // The sheet a step opens is shown (its item found), then dismissed.
  const auto sheetShown = [window, &dialogs](std::function<void()> open, QString item) -> QCoro::Task<bool> {
    open();
    auto up = waitUntil(window, [window, item] { return findNamedItem(window->contentItem(), item) != nullptr; }, 5000);
    const bool shown = co_await std::move(up);
    dialogs.backWith();
    auto gone = waitUntil(window, [window, item] { return findNamedItem(window->contentItem(), item) == nullptr; }, 5000);
    const bool closed = co_await std::move(gone);
    co_return shown && closed;
  };
  const QList<Visit> visits{
      {u"list home"_s, u"/plan_list"_s, {{u"edit"_s, false}}, {720, 1280}, {}},
      {u"list edit"_s, u"/plan_list"_s, {{u"edit"_s, true}}, {720, 1280},
       [&](QObject* page) -> QCoro::Task<bool> {
         QObject* logic = page->property("logic").value<QObject*>();
         if (!logic || day == 0) co_return logic != nullptr;
         QMetaObject::invokeMethod(logic, "cardLongPress", Q_ARG(qint64, day));
         const bool marked = logic->property("selectedCount").toInt() > 0;
         auto sheet = sheetShown([logic] { QMetaObject::invokeMethod(logic, "openShift"); }, u"planShiftSheet"_s);
         const bool shiftShown = co_await std::move(sheet);
         QMetaObject::invokeMethod(logic, "cardLongPress", Q_ARG(qint64, day));
         co_return marked && shiftShown && logic->property("selectedCount").toInt() == 0;
       }},
      {u"sort"_s, u"/plan_sort"_s, {{u"planTimeUtc"_s, day}, {u"mealTimeName"_s, meal}}, {720, 1280},
       [&](QObject* page) -> QCoro::Task<bool> {
         QObject* logic = page->property("logic").value<QObject*>();
         co_return logic && (day == 0 || !logic->property("rightRows").toList().isEmpty());
       }},
      {u"details"_s, u"/plan_details"_s, {{u"planTimeUtc"_s, day}, {u"mealTimeName"_s, meal}, {u"uid"_s, uid}},
       {800, 801},
       [&](QObject* page) -> QCoro::Task<bool> {
         QObject* logic = page->property("logic").value<QObject*>();
         if (!logic || day == 0) co_return logic != nullptr;
         auto picker = sheetShown([page] { QMetaObject::invokeMethod(page, "openSwitch"); }, u"planDayPickerRow"_s);
         const bool shown = co_await std::move(picker);
         co_return shown && logic->property("currentUid").toString() == uid;
       }},
      {u"meal times"_s, u"/meal_time"_s, {}, {720, 1280}, {}},
  };
  for (const Visit& visit : visits) {
    const int warnings = g_qmlProblems;
    const int depth = navigator->depth();
    auto shown = navigator->pushNamed(visit.route, visit.arguments);
    bool good = true;
    for (const int width : visit.widths) {
      window->resize(width, 800);
      auto drawn = nextFrames(window);
      co_await std::move(drawn);
      good = good && navigator->depth() == depth + 1 && navigator->currentRouteName() == visit.route;
    }
    if (good && visit.act) {
      auto acted = visit.act(navigator->currentItem());
      good = co_await std::move(acted);
      auto again = nextFrames(window);
      co_await std::move(again);
    }
    good = good && g_qmlProblems == warnings;
    while (navigator->depth() > depth) navigator->pop();
    co_await std::move(shown);
    self_test::line(u"plan-pages "_s + visit.what + (good ? u" ok"_s : u" failed"_s));
    ok = ok && good;
  }
  window->resize(before);
  co_return ok && g_qmlProblems == problems;
}

// The recipe editor: create mode left empty by done (no recipe stays behind), then, with a
// stored recipe, edit mode with both sections switched to text and back. True when each
// worked without a QML warning.
QCoro::Task<bool> selfTestEditor(QQuickWindow* window) {
  auto navigator = Navigator::instance();
  SessionHolders* session = SessionParts::current()->holders();
  if (!session) co_return true;
  const int problems = g_qmlProblems;
  bool ok = true;
  {
    const qsizetype before = session->recipes.showRecipeList().size();
    const int depth = navigator->depth();
    auto shown = navigator->pushNamed(u"/edit_recipe"_s, AppPage::editRecipeParameters(0));
    auto drawn = nextFrames(window);
    co_await std::move(drawn);
    QObject* page = navigator->currentItem();
    auto* logic = page ? page->property("logic").value<QObject*>() : nullptr;
    const bool opened = logic && logic->property("ready").toBool() &&
                        session->recipes.showRecipeList().size() == before + 1;
    if (logic) QMetaObject::invokeMethod(logic, "completeEditing");
    auto left = waitUntil(window, [navigator, depth] { return navigator->depth() == depth; }, 5000);
    const bool closed = co_await std::move(left);
    if (closed) co_await std::move(shown);
    const bool gone = session->recipes.showRecipeList().size() == before;
    self_test::line(u"page=pager/edit_recipe/EditRecipePage.qml create-left-empty"_s +
                 (opened && closed && gone ? u" ok"_s : u" failed"_s));
    ok = ok && opened && closed && gone;
  }
  if (!session->recipes.showRecipeList().isEmpty()) {
    const auto recipe = session->recipes.getRecipe(session->recipes.showRecipeList().first()->id, true);
    QVariantMap arguments = AppPage::editRecipeParameters(1);
    if (recipe) arguments.insert(u"recipeInfo"_s, QVariant::fromValue(*recipe));
    auto shown = navigator->pushNamed(u"/edit_recipe"_s, arguments);
    auto drawn = nextFrames(window);
    co_await std::move(drawn);
    QObject* page = navigator->currentItem();
    auto* logic = page ? page->property("logic").value<QObject*>() : nullptr;
    bool edited = logic && logic->property("ready").toBool() && logic->property("pagerType").toInt() == 1;
    for (const char* toggle : {"toggleFoodMode", "toggleStepMode", "toggleStepMode", "toggleFoodMode"}) {
      if (!edited) break;
      QMetaObject::invokeMethod(logic, toggle);
      auto again = nextFrames(window);
      co_await std::move(again);
    }
    edited = edited && !logic->property("foodTextMode").toBool() && !logic->property("stepTextMode").toBool();
    navigator->pop();
    co_await std::move(shown);
    self_test::line(u"page=pager/edit_recipe/EditRecipePage.qml edit-text-modes"_s + (edited ? u" ok"_s : u" failed"_s));
    ok = ok && edited;
    }
  co_return ok && g_qmlProblems == problems;
}

// The shopping and pantry transfer sheets, the factor sheet with its pick and new-amount
// sheets, the portion dialog, and the planned-recipes page left by back while its portion
// dialog is still open. True when each showed without a QML warning and nothing waits on.
QCoro::Task<bool> selfTestShoppingMoves(QQuickWindow* window, DialogKit& dialogs) {
  SessionHolders* session = SessionParts::current()->holders();
  if (!session) co_return true;
  auto navigator = Navigator::instance();
  const int problems = g_qmlProblems;
  bool ok = true;
  const auto line = [&](const QString& what, bool good) {
    self_test::line(what + (good ? u" ok"_s : u" failed"_s));
    ok = ok && good;
  };
  const auto shows = [window](QString item) -> QCoro::Task<bool> {
    auto drawn = waitUntil(window, [window, item] { return findNamedItem(window->contentItem(), item) != nullptr; }, 5000);
    co_return co_await std::move(drawn);
  };
  {
    auto sheet = todo_add_to_inventory_view::showTodoAddToInventory(&dialogs, &session->buyTodo, &session->inventory);
    auto shown = shows(u"todoAddToInventoryBody"_s);
    const bool good = co_await std::move(shown);
    dialogs.backWith();
    co_await std::move(sheet);
    line(u"sheet=view/popup/TodoAddToInventoryBody.qml"_s, good);
  }
  {
    auto sheet = todo_add_to_inventory_view::showAddInventoryToTodo(&dialogs, &session->buyTodo, &session->inventory);
    auto shown = shows(u"addInventoryToTodoBody"_s);
    const bool good = co_await std::move(shown);
    dialogs.backWith();
    co_await std::move(sheet);
    line(u"sheet=view/popup/AddInventoryToTodoBody.qml"_s, good);
  }
  {
    const QList<FoodInfo> lines{FoodInfo(true, u"A"_s, std::nullopt), FoodInfo(false, u"B"_s, u"200g"_s),
                                FoodInfo(false, u"C"_s, u"2个"_s)};
    auto sheet = showAdJustFoodCoefficient(&dialogs, 2.0, true, lines);
    auto shown = shows(u"adJustFoodCoefficient"_s);
    bool good = co_await std::move(shown);
    QQuickItem* factorSheet = findNamedItem(window->contentItem(), u"adJustFoodCoefficient"_s);
    auto* logic = factorSheet ? qobject_cast<AdJustFoodCoefficientLogic*>(factorSheet->property("logic").value<QObject*>())
                              : nullptr;
    if (logic) logic->openPick();
    auto pick = shows(u"selectFoodMulPeople"_s);
    good = good && logic && co_await std::move(pick);
    if (logic) logic->pickLine(1);
    auto amount = shows(u"adjustFoodPopup"_s);
    good = good && co_await std::move(amount);
    dialogs.backWith();
    dialogs.backWith();
    dialogs.backWith();
    const auto result = co_await std::move(sheet);
    line(u"sheet=view/popup/AdJustFoodCoefficient.qml with pick"_s, good && !result);
  }
  {
    auto dialog = showAdJustPlanWeight(&dialogs);
    auto shown = shows(u"adJustPlanWeight"_s);
    const bool good = co_await std::move(shown);
    dialogs.backWith();
    const auto result = co_await std::move(dialog);
    line(u"dialog=view/popup/AdJustPlanWeight.qml"_s, good && !result);
  }
  {
    const int depth = navigator->depth();
    auto page = navigator->pushNamed(u"/recipe_add_to_todo"_s);
    auto drawn = shows(u"recipeAddToTodoPage"_s);
    bool good = co_await std::move(drawn);
    for (const int width : {720, 1280}) {
      window->resize(width, 800);
      auto frames = nextFrames(window);
      co_await std::move(frames);
    }
    QObject* item = navigator->currentItem();
    const int pageRoute = navigator->currentRouteId();
    auto* logic = item ? qobject_cast<RecipeAddToTodoLogic*>(item->property("logic").value<QObject*>()) : nullptr;
    good = good && logic && logic->pagerState() == int(PagerState::ok);
    // A notebook with nothing planned from today on gets one planned recipe, so a row is ticked
    // and its portion dialog opened.
    if (logic && logic->rows().isEmpty() && !session->recipes.showRecipeList().isEmpty()) {
      const ShowRecipeRow first = session->recipes.showRecipeList().first();
      const QString meal = session->mealTimes.mealTimeList().isEmpty()
                               ? u"午餐"_s
                               : session->mealTimes.mealTimeList().first().planMealTimeName;
      session->plans.addPlanRecipe(date_util::utcToday().toMSecsSinceEpoch(), meal, first->name, first->id);
      logic->loadDate();
      auto again = nextFrames(window);
      co_await std::move(again);
    }
    int recipeRow = -1;
    if (logic)
      for (int i = 0; i < logic->rows().size() && recipeRow < 0; ++i)
        if (logic->rows()[i].itemType == RecipeAddToTodoItemType::recipe) recipeRow = i;
    if (recipeRow >= 0) {
      logic->onLongClick(recipeRow);
      logic->changeWeight(recipeRow);
      auto dialog = shows(u"adJustPlanWeight"_s);
      good = good && co_await std::move(dialog);
    }
    // The page goes with the portion dialog still on top: neither may be left waiting.
    navigator->removeRoute(pageRoute);
    auto left = waitUntil(window, [navigator, depth] { return navigator->depth() <= depth + 1; }, 5000);
    good = good && co_await std::move(left);
    dialogs.backWith();
    auto closed = waitUntil(window, [navigator, depth] { return navigator->depth() == depth; }, 5000);
    good = good && co_await std::move(closed);
    while (navigator->depth() > depth) navigator->pop();
    co_await std::move(page);
    line(u"page=pager/recipe_add_to_todo/RecipeAddToTodoPage.qml rows="_s +
             QString::number(logic ? logic->rows().size() : -1),
         good);
  }
  co_return ok && g_qmlProblems == problems;
}

// The sheets of the recipe screens over the restored notebook: the tag picker in its home
// and recipe forms, and the home list's style pop-up over the recipe list, switched to rows
// and back to cards. True when each showed and drew without a QML warning.
// The pantry's sheets and pickers over the tab, each shown and closed; then the tab goes
// while a sheet still stands over it, as a page that is left with a sheet open does.
QCoro::Task<bool> selfTestPantrySheets(QQuickWindow* window, DialogKit& dialogs) {
  SessionHolders* session = SessionParts::current()->holders();
  if (!session) co_return true;
  auto navigator = Navigator::instance();
  const int problems = g_qmlProblems;
  bool ok = true;
  QString itemUid;
  for (const InventoryShowInfo& section : session->inventory.showList())
    for (const InventoryItem& item : section.dataList)
      if (itemUid.isEmpty() && item) itemUid = item->uid;
  auto shown = navigator->push(AppPage::modulePage(u"pager/inventory/InventoryPage.qml"_s), {{u"pageType"_s, 0}});
  const int pageRoute = navigator->currentRouteId();
  auto drawn = nextFrames(window);
  co_await std::move(drawn);
  QObject* page = navigator->currentItem();
  QObject* flows = page ? page->findChild<QObject*>(u"inventoryFlows"_s) : nullptr;
  QObject* logic = page ? page->property("logic").value<QObject*>() : nullptr;
  if (!flows || !logic) {
    self_test::line(u"pantry sheets: the pantry page has no flows"_s);
    co_return false;
  }
  InventoryItemHandle* handle = nullptr;
  if (!itemUid.isEmpty())
    QMetaObject::invokeMethod(logic, "itemHandle", Q_RETURN_ARG(InventoryItemHandle*, handle), Q_ARG(QString, itemUid));
  struct Sheet {
    QString what;
    QString item;
    std::function<void()> open;
  };
  const QVariant none = QVariant::fromValue<QObject*>(nullptr);
  QList<Sheet> sheets{
      {u"sheet=view/popup/AddInventoryPop.qml add"_s, u"addInventoryPop"_s,
       [&] { QMetaObject::invokeMethod(flows, "showAddInventoryPop", Q_ARG(QVariant, true), Q_ARG(QVariant, QString()),
                                       Q_ARG(QVariant, none), Q_ARG(QVariant, none)); }},
      {u"sheet=view/popup/SelectInventoryGroupPop.qml"_s, u"selectInventoryGroupPop"_s,
       [&] { QMetaObject::invokeMethod(flows, "showSelectInventoryGroupPop", Q_ARG(QVariant, QString()), Q_ARG(QVariant, false),
                                       Q_ARG(QVariant, false), Q_ARG(QVariant, none)); }},
  };
  if (handle) {
    const QVariant item = QVariant::fromValue<QObject*>(handle);
    sheets.append({u"sheet=view/popup/AddInventoryPop.qml edit"_s, u"addInventoryPop"_s,
                   [&, item] { QMetaObject::invokeMethod(flows, "showAddInventoryPop", Q_ARG(QVariant, false),
                                                         Q_ARG(QVariant, QString()), Q_ARG(QVariant, item), Q_ARG(QVariant, none)); }});
    sheets.append({u"sheet=view/popup/EditInventoryWeight.qml"_s, u"editInventoryWeight"_s,
                   [&] { QMetaObject::invokeMethod(flows, "editInventory", Q_ARG(QVariant, itemUid)); }});
    sheets.append({u"sheet=view/popup/SelectInventoryDatePop.qml"_s, u"selectInventoryDatePop"_s,
                   [&, item] { QMetaObject::invokeMethod(flows, "showSelectInventoryDatePop", Q_ARG(QVariant, item),
                                                         Q_ARG(QVariant, none)); }});
  }
  for (const Sheet& sheet : sheets) {
    sheet.open();
    auto up = waitUntil(window, [&] { return findNamedItem(window->contentItem(), sheet.item) != nullptr; }, 5000);
    const bool up_ = co_await std::move(up);
    dialogs.backWith();
    auto gone = waitUntil(window, [&] { return findNamedItem(window->contentItem(), sheet.item) == nullptr; }, 5000);
    const bool gone_ = co_await std::move(gone);
    self_test::line(sheet.what + (up_ && gone_ ? u" ok"_s : u" failed"_s));
    ok = ok && up_ && gone_;
  }
  // The page goes with the add sheet over it: the sheet goes with it.
  sheets.first().open();
  auto up = waitUntil(window, [&] { return findNamedItem(window->contentItem(), u"addInventoryPop"_s) != nullptr; }, 5000);
  bool left = co_await std::move(up);
  left = navigator->removeRoute(pageRoute) && left;
  co_await std::move(shown);
  auto gone = waitUntil(window, [&] { return findNamedItem(window->contentItem(), u"addInventoryPop"_s) == nullptr; }, 5000);
  left = co_await std::move(gone) && left;
  self_test::line(u"page=pager/inventory/InventoryPage.qml left with a sheet open"_s + (left ? u" ok"_s : u" failed"_s));
  co_return ok && left && g_qmlProblems == problems;
}

QCoro::Task<bool> selfTestSheets(QQuickWindow* window, DialogKit& dialogs) {
  SessionHolders* session = SessionParts::current()->holders();
  if (!session) co_return true;
  auto navigator = Navigator::instance();
  const int problems = g_qmlProblems;
  bool ok = true;
  // Parameters by value: a coroutine keeps references, and these are temporaries.
  const auto shownAndClosed = [&](QString what, QString item, QCoro::Task<void> sheet) -> QCoro::Task<void> {
    auto drawn = waitUntil(window, [&] { return findNamedItem(window->contentItem(), item) != nullptr; }, 5000);
    const bool shown = co_await std::move(drawn);
    dialogs.backWith();
    co_await std::move(sheet);
    self_test::line(what + (shown ? u" ok"_s : u" failed"_s));
    ok = ok && shown;
  };
  {
    QPointer<TagSelectPagerLogic> logic =
        new TagSelectPagerLogic(session->tags, &session->recipes, TagSelectPagerLogic::HomeRecipeList, {}, nullptr);
    auto step = shownAndClosed(u"sheet=pager/tag/TagSelectSheet.qml home"_s, u"tagSelectSheet"_s, TagSelectPop::showSelectTagPop(dialogs, logic));
    co_await std::move(step);
    if (logic) logic->deleteLater();
  }
  if (!session->recipes.showRecipeList().isEmpty()) {
    const ShowRecipeRow row = session->recipes.showRecipeList().first();
    auto picked = [](DialogKit& kit, TagController& tags, RecipeController* recipes, ShowRecipeRow r) -> QCoro::Task<void> {
      auto chosen = TagSelectPop::selectRecipeTag(kit, tags, recipes, std::move(r));
      co_await std::move(chosen);
    }(dialogs, session->tags, &session->recipes, row);
    auto step = shownAndClosed(u"sheet=pager/tag/TagSelectSheet.qml recipe"_s, u"tagSelectSheet"_s, std::move(picked));
    co_await std::move(step);
  }
  {
    // The shopping list's line sheet, group sheet and clear-all question, each dismissed.
    const auto untilClosed = [](DialogKit& kit, int route) -> QCoro::Task<void> {
      auto closed = kit.waitForRoute(route);
      co_await std::move(closed);
    };
    BuyTodoController* shop = &session->buyTodo;
    const int add = todo_dialog::showAddBuyTodoDialog(dialogs, shop, &session->inventory);
    auto addStep = shownAndClosed(u"sheet=view/popup/BuyTodoAddPop.qml"_s, u"buyTodoAddPop"_s, untilClosed(dialogs, add));
    co_await std::move(addStep);
    if (!shop->typeFoodList().isEmpty()) {
      auto groupStep = shownAndClosed(u"sheet=view/popup/ModifyTypeFoodTodoPop.qml"_s, u"modifyTypeFoodTodoPop"_s,
                                      todo_dialog::showModifyTypeFoodTodoPop(&dialogs, shop, 0));
      co_await std::move(groupStep);
    }
    if (!shop->buyTodoInfoList().isEmpty()) {
      auto asked = [](QPointer<DialogKit> kit, QPointer<BuyTodoController> s) -> QCoro::Task<void> {
        auto cleared = todo_dialog::clearAllListShowDialog(kit, s);
        co_await std::move(cleared);
      }(&dialogs, shop);
      auto clearStep = shownAndClosed(u"dialog=clearAllListShowDialog"_s, u"dialogContent"_s, std::move(asked));
      co_await std::move(clearStep);
    }
  }
  {
    auto list = navigator->push(AppPage::modulePage(u"pager/recipe_list/RecipeListPage.qml"_s));
    const RecipeListShowType before = session->recipes.settings().recipeListShowType();
    SetRecipeListPopState layouts;
    layouts.setRecipes(&session->recipes);
    layouts.setContentWidth(window->width());
    layouts.setWindowWidth(window->width());
    const auto inLayout = [&](int type) -> QCoro::Task<void> {
      layouts.chooseShowType(type);
      auto drawn = nextFrames(window);
      co_await std::move(drawn);
    };
    const SetRecipeListPop pop(&session->recipes, window->width() - 8, window->width());
    auto sheet = [](DialogKit& kit, SetRecipeListPop p) -> QCoro::Task<void> {
      auto shown = p.show(kit);
      co_await std::move(shown);
    }(dialogs, pop);
    auto rows = inLayout(0);
    co_await std::move(rows);
    auto cards = inLayout(1);
    co_await std::move(cards);
    auto step = shownAndClosed(u"sheet=pager/home/SetRecipeListPop.qml rows and cards"_s, u"setRecipeListPop"_s, std::move(sheet));
    co_await std::move(step);
    session->recipes.settings().setRecipeListShowType(before);
    session->recipes.updateRecipeListPager();
    navigator->pop();
    co_await std::move(list);
  }
  co_return ok && g_qmlProblems == problems;
}

// ---- developer hub and picture repair ----
// The developer hub reached as a developer reaches it (root mode on, a long press on the My
// tab's settings row), then each of its test pages opened from its own buttons' entry point.
// The failing element's page fails on purpose and the sign-in page is visited on its own.
QCoro::Task<bool> selfTestDeveloperPages(QQuickWindow* window) {
  auto navigator = Navigator::instance();
  bool ok = true;
  const auto line = [&ok](const QString& what, bool good) {
    self_test::line(what + (good ? u" ok"_s : u" failed"_s));
    ok = ok && good;
  };
  {
    auto root = NoSqlData::instance().setIsRoot(true);
    co_await std::move(root);
  }
  const int depth = navigator->depth();
  const int before = g_qmlProblems;
  auto my = navigator->push(AppPage::modulePage(u"pager/my/MyPage.qml"_s));
  auto drawn = nextFrames(window);
  co_await std::move(drawn);
  QObject* myPage = navigator->currentItem();
  QObject* myLogic = myPage ? myPage->property("logic").value<QObject*>() : nullptr;
  if (myLogic) QMetaObject::invokeMethod(myLogic, "onOpenSettingLongPress");
  auto hubDrawn = nextFrames(window);
  co_await std::move(hubDrawn);
  QObject* hub = navigator->currentItem();
  const bool hubShown = hub && hub->objectName() == u"devPage"_s && g_qmlProblems == before;
  line(u"page=pager/dev/DevPage.qml root mode"_s, hubShown);
  if (hubShown) {
    QObject* hubLogic = hub->property("logic").value<QObject*>();
    for (const QString& name : {u"ruleTest"_s, u"textField"_s, u"snackBar"_s, u"v1"_s, u"design"_s, u"database"_s,
                                u"timing"_s, u"symbols"_s, u"compressionQueue"_s, u"crashReport"_s}) {
      const int problems = g_qmlProblems;
      const int hubDepth = navigator->depth();
      QMetaObject::invokeMethod(hubLogic, "openPage", Q_ARG(QString, name));
      auto pageDrawn = nextFrames(window);
      co_await std::move(pageDrawn);
      QObject* page = navigator->currentItem();
      const bool shown = navigator->depth() == hubDepth + 1 && page &&
                         page->objectName() != u"comingSoonPage"_s && g_qmlProblems == problems;
      const QString what = u"dev page="_s + name + u" ("_s + (page ? page->objectName() : u"none"_s) + u")"_s;
      while (navigator->depth() > hubDepth) navigator->pop();
      auto back = nextFrames(window);
      co_await std::move(back);
      line(what, shown);
    }
  }
  while (navigator->depth() > depth + 1) navigator->pop();
  if (navigator->depth() > depth) navigator->pop();
  co_await std::move(my);
  co_return ok;
}

// The repair page over a recipe of the session whose cover and one step name pictures that
// are not there: both listed, the page shows a card for each.
QCoro::Task<bool> selfTestImageRepair(QQuickWindow* window) {
  SessionHolders* holders = SessionParts::current()->holders();
  auto repair = ImageRepairController::instance();
  if (!holders || !repair) {
    self_test::line(u"page=pager/image_repair/ImageRepairPage.qml no session"_s);
    co_return false;
  }
  const QString cover = u"local_self_test_missing_cover.jpg"_s;
  const QString step = u"local_self_test_missing_step.jpg"_s;
  RecipeInfo recipe = RecipeInfo::newRecipe();
  recipe.recipeName = u"Self-test broken pictures"_s;
  recipe.coverUri = cover;
  recipe.stepList = QList<StepInfo>{StepInfo(step, u"Self-test step"_s)};
  holders->recipes.insertRecipe(recipe);
  auto scan = repair->refresh(false);
  co_await std::move(scan);
  int listed = 0;
  for (const BrokenImageReference& reference : repair->brokenReferences())
    if (reference.uid == recipe.uid && (reference.path == cover || reference.path == step)) ++listed;
  const int before = g_qmlProblems;
  auto shown = Navigator::instance()->pushNamed(u"/image_repair"_s);
  QObject* list = nullptr;
  auto cards = waitUntil(
      window,
      [&list] {
        QObject* page = Navigator::instance()->currentItem();
        list = page && page->objectName() == u"imageRepairPage"_s ? page->findChild<QObject*>(u"imageRepairList"_s)
                                                                    : nullptr;
        return list && list->property("count").toInt() >= 2;
      },
      10000);
  const bool drawn = co_await std::move(cards);
  const bool ok = listed == 2 && drawn && g_qmlProblems == before;
  if (list) Navigator::instance()->pop();
  co_await std::move(shown);
  self_test::line(u"page=pager/image_repair/ImageRepairPage.qml two broken pictures listed="_s + QString::number(listed) +
               (ok ? u" ok"_s : u" failed"_s));
  co_return ok;
}
// ---- end of developer hub and picture repair ----

// The texts of the notebook the self-test runs over: every text cell of the sample database,
// each of its lines, and every string inside a cell that holds JSON. Screens show these as the
// user wrote them, so the language walk does not hold them to a table.
QSet<QString> sampleTexts() {
  QSet<QString> texts;
  const QString path = qEnvironmentVariable("SAVORLARK_SELF_TEST_DB");
  if (path.isEmpty()) return texts;
  std::function<void(const QJsonValue&)> walk = [&](const QJsonValue& value) {
    if (value.isString()) {
      texts.insert(value.toString().trimmed());
    } else if (value.isArray()) {
      for (const auto& each : value.toArray()) walk(each);
    } else if (value.isObject()) {
      for (const auto& each : value.toObject()) walk(each);
    }
  };
  try {
    SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READONLY);
    std::vector<std::string> tables;
    SQLite::Statement names(db, "SELECT name FROM sqlite_master WHERE type = 'table'");
    while (names.executeStep()) tables.push_back(names.getColumn(0).getString());
    for (const auto& table : tables) {
      // The name comes from the file's own catalogue; quoted as an identifier all the same.
      std::string quoted;
      for (const char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
      SQLite::Statement rows(db, "SELECT * FROM \"" + quoted + "\"");
      while (rows.executeStep()) {
        for (int i = 0; i < rows.getColumnCount(); ++i) {
          const SQLite::Column column = rows.getColumn(i);
          if (!column.isText() && !column.isBlob()) continue;
          const QString text = QString::fromStdString(column.getString());
          texts.insert(text.trimmed());
          for (const auto& line : text.split(u'\n')) texts.insert(line.trimmed());
          const QJsonDocument json = QJsonDocument::fromJson(text.toUtf8());
          if (json.isObject()) walk(json.object());
          if (json.isArray()) walk(json.array());
        }
      }
    }
  } catch (const std::exception& e) {
    self_test::line(u"sample texts not read: "_s + QString::fromUtf8(e.what()));
  }
  return texts;
}

// Each language's own table, asked alone (not through the chain that falls back to zh_CN).
class LanguageTables {
public:
  LanguageTables() {
    for (const auto type : LanguageInfo::offered()) {
      const QString table = AppTranslation::tableFor(LanguageInfo::localeOf(type));
      auto translator = std::make_unique<QTranslator>();
      if (translator->load(u"savorlark_"_s + table, u":/i18n"_s)) m_tables[table] = std::move(translator);
    }
  }
  // The table's row for the key; empty when it has none.
  [[nodiscard]] QString row(const QString& table, const QString& key) const {
    const auto found = m_tables.find(table);
    return found == m_tables.end() ? QString() : found->second->translate(nullptr, key.toUtf8().constData());
  }

private:
  std::map<QString, std::unique_ptr<QTranslator>> m_tables;
};

// What an item and its visible descendants show: the "text" (while empty, the
// "placeholderText") of each visible item that is not fully transparent.
// Each text with where it shows: the named items above it, nearest last.
void visibleTexts(QQuickItem* item, QHash<QString, QString>& out, const QString& where = {}) {
  if (!item || !item->isVisible() || item->opacity() <= 0) return;
  // The component gallery the self-test draws once shows the kit with sample texts of its own.
  if (item->objectName() == u"devRoute"_s) return;
  const QString here = item->objectName().isEmpty() ? where : where + u'/' + item->objectName();
  for (const char* name : {"text", "placeholderText"}) {
    const QVariant value = item->property(name);
    if (value.typeId() == QMetaType::QString && !value.toString().isEmpty()) {
      if (!out.contains(value.toString()))
        out.insert(value.toString(), here + u'/' + QString::fromLatin1(item->metaObject()->className()));
      break;
    }
  }
  for (QQuickItem* child : item->childItems()) visibleTexts(child, out, here);
}

// What a screen shows of the tables in a language, by text with where it shows.
struct ShownKeys {
  // Keys the language's table has no row for.
  QMap<QString, QString> missing;
  // Keys whose row differs from what is shown: the screen kept the language it was drawn in.
  QMap<QString, QString> stale;
};

// Sorts the shown texts that are keys: a text is a key when the English table has it; texts of
// the user's notebook are not keys even where they read like one. The zh_CN table holds only
// the rows that differ from their keys, so there a missing row is the key itself.
void sortShownKeys(QQuickItem* root, const QString& table, const LanguageTables& tables,
                   const QSet<QString>& userTexts, ShownKeys& out) {
  QHash<QString, QString> shown;
  visibleTexts(root, shown);
  for (auto it = shown.cbegin(); it != shown.cend(); ++it) {
    const QString& text = it.key();
    if (userTexts.contains(text.trimmed()) || tables.row(u"en_US"_s, text).isEmpty()) continue;
    const QString row = tables.row(table, text);
    if (row.isEmpty() && table != u"zh_CN"_s)
      out.missing.insert(text, it.value());
    else if (!row.isEmpty() && row != text)
      out.stale.insert(text, u"\""_s + row + u"\" wanted, in "_s + it.value());
  }
}

// The language page switched to each of the nine languages in turn, then back. Each time the
// page's title is the language's own word for "语言", and neither the page, the main window,
// the home page nor the first screen of each tab shows a key the language's table has no row
// for, nor a text it kept in the language it was drawn in ("stale").
// True when every language passed without a QML warning.
QCoro::Task<bool> selfTestLanguages(QQuickWindow* window, bool withUser) {
  auto navigator = Navigator::instance();
  const int problems = g_qmlProblems;
  const LanguageTables tables;
  const QSet<QString> userTexts = sampleTexts();
  QQuickItem* mainPager = withUser ? findNamedItem(window->contentItem(), u"mainPager"_s) : nullptr;
  auto* mainLogic = mainPager ? mainPager->property("logic").value<QObject*>() : nullptr;
  const int tabBefore = mainLogic ? mainLogic->property("index").toInt() : 0;
  // The page popped last may still be leaving.
  auto settle = QCoro::sleepFor(std::chrono::milliseconds(500));
  co_await std::move(settle);
  int previous = -1;
  int staleCount = 0;
  bool ok = true;
  // The language page shown, the type chosen on it, what it shows sorted, and the page closed.
  const auto choose = [&](int type, const QString& table, ShownKeys& shown) -> QCoro::Task<bool> {
    auto pushed = navigator->push(AppPage::modulePage(u"pager/language/LanguagePage.qml"_s));
    auto drawn = nextFrames(window);
    co_await std::move(drawn);
    QObject* page = navigator->currentItem();
    auto* logic = page ? page->property("logic").value<QObject*>() : nullptr;
    auto* title = page ? page->findChild<QObject*>(u"appBarTitle"_s) : nullptr;
    bool chosen = logic && title;
    if (!chosen) self_test::line(u"language page not found"_s);
    if (chosen) {
      if (previous < 0) previous = logic->property("selectedType").toInt();
      QMetaObject::invokeMethod(logic, "choose", Q_ARG(int, type));
      auto again = nextFrames(window);
      co_await std::move(again);
      const QString row = tables.row(table, u"语言"_s);
      const QString want = row.isEmpty() ? u"语言"_s : row;
      chosen = logic->property("selectedType").toInt() == type && title->property("text").toString() == want;
      if (!chosen) self_test::line(u"language page title: "_s + title->property("text").toString() + u", wanted "_s + want);
      sortShownKeys(window->contentItem(), table, tables, userTexts, shown);
    }
    navigator->pop();
    co_await std::move(pushed);
    co_return chosen;
  };
  for (const auto type : LanguageInfo::offered()) {
    const QString table = AppTranslation::tableFor(LanguageInfo::localeOf(type));
    const int before = g_qmlProblems;
    ShownKeys shown;
    auto switched = choose(int(type), table, shown);
    bool good = co_await std::move(switched);
    if (mainLogic) {
      for (int tab = 0; tab < MainPagerLogic::kTabCount; ++tab) {
        QMetaObject::invokeMethod(mainLogic, "jumpToPager", Q_ARG(int, tab));
        auto drawn = nextFrames(window);
        co_await std::move(drawn);
        sortShownKeys(window->contentItem(), table, tables, userTexts, shown);
      }
    }
    const QString what = u"language="_s + table;
    for (auto it = shown.missing.cbegin(); it != shown.missing.cend(); ++it)
      self_test::line(what + u" no row: \""_s + it.key() + u"\", in "_s + it.value());
    for (auto it = shown.stale.cbegin(); it != shown.stale.cend(); ++it)
      self_test::line(what + u" stale: \""_s + it.key() + u"\", "_s + it.value());
    staleCount += int(shown.stale.size());
    good = good && shown.missing.isEmpty() && shown.stale.isEmpty() && g_qmlProblems == before;
    self_test::line(u"page=pager/language/LanguagePage.qml "_s + what + (good ? u" ok"_s : u" failed"_s));
    ok = ok && good;
  }
  self_test::line(u"stale texts="_s + QString::number(staleCount));
  if (mainLogic) QMetaObject::invokeMethod(mainLogic, "jumpToPager", Q_ARG(int, tabBefore));
  if (previous >= 0) {
    const QString table = AppTranslation::tableFor(LanguageInfo::localeOf(static_cast<LanguageType>(previous)));
    ShownKeys shown;
    auto back = choose(previous, table, shown);
    const bool restored = co_await std::move(back);
    self_test::line(u"page=pager/language/LanguagePage.qml back"_s + (restored ? u" ok"_s : u" failed"_s));
    ok = ok && restored;
  }
  co_return ok && g_qmlProblems == problems;
}

// After the stages: the start page agrees to the privacy dialog and restores the saved
// user (the main window) or, without one, shows the sign-in page; then each other named
// route pushed and popped. Exit 0 only when every step worked without a QML warning.
QCoro::Task<void> selfTestRoutes(QQuickWindow* window, DialogKit* dialogs) {
  int rc = 0;
  try {
    auto first = nextFrames(window);
    co_await std::move(first);
    // Qt WebEngine comes in with the first page that needs its scripts run, libheif with the
    // first HEIF picture, the HTML parser with the first web page and the dialog module with the
    // first file dialog, never with the start; QtWidgets never.
    {
      QFile maps(u"/proc/self/maps"_s);
      const QByteArray mapped = maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
      const bool early = mapped.contains("libQt6WebEngineCore") || mapped.contains("libheif") ||
                         mapped.contains("libmodest") || mapped.contains("libQt6Widgets") ||
                         mapped.contains("libQt6QuickDialogs2");
      self_test::line(u"start-up libraries without Qt WebEngine, libheif, Modest, QtWidgets or the dialog module"_s +
                   (early ? u" failed"_s : u" ok"_s));
      if (early) rc = 5;
      // The first frame shows no control: the style's control parts load with the dialog layer
      // after it.
      const bool controls = g_firstFrameMaps.isEmpty() || g_firstFrameMaps.contains("materialstyleimplplugin");
      self_test::line(u"first frame without the controls' style parts"_s + (controls ? u" failed"_s : u" ok"_s));
      if (controls) rc = 5;
      // libcrypto (and libzip, which links it) load at their first use, after the first frame.
      const bool crypto = g_firstFrameMaps.isEmpty() || g_firstFrameMaps.contains("libcrypto") ||
                          g_firstFrameMaps.contains("libzip");
      self_test::line(u"first frame without libcrypto or libzip"_s + (crypto ? u" failed"_s : u" ok"_s));
      if (crypto) rc = 5;
    }
    auto navigator = Navigator::instance();
    // The privacy dialog may already stand over it as a route of its own.
    if (navigator->routeNames().value(0) != u"/splash"_s) throw std::runtime_error("the first route is not /splash");
    self_test::line(u"route=/splash page=shown"_s);
    PrivacyDialogLogic* privacy = nullptr;
    auto dialog = waitUntil(
        window,
        [window, &privacy] {
          privacy = findInItems<PrivacyDialogLogic>(window->contentItem());
          return privacy != nullptr;
        },
        15000);
    if (!co_await std::move(dialog)) {
      QObject* page = navigator->currentItem();
      throw std::runtime_error(
          QStringLiteral("the privacy dialog did not show (dialog shown: %1, page: %2)")
              .arg(navigator->isKitDialogShowing() ? u"yes"_s : u"no"_s, page ? page->objectName() : u"none"_s)
              .toStdString());
    }
    privacy->agree();
    self_test::line(u"privacy=agreed"_s);
    const bool withUser = !qEnvironmentVariableIsEmpty("SAVORLARK_SELF_TEST_DB");
    auto left = waitUntil(
        window,
        [navigator, withUser] {
          QObject* page = navigator->currentItem();
          // Restored: the main window over a session whose holders are registered.
          if (withUser)
            return navigator->currentRouteName() == u"/main"_s &&
                   SessionParts::current()->holders() != nullptr;
          return page && page->objectName() == u"homeLoginPage"_s;
        },
        20000);
    if (!co_await std::move(left)) {
      QObject* page = navigator->currentItem();
      throw std::runtime_error(QStringLiteral("the start page did not lead on; showing %1")
                                   .arg(page ? page->objectName() : u"nothing"_s)
                                   .toStdString());
    }
    self_test::line(withUser ? u"start=restored route=/main"_s : u"start=sign-in page"_s);
    // A route that shows the coming-soon page is not done: "stand-in", and counted.
    int standIns = 0;
    bool mainWindowIdle = false;
    for (const auto& page : AppPage::pages()) {
      if (page.name == u"/splash"_s) continue;
      // The editor needs its page type and a session; selfTestEditor visits it.
      if (page.name == u"/edit_recipe"_s) continue;
      const int before = g_qmlProblems;
      auto shown = navigator->pushNamed(page.name);
      auto drawn = nextFrames(window);
      co_await std::move(drawn);
      const bool ok = navigator->currentRouteName() == page.name && g_qmlProblems == before;
      QObject* item = ok ? navigator->currentItem() : nullptr;
      const bool standIn = item && item->objectName() == u"comingSoonPage"_s;
      if (navigator->currentRouteName() == page.name) {
        navigator->pop();
        co_await std::move(shown);
      }
      self_test::line(u"route="_s + page.name + (!ok ? u" failed"_s : standIn ? u" stand-in"_s : u" ok"_s));
      if (standIn) ++standIns;
      if (!ok) rc = 5;
      if (!mainWindowIdle) {
        mainWindowIdle = true;
        auto idle = idleLine(window, u"main window"_s);
        co_await std::move(idle);
      }
    }
    self_test::line(u"stand-in routes="_s + QString::number(standIns));
    // The stand-in pages that other parts open directly.
    const QList<std::pair<QString, QVariantMap>> fallbacks{
        {u"pager/fallback/LoadingPager.qml"_s, {}},
        {u"pager/fallback/ErrorPage.qml"_s, {{u"errorText"_s, u"self-test"_s}}},
        {u"pager/fallback/FUpdatePager.qml"_s, {}},
        // The developer hub's own test pages (the failing element's page fails on purpose).
        {u"pager/dev/SnackBarDebugPage.qml"_s, {}},
        {u"pager/dev/TextFieldTestPager.qml"_s, {}},
        {u"pager/dev/SymbolsIconTestPager.qml"_s, {}},
        {u"pager/dev/TimeoutPager.qml"_s, {}},
        {u"pager/dev/DesignTemplatePager.qml"_s, {}},
        {u"pager/dev/DatabaseBrowserPage.qml"_s, {}},
        {u"pager/dev/ImageCompressionDebugPage.qml"_s, {}},
        {u"pager/dev/CrashReportValidationPage.qml"_s, {}},
        {u"pager/dev/V1TestPage.qml"_s, {}},
    };
    for (const auto& [path, properties] : fallbacks) {
      const int before = g_qmlProblems;
      const int depth = navigator->depth();
      auto shown = navigator->push(AppPage::modulePage(path), properties);
      auto drawn = nextFrames(window);
      co_await std::move(drawn);
      const bool ok = navigator->depth() == depth + 1 && g_qmlProblems == before;
      navigator->pop();
      co_await std::move(shown);
      self_test::line(u"page="_s + path + (ok ? u" ok"_s : u" failed"_s));
      if (!ok) rc = 5;
    }
    // The recipe screens: the home list in both views, a search and a tag search, both tabs
    // of the tag page, the sort page.
    {
      struct Visit {
        QString path;
        QVariantMap properties;
        // Run on the page once drawn, then drawn again.
        std::function<void(QObject*)> act;
        // The act runs while an overlay snack bar shows (a bar takes the kit's back).
        bool underSnackBar = false;
      };
      const auto firstTagUid = [](QObject* logic) {
        QObject* bar = logic ? logic->property("bar").value<QObject*>() : nullptr;
        auto* model = qobject_cast<QAbstractItemModel*>(bar);
        return model && model->rowCount() > 0 ? model->data(model->index(0, 0), Qt::UserRole).toString() : QString();
      };
      const QList<Visit> visits{
          {u"pager/recipe_list/RecipeListPage.qml"_s, {},
           [&](QObject* page) {
             QObject* logic = page->property("logic").value<QObject*>();
             QMetaObject::invokeMethod(logic, "onAllClick");
             const QString tag = firstTagUid(logic);
             if (!tag.isEmpty()) QMetaObject::invokeMethod(logic, "onTagClick", Q_ARG(QString, tag), Q_ARG(bool, false));
           }},
          {u"pager/search/SearchPage.qml"_s, {},
           [](QObject* page) {
             QObject* logic = page->property("logic").value<QObject*>();
             logic->setProperty("boxText", u"a"_s);
           }},
          {u"pager/tag/TagPage.qml"_s, {{u"tab"_s, 0}}, {}},
          {u"pager/tag/TagPage.qml"_s, {{u"tab"_s, 1}},
           [&](QObject* page) {
             QObject* list = page->property("recipeList").value<QObject*>();
             const QString tag = firstTagUid(list);
             if (!tag.isEmpty()) QMetaObject::invokeMethod(page, "tagTapped", Q_ARG(QVariant, tag));
           }},
          {u"pager/tag/TagSortPager.qml"_s, {}, {}},
          // The account and settings screens: the sign-in page in its three modes, each page of
          // the My tab, the text-size sheet, the update log.
          {u"pager/login/HomeLoginPage.qml"_s, {{u"openMainOnSuccess"_s, false}}, {}},
          {u"pager/login/HomeLoginPage.qml"_s, {{u"openMainOnSuccess"_s, false}},
           [](QObject* page) { QMetaObject::invokeMethod(page->property("logic").value<QObject*>(), "selectTab", Q_ARG(int, 1)); }},
          {u"pager/login/HomeLoginPage.qml"_s, {{u"openMainOnSuccess"_s, false}},
           [](QObject* page) { QMetaObject::invokeMethod(page->property("logic").value<QObject*>(), "forgotPassword"); }},
          {u"pager/my/MyPage.qml"_s, {}, {}},
          {u"pager/login/SetUserPage.qml"_s, {}, {}},
          {u"pager/login/PhoneLoginPager.qml"_s, {{u"purpose"_s, 1}}, {}},
          {u"pager/login/CancellationAccountPager.qml"_s, {}, {}},
          // The text-size sheet is made and closed again before the page goes, also while a
          // snack bar shows (a failed automatic sync's, say).
          {u"pager/my/SetPager.qml"_s, {},
           [](QObject* page) {
             QMetaObject::invokeMethod(page, "openTextSize");
             QMetaObject::invokeMethod(page, "closeTextSize");
           },
           true},
          {u"pager/my/AboutPager.qml"_s, {}, {}},
          {u"pager/my/UpdatePager.qml"_s, {}, {}},
          // The guide at two entry points, the laboratory, the feedback and diagnostic pages.
          {u"pager/doc/AppDocPager.qml"_s, {{u"docType"_s, u"normal"_s}}, {}},
          {u"pager/doc/AppDocPager.qml"_s, {{u"docType"_s, u"todoList"_s}}, {}},
          {u"pager/my/LaboratoryPager.qml"_s, {}, {}},
          {u"pager/start/FeedBackPager.qml"_s, {}, {}},
          {u"pager/my/DiagnosticLogPager.qml"_s, {}, {}},
          // The pantry tab with a search and in edit mode, both pick pages, the group and sort
          // pages (selfTestPantrySheets opens the sheets).
          {u"pager/inventory/InventoryPage.qml"_s, {{u"pageType"_s, 0}},
           [](QObject* page) {
             QObject* logic = page->property("logic").value<QObject*>();
             logic->setProperty("searchText", u"a"_s);
             QMetaObject::invokeMethod(logic, "onEditClick");
             QMetaObject::invokeMethod(logic, "onEditClick");
             logic->setProperty("searchText", QString());
           }},
          {u"pager/inventory/InventoryPage.qml"_s, {{u"pageType"_s, 1}}, {}},
          {u"pager/inventory/InventoryPage.qml"_s, {{u"pageType"_s, 2}}, {}},
          {u"pager/inventory/InventoryGroupPage.qml"_s, {}, {}},
          {u"pager/inventory/InventorySortPage.qml"_s, {}, {}},
          // The shopping list opened normally (edit mode in and out, both groupings) and from
          // the card's "编辑" (the sheets are shown with the other sheets).
          {u"pager/buy_todo/BuyTodoPager.qml"_s, {},
           [](QObject* page) {
             QObject* logic = page->property("logic").value<QObject*>();
             QMetaObject::invokeMethod(logic, "toggleEdit");
             if (SessionHolders* holders = SessionParts::current()->holders()) {
               BuyTodoController& shop = holders->buyTodo;
               const bool byFood = shop.isTypeFood();
               shop.updateIsTypeFood(!byFood);
               shop.refreshAndSave();
               shop.updateIsTypeFood(byFood);
               shop.refreshAndSave();
             }
             QMetaObject::invokeMethod(logic, "toggleEdit");
           }},
          {u"pager/buy_todo/BuyTodoPager.qml"_s, {{u"routeArguments"_s, QVariantMap{{u"isEdit"_s, true}}}}, {}},
      };
      for (const Visit& visit : visits) {
        const int before = g_qmlProblems;
        const int depth = navigator->depth();
        auto shown = navigator->push(AppPage::modulePage(visit.path), visit.properties);
        auto drawn = nextFrames(window);
        co_await std::move(drawn);
        bool ok = navigator->depth() == depth + 1;
        if (ok && visit.underSnackBar && dialogs) {
          // The kit shows an overlay bar 300 ms after it is asked for; it then shows for 4 s.
          dialogs->showSnackBar(u"self-test"_s, {{u"isGet"_s, true}});
          auto queued = QCoro::sleepFor(std::chrono::milliseconds(400));
          co_await std::move(queued);
        }
        if (ok && visit.act) {
          visit.act(navigator->currentItem());
          auto again = nextFrames(window);
          co_await std::move(again);
        }
        // What the act opened is closed again: a route left over the page fails the visit, and
        // goes with the page (popping only the top would leave the page, and its route unfinished).
        ok = ok && navigator->depth() == depth + 1 && g_qmlProblems == before;
        while (navigator->depth() > depth) navigator->pop();
        co_await std::move(shown);
        self_test::line(u"page="_s + visit.path + (ok ? u" ok"_s : u" failed"_s));
        if (!ok) rc = 5;
      }
    }
    // The plan conditions, the editor over the first rule, and a preview generated with a
    // fixed seed over the notebook's ticked rules (ticked here when none is).
    if (SessionHolders* session = withUser ? SessionParts::current()->holders() : nullptr) {
      auto& rules = session->planConditions.planConditionInfoList();
      if (!rules.isEmpty() && session->planConditions.openPlanConditionInfoList().isEmpty()) {
        rules.first().isOpen = 1;
        session->planConditions.updateBean(rules.first());
      }
      QList<std::pair<QString, QVariantMap>> visits{{u"pager/plan_condition/PlanConditionPage.qml"_s, {}}};
      if (!rules.isEmpty())
        visits.append({u"pager/plan_condition/CreateConditionPage.qml"_s, {{u"conditionUid"_s, rules.first().uid}}});
      const qint64 tomorrow = date_util::utcToday().addDays(1).toMSecsSinceEpoch();
      auto* state = new PlanConditionToPlanState(std::make_unique<HolderPlanConditionSource>(&session->planConditions),
                                                 {tomorrow, tomorrow + 86400000}, 7, window);
      auto generated = state->load();
      co_await std::move(generated);
      visits.append({u"pager/plan_condition/PlanConditionToPlanPage.qml"_s,
                     {{u"generation"_s, QVariant::fromValue<QObject*>(state)}}});
      for (const auto& [path, properties] : visits) {
        const int before = g_qmlProblems;
        const int depth = navigator->depth();
        auto shown = navigator->push(AppPage::modulePage(path), properties);
        auto drawn = nextFrames(window);
        co_await std::move(drawn);
        const bool ok = navigator->depth() == depth + 1 && g_qmlProblems == before;
        navigator->pop();
        co_await std::move(shown);
        self_test::line(u"page="_s + path + (ok ? u" ok"_s : u" failed"_s));
        if (!ok) rc = 5;
      }
      state->deleteLater();
    }
    // The language page: each of the nine languages in turn, every text shown again at once.
    {
      auto languages = selfTestLanguages(window, withUser);
      if (!co_await std::move(languages)) rc = 5;
    }
    {
      auto details = selfTestDetails(window);
      if (!co_await std::move(details)) rc = 5;
    }
    if (withUser) {
      auto planTab = selfTestPlanTab(window);
      if (!co_await std::move(planTab)) rc = 5;
    }
    if (withUser && dialogs) {
      auto planPages = selfTestPlanPages(window, *dialogs);
      if (!co_await std::move(planPages)) rc = 5;
    }
    {
      auto editor = selfTestEditor(window);
      if (!co_await std::move(editor)) rc = 5;
    }
    if (dialogs) {
      auto sheets = selfTestSheets(window, *dialogs);
      if (!co_await std::move(sheets)) rc = 5;
      auto pantrySheets = selfTestPantrySheets(window, *dialogs);
      if (!co_await std::move(pantrySheets)) rc = 5;
      auto moves = selfTestShoppingMoves(window, *dialogs);
      if (!co_await std::move(moves)) rc = 5;
    }
    // The picture gallery: a built-in picture shown, a broken reference beside it.
    {
      const int before = g_qmlProblems;
      auto shown = navigator->push(AppPage::modulePage(u"pager/gallery/GalleryPager.qml"_s),
                                   {{u"images"_s, QStringList{u"assets/add_url.png"_s, u"local_../x"_s}}, {u"index"_s, 0}});
      auto drawn = nextFrames(window);
      co_await std::move(drawn);
      QObject* page = navigator->currentItem();
      const bool ok = page && page->objectName() == u"galleryPager"_s && g_qmlProblems == before;
      navigator->pop();
      co_await std::move(shown);
      self_test::line(u"page=pager/gallery/GalleryPager.qml"_s + (ok ? u" ok"_s : u" failed"_s));
      if (!ok) rc = 5;
    }
    // A recipe file of two recipes, opened as a file is: its list page with both rows.
    if (withUser) {
      const int before = g_qmlProblems;
      QList<RecipeInfo> recipes;
      for (const QString& name : {u"Self-test soup"_s, u"Self-test bread"_s}) {
        RecipeInfo recipe = RecipeInfo::newRecipe();
        recipe.recipeName = name;
        recipes << recipe;
      }
      auto write = CBFileHelp::shareRecipeList(recipes);
      const auto file = co_await std::move(write);
      if (!file) throw std::runtime_error("the two-recipe file was not written");
      runDetached(CBFileHelp::userCookFileAddRecipe(*file));
      QObject* list = nullptr;
      auto opened = waitUntil(
          window,
          [navigator, &list] {
            QObject* page = navigator->currentItem();
            list = page && page->objectName() == u"cbRecipeListPage"_s ? page->findChild<QObject*>(u"cbRecipeList"_s)
                                                                         : nullptr;
            return list && list->property("count").toInt() == 2;
          },
          10000);
      const bool ok = co_await std::move(opened) && g_qmlProblems == before;
      if (list) navigator->pop();
      self_test::line(u"page=pager/cb/CBRecipeListPage.qml two-recipe file"_s + (ok ? u" ok"_s : u" failed"_s));
      if (!ok) rc = 5;
    }
    // The developer hub and its pages, then the repair page over two broken pictures.
    {
      auto developer = selfTestDeveloperPages(window);
      if (!co_await std::move(developer)) rc = 5;
    }
    if (withUser) {
      auto repair = selfTestImageRepair(window);
      if (!co_await std::move(repair)) rc = 5;
    }
    auto idle = idleLine(window, u"end of the walk"_s);
    co_await std::move(idle);
  } catch (const std::exception& e) {
    self_test::line(u"failed: "_s + QString::fromUtf8(e.what()));
    rc = 6;
  }
  if (rc == 0 && g_qmlProblems > 0) rc = 2;
  QTimer::singleShot(0, [rc] { QGuiApplication::exit(rc); });
}

}  // namespace

void self_test::installMessageHandler() { g_previousHandler = qInstallMessageHandler(selfTestMessageHandler); }

void self_test::countQmlProblem() { ++g_qmlProblems; }

QString self_test::homePath() { return selfTestHome().path(); }

void self_test::stageDone(const QString& stage) {
  self_test::line(u"stage="_s + stage + u" ok"_s);
  if (stage == u"no_auth_init"_s) seedSelfTestUser();
}

void self_test::recordFirstFrameMaps() {
  QFile maps(u"/proc/self/maps"_s);
  if (maps.open(QIODevice::ReadOnly)) g_firstFrameMaps = maps.readAll();
}

void self_test::startAfterStages(BootstrapController& bootstrap, QQuickWindow* window, DialogKit* dialogs) {
  QObject::connect(&bootstrap, &BootstrapController::finished, qApp, [window, dialogs](bool ok) {
    if (!ok) {
      QGuiApplication::exit(4);
      return;
    }
    runDetached(selfTestRoutes(window, dialogs));
  });
  QTimer::singleShot(60000, qApp, [] {
    std::fprintf(stderr, "savorlark: the self-test did not end within 60 s\n");
    QGuiApplication::exit(3);
  });
}
