// The program's walk through its pages, sheets and languages, over the program wired as main()
// wires it (ProgramHost) in a throw-away home: over the sample notebook SAVORLARK_WALK_NOTEBOOK
// names (its user restored at the start) or, without one, from the sign-in page. Each page,
// sheet and language is a named row, and a row fails on any QML or JavaScript warning that
// comes while it runs. The rows run in order over one program, each leaving the page stack as
// it found it.

#include "program_host.h"
#include "self_test.h"

#include "run_task.h"
#include "page_input.h"

#include "app/channels/cb_channel.h"
#include "app/i18n/app_translation.h"
#include "app/i18n/language_info.h"
#include "app/navigation/app_page.h"
#include "app/navigation/navigator.h"
#include "app/session/session_parts.h"
#include "app/startup/bootstrap.h"
#include "base/file/app_file_manager.h"
#include "base/task/malloc_arenas.h"
#include "base/task/unhandled_task_error.h"
#include "base/util/date_util.h"
#include "base/util/web_engine_process.h"
#include "controller/holder_settings.h"
#include "controller/plan_condition_to_plan_state.h"
#include "controller/session_holders.h"
#include "data/info/plan_condition_info.h"
#include "data/info/user_info.h"
#include "data/settings/kv_data.h"
#include "data/settings/no_sql_data.h"
#include "functionality/image/image_repair.h"
#include "functionality/share/cb_file_help.h"
#include "pager/details/details_logic.h"
#include "pager/home/set_recipe_list_pop.h"
#include "pager/main/main_pager_logic.h"
#include "pager/recipe_add_to_todo/recipe_add_to_todo_logic.h"
#include "pager/tag/tag_select_pager_logic.h"
#include "pager/tag/tag_select_pop.h"
#include "view/kit/dialog_kit.h"
#include "view/kit/privacy_dialog_logic.h"
#include "view/popup/adjust_food_dialog.h"
#include "view/popup/buy_todo_sheets.h"
#include "view/popup/inventory_item_handle.h"
#include "view/popup/todo_add_to_inventory_view.h"

#include <QAbstractItemModel>
#include <QCoroTimer>
#include <QDateTime>
#include <QImage>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QTranslator>
#include <QtQml/QQmlExtensionPlugin>

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

Q_IMPORT_QML_PLUGIN(SavorlarkPlugin)

using namespace Qt::StringLiterals;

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

// A local user over the sample database named by SAVORLARK_WALK_NOTEBOOK, saved as the
// signed-in user, so the start page restores it. Runs once the preferences are open.
void seedSampleUser() {
  const QString sample = qEnvironmentVariable("SAVORLARK_WALK_NOTEBOOK");
  if (sample.isEmpty()) return;
  const QString folder = AppFileManager::instance().documentsPath() + u"/1"_s;
  QDir().mkpath(folder);
  if (!QFile::copy(sample, folder + u"/db.sqlite"_s)) {
    qWarning("sample database not copied: %s", qPrintable(sample));
    return;
  }
  UserInfo user;
  user.id = 1;
  user.uid = u"sample-user"_s;
  user.name = u"Sample"_s;
  user.token = u"walk"_s;
  KVData::instance().setLoginUserJson(user.toJson());
}

// The texts of the notebook the walk runs over: every text cell of the sample database,
// each of its lines, and every string inside a cell that holds JSON. Screens show these as the
// user wrote them, so the language walk does not hold them to a table.
QSet<QString> sampleTexts() {
  QSet<QString> texts;
  const QString path = qEnvironmentVariable("SAVORLARK_WALK_NOTEBOOK");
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
    qWarning("sample texts not read: %s", e.what());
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
  // The component gallery a checked run draws once shows the kit with sample texts of its own.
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
    // A snack bar keeps the text it was raised with for its few seconds, across a switch too.
    else if (!row.isEmpty() && row != text && !it.value().contains(u"/overlaySnackBar/"_s))
      out.stale.insert(text, u"\""_s + row + u"\" wanted, in "_s + it.value());
  }
}


// What a row found wrong, one line each; empty when it passed.
using Wrong = QStringList;

void check(Wrong& wrong, const QString& what, bool good) {
  if (!good) wrong << what;
}

SessionHolders* holders() { return SessionParts::current() ? SessionParts::current()->holders() : nullptr; }

bool withUser() { return !qEnvironmentVariableIsEmpty("SAVORLARK_WALK_NOTEBOOK"); }

// A page pushed, drawn at each width, acted on, drawn again, then closed with whatever the act
// left over it: a route left over the page is wrong, and goes with the page (popping only the
// top would leave the page, and its route unfinished).
struct Visit {
  QString name;
  QString path;
  QVariantMap properties;
  std::function<void(QObject*)> act;
  // The act runs while an overlay snack bar shows (a bar takes the kit's back).
  bool underSnackBar = false;
};

QCoro::Task<Wrong> visitPage(QQuickWindow* window, DialogKit* dialogs, Visit visit) {
  Wrong wrong;
  auto navigator = Navigator::instance();
  const int depth = navigator->depth();
  auto shown = navigator->push(AppPage::modulePage(visit.path), visit.properties);
  auto drawn = nextFrames(window);
  co_await std::move(drawn);
  const bool pushed = navigator->depth() == depth + 1;
  check(wrong, u"the page is not shown"_s, pushed);
  if (pushed && visit.underSnackBar && dialogs) {
    // The kit shows an overlay bar 300 ms after it is asked for; it then shows for 4 s.
    dialogs->showSnackBar(u"walk"_s, {{u"isGet"_s, true}});
    auto queued = QCoro::sleepFor(std::chrono::milliseconds(400));
    co_await std::move(queued);
  }
  if (pushed && visit.act) {
    visit.act(navigator->currentItem());
    auto again = nextFrames(window);
    co_await std::move(again);
    check(wrong, u"a route is left over the page"_s, navigator->depth() == depth + 1);
  }
  while (navigator->depth() > depth) navigator->pop();
  co_await std::move(shown);
  co_return wrong;
}

// A row for each visit, named as it is.
void addVisitRows(const QList<Visit>& visits) {
  QTest::addColumn<int>("index");
  for (int i = 0; i < visits.size(); ++i) QTest::newRow(qPrintable(visits[i].name)) << i;
}

// The first tag's uid of a list logic's tag bar.
QString firstTagUid(QObject* logic) {
  QObject* bar = logic ? logic->property("bar").value<QObject*>() : nullptr;
  auto* model = qobject_cast<QAbstractItemModel*>(bar);
  return model && model->rowCount() > 0 ? model->data(model->index(0, 0), Qt::UserRole).toString() : QString();
}

// The recipe, account, settings, guide, pantry and shopping screens, each with what a user does
// first on it.
QList<Visit> screenVisits() {
  return {
      // The home list in both views, a search and a tag search, both tabs of the tag page, the
      // sort page.
      {u"recipe list all and a tag"_s, u"pager/recipe_list/RecipeListPage.qml"_s, {},
       [](QObject* page) {
         QObject* logic = page->property("logic").value<QObject*>();
         QMetaObject::invokeMethod(logic, "onAllClick");
         const QString tag = firstTagUid(logic);
         if (!tag.isEmpty()) QMetaObject::invokeMethod(logic, "onTagClick", Q_ARG(QString, tag), Q_ARG(bool, false));
       }},
      {u"search"_s, u"pager/search/SearchPage.qml"_s, {},
       [](QObject* page) { page->property("logic").value<QObject*>()->setProperty("boxText", u"a"_s); }},
      {u"tag page tags"_s, u"pager/tag/TagPage.qml"_s, {{u"tab"_s, 0}}, {}},
      {u"tag page recipes of a tag"_s, u"pager/tag/TagPage.qml"_s, {{u"tab"_s, 1}},
       [](QObject* page) {
         const QString tag = firstTagUid(page->property("recipeList").value<QObject*>());
         if (!tag.isEmpty()) QMetaObject::invokeMethod(page, "tagTapped", Q_ARG(QVariant, tag));
       }},
      {u"tag sort"_s, u"pager/tag/TagSortPager.qml"_s, {}, {}},
      // The sign-in page in its three modes, each page of the My tab, the update log.
      {u"sign-in"_s, u"pager/login/HomeLoginPage.qml"_s, {{u"openMainOnSuccess"_s, false}}, {}},
      {u"sign-in second tab"_s, u"pager/login/HomeLoginPage.qml"_s, {{u"openMainOnSuccess"_s, false}},
       [](QObject* page) { QMetaObject::invokeMethod(page->property("logic").value<QObject*>(), "selectTab", Q_ARG(int, 1)); }},
      {u"sign-in forgot password"_s, u"pager/login/HomeLoginPage.qml"_s, {{u"openMainOnSuccess"_s, false}},
       [](QObject* page) { QMetaObject::invokeMethod(page->property("logic").value<QObject*>(), "forgotPassword"); }},
      {u"my tab"_s, u"pager/my/MyPage.qml"_s, {}, {}},
      {u"set user"_s, u"pager/login/SetUserPage.qml"_s, {}, {}},
      {u"phone sign-in"_s, u"pager/login/PhoneLoginPager.qml"_s, {{u"purpose"_s, 1}}, {}},
      {u"account cancellation"_s, u"pager/login/CancellationAccountPager.qml"_s, {}, {}},
      // The text-size sheet is made and closed again before the page goes, also while a snack
      // bar shows (a failed automatic sync's, say).
      {u"settings with the text-size sheet under a snack bar"_s, u"pager/my/SetPager.qml"_s, {},
       [](QObject* page) {
         QMetaObject::invokeMethod(page, "openTextSize");
         QMetaObject::invokeMethod(page, "closeTextSize");
       },
       true},
      {u"about"_s, u"pager/my/AboutPager.qml"_s, {}, {}},
      {u"update log"_s, u"pager/my/UpdatePager.qml"_s, {}, {}},
      // The guide at two entry points, the laboratory, the feedback and diagnostic pages.
      {u"guide"_s, u"pager/doc/AppDocPager.qml"_s, {{u"docType"_s, u"normal"_s}}, {}},
      {u"guide of the shopping list"_s, u"pager/doc/AppDocPager.qml"_s, {{u"docType"_s, u"todoList"_s}}, {}},
      {u"laboratory"_s, u"pager/my/LaboratoryPager.qml"_s, {}, {}},
      {u"feedback"_s, u"pager/start/FeedBackPager.qml"_s, {}, {}},
      {u"diagnostic log"_s, u"pager/my/DiagnosticLogPager.qml"_s, {}, {}},
      // The pantry tab with a search and in edit mode, both pick pages, the group and sort pages
      // (pantrySheets opens the sheets).
      {u"pantry search and edit"_s, u"pager/inventory/InventoryPage.qml"_s, {{u"pageType"_s, 0}},
       [](QObject* page) {
         QObject* logic = page->property("logic").value<QObject*>();
         logic->setProperty("searchText", u"a"_s);
         QMetaObject::invokeMethod(logic, "onEditClick");
         QMetaObject::invokeMethod(logic, "onEditClick");
         logic->setProperty("searchText", QString());
       }},
      {u"pantry pick"_s, u"pager/inventory/InventoryPage.qml"_s, {{u"pageType"_s, 1}}, {}},
      {u"pantry pick for the shopping list"_s, u"pager/inventory/InventoryPage.qml"_s, {{u"pageType"_s, 2}}, {}},
      {u"pantry groups"_s, u"pager/inventory/InventoryGroupPage.qml"_s, {}, {}},
      {u"pantry sort"_s, u"pager/inventory/InventorySortPage.qml"_s, {}, {}},
      // The shopping list opened normally (edit mode in and out, both groupings) and from the
      // card's "编辑" (the sheets are shown with the other sheets).
      {u"shopping list edit and groupings"_s, u"pager/buy_todo/BuyTodoPager.qml"_s, {},
       [](QObject* page) {
         QObject* logic = page->property("logic").value<QObject*>();
         QMetaObject::invokeMethod(logic, "toggleEdit");
         if (SessionHolders* session = holders()) {
           BuyTodoController& shop = session->buyTodo;
           const bool byFood = shop.isTypeFood();
           shop.updateIsTypeFood(!byFood);
           shop.refreshAndSave();
           shop.updateIsTypeFood(byFood);
           shop.refreshAndSave();
         }
         QMetaObject::invokeMethod(logic, "toggleEdit");
       }},
      {u"shopping list from the card's edit"_s, u"pager/buy_todo/BuyTodoPager.qml"_s,
       {{u"routeArguments"_s, QVariantMap{{u"isEdit"_s, true}}}}, {}},
  };
}

// The stand-in pages that other parts open directly, and the developer hub's own test pages
// (the failing element's page fails on purpose, so it is not here).
QList<Visit> fallbackVisits() {
  QList<Visit> visits{{u"loading"_s, u"pager/fallback/LoadingPager.qml"_s, {}, {}},
                      {u"error"_s, u"pager/fallback/ErrorPage.qml"_s, {{u"errorText"_s, u"walk"_s}}, {}},
                      {u"forced update"_s, u"pager/fallback/FUpdatePager.qml"_s, {}, {}}};
  for (const QString& dev : {u"SnackBarDebugPage"_s, u"TextFieldTestPager"_s, u"SymbolsIconTestPager"_s,
                             u"TimeoutPager"_s, u"DesignTemplatePager"_s, u"DatabaseBrowserPage"_s,
                             u"ImageCompressionDebugPage"_s, u"CrashReportValidationPage"_s, u"V1TestPage"_s})
    visits.append({u"dev "_s + dev, u"pager/dev/"_s + dev + u".qml"_s, {}, {}});
  return visits;
}

// A sheet or dialog of the kit: opened (its item found by name), then dismissed with back.
QCoro::Task<Wrong> sheetShownAndClosed(QQuickWindow* window, DialogKit& dialogs, std::function<void()> open,
                                       QString item) {
  Wrong wrong;
  open();
  auto up = waitUntil(window, [window, item] { return findNamedItem(window->contentItem(), item) != nullptr; }, 5000);
  check(wrong, item + u" not shown"_s, co_await std::move(up));
  dialogs.backWith();
  auto gone = waitUntil(window, [window, item] { return findNamedItem(window->contentItem(), item) == nullptr; }, 5000);
  check(wrong, item + u" not closed by back"_s, co_await std::move(gone));
  co_return wrong;
}

// A sheet whose task ends when it closes: shown (its item found), dismissed, and its task ended.
QCoro::Task<Wrong> awaitedSheet(QQuickWindow* window, DialogKit& dialogs, QString item, QCoro::Task<void> sheet) {
  Wrong wrong;
  auto drawn = waitUntil(window, [window, item] { return findNamedItem(window->contentItem(), item) != nullptr; }, 5000);
  check(wrong, item + u" not shown"_s, co_await std::move(drawn));
  dialogs.backWith();
  co_await std::move(sheet);
  co_return wrong;
}

// Waits until an item of that name shows.
QCoro::Task<bool> shows(QQuickWindow* window, QString item) {
  auto drawn = waitUntil(window, [window, item] { return findNamedItem(window->contentItem(), item) != nullptr; }, 5000);
  co_return co_await std::move(drawn);
}

}  // namespace

// A row that runs over the restored notebook is skipped without one (a macro, as QSKIP leaves
// only the function it is written in).
#define NEEDS_NOTEBOOK()                                                                                    \
  do {                                                                                                      \
    if (!holders()) QSKIP("runs over a restored notebook (SAVORLARK_WALK_NOTEBOOK)");                      \
  } while (false)

class TestProgramWalk : public QObject {
  Q_OBJECT

private:
  std::unique_ptr<ProgramHost> m_program;
  // Whether the program got idle within 5 s: the page popped last is destroyed after its
  // leaving move, and the navigator then hands back what the closed pages held.
  bool idle() {
    // The pop's leaving move starts on a later frame; before it the navigator is not yet releasing.
    QTest::qWait(100);
    return runTask(waitUntil(m_window, [] { return !Navigator::instance()->isReleasing(); }, 5000));
  }
  // The resident size once idle, read here: a reader outside that waits for the row's line reads
  // the next row's start, or after the last row the program being torn down (about 2 MB less
  // within 10 ms of the line).
  static void reportResident() {
    QFile status(u"/proc/self/status"_s);
    if (!status.open(QIODevice::ReadOnly)) return;
    for (const QByteArray& line : status.readAll().split('\n'))
      if (line.startsWith("VmRSS:")) qInfo("resident_kb=%s", line.mid(6).trimmed().split(' ').value(0).constData());
  }
  QQuickWindow* m_window = nullptr;
  DialogKit* m_dialogs = nullptr;
  QSize m_size;
  int m_depth = 0;
  int m_problems = 0;
  // The language chosen before the language rows, chosen again after them.
  int m_language = -1;
  int m_staleTexts = 0;
  // The translation tables and the notebook's own texts the language rows check the screens
  // against: made at the first of those rows, dropped after the language is restored, so the
  // walk's end (read by the memory benchmark) holds the program's memory, not the walk's.
  std::unique_ptr<LanguageTables> m_tables;
  std::unique_ptr<QSet<QString>> m_userTexts;

  // The row's outcome: what it found wrong, and any QML warning that came while it ran.
  void expect(const Wrong& wrong) {
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(u"; "_s)));
    QCOMPARE(self_test::qmlProblems() - m_problems, 0);
  }
  // The language page shown, the type chosen on it, what it shows sorted, and the page closed.
  QCoro::Task<bool> chooseLanguage(int type, const QString& table, const LanguageTables& tables,
                                   const QSet<QString>& userTexts, ShownKeys& shown, Wrong& wrong);

private Q_SLOTS:
  void initTestCase();
  void cleanupTestCase();
  void init();
  void cleanup();

  void start();
  void routes_data();
  void routes();
  void fallbackPages_data();
  void fallbackPages();
  void screens_data();
  void screens();
  void planConditions_data();
  void planConditions();
  void planConditionControls_data();
  void planConditionControls();
  void languages_data();
  void languages();
  void languageRestored();
  void details_data();
  void details();
  void planTab();
  void planPages_data();
  void planPages();
  void editorCreateLeftEmpty();
  void editorTextModes();
  void sheets_data();
  void sheets();
  void recipeListLayouts();
  void pantrySheets_data();
  void pantrySheets();
  void pantryLeftWithSheetOpen();
  void shoppingMoves_data();
  void shoppingMoves();
  void plannedRecipesLeftWithDialogOpen();
  void gallery();
  void recipeFile();
  void oneRecipeFile();
  void developerPages_data();
  void developerPages();
  void imageRepair();
  void idleAtTheEnd();
};

void TestProgramWalk::initTestCase() {
  // After QtTest's own handler, which this one hands each message on to.
  self_test::installMessageHandler();
  m_program = std::make_unique<ProgramHost>(ProgramHost::Options{
      .arguments = {QCoreApplication::applicationFilePath()},
      .checked = true,
      .stageDone = [](const QString& stage) {
        if (stage == u"no_auth_init"_s) seedSampleUser();
      }});
  QCOMPARE(m_program->start(), 0);
  m_window = m_program->window();
  m_dialogs = m_program->dialogs();
  QVERIFY(m_window && m_dialogs);
  QSignalSpy stages(m_program->bootstrap(), &BootstrapController::finished);
  QVERIFY(stages.wait(60000));
  QVERIFY2(stages.first().first().toBool(), "a start-up stage failed");
  // The app root and its page stack come in the frames after the stages.
  QVERIFY(runTask(waitUntil(m_window, [] { return !Navigator::instance()->routeNames().isEmpty(); }, 15000)));
  m_size = m_window->size();
}

void TestProgramWalk::cleanupTestCase() {
  m_program.reset();
}

void TestProgramWalk::init() {
  m_depth = Navigator::instance()->depth();
  m_problems = self_test::qmlProblems();
}

// A row that failed half-way leaves the stack and the window as it found them all the same.
void TestProgramWalk::cleanup() {
  auto navigator = Navigator::instance();
  while (navigator->depth() > m_depth) navigator->pop();
  m_window->resize(m_size);
}

// The start page agrees to the privacy dialog and restores the saved user (the main window) or,
// without one, shows the sign-in page.
void TestProgramWalk::start() {
  auto navigator = Navigator::instance();
  QCOMPARE(navigator->routeNames().value(0), u"/splash"_s);
  PrivacyDialogLogic* privacy = nullptr;
  const bool dialog = runTask(waitUntil(
      m_window,
      [this, &privacy] {
        privacy = findInItems<PrivacyDialogLogic>(m_window->contentItem());
        return privacy != nullptr;
      },
      15000));
  QVERIFY2(dialog, qPrintable(u"the privacy dialog did not show (dialog shown: %1)"_s.arg(
                       navigator->isKitDialogShowing() ? u"yes"_s : u"no"_s)));
  privacy->agree();
  const bool user = withUser();
  const bool left = runTask(waitUntil(
      m_window,
      [navigator, user] {
        QObject* page = navigator->currentItem();
        // Restored: the main window over a session whose holders are registered.
        if (user) return navigator->currentRouteName() == u"/main"_s && holders() != nullptr;
        return page && page->objectName() == u"homeLoginPage"_s;
      },
      20000));
  QObject* page = navigator->currentItem();
  QVERIFY2(left, qPrintable(u"the start page did not lead on; showing "_s + (page ? page->objectName() : u"nothing"_s)));
  expect({});
  QVERIFY2(idle(), "the start's closed pages were not released within 5 s");
  reportResident();
}

// Each named route pushed and popped. A route that shows the coming-soon page is not done yet:
// its row is skipped as a stand-in, so what is left to build reads from the totals.
void TestProgramWalk::routes_data() {
  QTest::addColumn<QString>("route");
  for (const auto& page : AppPage::pages()) {
    // The editor needs its page type and a session; the editor rows visit it.
    if (page.name == u"/splash"_s || page.name == u"/edit_recipe"_s) continue;
    QTest::newRow(qPrintable(page.name)) << page.name;
  }
}

void TestProgramWalk::routes() {
  QFETCH(QString, route);
  auto navigator = Navigator::instance();
  bool standIn = false;
  const bool shown = runTask([](QQuickWindow* window, QString route, bool& standIn) -> QCoro::Task<bool> {
    auto navigator = Navigator::instance();
    auto pushed = navigator->pushNamed(route);
    auto drawn = nextFrames(window);
    co_await std::move(drawn);
    const bool ok = navigator->currentRouteName() == route;
    QObject* item = ok ? navigator->currentItem() : nullptr;
    standIn = item && item->objectName() == u"comingSoonPage"_s;
    if (ok) {
      navigator->pop();
      co_await std::move(pushed);
    }
    co_return ok;
  }(m_window, route, standIn));
  QVERIFY2(shown, qPrintable(u"showing "_s + navigator->currentRouteName()));
  expect({});
  if (standIn) QSKIP("stand-in: the route shows the coming-soon page");
}

void TestProgramWalk::fallbackPages_data() { addVisitRows(fallbackVisits()); }

void TestProgramWalk::fallbackPages() {
  QFETCH(int, index);
  expect(runTask(visitPage(m_window, m_dialogs, fallbackVisits().at(index))));
}

void TestProgramWalk::screens_data() { addVisitRows(screenVisits()); }

void TestProgramWalk::screens() {
  QFETCH(int, index);
  expect(runTask(visitPage(m_window, m_dialogs, screenVisits().at(index))));
}

// The plan conditions, the editor over the first rule, and a preview generated with a fixed
// seed over the notebook's ticked rules (ticked here when none is).
void TestProgramWalk::planConditions_data() {
  QTest::addColumn<QString>("path");
  QTest::newRow("conditions") << u"pager/plan_condition/PlanConditionPage.qml"_s;
  QTest::newRow("condition editor") << u"pager/plan_condition/CreateConditionPage.qml"_s;
  QTest::newRow("preview") << u"pager/plan_condition/PlanConditionToPlanPage.qml"_s;
}

void TestProgramWalk::planConditions() {
  QFETCH(QString, path);
  NEEDS_NOTEBOOK();
  SessionHolders* session = holders();
  auto& rules = session->planConditions.planConditionInfoList();
  QVariantMap properties;
  QPointer<PlanConditionToPlanState> state;
  if (path.endsWith(u"CreateConditionPage.qml"_s)) {
    if (rules.isEmpty()) QSKIP("the notebook has no plan rule");
    properties.insert(u"conditionUid"_s, rules.first().uid);
  } else if (path.endsWith(u"PlanConditionToPlanPage.qml"_s)) {
    if (!rules.isEmpty() && session->planConditions.openPlanConditionInfoList().isEmpty()) {
      rules.first().isOpen = 1;
      session->planConditions.updateBean(rules.first());
    }
    const qint64 tomorrow = date_util::utcToday().addDays(1).toMSecsSinceEpoch();
    state = new PlanConditionToPlanState(std::make_unique<HolderPlanConditionSource>(&session->planConditions),
                                         {tomorrow, tomorrow + 86400000}, 7, m_window);
    runTask(state->load());
    properties.insert(u"generation"_s, QVariant::fromValue<QObject*>(state.data()));
  }
  const auto dropState = qScopeGuard([&state] {
    if (state) state->deleteLater();
  });
  expect(runTask(visitPage(m_window, m_dialogs, {path, path, properties, {}})));
}

// The plan conditions opened from the My tab over a notebook with a rule, used as a user does:
// the days row and the edit button by the pointer, the days row by Tab, then Space and Enter,
// its sheet closed by Esc each time. The sheet's calendar makes only the months about the one
// in view (a view made before it has a width would make every month, seconds of work before
// the sheet shows, and rest on the first), and it draws nothing while left alone.
void TestProgramWalk::planConditionControls_data() {
  QTest::addColumn<int>("width");
  QTest::newRow("720 wide") << 720;
  QTest::newRow("1280 wide") << 1280;
}

void TestProgramWalk::planConditionControls() {
  QFETCH(int, width);
  NEEDS_NOTEBOOK();
  PlanConditionController& conditions = holders()->planConditions;
  std::optional<PlanConditionInfo> added;
  if (conditions.planConditionInfoList().isEmpty()) {
    added = PlanConditionInfo::newData(u"walk"_s);
    conditions.addBean(*added);
  }
  const auto dropRule = qScopeGuard([&] {
    if (added) conditions.removeBean(*added);
  });
  m_window->resize(width, 800);
  QQuickItem* mainPager = findNamedItem(m_window->contentItem(), u"mainPager"_s);
  auto* mainLogic = mainPager ? mainPager->property("logic").value<QObject*>() : nullptr;
  QVERIFY(mainLogic);
  const int tabBefore = mainLogic->property("index").toInt();
  const auto tabBack = qScopeGuard([&] { QMetaObject::invokeMethod(mainLogic, "jumpToPager", Q_ARG(int, tabBefore)); });
  QMetaObject::invokeMethod(mainLogic, "jumpToPager", Q_ARG(int, MainPagerLogic::kTabCount - 1));
  QQuickItem* root = m_window->contentItem();
  QTRY_VERIFY(page_input::shown(root, u"myAutoPlan"_s));
  QQuickItem* myRow = page_input::shown(root, u"myAutoPlan"_s);
  QVERIFY(page_input::waitPlaced(myRow));
  page_input::click(myRow);
  auto navigator = Navigator::instance();
  QTRY_COMPARE(navigator->currentItem() ? navigator->currentItem()->objectName() : QString(), u"planConditionPage"_s);
  auto* page = qobject_cast<QQuickItem*>(navigator->currentItem());
  QVERIFY(page_input::waitStill(m_window));
  auto* logic = page->property("logic").value<QObject*>();
  QTRY_VERIFY(page_input::shown(page, u"conditionRow"_s));
  QQuickItem* days = page_input::shown(page, u"dateHeader"_s);
  QQuickItem* edit = page_input::shown(page, u"editButton"_s);
  QVERIFY(days && edit && logic);
  // The rows settle after the page's first frames: a click before lands where the row was.
  QVERIFY(page_input::waitPlaced(days));

  // How long the sheet may take to come up: with the whole suite beside it, the window's first
  // frames at a new width can take longer than QTRY's default.
  constexpr int kSheetMs = 20000;
  // The sheet is up with the month of today in view, few months made, nothing left moving.
  const auto sheetShown = [this]() -> QQuickItem* {
    return page_input::shown(m_window->contentItem(), u"planConditionDateSheet"_s);
  };
  const auto checkSheet = [&](const char* how) {
    QQuickItem* sheet = sheetShown();
    QVERIFY2(sheet, how);
    QQuickItem* pager = page_input::shown(sheet, u"calendarPager"_s);
    QVERIFY(pager);
    QTRY_VERIFY(pager->width() > 0 && pager->property("count").toInt() > 0);
    int grids = 0;
    QQuickItem* inView = nullptr;
    const QPointF middle = pager->mapToScene(QPointF(pager->width() / 2, pager->height() / 2));
    for (QQuickItem* item : pager->property("contentItem").value<QQuickItem*>()->childItems()) {
      if (item->objectName() != u"calendarGrid"_s) continue;
      ++grids;
      if (item->isVisible() && item->contains(item->mapFromScene(middle))) inView = item;
    }
    QVERIFY2(grids <= 6, qPrintable(QString::number(grids) + u" month grids made"_s));
    QVERIFY(inView);
    const QDate today = QDate::currentDate();
    QCOMPARE(inView->property("index").toInt(), (today.year() - 2020) * 12 + today.month() - 1);
    // No current page: a far one would stay made, with a highlight travelling to it frame by frame.
    QTRY_VERIFY(!pager->property("highlightItem").value<QQuickItem*>());
  };
  const auto closeSheet = [&] {
    QTest::keyClick(m_window, Qt::Key_Escape);
    QTRY_VERIFY(!sheetShown());
  };

  // Where the click lands, to tell a row that moved from a sheet that did not come up.
  const auto placeOf = [&] {
    const QRectF at = days->mapRectToScene(QRectF(0, 0, days->width(), days->height()));
    return u"days row at %1,%2 %3x%4 in a %5x%6 window, page %7, keyboard on %8"_s.arg(at.x())
        .arg(at.y())
        .arg(at.width())
        .arg(at.height())
        .arg(m_window->width())
        .arg(m_window->height())
        .arg(navigator->currentItem() ? navigator->currentItem()->objectName() : u"none"_s)
        .arg(m_window->activeFocusItem() ? m_window->activeFocusItem()->objectName() : u"none"_s);
  };
  const QString clickedAt = placeOf();
  QSignalSpy rowClicked(days, SIGNAL(clicked()));
  page_input::click(days);
  // Beside the whole suite a synthetic click sometimes never reached the row, which stood
  // where it was clicked: then once more. A row that was clicked and shows no sheet fails.
  if (!QTest::qWaitFor([&] { return sheetShown() != nullptr; }, 5000) && rowClicked.isEmpty()) {
    qWarning("the days row saw no click (%s); clicking it again", qPrintable(clickedAt));
    page_input::click(days);
  }
  QTRY_VERIFY2_WITH_TIMEOUT(sheetShown(),
                            qPrintable(u"clicked %1 times with the "_s.arg(rowClicked.size()) + clickedAt +
                                       u"; now the "_s + placeOf()),
                            kSheetMs);
  checkSheet("the days row's click shows no sheet");
  closeSheet();

  // The edit button turns edit mode on and off; each rule then offers its delete button.
  page_input::click(edit);
  QTRY_VERIFY(logic->property("isEdit").toBool());
  QTRY_VERIFY(page_input::shown(page, u"conditionDelete"_s));
  page_input::click(edit);
  QTRY_VERIFY(!logic->property("isEdit").toBool());
  QVERIFY(!sheetShown());

  // Tab reaches the days row, showing the ring; Space and Enter open its sheet, Esc closes it
  // and gives the row the keyboard back.
  m_window->requestActivate();
  for (int i = 0; i < 20 && m_window->activeFocusItem() != days; ++i) QTest::keyClick(m_window, Qt::Key_Tab);
  QCOMPARE(m_window->activeFocusItem(), days);
  QVERIFY(days->property("visualFocus").toBool());
  for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
    QTest::keyClick(m_window, key);
    QTRY_VERIFY_WITH_TIMEOUT(sheetShown(), kSheetMs);
    checkSheet("the days row's key shows no sheet");
    closeSheet();
    QTRY_COMPARE(m_window->activeFocusItem(), days);
  }
  expect({});
}

// The language page switched to each of the nine languages in turn, then back. Each time the
// page's title is the language's own word for "语言", and neither the page, the main window,
// the home page nor the first screen of each tab shows a key the language's table has no row
// for, nor a text it kept in the language it was drawn in ("stale").
void TestProgramWalk::languages_data() {
  QTest::addColumn<int>("type");
  for (const auto type : LanguageInfo::offered())
    QTest::newRow(qPrintable(AppTranslation::tableFor(LanguageInfo::localeOf(type)))) << int(type);
}

QCoro::Task<bool> TestProgramWalk::chooseLanguage(int type, const QString& table, const LanguageTables& tables,
                                                  const QSet<QString>& userTexts, ShownKeys& shown, Wrong& wrong) {
  auto navigator = Navigator::instance();
  auto pushed = navigator->push(AppPage::modulePage(u"pager/language/LanguagePage.qml"_s));
  auto drawn = nextFrames(m_window);
  co_await std::move(drawn);
  QObject* page = navigator->currentItem();
  auto* logic = page ? page->property("logic").value<QObject*>() : nullptr;
  auto* title = page ? page->findChild<QObject*>(u"appBarTitle"_s) : nullptr;
  bool chosen = logic && title;
  check(wrong, u"language page not found"_s, chosen);
  if (chosen) {
    if (m_language < 0) m_language = logic->property("selectedType").toInt();
    QMetaObject::invokeMethod(logic, "choose", Q_ARG(int, type));
    auto again = nextFrames(m_window);
    co_await std::move(again);
    const QString row = tables.row(table, u"语言"_s);
    const QString want = row.isEmpty() ? u"语言"_s : row;
    chosen = logic->property("selectedType").toInt() == type && title->property("text").toString() == want;
    check(wrong, u"language page title: "_s + title->property("text").toString() + u", wanted "_s + want, chosen);
    sortShownKeys(m_window->contentItem(), table, tables, userTexts, shown);
  }
  navigator->pop();
  co_await std::move(pushed);
  co_return chosen;
}

void TestProgramWalk::languages() {
  QFETCH(int, type);
  if (!m_tables) m_tables = std::make_unique<LanguageTables>();
  if (!m_userTexts) m_userTexts = std::make_unique<QSet<QString>>(sampleTexts());
  const LanguageTables& tables = *m_tables;
  const QSet<QString>& userTexts = *m_userTexts;
  const QString table = AppTranslation::tableFor(LanguageInfo::localeOf(static_cast<LanguageType>(type)));
  QQuickItem* mainPager = holders() ? findNamedItem(m_window->contentItem(), u"mainPager"_s) : nullptr;
  auto* mainLogic = mainPager ? mainPager->property("logic").value<QObject*>() : nullptr;
  const int tabBefore = mainLogic ? mainLogic->property("index").toInt() : 0;
  Wrong wrong;
  ShownKeys shown;
  // The page the row before left open is popped by cleanup() and may still be leaving: its texts
  // are not the language page's to change. A fixed wait was too short on a loaded machine.
  QVERIFY2(idle(), "the pages closed before were not released within 5 s");
  runTask([&]() -> QCoro::Task<void> {
    auto switched = chooseLanguage(type, table, tables, userTexts, shown, wrong);
    co_await std::move(switched);
    if (mainLogic) {
      for (int tab = 0; tab < MainPagerLogic::kTabCount; ++tab) {
        QMetaObject::invokeMethod(mainLogic, "jumpToPager", Q_ARG(int, tab));
        auto drawn = nextFrames(m_window);
        co_await std::move(drawn);
        sortShownKeys(m_window->contentItem(), table, tables, userTexts, shown);
      }
      QMetaObject::invokeMethod(mainLogic, "jumpToPager", Q_ARG(int, tabBefore));
    }
  }());
  for (auto it = shown.missing.cbegin(); it != shown.missing.cend(); ++it)
    wrong << u"no row: \""_s + it.key() + u"\", in "_s + it.value();
  for (auto it = shown.stale.cbegin(); it != shown.stale.cend(); ++it)
    wrong << u"stale: \""_s + it.key() + u"\", "_s + it.value();
  m_staleTexts += int(shown.stale.size());
  expect(wrong);
}

void TestProgramWalk::languageRestored() {
  const auto dropTables = qScopeGuard([this] {
    m_tables.reset();
    m_userTexts.reset();
  });
  if (m_language < 0) QSKIP("no language row ran");
  if (!m_tables) m_tables = std::make_unique<LanguageTables>();
  const LanguageTables& tables = *m_tables;
  const QString table = AppTranslation::tableFor(LanguageInfo::localeOf(static_cast<LanguageType>(m_language)));
  Wrong wrong;
  ShownKeys shown;
  QVERIFY(runTask(chooseLanguage(m_language, table, tables, {}, shown, wrong)));
  expect(wrong);
}

// The recipe detail page at 700, 760 and 1280 wide: a stored recipe of the restored notebook,
// or without one a sample recipe as a recipe file's entry.
void TestProgramWalk::details_data() {
  QTest::addColumn<int>("width");
  for (const int width : {700, 760, 1280}) QTest::addRow("%d wide", width) << width;
}

void TestProgramWalk::details() {
  QFETCH(int, width);
  QVariantMap arguments;
  SessionHolders* session = holders();
  if (session && !session->recipes.showRecipeList().isEmpty()) {
    arguments = DetailsLogic::recipeArguments(session->recipes.showRecipeList().first()->id);
  } else {
    RecipeInfo sample;
    sample.uid = u"walk-recipe"_s;
    sample.recipeName = u"Walk"_s;
    sample.foodList = QList<FoodInfo>{FoodInfo(true, u"A"_s, std::nullopt), FoodInfo(false, u"B"_s, u"1"_s)};
    sample.stepList = QList<StepInfo>{StepInfo(std::nullopt, u"C"_s)};
    arguments = DetailsLogic::cookFileArguments(sample, false, QString());
  }
  const bool loaded = runTask([](QQuickWindow* window, QVariantMap arguments, int width) -> QCoro::Task<bool> {
    auto navigator = Navigator::instance();
    auto shown = navigator->push(DetailsLogic::pageUrl(), arguments);
    window->resize(width, 800);
    auto drawn = nextFrames(window);
    co_await std::move(drawn);
    QObject* page = navigator->currentItem();
    auto* logic = page ? page->property("logic").value<QObject*>() : nullptr;
    const bool ok = logic && logic->property("pagerState").toInt() == 1;
    navigator->pop();
    co_await std::move(shown);
    co_return ok;
  }(m_window, arguments, width));
  QVERIFY2(loaded, "the page did not load");
  expect({});
}

// The plan tab narrow (720) and wide (1280), its end drawer, a search, the month picker, the
// add-to-plan pop-up and the quick add.
void TestProgramWalk::planTab() {
  NEEDS_NOTEBOOK();
  expect(runTask([](QQuickWindow* window) -> QCoro::Task<Wrong> {
    Wrong wrong;
    auto navigator = Navigator::instance();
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
      check(wrong, u"not shown "_s + QString::number(width) + u" wide"_s,
            page && page->objectName() == u"markPlanPage"_s && page->property("logic").value<QObject*>());
    }
    QObject* page = navigator->depth() == depth + 1 ? navigator->currentItem() : nullptr;
    auto* logic = page ? page->property("logic").value<QObject*>() : nullptr;
    auto* draw = page ? page->property("searchDraw").value<QObject*>() : nullptr;
    auto* calendar = page ? page->property("calendar").value<QObject*>() : nullptr;
    check(wrong, u"the page has no logic, search drawer or calendar"_s, logic && draw && calendar);
    if (logic && draw && calendar) {
      window->resize(720, 800);
      QObject* endDraw = page->findChild<QObject*>(u"endDraw"_s);
      if (endDraw) QMetaObject::invokeMethod(endDraw, "open");
      auto opened = waitUntil(window, [endDraw] { return endDraw && endDraw->property("position").toDouble() >= 1; }, 3000);
      check(wrong, u"drawer"_s, co_await std::move(opened));
      if (endDraw) QMetaObject::invokeMethod(endDraw, "close");
      window->resize(1280, 800);
      draw->setProperty("searchText", u"a"_s);
      // The list type of a search is 2.
      auto searched = waitUntil(window, [logic] { return logic->property("listType").toInt() == 2; }, 3000);
      check(wrong, u"search"_s, co_await std::move(searched));
      QMetaObject::invokeMethod(draw, "searchClear");
      QMetaObject::invokeMethod(calendar, "openCalendar");
      auto month = waitUntil(window, [navigator, depth] { return navigator->depth() > depth + 1; }, 3000);
      co_await std::move(month);
      check(wrong, u"month picker"_s, closesDialog(depth + 1));
      QStringList rows;
      QMetaObject::invokeMethod(logic, "onRecipeTap", Q_RETURN_ARG(QStringList, rows), Q_ARG(int, 0));
      QMetaObject::invokeMethod(logic, "addToOtherDay");
      auto addPop = waitUntil(window, [navigator, depth] { return navigator->depth() > depth + 1; }, 3000);
      co_await std::move(addPop);
      check(wrong, u"add to plan"_s, closesDialog(depth + 1));
      QQmlEngine* engine = qmlEngine(page);
      const int sessionType = qmlTypeId("Savorlark", 1, 0, "Session");
      QObject* session = engine && sessionType >= 0 ? engine->singletonInstance<QObject*>(sessionType) : nullptr;
      auto* planPop = session ? session->property("planPop").value<QObject*>() : nullptr;
      if (planPop) QMetaObject::invokeMethod(planPop, "openAddInput");
      auto quick = waitUntil(window, [navigator, depth] { return navigator->depth() > depth + 1; }, 3000);
      co_await std::move(quick);
      check(wrong, u"quick add"_s, planPop && closesDialog(depth + 1));
    }
    while (navigator->depth() > depth) navigator->pop();
    co_await std::move(shown);
    co_return wrong;
  }(m_window)));
}

// The plan pages over the restored notebook on the first meal with recipes (today or later
// first, the list's own order): the plan list in home and edit mode (a card marked and
// unmarked, the delay sheet opened and dismissed), the sort page, the meal's cooking view at
// 800 and 801 wide with the day picker opened and dismissed, and the meal times
// (plannedRecipesLeftWithDialogOpen visits the to-shopping page).
void TestProgramWalk::planPages_data() {
  QTest::addColumn<QString>("route");
  QTest::addColumn<bool>("edit");
  QTest::addColumn<QList<int>>("widths");
  QTest::newRow("list home") << u"/plan_list"_s << false << QList<int>{720, 1280};
  QTest::newRow("list edit") << u"/plan_list"_s << true << QList<int>{720, 1280};
  QTest::newRow("sort") << u"/plan_sort"_s << false << QList<int>{720, 1280};
  QTest::newRow("details") << u"/plan_details"_s << false << QList<int>{800, 801};
  QTest::newRow("meal times") << u"/meal_time"_s << false << QList<int>{720, 1280};
}

void TestProgramWalk::planPages() {
  QFETCH(QString, route);
  QFETCH(bool, edit);
  QFETCH(QList<int>, widths);
  NEEDS_NOTEBOOK();
  qint64 day = 0;
  QString meal;
  QString uid;
  for (const QList<PlanInfo>& list : holders()->plans.allShowPlanList()) {
    for (const PlanInfo& head : list)
      if (head.type == PlanInfo::kTypeHead && head.recipeList && !head.recipeList->isEmpty()) {
        day = head.planTimeUtc;
        meal = head.mealTimeName.value_or(QString());
        uid = head.recipeList->first().uid;
        break;
      }
    if (day != 0) break;
  }
  QVariantMap arguments;
  if (route == u"/plan_list"_s) arguments = {{u"edit"_s, edit}};
  if (route == u"/plan_sort"_s) arguments = {{u"planTimeUtc"_s, day}, {u"mealTimeName"_s, meal}};
  if (route == u"/plan_details"_s) arguments = {{u"planTimeUtc"_s, day}, {u"mealTimeName"_s, meal}, {u"uid"_s, uid}};
  expect(runTask([&, this]() -> QCoro::Task<Wrong> {
    Wrong wrong;
    auto navigator = Navigator::instance();
    const int depth = navigator->depth();
    auto shown = navigator->pushNamed(route, arguments);
    for (const int width : widths) {
      m_window->resize(width, 800);
      auto drawn = nextFrames(m_window);
      co_await std::move(drawn);
      check(wrong, u"not shown "_s + QString::number(width) + u" wide"_s,
            navigator->depth() == depth + 1 && navigator->currentRouteName() == route);
    }
    QObject* page = wrong.isEmpty() ? navigator->currentItem() : nullptr;
    QObject* logic = page ? page->property("logic").value<QObject*>() : nullptr;
    if (page && route != u"/meal_time"_s && !(route == u"/plan_list"_s && !edit)) {
      check(wrong, u"the page has no logic"_s, logic);
      if (logic && day != 0 && edit) {
        QMetaObject::invokeMethod(logic, "cardLongPress", Q_ARG(qint64, day));
        check(wrong, u"the card is not marked"_s, logic->property("selectedCount").toInt() > 0);
        auto sheet = sheetShownAndClosed(m_window, *m_dialogs, [logic] { QMetaObject::invokeMethod(logic, "openShift"); },
                                         u"planShiftSheet"_s);
        wrong << co_await std::move(sheet);
        QMetaObject::invokeMethod(logic, "cardLongPress", Q_ARG(qint64, day));
        check(wrong, u"the card is still marked"_s, logic->property("selectedCount").toInt() == 0);
      }
      if (logic && day != 0 && route == u"/plan_sort"_s)
        check(wrong, u"the sort page shows no recipe"_s, !logic->property("rightRows").toList().isEmpty());
      if (logic && day != 0 && route == u"/plan_details"_s) {
        auto picker = sheetShownAndClosed(m_window, *m_dialogs, [page] { QMetaObject::invokeMethod(page, "openSwitch"); },
                                          u"planDayPickerRow"_s);
        wrong << co_await std::move(picker);
        check(wrong, u"the cooking view left its recipe"_s, logic->property("currentUid").toString() == uid);
      }
      auto again = nextFrames(m_window);
      co_await std::move(again);
    }
    while (navigator->depth() > depth) navigator->pop();
    co_await std::move(shown);
    co_return wrong;
  }()));
}

// The recipe editor in create mode left empty by done: no recipe stays behind.
void TestProgramWalk::editorCreateLeftEmpty() {
  NEEDS_NOTEBOOK();
  SessionHolders* session = holders();
  const qsizetype before = session->recipes.showRecipeList().size();
  expect(runTask([](QQuickWindow* window, SessionHolders* session, qsizetype before) -> QCoro::Task<Wrong> {
    Wrong wrong;
    auto navigator = Navigator::instance();
    const int depth = navigator->depth();
    auto shown = navigator->pushNamed(u"/edit_recipe"_s, AppPage::editRecipeParameters(0));
    auto drawn = nextFrames(window);
    co_await std::move(drawn);
    QObject* page = navigator->currentItem();
    auto* logic = page ? page->property("logic").value<QObject*>() : nullptr;
    check(wrong, u"not ready"_s, logic && logic->property("ready").toBool());
    check(wrong, u"no recipe made to edit"_s, session->recipes.showRecipeList().size() == before + 1);
    if (logic) QMetaObject::invokeMethod(logic, "completeEditing");
    auto left = waitUntil(window, [navigator, depth] { return navigator->depth() == depth; }, 5000);
    const bool closed = co_await std::move(left);
    check(wrong, u"done did not close the editor"_s, closed);
    if (closed) co_await std::move(shown);
    co_return wrong;
  }(m_window, session, before)));
  QCOMPARE(session->recipes.showRecipeList().size(), before);
}

// The recipe editor in edit mode over a stored recipe, both sections switched to text and back.
void TestProgramWalk::editorTextModes() {
  NEEDS_NOTEBOOK();
  SessionHolders* session = holders();
  if (session->recipes.showRecipeList().isEmpty()) QSKIP("the notebook has no recipe");
  const auto recipe = session->recipes.getRecipe(session->recipes.showRecipeList().first()->id, true);
  QVariantMap arguments = AppPage::editRecipeParameters(1);
  if (recipe) arguments.insert(u"recipeInfo"_s, QVariant::fromValue(*recipe));
  expect(runTask([](QQuickWindow* window, QVariantMap arguments) -> QCoro::Task<Wrong> {
    Wrong wrong;
    auto navigator = Navigator::instance();
    auto shown = navigator->pushNamed(u"/edit_recipe"_s, arguments);
    auto drawn = nextFrames(window);
    co_await std::move(drawn);
    QObject* page = navigator->currentItem();
    auto* logic = page ? page->property("logic").value<QObject*>() : nullptr;
    const bool ready = logic && logic->property("ready").toBool() && logic->property("pagerType").toInt() == 1;
    check(wrong, u"not ready in edit mode"_s, ready);
    for (const char* toggle : {"toggleFoodMode", "toggleStepMode", "toggleStepMode", "toggleFoodMode"}) {
      if (!ready) break;
      QMetaObject::invokeMethod(logic, toggle);
      auto again = nextFrames(window);
      co_await std::move(again);
    }
    if (ready)
      check(wrong, u"a section stayed in text mode"_s,
            !logic->property("foodTextMode").toBool() && !logic->property("stepTextMode").toBool());
    navigator->pop();
    co_await std::move(shown);
    co_return wrong;
  }(m_window, arguments)));
}

// The sheets of the recipe screens and the shopping list, each shown and dismissed: the tag
// picker in its home and recipe forms, the shopping list's line sheet, group sheet and
// clear-all question.
void TestProgramWalk::sheets_data() {
  QTest::addColumn<QString>("sheet");
  for (const char* sheet : {"tag picker home", "tag picker recipe", "shopping line", "shopping group", "shopping clear all"})
    QTest::newRow(sheet) << QString::fromLatin1(sheet);
}

void TestProgramWalk::sheets() {
  QFETCH(QString, sheet);
  NEEDS_NOTEBOOK();
  SessionHolders* session = holders();
  DialogKit& dialogs = *m_dialogs;
  BuyTodoController* shop = &session->buyTodo;
  if (sheet == u"tag picker home"_s) {
    QPointer<TagSelectPagerLogic> logic =
        new TagSelectPagerLogic(session->tags, &session->recipes, TagSelectPagerLogic::HomeRecipeList, {}, nullptr);
    expect(runTask(awaitedSheet(m_window, dialogs, u"tagSelectSheet"_s, TagSelectPop::showSelectTagPop(dialogs, logic))));
    if (logic) logic->deleteLater();
  } else if (sheet == u"tag picker recipe"_s) {
    if (session->recipes.showRecipeList().isEmpty()) QSKIP("the notebook has no recipe");
    auto picked = [](DialogKit& kit, TagController& tags, RecipeController* recipes, ShowRecipeRow r) -> QCoro::Task<void> {
      auto chosen = TagSelectPop::selectRecipeTag(kit, tags, recipes, std::move(r));
      co_await std::move(chosen);
    }(dialogs, session->tags, &session->recipes, session->recipes.showRecipeList().first());
    expect(runTask(awaitedSheet(m_window, dialogs, u"tagSelectSheet"_s, std::move(picked))));
  } else if (sheet == u"shopping line"_s) {
    const int add = todo_dialog::showAddBuyTodoDialog(dialogs, shop, &session->inventory);
    auto closed = [](DialogKit& kit, int route) -> QCoro::Task<void> {
      auto gone = kit.waitForRoute(route);
      co_await std::move(gone);
    }(dialogs, add);
    expect(runTask(awaitedSheet(m_window, dialogs, u"buyTodoAddPop"_s, std::move(closed))));
  } else if (sheet == u"shopping group"_s) {
    if (shop->typeFoodList().isEmpty()) QSKIP("the shopping list has no group");
    expect(runTask(awaitedSheet(m_window, dialogs, u"modifyTypeFoodTodoPop"_s,
                                todo_dialog::showModifyTypeFoodTodoPop(&dialogs, shop, 0))));
  } else {
    if (shop->buyTodoInfoList().isEmpty()) QSKIP("the shopping list is empty");
    auto asked = [](QPointer<DialogKit> kit, QPointer<BuyTodoController> s) -> QCoro::Task<void> {
      auto cleared = todo_dialog::clearAllListShowDialog(kit, s);
      co_await std::move(cleared);
    }(&dialogs, shop);
    expect(runTask(awaitedSheet(m_window, dialogs, u"dialogContent"_s, std::move(asked))));
  }
}

// The home list's style pop-up over the recipe list, switched to rows and back to cards.
void TestProgramWalk::recipeListLayouts() {
  NEEDS_NOTEBOOK();
  SessionHolders* session = holders();
  const RecipeListShowType before = session->recipes.settings().recipeListShowType();
  expect(runTask([](QQuickWindow* window, DialogKit& dialogs, SessionHolders* session) -> QCoro::Task<Wrong> {
    auto navigator = Navigator::instance();
    auto list = navigator->push(AppPage::modulePage(u"pager/recipe_list/RecipeListPage.qml"_s));
    SetRecipeListPopState layouts;
    layouts.setRecipes(&session->recipes);
    layouts.setContentWidth(window->width());
    layouts.setWindowWidth(window->width());
    const SetRecipeListPop pop(&session->recipes, window->width() - 8, window->width());
    auto sheet = [](DialogKit& kit, SetRecipeListPop p) -> QCoro::Task<void> {
      auto shown = p.show(kit);
      co_await std::move(shown);
    }(dialogs, pop);
    for (const int type : {0, 1}) {
      layouts.chooseShowType(type);
      auto drawn = nextFrames(window);
      co_await std::move(drawn);
    }
    auto step = awaitedSheet(window, dialogs, u"setRecipeListPop"_s, std::move(sheet));
    const Wrong wrong = co_await std::move(step);
    navigator->pop();
    co_await std::move(list);
    co_return wrong;
  }(m_window, *m_dialogs, session)));
  session->recipes.settings().setRecipeListShowType(before);
  session->recipes.updateRecipeListPager();
}

// The pantry's sheets and pickers over the tab, each shown and closed.
void TestProgramWalk::pantrySheets_data() {
  QTest::addColumn<QString>("sheet");
  for (const char* sheet : {"add", "group picker", "edit", "amount", "date"}) QTest::newRow(sheet) << QString::fromLatin1(sheet);
}

void TestProgramWalk::pantrySheets() {
  QFETCH(QString, sheet);
  NEEDS_NOTEBOOK();
  QString itemUid;
  for (const InventoryShowInfo& section : holders()->inventory.showList())
    for (const InventoryItem& item : section.dataList)
      if (itemUid.isEmpty() && item) itemUid = item->uid;
  const bool needsItem = sheet != u"add"_s && sheet != u"group picker"_s;
  if (needsItem && itemUid.isEmpty()) QSKIP("the pantry is empty");
  expect(runTask([&, this]() -> QCoro::Task<Wrong> {
    Wrong wrong;
    auto navigator = Navigator::instance();
    auto shown = navigator->push(AppPage::modulePage(u"pager/inventory/InventoryPage.qml"_s), {{u"pageType"_s, 0}});
    auto drawn = nextFrames(m_window);
    co_await std::move(drawn);
    QObject* page = navigator->currentItem();
    QObject* flows = page ? page->findChild<QObject*>(u"inventoryFlows"_s) : nullptr;
    QObject* logic = page ? page->property("logic").value<QObject*>() : nullptr;
    check(wrong, u"the pantry page has no flows"_s, flows && logic);
    InventoryItemHandle* handle = nullptr;
    if (logic && !itemUid.isEmpty())
      QMetaObject::invokeMethod(logic, "itemHandle", Q_RETURN_ARG(InventoryItemHandle*, handle), Q_ARG(QString, itemUid));
    const QVariant none = QVariant::fromValue<QObject*>(nullptr);
    const QVariant item = QVariant::fromValue<QObject*>(handle);
    std::function<void()> open;
    QString name;
    if (sheet == u"add"_s) {
      name = u"addInventoryPop"_s;
      open = [&] { QMetaObject::invokeMethod(flows, "showAddInventoryPop", Q_ARG(QVariant, true), Q_ARG(QVariant, QString()),
                                             Q_ARG(QVariant, none), Q_ARG(QVariant, none)); };
    } else if (sheet == u"group picker"_s) {
      name = u"selectInventoryGroupPop"_s;
      open = [&] { QMetaObject::invokeMethod(flows, "showSelectInventoryGroupPop", Q_ARG(QVariant, QString()),
                                             Q_ARG(QVariant, false), Q_ARG(QVariant, false), Q_ARG(QVariant, none)); };
    } else if (sheet == u"edit"_s) {
      name = u"addInventoryPop"_s;
      open = [&] { QMetaObject::invokeMethod(flows, "showAddInventoryPop", Q_ARG(QVariant, false), Q_ARG(QVariant, QString()),
                                             Q_ARG(QVariant, item), Q_ARG(QVariant, none)); };
    } else if (sheet == u"amount"_s) {
      name = u"editInventoryWeight"_s;
      open = [&] { QMetaObject::invokeMethod(flows, "editInventory", Q_ARG(QVariant, itemUid)); };
    } else {
      name = u"selectInventoryDatePop"_s;
      open = [&] { QMetaObject::invokeMethod(flows, "showSelectInventoryDatePop", Q_ARG(QVariant, item), Q_ARG(QVariant, none)); };
    }
    check(wrong, u"no handle for the pantry's first item"_s, !needsItem || handle);
    if (wrong.isEmpty()) {
      auto step = sheetShownAndClosed(m_window, *m_dialogs, open, name);
      wrong << co_await std::move(step);
    }
    navigator->pop();
    co_await std::move(shown);
    co_return wrong;
  }()));
}

// The pantry tab goes while its add sheet still stands over it, as a page that is left with a
// sheet open does: the sheet goes with it.
void TestProgramWalk::pantryLeftWithSheetOpen() {
  NEEDS_NOTEBOOK();
  expect(runTask([](QQuickWindow* window) -> QCoro::Task<Wrong> {
    Wrong wrong;
    auto navigator = Navigator::instance();
    auto shown = navigator->push(AppPage::modulePage(u"pager/inventory/InventoryPage.qml"_s), {{u"pageType"_s, 0}});
    const int pageRoute = navigator->currentRouteId();
    auto drawn = nextFrames(window);
    co_await std::move(drawn);
    QObject* page = navigator->currentItem();
    QObject* flows = page ? page->findChild<QObject*>(u"inventoryFlows"_s) : nullptr;
    const QVariant none = QVariant::fromValue<QObject*>(nullptr);
    if (flows)
      QMetaObject::invokeMethod(flows, "showAddInventoryPop", Q_ARG(QVariant, true), Q_ARG(QVariant, QString()),
                                Q_ARG(QVariant, none), Q_ARG(QVariant, none));
    auto up = shows(window, u"addInventoryPop"_s);
    check(wrong, u"the add sheet did not show"_s, flows && co_await std::move(up));
    check(wrong, u"the page's route was not removed"_s, navigator->removeRoute(pageRoute));
    co_await std::move(shown);
    auto gone = waitUntil(window, [window] { return findNamedItem(window->contentItem(), u"addInventoryPop"_s) == nullptr; }, 5000);
    check(wrong, u"the sheet stayed"_s, co_await std::move(gone));
    co_return wrong;
  }(m_window)));
}

// The shopping and pantry transfer sheets, the factor sheet with its pick and new-amount sheets,
// and the portion dialog: each shown, dismissed, and nothing chosen.
void TestProgramWalk::shoppingMoves_data() {
  QTest::addColumn<QString>("sheet");
  for (const char* sheet : {"shopping to pantry", "pantry to shopping", "factor with pick", "portion"})
    QTest::newRow(sheet) << QString::fromLatin1(sheet);
}

void TestProgramWalk::shoppingMoves() {
  QFETCH(QString, sheet);
  NEEDS_NOTEBOOK();
  SessionHolders* session = holders();
  DialogKit& dialogs = *m_dialogs;
  if (sheet == u"shopping to pantry"_s) {
    auto shown = todo_add_to_inventory_view::showTodoAddToInventory(&dialogs, &session->buyTodo, &session->inventory);
    expect(runTask(awaitedSheet(m_window, dialogs, u"todoAddToInventoryBody"_s, std::move(shown))));
  } else if (sheet == u"pantry to shopping"_s) {
    auto shown = todo_add_to_inventory_view::showAddInventoryToTodo(&dialogs, &session->buyTodo, &session->inventory);
    expect(runTask(awaitedSheet(m_window, dialogs, u"addInventoryToTodoBody"_s, std::move(shown))));
  } else if (sheet == u"factor with pick"_s) {
    expect(runTask([](QQuickWindow* window, DialogKit& dialogs) -> QCoro::Task<Wrong> {
      Wrong wrong;
      const QList<FoodInfo> lines{FoodInfo(true, u"A"_s, std::nullopt), FoodInfo(false, u"B"_s, u"200g"_s),
                                  FoodInfo(false, u"C"_s, u"2个"_s)};
      auto sheet = showAdJustFoodCoefficient(&dialogs, 2.0, true, lines);
      auto shown = shows(window, u"adJustFoodCoefficient"_s);
      check(wrong, u"the factor sheet did not show"_s, co_await std::move(shown));
      QQuickItem* factorSheet = findNamedItem(window->contentItem(), u"adJustFoodCoefficient"_s);
      auto* logic = factorSheet ? qobject_cast<AdJustFoodCoefficientLogic*>(factorSheet->property("logic").value<QObject*>())
                                : nullptr;
      check(wrong, u"the factor sheet has no logic"_s, logic);
      if (logic) {
        logic->openPick();
        auto pick = shows(window, u"selectFoodMulPeople"_s);
        check(wrong, u"the pick sheet did not show"_s, co_await std::move(pick));
        logic->pickLine(1);
        auto amount = shows(window, u"adjustFoodPopup"_s);
        check(wrong, u"the new-amount sheet did not show"_s, co_await std::move(amount));
      }
      dialogs.backWith();
      dialogs.backWith();
      dialogs.backWith();
      const auto result = co_await std::move(sheet);
      check(wrong, u"dismissed, it chose a factor"_s, !result);
      co_return wrong;
    }(m_window, dialogs)));
  } else {
    expect(runTask([](QQuickWindow* window, DialogKit& dialogs) -> QCoro::Task<Wrong> {
      Wrong wrong;
      auto dialog = showAdJustPlanWeight(&dialogs);
      auto shown = shows(window, u"adJustPlanWeight"_s);
      check(wrong, u"the portion dialog did not show"_s, co_await std::move(shown));
      dialogs.backWith();
      const auto result = co_await std::move(dialog);
      check(wrong, u"dismissed, it chose a portion"_s, !result);
      co_return wrong;
    }(m_window, dialogs)));
  }
}

// The planned-recipes page at 720 and 1280 wide, left by back while its portion dialog is still
// open: neither may be left waiting. A notebook with nothing planned from today on gets one
// planned recipe, so a row is ticked and its portion dialog opened.
void TestProgramWalk::plannedRecipesLeftWithDialogOpen() {
  NEEDS_NOTEBOOK();
  expect(runTask([](QQuickWindow* window, DialogKit& dialogs, SessionHolders* session) -> QCoro::Task<Wrong> {
    Wrong wrong;
    auto navigator = Navigator::instance();
    const int depth = navigator->depth();
    auto page = navigator->pushNamed(u"/recipe_add_to_todo"_s);
    auto drawn = shows(window, u"recipeAddToTodoPage"_s);
    check(wrong, u"the page did not show"_s, co_await std::move(drawn));
    for (const int width : {720, 1280}) {
      window->resize(width, 800);
      auto frames = nextFrames(window);
      co_await std::move(frames);
    }
    QObject* item = navigator->currentItem();
    const int pageRoute = navigator->currentRouteId();
    auto* logic = item ? qobject_cast<RecipeAddToTodoLogic*>(item->property("logic").value<QObject*>()) : nullptr;
    check(wrong, u"the page did not load"_s, logic && logic->pagerState() == int(PagerState::ok));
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
      auto dialog = shows(window, u"adJustPlanWeight"_s);
      check(wrong, u"the portion dialog did not show"_s, co_await std::move(dialog));
    }
    navigator->removeRoute(pageRoute);
    auto left = waitUntil(window, [navigator, depth] { return navigator->depth() <= depth + 1; }, 5000);
    check(wrong, u"the page stayed"_s, co_await std::move(left));
    dialogs.backWith();
    auto closed = waitUntil(window, [navigator, depth] { return navigator->depth() == depth; }, 5000);
    check(wrong, u"the portion dialog stayed"_s, co_await std::move(closed));
    while (navigator->depth() > depth) navigator->pop();
    co_await std::move(page);
    co_return wrong;
  }(m_window, *m_dialogs, holders())));
}

// The picture gallery: a built-in picture shown, a broken reference beside it.
void TestProgramWalk::gallery() {
  Wrong wrong;
  runTask([](QQuickWindow* window, Wrong& wrong) -> QCoro::Task<void> {
    auto navigator = Navigator::instance();
    auto shown = navigator->push(AppPage::modulePage(u"pager/gallery/GalleryPager.qml"_s),
                                 {{u"images"_s, QStringList{u"assets/add_url.png"_s, u"local_../x"_s}}, {u"index"_s, 0}});
    auto drawn = nextFrames(window);
    co_await std::move(drawn);
    QObject* page = navigator->currentItem();
    check(wrong, u"the gallery is not shown"_s, page && page->objectName() == u"galleryPager"_s);
    navigator->pop();
    co_await std::move(shown);
  }(m_window, wrong));
  expect(wrong);
}

// A recipe file of two recipes, opened as a file is: its list page with both rows.
void TestProgramWalk::recipeFile() {
  NEEDS_NOTEBOOK();
  QList<RecipeInfo> recipes;
  for (const QString& name : {u"Walk soup"_s, u"Walk bread"_s}) {
    RecipeInfo recipe = RecipeInfo::newRecipe();
    recipe.recipeName = name;
    recipes << recipe;
  }
  const auto file = runTask(CBFileHelp::shareRecipeList(recipes));
  QVERIFY2(file, "the two-recipe file was not written");
  runDetached(CBFileHelp::userCookFileAddRecipe(*file));
  auto navigator = Navigator::instance();
  QObject* list = nullptr;
  const bool opened = runTask(waitUntil(
      m_window,
      [navigator, &list] {
        QObject* page = navigator->currentItem();
        list = page && page->objectName() == u"cbRecipeListPage"_s ? page->findChild<QObject*>(u"cbRecipeList"_s) : nullptr;
        return list && list->property("count").toInt() == 2;
      },
      10000));
  QVERIFY2(opened, "the file's list page with two rows did not show");
  expect({});
}

// A file of one recipe handed over as the host hands it (the file-open channel) opens its
// detail page, which shows the file's own cover and step picture, not their error state, and
// on a wide window places the upright step picture beside its text (its size is read from the
// file too); the same file named ".CB1" is refused with the reason in a snack bar.
void TestProgramWalk::oneRecipeFile() {
  NEEDS_NOTEBOOK();
  m_window->resize(1280, 800);
  RecipeInfo recipe = RecipeInfo::newRecipe();
  recipe.recipeName = u"Walk picture soup"_s;
  const QString tag = QString::number(QDateTime::currentMSecsSinceEpoch());
  const auto picture = [&](const QString& name, QColor colour, QSize size) -> QString {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    const QString file = name + tag + u".png"_s;
    image.save(AppFileManager::instance().imagePath() + file, "PNG");
    return u"local_"_s + file;
  };
  recipe.coverUri = picture(u"walk_cover_"_s, Qt::red, {64, 48});
  recipe.stepList = QList<StepInfo>{StepInfo(picture(u"walk_step_"_s, Qt::blue, {48, 64}), u"Simmer"_s)};
  const auto file = runTask(CBFileHelp::shareRecipeList({recipe}));
  QVERIFY2(file, "the recipe file was not written");
  runDetached(CBChannel::instance()->openFile(*file));
  auto navigator = Navigator::instance();
  const auto detailsPage = [navigator]() -> QObject* {
    QObject* page = navigator->currentItem();
    return page && page->objectName() == u"detailsPage"_s ? page : nullptr;
  };
  QVERIFY2(runTask(waitUntil(m_window, [&] { return detailsPage() != nullptr; }, 10000)),
           "the recipe's detail page did not open");
  QCOMPARE(detailsPage()->property("mode").toString(), u"singleCookFile"_s);
  auto* pageItem = qobject_cast<QQuickItem*>(detailsPage());
  // Drawn: its picture read, and not the error state in its box.
  const auto drawn = [](QQuickItem* box) {
    QQuickItem* shown = box ? box->childItems().value(0) : nullptr;
    return box && box->isVisible() && !box->property("broken").toBool() && shown &&
           shown->property("status").toInt() == 1;
  };
  QQuickItem* cover = nullptr;
  const bool coverDrawn = runTask(waitUntil(
      m_window, [&] { return drawn(cover = findNamedItem(pageItem, u"coverPicture"_s)); }, 5000));
  QVERIFY2(coverDrawn, cover && cover->property("broken").toBool() ? "the cover shows its error state"
                                                                    : "the cover did not show");
  // The step lies below the cover: the rows' list is scrolled to its end.
  QQuickItem* rows = cover->parentItem();
  while (rows && !rows->inherits("QQuickListView")) rows = rows->parentItem();
  QVERIFY(rows);
  QMetaObject::invokeMethod(rows, "positionViewAtEnd");
  QQuickItem* step = nullptr;
  const bool stepDrawn = runTask(waitUntil(
      m_window, [&] { return drawn(step = findNamedItem(pageItem, u"stepPicture"_s)); }, 5000));
  QVERIFY2(stepDrawn, step && step->property("broken").toBool() ? "the step picture shows its error state"
                                                                 : "the step picture did not show");
  const bool beside = runTask(waitUntil(
      m_window, [&] { return step->parentItem() && step->parentItem()->property("sideBySide").toBool(); }, 5000));
  QVERIFY2(beside, "the upright step picture is not beside its text");
  navigator->pop();
  QVERIFY(runTask(waitUntil(m_window, [&] { return navigator->depth() == m_depth; }, 5000)));

  const QString capitals = QFileInfo(*file).absolutePath() + u"/Walk soup "_s + tag + u".CB1"_s;
  QVERIFY(QFile::copy(*file, capitals));
  const auto removeCopy = qScopeGuard([&] { QFile::remove(capitals); });
  runDetached(CBChannel::instance()->openFile(capitals));
  const QString wanted = qtTrId("文件类型错误");
  QQuickItem* bar = nullptr;
  const bool said = runTask(waitUntil(
      m_window,
      [&] {
        bar = findNamedItem(m_window->contentItem(), u"overlaySnackBar"_s);
        return bar && bar->isVisible() && bar->property("bar").toMap().value(u"message"_s).toString() == wanted;
      },
      8000));
  QVERIFY2(said, qPrintable(u"no snack bar saying \""_s + wanted + u"\", shown: "_s +
                            (bar ? bar->property("bar").toMap().value(u"message"_s).toString() : QString())));
  QCOMPARE(navigator->depth(), m_depth);
  QFile::remove(*file);
  expect({});
}

// The developer hub reached as a developer reaches it (root mode on, a long press on the My
// tab's settings row), then each of its test pages opened from its own buttons' entry point.
void TestProgramWalk::developerPages_data() {
  QTest::addColumn<QString>("name");
  for (const char* name : {"ruleTest", "textField", "snackBar", "v1", "design", "database", "timing", "symbols",
                           "compressionQueue", "crashReport"})
    QTest::newRow(name) << QString::fromLatin1(name);
}

void TestProgramWalk::developerPages() {
  QFETCH(QString, name);
  runTask(NoSqlData::instance().setIsRoot(true));
  expect(runTask([](QQuickWindow* window, QString name) -> QCoro::Task<Wrong> {
    Wrong wrong;
    auto navigator = Navigator::instance();
    const int depth = navigator->depth();
    auto my = navigator->push(AppPage::modulePage(u"pager/my/MyPage.qml"_s));
    auto drawn = nextFrames(window);
    co_await std::move(drawn);
    QObject* myPage = navigator->currentItem();
    QObject* myLogic = myPage ? myPage->property("logic").value<QObject*>() : nullptr;
    if (myLogic) QMetaObject::invokeMethod(myLogic, "onOpenSettingLongPress");
    auto hubDrawn = nextFrames(window);
    co_await std::move(hubDrawn);
    QObject* hub = navigator->currentItem();
    const bool hubShown = hub && hub->objectName() == u"devPage"_s;
    check(wrong, u"the developer hub did not open"_s, hubShown);
    if (hubShown) {
      const int hubDepth = navigator->depth();
      QMetaObject::invokeMethod(hub->property("logic").value<QObject*>(), "openPage", Q_ARG(QString, name));
      auto pageDrawn = nextFrames(window);
      co_await std::move(pageDrawn);
      QObject* page = navigator->currentItem();
      check(wrong, u"showing "_s + (page ? page->objectName() : u"nothing"_s),
            navigator->depth() == hubDepth + 1 && page && page->objectName() != u"comingSoonPage"_s);
      while (navigator->depth() > hubDepth) navigator->pop();
      auto back = nextFrames(window);
      co_await std::move(back);
    }
    while (navigator->depth() > depth + 1) navigator->pop();
    if (navigator->depth() > depth) navigator->pop();
    co_await std::move(my);
    co_return wrong;
  }(m_window, name)));
}

// The repair page over a recipe whose cover and one step name pictures that are not there:
// both listed, the page shows a card for each.
void TestProgramWalk::imageRepair() {
  NEEDS_NOTEBOOK();
  auto repair = ImageRepairController::instance();
  QVERIFY(repair);
  const QString cover = u"local_walk_missing_cover.jpg"_s;
  const QString step = u"local_walk_missing_step.jpg"_s;
  RecipeInfo recipe = RecipeInfo::newRecipe();
  recipe.recipeName = u"Walk broken pictures"_s;
  recipe.coverUri = cover;
  recipe.stepList = QList<StepInfo>{StepInfo(step, u"Walk step"_s)};
  holders()->recipes.insertRecipe(recipe);
  runTask(repair->refresh(false));
  int listed = 0;
  for (const BrokenImageReference& reference : repair->brokenReferences())
    if (reference.uid == recipe.uid && (reference.path == cover || reference.path == step)) ++listed;
  QCOMPARE(listed, 2);
  auto navigator = Navigator::instance();
  auto shown = navigator->pushNamed(u"/image_repair"_s);
  QObject* list = nullptr;
  const bool drawn = runTask(waitUntil(
      m_window,
      [navigator, &list] {
        QObject* page = navigator->currentItem();
        list = page && page->objectName() == u"imageRepairPage"_s ? page->findChild<QObject*>(u"imageRepairList"_s)
                                                                    : nullptr;
        return list && list->property("count").toInt() >= 2;
      },
      10000));
  if (list) navigator->pop();
  runTask(std::move(shown));
  QVERIFY2(drawn, "the page shows no card for each picture");
  expect({});
}

// Every page shown and closed: the program hands back what they held, as a moment after a
// user closes a page (the memory benchmark reads the walk's end here).
void TestProgramWalk::idleAtTheEnd() {
  QVERIFY2(idle(), "the closed pages were not released within 5 s");
  reportResident();
}

// Set up as the program's main() sets itself up, then the walk.
int main(int argc, char* argv[]) {
  tuneMalloc();
  web_engine_process::prepare(argc, argv);
  QGuiApplication app(argc, argv);
  QGuiApplication::setApplicationName(u"Savorlark"_s);
  TestProgramWalk walk;
  return QTest::qExec(&walk, argc, argv);
}

#include "tst_program_walk.moc"
