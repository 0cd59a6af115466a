// Every file dialog of the program opens, takes a pick and gives it back: opening a recipe
// file, saving a copy, picking pictures. The dialogs are driven as a user would, by typing
// into the dialog's file name field. Runs offscreen and, as a second test, under Xvfb.
#include "functionality/share/cb_file_help.h"
#include "functionality/share/share_manager.h"
#include "run_task.h"
#include "share_fixture.h"
#include "view/image_pick/image_picker_host.h"
#include "view/share/desktop_share_ui.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <zip.h>

using namespace Qt::StringLiterals;

namespace {

// What the dialog showed when it was answered.
struct Shown {
  bool visible = false;
  QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
  QFileDialog::FileMode fileMode = QFileDialog::AnyFile;
  QStringList nameFilters;
  QString typedOver;  // what the file name field held before typing
};

// Waits for the program's file dialog to show, then pastes each text into its file name
// field and presses Enter, as a user pasting a path would; a folder first moves the dialog
// there. No text: presses Escape. Repeated until the dialog has gone, since the completion
// list that the field opens on its own time may take an Enter.
std::shared_ptr<Shown> answerNextDialog(const QStringList& typed) {
  auto shown = std::make_shared<Shown>();
  auto step = std::make_shared<qsizetype>(0);
  auto* poll = new QTimer(qApp);
  poll->setInterval(50);
  QObject::connect(poll, &QTimer::timeout, poll, [poll, shown, step, typed] {
    QFileDialog* dialog = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (auto* d = qobject_cast<QFileDialog*>(w); d && d->isVisible()) dialog = d;
    }
    if (!dialog) return;
    auto* field = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
    if (!shown->visible) {
      // Answers this dialog only: done once it has closed.
      QObject::connect(dialog, &QDialog::finished, poll, [poll] {
        poll->stop();
        poll->deleteLater();
      });
      shown->visible = true;
      shown->acceptMode = dialog->acceptMode();
      shown->fileMode = dialog->fileMode();
      shown->nameFilters = dialog->nameFilters();
      shown->typedOver = field ? field->text() : QString();
    }
    if (typed.isEmpty() || !field) {
      QTest::keyClick(dialog, Qt::Key_Escape);
      return;
    }
    const QString& text = typed[*step];
    if (*step + 1 < typed.size() && QDir(dialog->directory()).absolutePath() == QDir(text).absolutePath()) {
      ++*step;  // the dialog has moved to the folder
      return;
    }
    field->setFocus();
    field->selectAll();
    field->insert(text);
    if (field->completer() && field->completer()->popup()->isVisible()) field->completer()->popup()->hide();
    QTest::keyClick(field, Qt::Key_Return);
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

}  // namespace

class TestFileDialogs : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void initTestCase() {
    // The dialog this program shows on a desktop without a platform dialog of its own.
    QVERIFY(qobject_cast<QApplication*>(qApp));
    qInfo("platform: %s", qPrintable(QGuiApplication::platformName()));
  }

  void openARecipeFile() {
    auto screen = std::make_shared<DesktopShareUi>();
    ShareFixture fx(screen);
    const QString file = writeRecipeFile(fx.env.root() + u"/home-style.cb1"_s);
    auto shown = answerNextDialog({file});
    // As the add dialog's "使用文件" does: no file given, the user picks one.
    runTask(CBFileHelp::userCookFileAddRecipe());
    QVERIFY(shown->visible);
    QCOMPARE(shown->acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(shown->fileMode, QFileDialog::ExistingFile);
    QCOMPARE(shown->nameFilters, QStringList{u"cb (*.cb1)"_s});
    QCOMPARE(fx.pages->singles.size(), 1);
    QCOMPARE(fx.pages->singles.first().recipeName, u"番茄炒蛋"_s);

    // Cancelled: nothing opens, and the user is told no file came.
    QSignalSpy snacks(screen.get(), &DesktopShareUi::snackBarRequested);
    shown = answerNextDialog({});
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
    const QString target = fx.env.root() + u"/saved/my report.txt"_s;
    QDir().mkpath(fx.env.root() + u"/saved"_s);
    auto shown = answerNextDialog({target});
    QObject page;
    runTask(ShareBehavior::shareFile(&page, source));
    QVERIFY(shown->visible);
    QCOMPARE(shown->acceptMode, QFileDialog::AcceptSave);
    QCOMPARE(shown->typedOver, u"report.txt"_s);  // the proposed name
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
    auto shown = answerNextDialog({a});
    QCOMPARE(runTask(picker.pickImage(1200, std::nullopt)), std::optional<QString>(a));
    QVERIFY(shown->visible);
    QCOMPARE(shown->fileMode, QFileDialog::ExistingFile);
    QVERIFY(shown->nameFilters.first().contains(u"*.png"_s));
    QVERIFY(!picker.busy());

    // Several at once, typed as quoted full names: a relative name would depend on the
    // dialog's folder model having listed the folder, which a busy machine may not have yet.
    shown = answerNextDialog({u"\""_s + a + u"\" \""_s + b + u"\""_s});
    const QStringList picked = runTask(picker.pickMultiImage(5, 1200));
    QVERIFY(shown->visible);
    QCOMPARE(shown->fileMode, QFileDialog::ExistingFiles);
    QCOMPARE(picked, (QStringList{a, b}));
  }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_file_dialogs.moc"
