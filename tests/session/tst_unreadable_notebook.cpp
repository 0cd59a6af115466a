// A saved sign-in whose notebook file cannot be read, through the program's start sequence,
// session and window: the user is told the notebook cannot be opened and why, the file is
// never written, the backup is offered where there is one and put in its place when asked,
// and "+" says why it cannot add a recipe instead of doing nothing.

#include "app/app.h"
#include "app/app_services.h"
#include "base/file/app_file_manager.h"
#include "base/time/clock.h"
#include "controller/recipe_controller.h"
#include "data/info/recipe_info.h"
#include "data/settings/kv_data.h"
#include "local_user.h"
#include "navigator_window.h"
#include "pager/start/start_pager_logic.h"
#include "run_task.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <linux/capability.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// While it lives, this thread meets file permissions as an ordinary user does: a test run as
// root would otherwise read and write a file marked unreadable.
class FilePermissionsApply {
public:
  FilePermissionsApply() {
    if (::geteuid() != 0) return;
    m_header.version = _LINUX_CAPABILITY_VERSION_3;
    if (::syscall(SYS_capget, &m_header, m_saved) != 0) return;
    __user_cap_data_struct lowered[2] = {m_saved[0], m_saved[1]};
    lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    m_lowered = ::syscall(SYS_capset, &m_header, lowered) == 0;
  }
  ~FilePermissionsApply() {
    if (m_lowered) ::syscall(SYS_capset, &m_header, m_saved);
  }
  FilePermissionsApply(const FilePermissionsApply&) = delete;
  FilePermissionsApply& operator=(const FilePermissionsApply&) = delete;
  [[nodiscard]] bool applies() const { return m_lowered || ::geteuid() != 0; }

private:
  __user_cap_header_struct m_header{};
  __user_cap_data_struct m_saved[2]{};
  bool m_lowered = false;
};

QByteArray digest(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

void writeBytes(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  QCOMPARE(file.write(bytes), bytes.size());
}

// The first shown text item below root whose text contains the words.
QQuickItem* shownText(QQuickItem* root, const QString& words) {
  return page_input::firstShown(root, [&](QQuickItem* i) {
    const QVariant text = i->property("text");
    return i->inherits("QQuickText") && text.toString().contains(words);
  });
}

enum class Damage { garbage, truncated, unreadable, diskFull };

}  // namespace

Q_DECLARE_METATYPE(Damage)

class TestUnreadableNotebook : public QObject {
  Q_OBJECT

  static constexpr qint64 kUser = 5;
  std::unique_ptr<NavigatorWindow> m_window;
  std::shared_ptr<AppSessionParts> m_parts;

  [[nodiscard]] static QString userFolder() {
    return AppFileManager::instance().documentsPath() + u"/"_s + QString::number(kUser);
  }
  [[nodiscard]] static QString notebook() { return userFolder() + u"/db.sqlite"_s; }

  // A notebook with one recipe, closed as the program leaves it after a sign-out.
  void makeNotebook(const QString& recipeName) {
    QVERIFY(signInLocally(*m_parts, kUser));
    RecipeInfo recipe = RecipeInfo::newRecipe();
    recipe.recipeName = recipeName;
    m_parts->holders()->recipes.insertRecipe(recipe);
    runTask(UserController::instance()->logout());
    QVERIFY(QFileInfo(notebook()).size() > 8192);
    QVERIFY(!QFileInfo::exists(notebook() + u"-wal"_s));
  }

  // The start sequence of a saved sign-in, the program's own steps on the window's kit; the
  // dialog's button of that text is pressed once it shows. The outcome, or none when the
  // sequence did not end.
  std::optional<StartOutcome> start(const QString& press, const std::function<void()>& whileShown = {}) {
    KVData::instance().setLoginUserJson(localUser(kUser).toJson());
    StartSteps steps = StartSteps::program(nullptr, *m_window->harness->env().services().shellPorts,
                                           m_window->harness->dialogs());
    steps.isShown = [] { return true; };
    // Agreed before; the start-up half and the migration offer have nothing to do here.
    steps.privacyTimes = [] { return MainShellPorts::PrivacyTimes{Clock::current().nowMs(), 0}; };
    steps.appInit = []() -> QCoro::Task<void> { co_return; };
    steps.migrate = []() -> QCoro::Task<void> { co_return; };
    auto outcome = std::make_shared<std::optional<StartOutcome>>();
    auto sequence = std::make_shared<StartSequence>(steps);
    runDetached([](std::shared_ptr<StartSequence> s, std::shared_ptr<std::optional<StartOutcome>> out)
                    -> QCoro::Task<void> {
      auto run = s->run();
      *out = co_await std::move(run);
    }(sequence, outcome));
    if (!QTest::qWaitFor([&] { return m_window->dialogButton(press) != nullptr || outcome->has_value(); }))
      return std::nullopt;
    if (whileShown) whileShown();
    if (QQuickItem* button = m_window->dialogButton(press)) m_window->click(button);
    (void)QTest::qWaitFor([&] { return outcome->has_value(); });
    return *outcome;
  }

private Q_SLOTS:
  void init() {
    m_window = std::make_unique<NavigatorWindow>();
    QVERIFY(m_window->show(900, 700));
    m_parts = startProgramSession(m_window->harness->env());
    QVERIFY(m_parts);
  }
  void cleanup() {
    if (UserController::instance()->isLogin()) runTask(UserController::instance()->logout());
    m_window->close();
    m_parts.reset();
    m_window.reset();
  }

  // Each way a notebook cannot be read is told with its reason; the file keeps every byte,
  // and the session goes on signed in over an empty notebook.
  void toldWhyAndLeftAlone_data() {
    QTest::addColumn<Damage>("damage");
    QTest::addColumn<QString>("reason");
    QTest::newRow("garbage") << Damage::garbage << u"文件已损坏"_s;
    QTest::newRow("truncated") << Damage::truncated << u"文件已损坏"_s;
    QTest::newRow("no permission") << Damage::unreadable << u"没有读写这个文件的权限"_s;
    QTest::newRow("disk full") << Damage::diskFull << u"磁盘空间已满"_s;
  }
  void toldWhyAndLeftAlone() {
    QFETCH(Damage, damage);
    QFETCH(QString, reason);
    makeNotebook(u"Soup"_s);
    QString mounted;
    const auto unmount = qScopeGuard([&] {
      if (!mounted.isEmpty()) ::umount2(mounted.toLocal8Bit().constData(), MNT_DETACH);
    });
    switch (damage) {
    case Damage::garbage: {
      QByteArray noise(64 * 1024, '\0');
      for (int i = 0; i < noise.size(); ++i) noise[i] = char((i * 7919 + 13) % 251);
      writeBytes(notebook(), noise);
      break;
    }
    case Damage::truncated: QVERIFY(QFile::resize(notebook(), 8192)); break;
    case Damage::unreadable: QVERIFY(QFile::setPermissions(notebook(), {})); break;
    case Damage::diskFull: {
      // The user's folder on a small disk with no room left.
      const QByteArray bytes = [] {
        QFile f(notebook());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      }();
      if (::mount("tmpfs", userFolder().toLocal8Bit().constData(), "tmpfs", 0, "size=256k") != 0)
        QSKIP("no tmpfs can be mounted here");
      mounted = userFolder();
      for (const char* sub : {"image", "voice", "bd_backup"}) QVERIFY(QDir(userFolder()).mkpath(QString::fromLatin1(sub)));
      writeBytes(notebook(), bytes);
      QFile filler(userFolder() + u"/filler"_s);
      QVERIFY(filler.open(QIODevice::WriteOnly));
      const QByteArray block(4096, 'f');
      while (filler.write(block) == block.size() && filler.flush()) {
      }
      break;
    }
    }
    const QByteArray before = digest(notebook());
    std::optional<StartOutcome> outcome;
    {
      FilePermissionsApply permissions;
      if (damage == Damage::unreadable && !permissions.applies()) QSKIP("file permissions cannot be applied here");
      outcome = start(u"知道了"_s, [&] {
        QVERIFY(m_window->shown(u"dialogContent"_s));
        QVERIFY2(shownText(m_window->item, reason), qPrintable(m_window->shown(u"dialogContent"_s)->property("text").toString()));
        QVERIFY(shownText(m_window->item, u"笔记本无法打开"_s));
        // Nothing to restore: no other button is offered.
        QVERIFY(!m_window->dialogButton(u"从备份恢复"_s));
      });
    }
    QCOMPARE(outcome, std::optional<StartOutcome>(StartOutcome::main));
    QVERIFY(UserController::instance()->isLogin());
    if (damage == Damage::unreadable) QVERIFY(QFile::setPermissions(notebook(), QFile::ReadOwner | QFile::WriteOwner));
    QCOMPARE(digest(notebook()), before);
  }

  // A readable copy in the backup folder is offered with the reason; taking it puts the copy
  // in the notebook's place and the session shows its recipes, while the unreadable file is
  // kept beside it as it was. Declining leaves the file alone.
  void backupOffered_data() {
    QTest::addColumn<bool>("restore");
    QTest::newRow("restored") << true;
    QTest::newRow("declined") << false;
  }
  void backupOffered() {
    QFETCH(bool, restore);
    makeNotebook(u"Backed-up soup"_s);
    const QString backupFolder = userFolder() + u"/bd_backup"_s;
    QVERIFY(QDir().mkpath(backupFolder));
    // An older file that is no notebook is passed over.
    writeBytes(backupFolder + u"/notes.txt"_s, "not a notebook");
    QVERIFY(QFile::copy(notebook(), backupFolder + u"/db-backup.sqlite"_s));
    writeBytes(notebook(), QByteArray(40000, 'x'));
    const QByteArray damaged = digest(notebook());

    const auto outcome = start(restore ? u"从备份恢复"_s : u"暂不恢复"_s, [&] {
      QVERIFY(shownText(m_window->item, u"文件已损坏"_s));
      QVERIFY(shownText(m_window->item, u"的备份恢复"_s));
    });
    QCOMPARE(outcome, std::optional<StartOutcome>(StartOutcome::main));
    const QStringList kept = QDir(userFolder()).entryList({u"db.sqlite.damaged-*"_s}, QDir::Files);
    if (!restore) {
      QVERIFY(kept.isEmpty());
      QCOMPARE(digest(notebook()), damaged);
      return;
    }
    QCOMPARE(kept.size(), 1);
    QCOMPARE(digest(userFolder() + u"/"_s + kept.first()), damaged);
    QVERIFY(!App::instance()->notebookProblem());
    QVERIFY(QTest::qWaitFor([&] {
      const auto& shown = m_parts->holders()->recipes.showRecipeList();
      return shown.size() == 1 && shown.first()->name == u"Backed-up soup"_s;
    }));
    QTRY_COMPARE(m_window->dialogs->snack().value(u"message"_s).toString(), u"已从备份恢复笔记本"_s);
  }

  // "+" stores an empty recipe for its editor; a program killed before anything was typed
  // left it as "未命名" for good. The next session deletes it, and only it.
  void emptyRecipeOfAKilledEditorGoes() {
    makeNotebook(u"Soup"_s);
    QCOMPARE(start(u"-"_s), std::optional<StartOutcome>(StartOutcome::main));
    m_window->open(u"pager/home/HomePager.qml"_s);
    m_window->click(m_window->shown(u"addButton"_s));
    auto& recipes = m_parts->holders()->recipes;
    QTRY_COMPARE(recipes.showRecipeList().size(), qsizetype(2));
    // What a kill leaves on disk: the notebook with the empty recipe, and its note.
    const QString crash = userFolder() + u"-at-the-kill"_s;
    QVERIFY(QDir().mkpath(crash + u"/new_recipes"_s));
    const QStringList notes = QDir(userFolder() + u"/new_recipes"_s).entryList(QDir::Files);
    QCOMPARE(notes.size(), 1);
    App::instance()->database()->exec(u"PRAGMA wal_checkpoint(FULL)"_s);
    QVERIFY(QFile::copy(notebook(), crash + u"/db.sqlite"_s));
    QVERIFY(QFile::copy(userFolder() + u"/new_recipes/"_s + notes.first(), crash + u"/new_recipes/"_s + notes.first()));
    runTask(UserController::instance()->logout());
    QFile::remove(notebook());
    QFile::remove(notebook() + u"-wal"_s);
    QFile::remove(notebook() + u"-shm"_s);
    QVERIFY(QFile::copy(crash + u"/db.sqlite"_s, notebook()));
    QVERIFY(QFile::copy(crash + u"/new_recipes/"_s + notes.first(), userFolder() + u"/new_recipes/"_s + notes.first()));

    QCOMPARE(start(u"-"_s), std::optional<StartOutcome>(StartOutcome::main));
    QVERIFY(QTest::qWaitFor([&] { return m_parts->holders()->recipes.showRecipeList().size() == 1; }));
    QCOMPARE(m_parts->holders()->recipes.showRecipeList().first()->name, u"Soup"_s);
    QVERIFY(QDir(userFolder() + u"/new_recipes"_s).entryList(QDir::Files).isEmpty());
  }

  // A recipe-file save killed before its one transaction stored none of its recipes, but the
  // pictures it had copied in stayed in the user's folder until the next save (and this
  // session's picture work took them up). The next session removes them, and only them.
  void picturesOfAKilledRecipeFileSaveGo() {
    makeNotebook(u"Soup"_s);
    const QString pictures = userFolder() + u"/image/"_s;
    QVERIFY(QDir().mkpath(pictures));
    QVERIFY(QDir().mkpath(userFolder() + u"/cook_saves"_s));
    writeBytes(pictures + u"0190f0c0copied.png"_s, "copied");
    writeBytes(pictures + u"0190f0c1kept.png"_s, "kept");
    writeBytes(userFolder() + u"/cook_saves/0190f0c2.pending"_s, "local_0190f0c0copied.png\n");
    QCOMPARE(start(u"-"_s), std::optional<StartOutcome>(StartOutcome::main));
    QVERIFY(!QFileInfo::exists(pictures + u"0190f0c0copied.png"_s));
    QVERIFY(QFileInfo::exists(pictures + u"0190f0c1kept.png"_s));
    QVERIFY(QDir(userFolder() + u"/cook_saves"_s).entryList(QDir::Files).isEmpty());
  }

  // With the data folder read-only, "+" on the home page says why no recipe is added.
  void addOnAReadOnlyFolderSaysWhy() {
    makeNotebook(u"Soup"_s);
    const auto writable = qScopeGuard([&] {
      QFile::setPermissions(notebook(), QFile::ReadOwner | QFile::WriteOwner);
      QFile::setPermissions(userFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    });
    QVERIFY(QFile::setPermissions(notebook(), QFile::ReadOwner));
    QVERIFY(QFile::setPermissions(userFolder(), QFile::ReadOwner | QFile::ExeOwner));
    FilePermissionsApply permissions;
    if (!permissions.applies()) QSKIP("file permissions cannot be applied here");
    const auto outcome = start(u"知道了"_s);
    QCOMPARE(outcome, std::optional<StartOutcome>(StartOutcome::main));
    m_window->open(u"pager/home/HomePager.qml"_s);
    QQuickItem* add = m_window->shown(u"addButton"_s);
    QVERIFY(add);
    m_window->click(add);
    QTRY_COMPARE(m_window->dialogs->snack().value(u"message"_s).toString(), u"无法保存：没有写入权限"_s);
  }
};

QTEST_MAIN(TestUnreadableNotebook)
#include "tst_unreadable_notebook.moc"
