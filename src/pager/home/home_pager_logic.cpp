/*
 * Runs the home page's sub-tabs, recipe count and add actions, and passes navigation on to the
 * shell's ports. One index holds the shown sub-tab; a change goes to the user settings, the main
 * window and the page's signals. The recipe count is read again from the ports when the ports or
 * the recipe holder change, or when the holder announces its untagged list. The web import is a
 * detached coroutine: clipboard text, address check, import beside a cancellable loading dialog,
 * then the detail or edit page. Without ports, a sub-tab change or an import does nothing.
 */
#include "pager/home/home_pager_logic.h"

#include "app/i18n/app_translation.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "app/shell/main_shell_ports.h"
#include "base/service/telemetry.h"
#include "base/task/unhandled_task_error.h"
#include "controller/i_analytics_recorder.h"

#include <stdexcept>
#include "controller/recipe_controller.h"
#include "data/settings/no_sql_data.h"
#include "pager/home/set_recipe_list_pop.h"
#include "pager/main/main_pager_logic.h"
#include "view/kit/dialog_kit.h"

using namespace Qt::StringLiterals;

namespace {

// Carried by both the started and the finished event of one import, so the two agree on the
// method.
const QString kMethod = u"web_import"_s;

}  // namespace

HomePagerLogic::HomePagerLogic(QObject* parent) : QObject(parent) {}

// Goes through setPorts, so a page built in code picks up the saved sub-tab and the count just as
// one whose ports are assigned as a property.
HomePagerLogic::HomePagerLogic(MainShellPorts* ports, DialogKit* dialogs, QObject* parent)
    : QObject(parent), m_dialogs(dialogs) {
  setPorts(ports);
}

void HomePagerLogic::setPorts(MainShellPorts* ports) {
  if (m_ports == ports) return;
  m_ports = ports;
  if (ports) {
    // A stored value other than 1 falls back to 0, so a saved 7 opens the cards.
    const int index = ports->userSettings().homePagerIndex() == 1 ? 1 : 0;
    if (index != m_selectIndex) {
      m_selectIndex = index;
      // The ports and the main window may be set in either order: here the saved index goes to a
      // window that is already there, and setMain hands it to one that comes later.
      if (m_main) m_main->setHomeSubTab(index);
      Q_EMIT selectIndexChanged();
    }
  }
  Q_EMIT portsChanged();
  // Runs for null ports too, which brings the count back to 0.
  reloadCount();
}

void HomePagerLogic::setMain(MainPagerLogic* main) {
  if (m_main == main) return;
  // Without this, a second tap in the former window would still scroll this page.
  if (m_main) disconnect(m_main, nullptr, this, nullptr);
  m_main = main;
  if (main) {
    main->setHomeSubTab(m_selectIndex);
    // The index is read when the tap arrives, not when the connection is made, so the list shown
    // at that moment is the one that scrolls.
    connect(main, &MainPagerLogic::homeTappedAgain, this, [this] { Q_EMIT jumpToTop(m_selectIndex); });
  }
  Q_EMIT mainChanged();
}

void HomePagerLogic::setMounted(bool mounted) {
  if (m_mounted == mounted) return;
  m_mounted = mounted;
  Q_EMIT mountedChanged();
}

// A count of 0 gives the bare title and 12 adds "(12)". The order matches the sub-tab indexes: 0
// cards, 1 recipes.
QStringList HomePagerLogic::myTabs(int count) {
  QString recipes = AppTranslation::tr(u"recipes"_s);
  if (count != 0) recipes += u"("_s + QString::number(count) + u")"_s;
  return {AppTranslation::tr(u"首页"_s), recipes};
}

// The caller keeps its own reference to the cancellation, so the dialog's cancel button reaches an
// import that is already running. The wait for a ready page (5 s) is shorter than the timeout of
// the import (10 s).
RecipeImportOptions HomePagerLogic::importOptions(std::shared_ptr<RecipeImportCancellation> cancellation) {
  RecipeImportOptions options;
  options.cancellation = std::move(cancellation);
  options.timeout = std::chrono::milliseconds(10'000);
  options.fetchPolicy.headers.clear();
  options.fetchPolicy.maxRedirects = 5;
  options.fetchPolicy.useCookies = true;
  options.readyCondition.selectors.clear();
  options.readyCondition.timeoutMilliseconds = 5000;
  options.readyCondition.settleMilliseconds = 400;
  return options;
}

void HomePagerLogic::setSelectIndex(int index) {
  if ((index != 0 && index != 1) || !m_ports) return;
  // Not awaited: the page switches at once, while the setting is stored in its own time.
  runDetached(m_ports->userSettings().setHomePagerIndex(index));
  if (m_selectIndex != index) {
    m_selectIndex = index;
    if (m_main) m_main->setHomeSubTab(index);
    Q_EMIT selectIndexChanged();
  }
  // Stands outside the change test above, so a direct call with the index already shown records a
  // view as well. tapSubTab and swiped filter that case out before they call.
  if (m_telemetry) m_telemetry->screenViewed(index == 1 ? u"recipe_library"_s : u"home"_s);
}

void HomePagerLogic::tapSubTab(int index) {
  if (index != m_selectIndex)
    setSelectIndex(index);
  else
    Q_EMIT jumpToTop(index);
}

void HomePagerLogic::swiped(int index) {
  // Unlike a tap, a swipe that ends on the sub-tab already shown does not scroll its list to the
  // top.
  if (index != m_selectIndex) setSelectIndex(index);
}

void HomePagerLogic::setRecipes(RecipeController* recipes) {
  if (m_recipes == recipes) return;
  if (m_recipes) disconnect(m_recipes, nullptr, this, nullptr);
  m_recipes = recipes;
  if (recipes) {
    connect(recipes, &RecipeController::listsChanged, this, [this](const QStringList& ids) {
      for (const QString& id : ids) refreshedWith(id);
    });
  }
  Q_EMIT recipesChanged();
  reloadCount();
}

void HomePagerLogic::refreshedWith(const QString& id) {
  if (id == RecipeController::TAG_NO_TAG_LIST) reloadCount();
}

// Emits only on a real change, because the same signal makes the page read the tab titles again.
// Without ports the count is 0.
void HomePagerLogic::reloadCount() {
  const int count = m_ports ? m_ports->recipeCount() : 0;
  if (count == m_recipeCount) return;
  m_recipeCount = count;
  Q_EMIT recipeCountChanged();
}

void HomePagerLogic::setCard(QObject* cardLogic) {
  if (m_ports)
    m_ports->navigator().open(u"/set_home_card"_s, {{u"cardLogic"_s, QVariant::fromValue<QObject*>(cardLogic)}});
}

void HomePagerLogic::setRecipeList(double contentWidth, double windowWidth) {
  if (!m_dialogs || !m_recipes) return;
  // The lambda captures nothing and takes its state as parameters: those are copied into the
  // coroutine's frame and live until the pop-up ends, while captures would go with the temporary
  // lambda.
  runDetached([](QPointer<DialogKit> dialogs, SetRecipeListPop pop) -> QCoro::Task<void> {
    if (!dialogs) co_return;
    auto shown = pop.show(*dialogs);
    co_await std::move(shown);
  }(m_dialogs, SetRecipeListPop(m_recipes, contentWidth, windowWidth)));
}

void HomePagerLogic::openPlanList(bool edit) {
  if (m_ports) m_ports->navigator().open(u"/plan_list"_s, {{u"edit"_s, edit}});
}

void HomePagerLogic::openPlanDetails(const QString& planUid, const QString& mealTimeName) {
  if (m_ports) m_ports->navigator().open(u"/plan_details"_s, {{u"uid"_s, planUid}, {u"mealTimeName"_s, mealTimeName}});
}

void HomePagerLogic::openStandIn(const QString& screen, const QVariantMap& arguments) {
  if (!m_ports) return;
  m_ports->navigator().openPage(AppPage::comingSoonPage(), {{u"routeName"_s, screen}, {u"routeArguments"_s, arguments}});
}

void HomePagerLogic::setBusy(bool busy) {
  if (m_busy == busy) return;
  m_busy = busy;
  Q_EMIT busyChanged();
}

void HomePagerLogic::addRecipe() {
  if (m_ports) m_ports->addRecipe();
}

void HomePagerLogic::addRecipeFromFile() {
  if (m_busy || !m_ports) return;
  setBusy(true);  // in the same turn as the test: a second press finds it set
  runDetached(addRecipeFromFileTask());
}

QCoro::Task<void> HomePagerLogic::addRecipeFromFileTask() {
  // The page may be destroyed while the file picker is open, so the code after the wait asks this
  // pointer before it touches a member.
  QPointer<HomePagerLogic> self(this);
  std::exception_ptr error;
  try {
    auto pick = m_ports->pickRecipeFile();
    co_await std::move(pick);
  } catch (...) {
    // Held back instead of leaving at once, so that the busy mark is cleared before the error
    // travels on to the detached runner.
    error = std::current_exception();
  }
  if (self) setBusy(false);
  if (error) std::rethrow_exception(error);
}

void HomePagerLogic::addRecipeFormHtml() {
  if (m_busy || !m_ports) return;
  setBusy(true);
  // Wraps the import so that its many early returns all lead to the one place that clears the busy
  // mark. The page comes in as a guarded parameter because it may go during the import.
  runDetached([](QPointer<HomePagerLogic> self) -> QCoro::Task<void> {
    std::exception_ptr error;
    try {
      auto import = self->addRecipeFormHtmlTask();
      co_await std::move(import);
    } catch (...) {
      error = std::current_exception();
    }
    if (self) self->setBusy(false);
    if (error) std::rethrow_exception(error);
  }(this));
}

void HomePagerLogic::openUsageGuide(const QString& docType) {
  if (m_ports) m_ports->openUsageGuide(docType);
}

void HomePagerLogic::openRecipeDetail(const QString& recipeId) {
  if (m_ports) m_ports->openRecipeDetail(recipeId);
}

void HomePagerLogic::startTasks() {
  if (m_ports) runDetached(m_ports->startAppOKInit());
}

// Gives no value when reading failed or the page is unmounted. An empty clipboard still comes back
// as an empty text, which checkClipboardText then turns down with its tip.
QCoro::Task<std::optional<QString>> HomePagerLogic::loadClipboardText() {
  QPointer<HomePagerLogic> self(this);
  std::optional<QString> text;
  try {
    // Thrown inside the try, so a page without a clipboard takes the same path as a failed read: a
    // report and the empty-clipboard tip.
    if (!m_clipboard) throw std::runtime_error("no clipboard was handed to the page");
    text = m_clipboard->text().trimmed();
  } catch (const std::exception& e) {
    if (m_telemetry) m_telemetry->error(u"read clipboard error"_s, e);
    if (self && m_mounted) Q_EMIT tip(AppTranslation::tr(kEmptyClipboardTip), true);
    co_return std::nullopt;
  }
  if (!self || !m_mounted) co_return std::nullopt;
  co_return text;
}

std::optional<QString> HomePagerLogic::checkClipboardText(const QString& text) {
  if (text.isEmpty()) {
    Q_EMIT tip(AppTranslation::tr(kEmptyClipboardTip), true);
    return std::nullopt;
  }
  // Only the lower-case letters count, so "HTTP" in capitals is turned down. A text with words
  // around the address passes, and it is returned whole, not cut down to the address.
  if (!text.contains(u"http"_s, Qt::CaseSensitive)) {
    Q_EMIT tip(AppTranslation::tr(kNoAddressTip), true);
    return std::nullopt;
  }
  return text;
}

// Takes its arguments by value, since a coroutine keeps copies of those in its frame but only the
// reference of a reference parameter. An empty actionId means no start was recorded, so no finish
// is recorded either.
QCoro::Task<void> HomePagerLogic::recordImportFinished(std::optional<QString> actionId, QString outcome,
                                                       std::optional<QString> failureCategory) {
  if (actionId && m_telemetry)
    m_telemetry->event(ProductAnalyticsEventDraft::recipeCaptureFinished(*actionId, kMethod, outcome, failureCategory));
  co_return;
}

QCoro::Task<void> HomePagerLogic::addRecipeFormHtmlTask() {
  QPointer<HomePagerLogic> self(this);
  // The ports outlive every page: the composition root owns them.
  MainShellPorts* const ports = m_ports;
  // These copies live in the coroutine's frame, so the report of a failed import can still be sent
  // after the page, and its members with it, has gone.
  const QPointer<DialogKit> kit = m_dialogs;
  const QPointer<Telemetry> telemetry = m_telemetry;
  std::optional<QString> actionId;
  const QPointer<SyncRequests> syncs = m_syncs;
  // The id ties the finished event to this started one. While analytics is not running it stays
  // empty, and recordImportFinished then does nothing.
  if (telemetry && telemetry->analyticsRunning()) {
    actionId = telemetry->newActionId();
    telemetry->event(ProductAnalyticsEventDraft::recipeCaptureStarted(*actionId, u"home"_s, kMethod));
  }
  // The long-press haptic is a no-op here.
  if (!self || !m_mounted) co_return;

  auto load = loadClipboardText();
  const std::optional<QString> loaded = co_await std::move(load);
  // The order of the test matters: m_mounted is a member and may be read only once self shows that
  // the page still exists.
  if (!self || !m_mounted) co_return;
  // Both ways to an empty text have already shown their own tip, so the branch below only records
  // the failure.
  const std::optional<QString> text = loaded ? checkClipboardText(*loaded) : std::nullopt;
  if (!text) {
    auto record = recordImportFinished(actionId, u"failure"_s, u"validation"_s);
    co_await std::move(record);
    co_return;
  }

  auto cancellation = std::make_shared<RecipeImportCancellation>();
  std::optional<RecipeInfo> recipe;
  QString failure;
  {
    // No loading dialog (and so no cancel) over a dialog that is already open: the kit
    // shows none there, and closing the handle then removes nothing.
    auto handle = std::make_unique<LoadingDialogHandle>();
    if (kit) {
      // Not awaited, so the import below starts while the dialog is up. The cancel callback only
      // marks the shared cancellation; the import's own wait then has to end before the dialog is
      // closed.
      runDetached(kit->showLoadDialogTask(handle.get(), true, [cancellation]() -> QCoro::Task<void> {
        cancellation->cancel();
        co_return;
      }));
    }
    // Keeps the two kinds of failure apart, so that an import that threw gets one report and one
    // tip and does not also enter the branch for a missing recipe.
    bool threw = false;
    try {
      auto import = ports->importRecipe(*text, importOptions(cancellation));
      MainShellPorts::ImportOutcome outcome = co_await std::move(import);
      recipe = std::move(outcome.recipe);
      failure = outcome.message;
    } catch (const std::exception& e) {
      if (telemetry) telemetry->error(u"web import error"_s, e);
      threw = true;
    }
    if (threw && self && m_mounted) Q_EMIT tip(AppTranslation::tr(kImportThrewTip), false);
    // Every other failure ends with a word as well: the importer's own, else the generic one.
    if (!threw && !recipe && !cancellation->isCancelled()) {
      if (telemetry)
        telemetry->error(u"web import failed"_s, failure.isEmpty() ? u"the importer gave no recipe and no message"_s : failure);
      if (self && m_mounted)
        Q_EMIT tip(failure.isEmpty() ? AppTranslation::tr(kImportThrewTip) : AppTranslation::tr(failure), false);
    }
    // No branch above returns, so success, failure and a caught exception all come through here
    // and close the dialog.
    handle->close();
  }
  if (!self || !m_mounted) co_return;

  // The recipe is asked for before the cancellation: a cancel that came too late to stop the
  // import still counts as a success.
  if (!recipe) {
    // A cancel is recorded without a failure category; a thrown error and a missing recipe are
    // both recorded as "parse".
    auto record = cancellation->isCancelled() ? recordImportFinished(actionId, u"cancel"_s, std::nullopt)
                                              : recordImportFinished(actionId, u"failure"_s, u"parse"_s);
    co_await std::move(record);
    co_return;
  }
  auto record = recordImportFinished(actionId, u"success"_s, std::nullopt);
  co_await std::move(record);
  if (!self || !m_mounted) co_return;
  // A missing name and an empty one count the same. A named recipe is opened by its uid and a sync
  // is asked for; a nameless one is handed over whole to the edit page, and no sync is asked for
  // here.
  if (!recipe->recipeName.value_or(QString()).isEmpty()) {
    ports->openRecipeDetail(recipe->uid);
    if (syncs) syncs->requestInBackground();
  } else {
    ports->openEditRecipe(*recipe);
  }
}
