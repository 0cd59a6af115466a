// Every file dialog of the program opens over the program's window, takes a pick and gives it
// back: opening a recipe file, saving a copy, picking pictures, cancelling. The dialogs are
// driven as a user would: going to the folder, clicking the file's row or typing the name into
// the name field, then pressing the dialog's button. Runs offscreen and, as a second test,
// under Xvfb; neither has a platform dialog, so Qt Quick's own is the one shown.
#include "functionality/share/cb_file_help.h"
#include "functionality/share/share_manager.h"
#include "run_task.h"
#include "share_fixture.h"
#include "view/image_pick/image_picker_host.h"
#include "view/share/desktop_file_dialog.h"
#include "view/share/desktop_share_ui.h"
#include "data/settings/kv_data.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QScopeGuard>
#include <QTimer>

#include <zip.h>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A user's answer to the next dialog: the folder to go to, then a file's row to click or, when
// the dialog has a name field, the name to type; no name: Cancel.
struct Answer {
  QString folder;
  QString name;
};

// What the dialog showed when it was answered.
struct Shown {
  bool visible = false;
  QString acceptText;      // the label of the button that takes the pick
  bool nameField = false;  // a field to type the name into (saving)
  bool modal = false;      // the page beneath takes no input while it is open
  bool closesBeside = true;  // a click beside it closes it
  QString title;
  QStringList nameFilters;
  QUrl startFolder;
  QString typedOver;  // what the name field held before typing; empty without one
  bool answered = false;
  int pollsSinceAnswer = 0;
  int tries = 0;
};

QObject* ancestorInheriting(QObject* object, const char* className) {
  for (; object; object = object->parent())
    if (object->inherits(className)) return object;
  return nullptr;
}

QList<QQuickItem*> itemsBelow(QQuickItem* root) {
  QList<QQuickItem*> items;
  if (!root) return items;
  for (QQuickItem* child : root->childItems()) {
    items << child;
    items << itemsBelow(child);
  }
  return items;
}

// The dialog drawn in the window's overlay, if one is open.
QObject* openDialog(QQuickWindow* window) {
  for (QQuickItem* item : itemsBelow(window->contentItem())) {
    if (!item->isVisible()) continue;
    if (QObject* impl = ancestorInheriting(item, "QQuickFileDialogImpl")) return impl;
  }
  return nullptr;
}

QQuickItem* shownItem(QQuickWindow* window, const std::function<bool(QQuickItem*)>& match) {
  for (QQuickItem* item : itemsBelow(window->contentItem()))
    if (item->isVisible() && match(item)) return item;
  return nullptr;
}

void click(QQuickWindow* window, QQuickItem* item) {
  QTest::mouseClick(window, Qt::LeftButton, {},
                    item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
}

// The dialog's button of that text.
QQuickItem* dialogButton(QQuickWindow* window, const QString& text) {
  return shownItem(window, [&text](QQuickItem* item) {
    return item->inherits("QQuickAbstractButton") && ancestorInheriting(item, "QQuickDialogButtonBox") &&
           item->property("text").toString() == text;
  });
}

// Answers the next dialog shown over the window as the user would.
std::shared_ptr<Shown> answerNextDialog(QQuickWindow* window, const Answer& answer) {
  auto shown = std::make_shared<Shown>();
  auto* poll = new QTimer(qApp);
  poll->setInterval(50);
  QObject::connect(poll, &QTimer::timeout, poll, [window, poll, shown, answer] {
    QObject* impl = openDialog(window);
    auto* field = !impl ? nullptr : qobject_cast<QQuickItem*>(shownItem(window, [](QQuickItem* item) {
      return item->objectName() == u"fileNameTextField"_s;
    }));
    if (!impl) return;
    if (!shown->visible) {
      shown->visible = true;
      shown->nameField = field != nullptr;
      shown->modal = impl->property("modal").toBool();
      shown->closesBeside = (impl->property("closePolicy").toInt() & 0x1) != 0;  // Popup.CloseOnPressOutside
      for (const QString& label : {qtTrId("打开"), qtTrId("保存")})
        if (dialogButton(window, label)) shown->acceptText = label;
      shown->title = impl->property("title").toString();
      shown->nameFilters = impl->property("nameFilters").toStringList();
      shown->startFolder = impl->property("currentFolder").toUrl();
      shown->typedOver = field ? field->property("text").toString() : QString();
    }
    if (shown->answered) {
      // Still open a second after the answer: the answer did not take; tried again, then given up.
      if (++shown->pollsSinceAnswer < 20) return;
      shown->pollsSinceAnswer = 0;
      if (++shown->tries > 5) {
        qWarning("the dialog did not take the answer; cancelled");
        QMetaObject::invokeMethod(impl, "reject");
        return;
      }
      shown->answered = false;
    }
    if (answer.name.isEmpty()) {
      QQuickItem* cancel = dialogButton(window, qtTrId("取消"));
      if (!cancel) return;
      click(window, cancel);
      shown->answered = true;
      return;
    }
    const QUrl folder = QUrl::fromLocalFile(answer.folder);
    if (impl->property("currentFolder").toUrl() != folder) {
      impl->setProperty("currentFolder", folder);  // as typed into its folder bar
      return;
    }
    if (field) {
      field->forceActiveFocus();
      QMetaObject::invokeMethod(field, "selectAll");
      for (const QChar c : answer.name) QTest::keyClick(window, c.toLatin1());
      // No Enter: the save button takes the name as it stands in the field.
      if (QQuickItem* save = dialogButton(window, qtTrId("保存"))) click(window, save);
    } else {
      QQuickItem* row = shownItem(window, [&answer](QQuickItem* item) {
        return item->objectName().startsWith(u"fileDialogDelegate"_s) &&
               item->property("fileName").toString() == answer.name;
      });
      if (!row) return;  // the folder is still being listed
      click(window, row);
      if (QQuickItem* open = dialogButton(window, qtTrId("打开"))) click(window, open);
    }
    shown->answered = true;
  });
  // Stops once that dialog has closed.
  QObject::connect(poll, &QTimer::timeout, poll, [window, poll, shown] {
    if (shown->answered && !openDialog(window)) poll->deleteLater();
  });
  poll->start();
  return shown;
}

QString writeRecipeFile(const QString& path) {
  int error = 0;
  zip_t* za = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
  static const QByteArray doc = R"({"type":0,"recipeListV1":[{"name":"番茄炒蛋"}]})";
  zip_file_add(za, "data.json", zip_source_buffer(za, doc.constData(), doc.size(), 0), 0);
  if (zip_close(za) != 0) qFatal("cannot write test archive");
  return path;
}

// Where a dialog opens with nothing remembered: the Documents folder where there is one, else home.
QUrl defaultStart() {
  const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  return QUrl::fromLocalFile(QFileInfo(documents).isDir() ? documents : QDir::homePath());
}

}  // namespace

class TestFileDialogs : public QObject {
  Q_OBJECT

  QQmlEngine m_engine;
  std::unique_ptr<QQuickWindow> m_window;

private Q_SLOTS:
  void initTestCase() {
    qInfo("platform: %s", qPrintable(QGuiApplication::platformName()));
    QQuickStyle::setStyle(u"Material"_s);
    // The program's window, as its QML makes it.
    QQmlComponent component(&m_engine);
    component.setData(
        "import QtQuick\nimport QtQuick.Controls\n"
        "ApplicationWindow { width: 1000; height: 760; visible: true }\n",
        QUrl());
    m_window.reset(qobject_cast<QQuickWindow*>(component.create()));
    QVERIFY2(m_window, qPrintable(component.errorString()));
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
  }

  void cleanupTestCase() { m_window.reset(); }

  void openARecipeFile() {
    auto screen = std::make_shared<DesktopShareUi>();
    ShareFixture fx(screen);
    const QString file = writeRecipeFile(fx.env.root() + u"/home-style.cb1"_s);
    auto shown = answerNextDialog(m_window.get(), {fx.env.root(), u"home-style.cb1"_s});
    // As the add dialog's "使用文件" does: no file given, the user picks one.
    runTask(CBFileHelp::userCookFileAddRecipe());
    QVERIFY(shown->visible);
    QCOMPARE(shown->acceptText, qtTrId("打开"));
    QVERIFY(!shown->nameField);
    QVERIFY(shown->modal);
    QVERIFY(!shown->closesBeside);
    QCOMPARE(shown->nameFilters, QStringList{u"cb (*.cb1)"_s});
    QCOMPARE(shown->startFolder, defaultStart());
    QCOMPARE(fx.pages->singles.size(), 1);
    QCOMPARE(fx.pages->singles.first().recipeName, u"番茄炒蛋"_s);

    // Cancelled: nothing opens, and the user is told no file came.
    QSignalSpy snacks(screen.get(), &DesktopShareUi::snackBarRequested);
    shown = answerNextDialog(m_window.get(), {});
    runTask(CBFileHelp::userCookFileAddRecipe());
    QVERIFY(shown->visible);
    QCOMPARE(fx.pages->singles.size(), 1);
    QCOMPARE(snacks.size(), 1);
    QCOMPARE(snacks.first().first().toString(), u"文件不存在"_s);
  }

  void saveACopy() {
    auto screen = std::make_shared<DesktopShareUi>();
    ShareFixture fx(screen);
    QSignalSpy snacks(screen.get(), &DesktopShareUi::snackBarRequested);
    const QString source = AppFileManager::instance().createTempTextFile(u"report"_s, u"hello"_s, u".txt"_s);
    const QString folder = fx.env.root() + u"/saved"_s;
    QDir().mkpath(folder);
    auto shown = answerNextDialog(m_window.get(), {folder, u"my report.txt"_s});
    QObject page;
    runTask(ShareBehavior::shareFile(&page, source));
    QVERIFY(shown->visible);
    QCOMPARE(shown->acceptText, qtTrId("保存"));
    QVERIFY(shown->nameField);
    QCOMPARE(shown->typedOver, u"report.txt"_s);  // the proposed name
    const QString target = folder + u"/my report.txt"_s;
    QCOMPARE(fileBytes(target), QByteArray("hello"));
    QCOMPARE(snacks.size(), 1);
    QCOMPARE(snacks.first().first().toString(), u"保存在:"_s + target);
  }

  void pickPictures() {
    ShareFixture fx;
    const QString a = fx.env.root() + u"/a.png"_s;
    const QString b = fx.env.root() + u"/b.jpg"_s;
    QImage(4, 4, QImage::Format_RGB32).save(a);
    QImage(4, 4, QImage::Format_RGB32).save(b);
    FileDialogImagePicker picker;
    auto shown = answerNextDialog(m_window.get(), {fx.env.root(), u"a.png"_s});
    QCOMPARE(runTask(picker.pickImage(1200, std::nullopt)), std::optional<QString>(a));
    QVERIFY(shown->visible);
    QCOMPARE(shown->acceptText, qtTrId("打开"));
    QCOMPARE(shown->title, u"选择图片"_s);
    QVERIFY(shown->nameFilters.first().contains(u"*.png"_s));
    QVERIFY(!picker.busy());

    // Several allowed: Qt Quick's own dialog takes one row, and the pick is that one.
    shown = answerNextDialog(m_window.get(), {fx.env.root(), u"b.jpg"_s});
    const QStringList picked = runTask(picker.pickMultiImage(5, 1200));
    QVERIFY(shown->visible);
    QVERIFY(!shown->nameField);
    QCOMPARE(picked, (QStringList{b}));

    // Cancelled: nothing picked, and the picker is free again.
    shown = answerNextDialog(m_window.get(), {});
    QCOMPARE(runTask(picker.pickMultiImage(5, 1200)), QStringList());
    QVERIFY(shown->visible);
    QVERIFY(!picker.busy());
  }

  // A dialog opens where its kind of file was last picked (kept in the preferences, so across
  // launches), else in Documents, else in the home folder: a new user has neither a Documents
  // folder nor anything remembered.
  void startsWhereItsKindLastPicked() {
    ShareFixture fx;
    const QByteArray oldHome = qgetenv("HOME");
    const QString home = fx.env.root() + u"/home"_s;
    QDir().mkpath(home);
    qputenv("HOME", QFile::encodeName(home));
    const auto restoreHome = qScopeGuard([&] {
      qputenv("HOME", oldHome);
      DesktopFileDialog::setFolderMemory({});
    });
    auto preferences = std::make_shared<PreferenceFile>(fx.env.root() + u"/prefs.json"_s);
    KVData settings;
    settings.initWith(preferences);
    DesktopFileDialog::setFolderMemory(DesktopFileDialog::folderMemoryIn(settings));

    FileDialogImagePicker picker;
    const QString pictures = fx.env.root() + u"/pictures"_s;
    QDir().mkpath(pictures);
    QImage(4, 4, QImage::Format_RGB32).save(pictures + u"/c.png"_s);

    // Nothing remembered, no Documents: home.
    auto shown = answerNextDialog(m_window.get(), {pictures, u"c.png"_s});
    QCOMPARE(runTask(picker.pickImage(1200, std::nullopt)), std::optional<QString>(pictures + u"/c.png"_s));
    QCOMPARE(shown->startFolder, QUrl::fromLocalFile(home));

    // Pictures now start where the last one came from, also after a reload of the preferences.
    auto reloaded = std::make_shared<PreferenceFile>(preferences->path());
    reloaded->load();
    KVData again;
    again.initWith(reloaded);
    DesktopFileDialog::setFolderMemory(DesktopFileDialog::folderMemoryIn(again));
    shown = answerNextDialog(m_window.get(), {});
    QCOMPARE(runTask(picker.pickImage(1200, std::nullopt)), std::nullopt);
    QCOMPARE(shown->startFolder, QUrl::fromLocalFile(pictures));

    // Another kind remembers nothing yet; a Documents folder is where it opens once there is one.
    QDir().mkpath(home + u"/Documents"_s);
    auto screen = std::make_shared<DesktopShareUi>();
    shown = answerNextDialog(m_window.get(), {});
    QCOMPARE(runTask(screen->pickOpenFile(u"cb"_s, {u"cb1"_s})), std::nullopt);
    QCOMPARE(shown->startFolder, QUrl::fromLocalFile(home + u"/Documents"_s));

    // A remembered folder that is gone is not where it opens.
    QDir(pictures).removeRecursively();
    shown = answerNextDialog(m_window.get(), {});
    QCOMPARE(runTask(picker.pickImage(1200, std::nullopt)), std::nullopt);
    QCOMPARE(shown->startFolder, QUrl::fromLocalFile(home + u"/Documents"_s));
  }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_file_dialogs.moc"
