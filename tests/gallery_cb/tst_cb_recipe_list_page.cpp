// The recipe-file list page: its ticks, the save of the ticked recipes through the session's
// recipe holder, and every way a file reaches it (the home page's add dialog, the command
// line, a second start), through the program's own recipe-file pages and navigator.

#include "app/i18n/app_translation.h"
#include "app/app.h"
#include "app/channels/cb_channel.h"
#include "app/navigation/app_cook_file_pages.h"
#include "base/task/unhandled_task_error.h"
#include "functionality/share/cb_file_help.h"
#include "pager/cb/cb_recipe_list_page_state.h"
#include "page_window.h"
#include "plugin_host.h"
#include "plugin_loader.h"
#include "run_task.h"
#include "single_instance_relay.h"
#include "functionality/share/cook_file_saver.h"

#include <QCoroTimer>
#include <QDirIterator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

// Imports pictures as the plain fake does, each after a short wait (as the real import, which
// reads on a worker thread); the given call fails as a full disk would.
class SlowImages : public PlainDiskImageManager {
public:
  int failOnCall = 0;
  int calls = 0;
  int waitMs = 20;
  QCoro::Task<std::optional<QString>> saveCookImage(QString unpackFolder, QString fileName,
                                                    std::function<void()> onReject) override {
    co_await QCoro::sleepFor(std::chrono::milliseconds(waitMs));
    if (++calls == failOnCall) throw std::runtime_error("disk full");
    auto save = PlainDiskImageManager::saveCookImage(std::move(unpackFolder), std::move(fileName), std::move(onReject));
    co_return co_await std::move(save);
  }
};

// Errors passed on to the program's error handling while a case runs.
QStringList g_reported;
bool recordError(std::exception_ptr error, const QString&) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    g_reported << QString::fromUtf8(e.what());
  }
  return true;
}
struct ReportedErrors {
  UnhandledTaskError::Handler previous = UnhandledTaskError::setHandler(&recordError);
  ReportedErrors() { g_reported.clear(); }
  ~ReportedErrors() { UnhandledTaskError::setHandler(previous); }
};

// A recipe file written by the program's own share, one recipe a name, each with a cover.
QString recipeFile(const QStringList& names) {
  QList<RecipeInfo> recipes;
  for (const QString& name : names) {
    RecipeInfo recipe = RecipeInfo::newRecipe();
    recipe.recipeName = name;
    recipe.coverUri = ShareFixture::addPicture(name + u".png"_s, Qt::red);
    recipes << recipe;
  }
  return runTask(CBFileHelp::shareRecipeList(recipes)).value();
}

QStringList storedNames(RecipeController& recipes) {
  QStringList names;
  for (const auto& row : recipes.showRecipeList()) names << row->name;
  names.sort();
  return names;
}

// The list page's state over a notebook's recipe holder and an opened file of these recipes.
struct SaveRig {
  AppTestEnv env;
  CardWorld world;
  std::shared_ptr<SlowImages> images = std::make_shared<SlowImages>();
  CookFileContent content;
  CookFileSaver saver;
  CBRecipeListPageState state;

  explicit SaveRig(const QStringList& names) {
    AppFileManager::instance().initUserPath(u"1"_s);
    IDiskImageManager::registerInstance(images);
    content = CBFileHelp::readCookFile(recipeFile(names));
    state.setRecipes(&world.h->recipes);
    state.setProperty("saver", QVariant::fromValue(&saver));
    state.setPictureFolder(content.pictureFolder());
    QList<RecipeInfo> recipes;
    for (const auto& entry : content.recipes) recipes << RecipeInfo::formRecipeFileInfoV1(entry);
    state.setRecipeList(recipes);
  }
  ~SaveRig() { CBFileHelp::removeOpenFolder(content.folder); }
};

// The session of the running program as far as recipe files go: a checked file handed over
// from outside is opened.
class FileSession : public WorldSession {
public:
  using WorldSession::WorldSession;
  QCoro::Task<void> importRecipeFile(const QString& path) override {
    runDetached([](QString file) -> QCoro::Task<void> {
      auto open = CBFileHelp::openHandedOverFile(std::move(file));
      co_await std::move(open);
    }(path));
    co_return;
  }
};

QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

}  // namespace

class TestCbRecipeListPage : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The state over the session's recipe holder: only ticked recipes are stored; unreadable
  // pictures are counted; a failure on the way stores none of them (all or nothing).
  void saveCases_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("ticks");
    QTest::addColumn<int>("removedPictures");  // taken from the unpack folder before saving
    QTest::addColumn<int>("failOnPicture");    // the n-th picture import fails; 0: none
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QString>("outcome");
    const QStringList two{u"甲"_s, u"乙"_s};
    QTest::newRow("all readable") << two << u"11"_s << 0 << 0 << two << u"saved 0"_s;
    QTest::newRow("two unreadable pictures") << two << u"11"_s << 2 << 0 << two << u"saved 2"_s;
    QTest::newRow("only ticked") << QStringList{u"甲"_s, u"乙"_s, u"丙"_s} << u"101"_s << 0 << 0
                                 << QStringList{u"丙"_s, u"甲"_s} << u"saved 0"_s;
    QTest::newRow("failure after the first of two") << two << u"11"_s << 0 << 2 << QStringList{}
                                                    << u"failed"_s;
  }
  void saveCases() {
    QFETCH(QStringList, names);
    QFETCH(QString, ticks);
    QFETCH(int, removedPictures);
    QFETCH(int, failOnPicture);
    QFETCH(QStringList, stored);
    QFETCH(QString, outcome);
    SaveRig rig(names);
    rig.images->failOnCall = failOnPicture;
    ReportedErrors reported;
    QDirIterator pictures(rig.content.pictureFolder(), QDir::Files);
    for (int i = 0; i < removedPictures && pictures.hasNext(); ++i) QVERIFY(QFile::remove(pictures.next()));
    auto& state = rig.state;
    auto& world = rig.world;
    QVERIFY(state.allSelected());
    for (int i = 0; i < ticks.size(); ++i) state.setSelected(i, ticks.at(i) == u'1');
    QSignalSpy saved(&state, &CBRecipeListPageState::saved);
    QSignalSpy failed(&state, &CBRecipeListPageState::saveFailed);
    state.save();
    QVERIFY(state.isSaving());
    QVERIFY(!state.canSave());  // the button is off while it runs
    QTRY_VERIFY(!state.isSaving());
    const QString seen =
        saved.isEmpty() ? u"failed"_s : u"saved "_s + QString::number(saved.value(0).value(0).toInt());
    QCOMPARE(seen, outcome);
    QCOMPARE(saved.size() + failed.size(), 1);
    stored.sort();
    QCOMPARE(storedNames(world.h->recipes), stored);
    // The failure went on to the program's error handling (which logs it).
    QCOMPARE(g_reported, failOnPicture ? QStringList{u"disk full"_s} : QStringList{});
    // The stored covers are the user's own copies, not the unpack folder's.
    for (const auto& row : world.h->recipes.showRecipeList()) {
      if (row->cover) QVERIFY2(PathExtension::localPath(*row->cover), qPrintable(*row->cover));
    }
  }

  // Two quick presses store each ticked recipe once.
  void doublePressSavesOnce() {
    SaveRig rig({u"甲"_s, u"乙"_s});
    ReportedErrors reported;
    auto& state = rig.state;
    QSignalSpy saved(&state, &CBRecipeListPageState::saved);
    QSignalSpy failed(&state, &CBRecipeListPageState::saveFailed);
    state.save();
    state.save();
    QTRY_VERIFY(!state.isSaving());
    state.save();  // after the end too: the page is closing
    QTest::qWait(100);  // nothing may come: time for a save wrongly started
    QCOMPARE(saved.size(), 1);
    QCOMPARE(failed.size(), 0);
    QCOMPARE(g_reported, QStringList());
    QCOMPARE(rig.images->calls, 2);  // each cover copied once
    QCOMPARE(rig.world.h->recipes.showRecipeList().size(), 2);
    QVERIFY(!state.canSave());
  }

  // The page as a user meets it, opened by the program's recipe-file pages: both rows ticked,
  // the toggle and the count follow the ticks, a row's button opens the recipe without
  // changing its tick, and saving stores the ticked one and closes the page.
  void thePageChoosesAndSaves() {
    PageWindow w(true);
    QVERIFY2(w.item, qPrintable(w.harness->problems().join(u'\n')));
    IDiskImageManager::registerInstance(std::make_shared<SlowImages>());
    auto open = CBFileHelp::userCookFileAddRecipe(recipeFile({u"甲"_s, u"乙"_s}));
    bool closed = false;
    runDetached([](QCoro::Task<void> task, bool& done) -> QCoro::Task<void> {
      co_await std::move(task);
      done = true;
    }(std::move(open), closed));
    w.settle();
    QVERIFY(w.top());
    QCOMPARE(w.top()->objectName(), u"cbRecipeListPage"_s);
    auto* list = w.find(u"cbRecipeList"_s);
    QCOMPARE(list->property("count").toInt(), 2);
    auto* toggle = w.find(u"cbToggleAll"_s);
    auto* save = w.find(u"cbSave"_s);
    QCOMPARE(textOf(toggle), u"取消全选"_s);
    QCOMPARE(textOf(save), u"保存（2）"_s);
    QVERIFY(save->isEnabled());
    // Each row shows its recipe's name and its cover from the file.
    auto* firstRow = w.find(u"cbRecipeRow"_s);
    QCOMPARE(textOf(QmlPageHarness::findItem(firstRow, u"rowName"_s)), u"甲"_s);
    auto* cover = QmlPageHarness::findItem(firstRow, u"rowCover"_s);
    QVERIFY(cover && cover->isVisible());
    QTRY_COMPARE(cover->childItems().value(0)->childItems().value(1)->property("status").toInt(), 1);
    auto* checkbox = w.find(u"cbRecipeCheck"_s);
    QVERIFY(checkbox && checkbox->property("checked").toBool());

    w.click(toggle);
    QCOMPARE(textOf(toggle), u"全选"_s);
    QCOMPARE(textOf(save), u"保存（0）"_s);
    QVERIFY(!save->isEnabled());
    QVERIFY(!checkbox->property("checked").toBool());

    // A tap on the first row ticks it.
    auto* row = w.find(u"cbRecipeRow"_s);
    QVERIFY(row);
    const QPoint onRow = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
    QTest::mouseClick(w.window(), Qt::LeftButton, {}, onRow);
    w.harness->settle();
    QCOMPARE(textOf(save), u"保存（1）"_s);
    QCOMPARE(textOf(toggle), u"全选"_s);

    // The row's button opens the recipe in its file mode; the ticks stay.
    const int depth = Navigator::instance()->depth();
    w.click(w.find(u"cbRecipeOpen"_s));
    w.settle();
    QCOMPARE(Navigator::instance()->depth(), depth + 1);
    Navigator::instance()->back();
    w.settle();
    QCOMPARE(w.top()->objectName(), u"cbRecipeListPage"_s);
    QCOMPARE(textOf(save), u"保存（1）"_s);

    w.click(save);
    QTRY_VERIFY2(Navigator::instance()->depth() == depth - 1,
                 qPrintable(QString::number(Navigator::instance()->depth()) + storedNames(w.world->h->recipes).join(u',') + (w.top() ? w.top()->objectName() : u"none"_s)));
    QCOMPARE(storedNames(w.world->h->recipes), QStringList{u"甲"_s});
    QVERIFY(w.dialogs->routes().isEmpty());  // the loading dialog went with it
    // The open ends a second after its page, with its unpack folder.
    QTRY_VERIFY_WITH_TIMEOUT(closed, 3000);
    QCOMPARE(QDir(AppFileManager::instance().cbTemporaryPath()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList());
    SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
  }

  // The save shows how far it is; a failure on the way stores none of the recipes, closes the
  // page, and a bar that outlives it says so.
  void aFailureStoresNone() {
    PageWindow w(true);
    QVERIFY2(w.item, qPrintable(w.harness->problems().join(u'\n')));
    auto images = std::make_shared<SlowImages>();
    images->failOnCall = 2;
    images->waitMs = 400;  // long enough to see the count
    IDiskImageManager::registerInstance(images);
    ReportedErrors reported;
    runDetached(CBFileHelp::userCookFileAddRecipe(recipeFile({u"甲"_s, u"乙"_s})));
    w.settle();
    QCOMPARE(w.top()->objectName(), u"cbRecipeListPage"_s);
    const int depth = Navigator::instance()->depth();
    w.click(w.find(u"cbSave"_s));
    // The loading dialog counts the recipes whose pictures are in.
    QTRY_VERIFY(w.find(u"loadingProgress"_s) && w.find(u"loadingProgress"_s)->isVisible());
    QTRY_COMPARE(textOf(w.find(u"loadingProgress"_s)), u"正在保存 1/2"_s);
    QTRY_COMPARE(Navigator::instance()->depth(), depth - 1);
    QTRY_COMPARE(w.dialogs->snack().value(u"message"_s).toString(), u"保存失败，没有保存任何菜谱：存储出错"_s);
    QCOMPARE(storedNames(w.world->h->recipes), QStringList{});
    QCOMPARE(g_reported, QStringList{u"disk full"_s});
    SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
  }

  // A file of two recipes saved again says how many of them the notebook held already, in the
  // language's singular or plural ("1 gleiche Rezepte" had none).
  void savingAgainSaysHowManyWereHeld_data() {
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("held");  // recipes of the file saved the first time
    QTest::addColumn<QString>("message");
    QTest::newRow("German, one") << u"de_DE"_s << 1 << u"Gespeichert; 1 gleiches Rezept gab es in deinen Rezepten schon"_s;
    QTest::newRow("German, two") << u"de_DE"_s << 2 << u"Gespeichert; 2 gleiche Rezepte gab es in deinen Rezepten schon"_s;
    QTest::newRow("English, one") << u"en_US"_s << 1 << u"Saved; 1 identical recipe was already in your recipes"_s;
    QTest::newRow("English, two") << u"en_US"_s << 2 << u"Saved; 2 identical recipes were already in your recipes"_s;
    QTest::newRow("Chinese, two") << u"zh_CN"_s << 2 << u"已保存，我的菜谱中已有 2 个相同的菜谱"_s;
  }
  void savingAgainSaysHowManyWereHeld() {
    QFETCH(QString, table);
    QFETCH(int, held);
    QFETCH(QString, message);
    PageWindow w(true);
    QVERIFY2(w.item, qPrintable(w.harness->problems().join(u'\n')));
    auto* translation = w.harness->env().services().translation.get();
    translation->install(table);
    const auto restore = qScopeGuard([translation] { translation->install(u"zh_CN"_s); });
    IDiskImageManager::registerInstance(std::make_shared<PlainDiskImageManager>());
    const QString file = recipeFile({u"甲"_s, u"乙"_s});
    for (const int ticked : {held, 2}) {
      runDetached(CBFileHelp::userCookFileAddRecipe(file));
      QTRY_VERIFY(w.top() && w.top()->objectName() == u"cbRecipeListPage"_s);
      w.settle();
      // The page shown now: the one the first round closed may still be on its way out.
      auto* page = qobject_cast<QQuickItem*>(w.top());
      if (ticked == 1) {
        w.click(QmlPageHarness::findItem(page, u"cbToggleAll"_s));  // none ticked
        w.click(QmlPageHarness::findItem(page, u"cbRecipeCheck"_s));
      }
      const int depth = Navigator::instance()->depth();
      w.click(QmlPageHarness::findItem(page, u"cbSave"_s));
      QTRY_COMPARE(Navigator::instance()->depth(), depth - 1);
      w.settle();
    }
    QCOMPARE(w.world->h->recipes.showRecipeList().size(), held + 2);
    QTRY_COMPARE(w.dialogs->snack().value(u"message"_s).toString(), message);
    SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
  }

  // A file with two recipes shows the list page whichever way it comes in.
  void everyWayInShowsTheList_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("home page's add dialog") << u"home"_s;
    QTest::newRow("command line") << u"command line"_s;
    QTest::newRow("second start") << u"second start"_s;
  }
  void everyWayInShowsTheList() {
    QFETCH(QString, way);
    PageWindow w(true, {720, 900}, [](CardWorld& world) { return std::make_shared<FileSession>(world); });
    QVERIFY2(w.item, qPrintable(w.harness->problems().join(u'\n')));
    const QString file = QFileInfo(recipeFile({u"甲"_s, u"乙"_s})).canonicalFilePath();
    if (way == u"home"_s) {
      w.ui->openAnswer = file;
      Navigator::instance()->replaceAll(QmlPageHarness::moduleUrl(u"pager/home/HomePager.qml"_s));
      w.settle();
      // A right click on the add button opens its menu; the recipe-file entry picks the file.
      auto* add = w.find(u"addButton"_s);
      QVERIFY2(add, qPrintable(w.harness->problems().join(u'\n')));
      QTest::mouseClick(w.window(), Qt::RightButton, {},
                        add->mapToScene(QPointF(add->width() / 2, add->height() / 2)).toPoint());
      auto* menu = w.top()->findChild<QObject*>(u"addMenu"_s);
      QVERIFY(menu);
      QTRY_VERIFY(menu->property("opened").toBool());
      w.click(QmlPageHarness::findItem(qvariant_cast<QQuickItem*>(menu->property("contentItem")), u"addMenuFile"_s));
    } else if (way == u"command line"_s) {
      auto app = App::instance();
      app->mainArguments = {file};
      runDetached(app->startAppOKInit());
    } else {
#ifndef SL_DOCKLATCH_DIR
      QSKIP("the file-open plug-in is not built");
#else
      PluginHost host;
      host.start();
      const auto loaded = PluginLoader::load(host, QStringLiteral(SL_DOCKLATCH_DIR), {PluginLoader::defaultPlugins().at(1)});
      QVERIFY2(loaded.first().loaded, qPrintable(loaded.first().error));
      CBChannel::instance()->init(host);
      const QString server = w.harness->env().root() + u"/relay"_s;
      SingleInstanceRelay first(server);
      QCOMPARE(first.start(), SingleInstanceRelay::Role::Primary);
      QObject::connect(&first, &SingleInstanceRelay::pathReceived, &host,
                       [&host](const QByteArray& path) { host.postCopyData(path + '\0'); });
      // The second start is another process; its side of the socket blocks, so it runs on a
      // thread of its own here.
      std::optional<SingleInstanceRelay::Role> role;
      int exitCode = -1;
      std::unique_ptr<QThread> secondStart(QThread::create([&] {
        SingleInstanceRelay second(server);
        role = second.start();
        if (role == SingleInstanceRelay::Role::Secondary) exitCode = second.handOver({u"savorlark"_s, file});
      }));
      secondStart->start();
      QTRY_VERIFY(secondStart->isFinished());
      QCOMPARE(role, SingleInstanceRelay::Role::Secondary);
      QCOMPARE(exitCode, 0);
      QTRY_VERIFY(w.top() && w.top()->objectName() == u"cbRecipeListPage"_s);
      host.shutdown();
#endif
    }
    QTRY_VERIFY(w.top() && w.top()->objectName() == u"cbRecipeListPage"_s);
    w.settle();
    QCOMPARE(w.find(u"cbRecipeList"_s)->property("count").toInt(), 2);
    Navigator::instance()->back();
    w.settle();
    SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
  }

  // A file of one recipe opens the recipe's detail page in file mode, not the list.
  void aSingleRecipeFileOpensItsDetailPage() {
    PageWindow w(true, {720, 900}, [](CardWorld& world) { return std::make_shared<FileSession>(world); });
    QVERIFY2(w.item, qPrintable(w.harness->problems().join(u'\n')));
    const QString file = QFileInfo(recipeFile({u"甲"_s})).canonicalFilePath();
    auto app = App::instance();
    app->mainArguments = {file};
    runDetached(app->startAppOKInit());
    QTRY_VERIFY(w.top() && w.top()->objectName() == u"detailsPage"_s);
    w.settle();
    QCOMPARE(w.top()->property("mode").toString(), u"singleCookFile"_s);
    SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
  }
};

QTEST_MAIN(TestCbRecipeListPage)
#include "tst_cb_recipe_list_page.moc"
