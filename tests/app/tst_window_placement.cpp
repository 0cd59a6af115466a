// Window placement over screen work areas, and the title-bar colours sent once per theme.

#include "app/app.h"
#include "app/window/desktop_window_manager.h"
#include "data/settings/no_sql_data.h"
#include "no_auth_fixture.h"
#include "recording_messenger.h"
#include "run_task.h"
#include "app_test_env.h"

#include <QSignalSpy>
#include <QTest>
#include <QWindow>

using namespace Qt::StringLiterals;

class TestWindowPlacement : public QObject {
  Q_OBJECT

  // The settings as stage "no_auth_init" leaves them, without its window step.
  static void openSettings(AppTestEnv& env) {
    // The order matters: the window step is replaced before the stage runs and cleared afterwards,
    // because App::instance() is shared with the tests that follow.
    useKeyFile(env);
    auto app = App::instance();
    app->initDesktopWindow = []() -> QCoro::Task<void> { co_return; };
    runTask(app->noAuthInitWithVersion({u"1.0"_s, 1}));
    app->initDesktopWindow = nullptr;
  }

private Q_SLOTS:
  // The rows fix three outcomes: enough of the window on a screen is clamped into it, too little
  // is centred, and no screen leaves the bounds alone.
  void restoredBounds_data() {
    QTest::addColumn<QRect>("saved");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("expected");
    const QRect work(0, 0, 1920, 1040);
    // Centred means (1920 - 1200) / 2 = 360 and (1040 - 800) / 2 = 120.
    QTest::newRow("off every screen: centred on the primary")
        << QRect(3000, 100, 1200, 800) << QList<QRect>{work} << QRect(360, 120, 1200, 800);
    QTest::newRow("too large: fitted, position kept")
        << QRect(0, 0, 2500, 1400) << QList<QRect>{work} << QRect(0, 0, 1920, 1040);
    // 220 px are visible, which is enough to keep the place: x moves back to 1920 - 800 = 1120 and
    // y stays.
    QTest::newRow("partly off the right: clamped")
        << QRect(1700, 100, 800, 600) << QList<QRect>{work} << QRect(1120, 100, 800, 600);
    // Only 150 px are visible, too little to keep the place. Together with the row above, this
    // puts the limit between 150 and 220.
    QTest::newRow("150 wide on screen: centred")
        << QRect(1770, 100, 800, 600) << QList<QRect>{work} << QRect(560, 220, 800, 600);
    // Each screen shows 100 px of the window. The first is chosen, and 100 is too little to clamp,
    // so the window is centred there at x = (1920 - 200) / 2 = 860.
    QTest::newRow("equal overlap: the first screen wins")
        << QRect(1820, 100, 200, 300) << QList<QRect>{work, QRect(1920, 0, 1920, 1040)} << QRect(860, 370, 200, 300);
    // 20 px lie on the first screen and 780 on the second, so the second is chosen and x is
    // clamped to its left edge.
    QTest::newRow("mostly on the second screen")
        << QRect(1900, 100, 800, 600) << QList<QRect>{work, QRect(1920, 0, 1920, 1040)} << QRect(1920, 100, 800, 600);
    QTest::newRow("no screens: as saved") << QRect(5, 6, 700, 500) << QList<QRect>{} << QRect(5, 6, 700, 500);
  }
  void restoredBounds() {
    QFETCH(QRect, saved);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, expected);
    QCOMPARE(WindowPlacement::restoredBounds(saved.size(), saved.topLeft(), screens), expected);
  }

  // A first start's default size on small and large screens.
  void firstStartBounds_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("expected");
    // Only the width is cut. The height of 760 fits into 800 and leaves (800 - 760) / 2 = 20
    // above.
    QTest::newRow("700 wide screen: narrowed, centred")
        << QSize(1100, 760) << QList<QRect>{QRect(0, 0, 700, 800)} << QRect(0, 20, 700, 760);
    // The work area starts at y = 30, so the lowered window does too; x is (1366 - 1100) / 2 =
    // 133.
    QTest::newRow("short screen: lowered")
        << QSize(1100, 760) << QList<QRect>{QRect(0, 30, 1366, 700)} << QRect(133, 30, 1100, 700);
    // The primary is the first in the list, not the one at the origin: x is 1920 + (1920 - 1100) /
    // 2 = 2330.
    QTest::newRow("fits: centred on the primary")
        << QSize(1100, 760) << QList<QRect>{QRect(1920, 0, 1920, 1040), QRect(0, 0, 1920, 1040)}
        << QRect(2330, 140, 1100, 760);
    QTest::newRow("no screens: as it is") << QSize(1100, 760) << QList<QRect>{} << QRect(0, 0, 1100, 760);
  }
  void firstStartBounds() {
    QFETCH(QSize, size);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, expected);
    QCOMPARE(WindowPlacement::firstStartBounds(size, screens), expected);
  }

  // A resize still waiting for its quiet time is kept when the window closes.
  void closingKeepsAPendingResize() {
    AppTestEnv env;
    openSettings(env);
    QWindow window;
    window.resize(640, 480);
    DesktopWindowManager manager;
    // The window is handed over and initWindow finished before show, because the placement hangs
    // on the first show.
    manager.setWindow(&window);
    runTask(manager.initWindow());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();  // the placement, queued by the first show
    // Nothing saved yet, and 640 by 480 fits the screen: the size stays.
    QCOMPARE(window.size(), QSize(640, 480));
    window.resize(500, 400);
    QTest::qWait(20);  // the resize event arrives; its quiet time has just begun
    window.close();
    QTest::qWait(50);  // well inside the 500 ms of quiet
    // The quiet time has not run out, so this size can only have been saved by the close.
    QCOMPARE(runTask(NoSqlData::instance().getWindowSize()), std::optional<QSizeF>(QSizeF(500, 400)));
  }

  // Both starts share one environment and its settings. The inner block destroys the first window
  // and manager before the second start, as quitting the program would.
  void theWindowComesBackAtItsLastSize() {
    AppTestEnv env;
    openSettings(env);
    {
      // First start: nothing saved, the window keeps its size; a resize is kept.
      QWindow window;
      window.resize(640, 480);
      DesktopWindowManager manager;
      manager.setWindow(&window);
      QSignalSpy placed(&manager, &DesktopWindowManager::placed);
      runTask(manager.initWindow());
      window.show();
      QVERIFY(QTest::qWaitForWindowExposed(&window));
      // With nothing saved there is nothing to put back, so the signal must not come.
      QCOMPARE(placed.size(), 0);
      QCOMPARE(window.size(), QSize(640, 480));
      window.resize(520, 410);
      // The save waits for the quiet time, hence the polling. An empty optional never equals a
      // size, so "not saved yet" just keeps it waiting.
      QTRY_VERIFY_WITH_TIMEOUT(runTask(NoSqlData::instance().getWindowSize()) == QSizeF(520, 410), 3000);
    }
    // The next start puts it back.
    QWindow window;
    // A size unlike the saved one, so the check at the end cannot pass by chance.
    window.resize(300, 300);
    DesktopWindowManager manager;
    manager.setWindow(&window);
    QSignalSpy placed(&manager, &DesktopWindowManager::placed);
    runTask(manager.initWindow());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(placed.size(), 1);  // placed once the window has shown
    QCOMPARE(window.size(), QSize(520, 410));
  }

  void theSameThemeSendsTheColoursOnce() {
    AppTestEnv env;
    RecordingMessenger messenger;
    DesktopWindowManager manager;
    manager.setMessenger(&messenger);
    const QColor surface(0xFF, 0xF8, 0xF0), onSurface(0x20, 0x1A, 0x17), outline(0xD8, 0xC2, 0xBA);
    manager.themeChanged(false, surface, onSurface, outline);
    manager.themeChanged(false, surface, onSurface, outline);
    // The calls are awaited through the event loop, and two identical changes must come to one
    // message.
    QTRY_COMPARE(messenger.calls.size(), 1);
    manager.themeChanged(true, QColor(0x1A, 0x11, 0x0F), QColor(0xF1, 0xDF, 0xDA), QColor(0x53, 0x43, 0x3F));
    QTRY_COMPARE(messenger.calls.size(), 2);
    const auto& [channel, call] = messenger.calls.constFirst();
    QCOMPARE(channel, u"recipe/native_window_theme"_s);
    QCOMPARE(QString::fromStdString(call.method), u"setTitleBarColors"_s);
    const auto& map = call.arguments.map();
    QCOMPARE(map.size(), size_t(4));
    // The entries are read by position, so their order is part of the check: the caption colour
    // first, the dark flag fourth.
    QCOMPARE(QString::fromStdString(map[0].first.toString()), u"captionColor"_s);
    // rgba() puts the opaque alpha on top, 0xFFFFF8F0 here. That exceeds a signed 32-bit int, so
    // the value is compared as 64 bits and stays positive.
    QCOMPARE(map[0].second.toInt(), int64_t(surface.rgba()));
    QCOMPARE(QString::fromStdString(map[3].first.toString()), u"darkMode"_s);
    QCOMPARE(map[3].second.toBool(), false);
    QCOMPARE(messenger.calls.at(1).second.arguments.map()[3].second.toBool(), true);
  }
};

// Real windows are shown, so this test needs a GUI application and a platform plugin.
QTEST_MAIN(TestWindowPlacement)
#include "tst_window_placement.moc"
