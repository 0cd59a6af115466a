// The desktop share side: clipboard, snack-bar requests with their action, no dialogs
// without a window of the program's QML.
#include "run_task.h"
#include "view/share/desktop_share_ui.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

class TestDesktopShareUi : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void clipboardAndSnackBars() {
    DesktopShareUi ui(nullptr);
    ui.setClipboardText(u"番茄 2个"_s);
    QCOMPARE(QGuiApplication::clipboard()->text(), u"番茄 2个"_s);

    QSignalSpy snacks(&ui, &DesktopShareUi::snackBarRequested);
    int ran = 0;
    ui.showSnackBar(u"保存在:/x"_s, 3, 800, false, IShareUi::SnackAction{u"在文件夹中显示"_s, [&ran] { ++ran; }});
    QCOMPARE(snacks.size(), 1);
    QCOMPARE(snacks.first().at(0).toString(), u"保存在:/x"_s);
    QCOMPARE(snacks.first().at(4).toString(), u"在文件夹中显示"_s);
    ui.runSnackAction();
    QCOMPARE(ran, 1);
    // A later snack bar without a button forgets the old action.
    ui.showSnackBar(u"分享失败"_s, 4, 500, false, std::nullopt);
    QCOMPARE(snacks.last().at(4).toString(), QString());
    ui.runSnackAction();
    QCOMPARE(ran, 1);

    QSignalSpy load(&ui, &DesktopShareUi::loadDialogRequested);
    ui.showLoadDialog();
    ui.closeLoadDialog();
    QCOMPARE(load.size(), 2);
    QCOMPARE(load.last().first().toBool(), false);
  }

  // A program without a window shows no dialog and picks nothing (never a crash).
  void withoutAWindowNoFile() {
    DesktopShareUi ui(nullptr);
    QVERIFY(!runTask(ui.pickSaveFile(u"a.png"_s)));
    QVERIFY(!runTask(ui.pickOpenFile(u"cb"_s, {u"cb1"_s})));
  }
};

QTEST_MAIN(TestDesktopShareUi)
#include "tst_desktop_share_ui.moc"
