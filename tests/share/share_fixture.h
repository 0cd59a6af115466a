/*
 * Stands in for the neighbours of the share code with fakes that record calls and give prepared
 * answers. ShareFixture creates the fakes, sets up the folders of a user and then registers the
 * fakes in the global places where the share code looks them up. A test sets answers or recipes
 * through the fixture's pointers before the call and reads the records afterwards. The
 * registrations are process-wide, so a test should hold one fixture at a time.
 */
#pragma once

#include "base/file/app_file_manager.h"
#include "base/service/i_logger.h"
#include "sync/usn_source.h"
#include "functionality/share/i_cook_file_pages.h"
#include "functionality/share/i_share_recipe_store.h"
#include "functionality/share/i_share_ui.h"
#include "plain_disk_image_manager.h"
#include "app_test_env.h"
#include "zip_reading.h"

#include <QColor>
#include <QCoroTimer>
#include <QDir>
#include <QImage>

#include <chrono>
#include <memory>

// The screen side of sharing, recorded.
class FakeShareUi : public IShareUi {
public:
  // Keeps only whether a button was offered; the action itself goes to lastAction.
  struct Snack {
    QString text;
    double duration;
    int delay;
    bool hasAction;
  };
  // No value means the user cancelled, which is also what a test gets if it sets nothing.
  std::optional<QString> openAnswer;
  std::optional<QString> saveAnswer;
  QStringList proposedNames;
  QList<Snack> snacks;
  // A later snack bar without an action leaves this in place, so look at hasAction of the last
  // snack before relying on it.
  std::optional<SnackAction> lastAction;
  QString clipboard;
  QStringList shownInFolder;
  int loadShown = 0;
  int loadClosed = 0;

  // Dialogs stay open this long before they answer (a user taking their time).
  std::chrono::milliseconds dialogTime{0};
  // Counts the calls of pickOpenFile and is not lowered when one is answered. Save dialogs are
  // counted by proposedNames instead.
  int openDialogs = 0;

  QCoro::Task<std::optional<QString>> pickOpenFile(QString, QStringList) override {
    ++openDialogs;
    // With a time of zero the task finishes without suspending. Otherwise it goes back to the
    // event loop, so a test can start something else while the dialog is pending. The answer is
    // read after the wait, so a change made meanwhile still counts.
    if (dialogTime.count() > 0) co_await QCoro::sleepFor(dialogTime);
    const std::optional<QString> answer = openAnswer;  // co_return of a member may move from it
    co_return answer;
  }
  QCoro::Task<std::optional<QString>> pickSaveFile(QString proposedName) override {
    proposedNames << proposedName;
    if (dialogTime.count() > 0) co_await QCoro::sleepFor(dialogTime);
    const std::optional<QString> answer = saveAnswer;
    co_return answer;
  }
  void showLoadDialog() override { ++loadShown; }
  void closeLoadDialog() override { ++loadClosed; }
  void showSnackBar(QString text, double durationSeconds, int delayMs, bool,
                    std::optional<SnackAction> action) override {
    snacks << Snack{text, durationSeconds, delayMs, action.has_value()};
    if (action) lastAction = action;
  }
  void setClipboardText(QString text) override { clipboard = text; }
  void showInFolder(QString path) override { shownInFolder << path; }
};

// The recipe state holder as recipe files and exports see it.
class FakeRecipeStore : public IShareRecipeStore {
public:
  QList<RecipeInfo> recipes;  // in holder order
  // In order of arrival, unlike recipes, where the newest comes first.
  QList<RecipeInfo> inserted;
  // Fails the store (storing nothing) when set.
  bool failInsert = false;

  // Each recipe goes to the front: inserting {a, b} into {c} gives recipes {b, a, c} and inserted
  // {a, b}. A uid that is already present is not replaced, so it is then listed twice.
  QCoro::Task<void> insertRecipes(QList<RecipeInfo> batch) override {
    // Thrown inside a coroutine, so the caller meets it when awaiting the task, not at the call
    // itself.
    if (failInsert) throw std::runtime_error("disk full");
    for (const auto& recipe : batch) {
      inserted << recipe;
      recipes.prepend(recipe);
    }
    co_return;
  }
  [[nodiscard]] QStringList allRecipeIds() const override {
    QStringList ids;
    for (const auto& r : recipes) ids << r.uid;
    return ids;
  }
  [[nodiscard]] QStringList recipeIdsNamed(const QString& name) const override {
    QStringList ids;
    for (const auto& r : recipes) {
      // A recipe without a name counts as having an empty one, so asking for an empty name finds
      // it.
      if (r.recipeName.value_or(QString()) == name) ids << r.uid;
    }
    return ids;
  }
  // The result follows the order of uids, not that of the holder: with recipes {a, b}, asking for
  // {b, x, a} gives {b, a}. Unknown uids are skipped without an error.
  QCoro::Task<QList<RecipeInfo>> getRecipes(QStringList uids) override {
    QList<RecipeInfo> out;
    for (const auto& uid : uids) {
      for (const auto& r : recipes) {
        if (r.uid == uid) out << r;
      }
    }
    co_return out;
  }
};

// The recipe-file pages: records what opened and closes at once.
class FakeCookFilePages : public ICookFilePages {
public:
  QList<RecipeInfo> singles;
  QList<QList<RecipeFileInfoV1>> lists;
  // Gets an entry from both kinds of page, as folderPresentWhileOpen does, so these two lists
  // match by index but need not match singles or lists.
  QStringList pictureFolders;
  // Whether the picture folder still held its files while the page was open.
  QList<bool> folderPresentWhileOpen;

  QCoro::Task<void> openSingleCookFile(RecipeInfo recipe, QString, QString pictureFolder) override {
    singles << recipe;
    pictureFolders << pictureFolder;
    // Has to be read here, while the caller still waits for the page; once the page has returned,
    // the folder may be deleted.
    folderPresentWhileOpen << QDir(pictureFolder).exists();
    co_return;
  }
  QCoro::Task<void> openCookFileList(QList<RecipeFileInfoV1> recipes, QString pictureFolder) override {
    lists << recipes;
    pictureFolders << pictureFolder;
    folderPresentWhileOpen << QDir(pictureFolder).exists();
    co_return;
  }
};

// The log, one "message: detail" line per entry.
class RecordingLogger : public ILogger {
public:
  QStringList lines;
  // An error without detail still ends in the separator: "x" becomes "x: ". Warnings and infos are
  // stored as the bare message, and verbose entries are dropped.
  void error(const QString& message, const std::optional<QString>& error, const std::optional<QString>&,
             bool) override {
    lines << message + QStringLiteral(": ") + error.value_or(QString());
  }
  void warning(const QString& message) override { lines << message; }
  void info(const QString& message) override { lines << message; }
  void verbose(const QString&) override {}
  void navigationLogWriter(const QString&, bool) override {}
  // Gives the first line with that start, or a null string if there is none.
  [[nodiscard]] QString find(const QString& start) const {
    for (const auto& line : lines) {
      if (line.startsWith(start)) return line;
    }
    return {};
  }
};

// Hands out the same number on each call, without counting up. ShareFixture keeps no pointer to
// its instance, so there the number stays 12.
class CountingUsn : public IUsnSource {
public:
  qint64 value = 12;
  qint64 nextUsn() override { return value; }
};

// A signed-in user "1" with fresh folders and every share neighbour faked.
struct ShareFixture {
  // Declared first, so it exists before the constructor body touches any path and outlives the
  // fakes.
  AppTestEnv env;
  std::shared_ptr<FakeShareUi> ui = std::make_shared<FakeShareUi>();
  std::shared_ptr<FakeRecipeStore> store = std::make_shared<FakeRecipeStore>();
  std::shared_ptr<FakeCookFilePages> pages = std::make_shared<FakeCookFilePages>();
  std::shared_ptr<PlainDiskImageManager> images = std::make_shared<PlainDiskImageManager>();
  std::shared_ptr<RecordingLogger> log = std::make_shared<RecordingLogger>();

  // screen: the share side of the screen to use instead of the recording fake.
  explicit ShareFixture(std::shared_ptr<IShareUi> screen = nullptr) {
    // AppFileManager is a singleton and may still hold the user of an earlier test, so the user
    // path is reset before it is set for "1".
    auto& files = AppFileManager::instance();
    files.initPath();
    files.resetUserPath();
    files.initUserPath(QStringLiteral("1"));
    // With a screen given, ui is never registered and its records stay empty.
    if (screen) {
      IShareUi::registerInstance(screen);
    } else {
      IShareUi::registerInstance(ui);
    }
    IShareRecipeStore::registerInstance(store);
    ServiceRegistry::global().replace<ICookFilePages>(pages);
    IDiskImageManager::registerInstance(images);
    IUsnSource::registerInstance(std::make_shared<CountingUsn>());
    ILogger::replaceWith(log);
  }

  // A picture file in the user's picture folder; gives its "local_" reference.
  static QString addPicture(const QString& name, QColor colour, QSize size = QSize(40, 30),
                            const char* format = "PNG") {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    // Joined without a separator, so imagePath() has to end in one. The bytes follow the format
    // argument, not the name: "x.jpg" with the default format holds PNG data.
    const QString path = AppFileManager::instance().imagePath() + name;
    image.save(path, format);
    return QStringLiteral("local_") + name;
  }
};
