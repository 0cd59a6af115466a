// The screen-awake controller over a recorded platform: holds, the foreground, refresh,
// retries of a failing platform, and requests collapsing while a switch is under way.

#include "app/window/screen_awake_controller.h"

#include <QCoroTimer>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

namespace {

// Records each switch; can fail, and can hold a switch open until released.
struct FakePlatform {
  QList<bool> calls;
  bool fail = false;
  bool holdOpen = false;
  bool released = false;
  QStringList errors;

  ScreenAwakeController::Toggle toggle() {
    return [this](bool on) -> QCoro::Task<void> {
      calls.append(on);
      while (holdOpen && !released) {
        auto pause = QCoro::sleepFor(2ms);
        co_await std::move(pause);
      }
      if (fail) throw std::runtime_error("no wake lock");
    };
  }
  ScreenAwakeController::ReportError report() {
    return [this](const QString& error) { errors.append(error); };
  }
};

}  // namespace

class TestScreenAwake : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void theLockFollowsTheHolds() {
    FakePlatform platform;
    ScreenAwakeController controller(platform.toggle(), platform.report());
    auto first = controller.acquire();
    auto second = controller.acquire();
    QTRY_COMPARE(platform.calls.last(), true);
    first();
    QTRY_COMPARE(platform.calls.size(), 3);
    QCOMPARE(platform.calls.last(), true);  // one hold left
    QVERIFY(controller.isRefreshing());
    first();  // released twice: nothing more
    QTest::qWait(20);  // nothing may come: time for a wrongly sent release
    QCOMPARE(platform.calls.size(), 3);
    second();
    QTRY_COMPARE(platform.calls.last(), false);
    QVERIFY(!controller.isRefreshing());
  }

  void theBackgroundSwitchesItOff() {
    FakePlatform platform;
    ScreenAwakeController controller(platform.toggle(), platform.report());
    auto hold = controller.acquire();
    QTRY_COMPARE(platform.calls, QList<bool>{true});
    controller.didChangeAppLifecycleState(Qt::ApplicationHidden);
    QTRY_COMPARE(platform.calls.last(), false);
    QVERIFY(!controller.isRefreshing());
    controller.didChangeAppLifecycleState(Qt::ApplicationActive);
    QTRY_COMPARE(platform.calls.last(), true);
    QVERIFY(controller.isRefreshing());
    hold();
  }

  void aFailingPlatformIsTriedFourTimesPerRequest() {
    FakePlatform platform;
    platform.fail = true;
    ScreenAwakeController controller(platform.toggle(), platform.report());
    controller.setIntervals(400ms, 20ms);
    auto hold = controller.acquire();
    QTRY_COMPARE(platform.calls.size(), 4);
    QTest::qWait(100);  // nothing may come: five retry intervals for a fifth try
    QCOMPARE(platform.calls.size(), 4);  // no fifth try for this request
    QCOMPARE(platform.errors.size(), 4);
    // The refresh is a new request with a fresh count.
    QTRY_VERIFY_WITH_TIMEOUT(platform.calls.size() > 4, 2000);
    hold();
  }

  void quickChangesCollapseIntoOneCall() {
    FakePlatform platform;
    platform.holdOpen = true;
    ScreenAwakeController controller(platform.toggle(), platform.report());
    auto first = controller.acquire();
    QTRY_COMPARE(platform.calls.size(), 1);  // under way
    for (int i = 0; i < 10; ++i) controller.acquire()();
    first();
    platform.released = true;
    QTRY_COMPARE(platform.calls.size(), 2);
    QTest::qWait(30);  // nothing may come: time for a stray third call
    QCOMPARE(platform.calls, (QList<bool>{true, false}));
  }

  void aMixinHoldsUntilDisposed() {
    FakePlatform platform;
    ScreenAwakeController controller(platform.toggle(), platform.report());
    {
      ScreenAwakeMixin page;
      page.initScreenAwake(controller);
      QVERIFY_THROWS_EXCEPTION(std::logic_error, page.initScreenAwake(controller));
      QVERIFY(controller.isWanted());
    }
    QVERIFY(!controller.isWanted());
  }

  void withoutABusTheLockDoesNothing() {
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    auto toggle = ScreenAwakeController::dbusToggle();
    auto on = toggle(true);
    QVERIFY(on.isReady());
  }
};

QTEST_MAIN(TestScreenAwake)
#include "tst_screen_awake.moc"
