// Pop-over bubbles and long-press menus: placement offsets, the closing state machine and
// the menu anchor.

#include "view/widget/float/ffloat_state.h"
#include "view/widget/float/float_geometry.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

// The slots share no state: controllers, bubbles and signal spies are locals of the slot that uses
// them. No view is built. The tests call viewCreated and animationStopped themselves, where a view
// would report, so the order of those calls is part of what is checked.
class TestFloat : public QObject {
  Q_OBJECT

private Q_SLOTS:
  // The numbers are cast to FFloatAlignment in offsets(), so the table also pins that enum's
  // numeric order. For topCenter the bubble moves left by half of 100 and up by the full 40,
  // giving (-50, -40).
  void offsets_data() {
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QPointF>("offset");
    // Content 100 × 40.
    QTest::newRow("topLeft") << 0 << QPointF(0, -40);
    QTest::newRow("topCenter") << 1 << QPointF(-50, -40);
    QTest::newRow("topRight") << 2 << QPointF(-100, -40);
    QTest::newRow("bottomLeft") << 3 << QPointF(0, 0);
    QTest::newRow("bottomCenter") << 4 << QPointF(-50, 0);
    QTest::newRow("bottomRight") << 5 << QPointF(-100, 0);
    // From here the left rows shift by the full width 100 and the right rows by nothing, while the
    // second word sets the rise to 0, 20 or 40.
    QTest::newRow("leftTop") << 6 << QPointF(-100, 0);
    QTest::newRow("leftCenter") << 7 << QPointF(-100, -20);
    QTest::newRow("leftBottom") << 8 << QPointF(-100, -40);
    QTest::newRow("rightTop") << 9 << QPointF(0, 0);
    QTest::newRow("rightCenter") << 10 << QPointF(0, -20);
    QTest::newRow("rightBottom") << 11 << QPointF(0, -40);
  }
  void offsets() {
    QFETCH(int, alignment);
    QFETCH(QPointF, offset);
    QCOMPARE(float_geometry::calculateAreaOffset(static_cast<FFloatAlignment>(alignment), QSizeF(100, 40)), offset);
  }

  void dismissWithoutBubble() {
    FFloatController controller;
    controller.dismiss();
    QVERIFY(!controller.isShow());
  }

  void showAndClose() {
    FFloatController controller;
    FFloatState bubble;
    bubble.setController(&controller);
    QSignalSpy shrink(&bubble, &FFloatState::shrinkFromFull);
    bubble.show();
    QVERIFY(bubble.entryShown());
    QVERIFY(controller.isShow());
    bubble.viewCreated();
    bubble.animationStopped();  // grew in fully: nothing closes
    QVERIFY(bubble.entryShown());

    // The controller reports the bubble as gone at once, but the entry stays until the shrinking
    // has ended.
    controller.dismiss();
    QVERIFY(!controller.isShow());
    QCOMPARE(bubble.closing(), 1);
    QCOMPARE(shrink.size(), 1);
    QVERIFY(bubble.entryShown());  // shrinking
    bubble.dismiss();              // a second dismiss changes nothing
    QCOMPARE(shrink.size(), 1);
    // The same call left the entry alone after the grow-in. With closing() at 1 it removes the
    // entry and resets closing() to 0.
    bubble.animationStopped();
    QCOMPARE(bubble.closing(), 0);
    QVERIFY(!bubble.entryShown());
    bubble.show();  // a closed bubble never comes back
    QVERIFY(!bubble.entryShown());
  }

  // With no view to animate, the dismissal is only remembered in closing(), and the later
  // animationStopped acts on it.
  void dismissBeforeTheViewExists() {
    FFloatState bubble;
    QSignalSpy shrink(&bubble, &FFloatState::shrinkFromFull);
    bubble.show();
    bubble.dismiss();
    QCOMPARE(bubble.closing(), 1);
    bubble.viewCreated();
    QCOMPARE(shrink.size(), 0);  // grows in fully first
    bubble.animationStopped();   // the grow-in ended: gone without shrinking
    QVERIFY(!bubble.entryShown());
    QCOMPARE(shrink.size(), 0);
  }

  void controllerReachesOnlyTheNewest() {
    FFloatController controller;
    FFloatState first;
    first.setController(&controller);
    first.show();
    FFloatState second;
    second.setController(&controller);
    second.show();
    controller.dismiss();
    QCOMPARE(second.closing(), 1);
    QCOMPARE(first.closing(), 0);
    QVERIFY(first.isShow());
  }

  // Without a limit in the way, the anchor is the pointer less 110 across and less 20 down: (400,
  // 300) would give (290, 280).
  void menuAnchor_data() {
    QTest::addColumn<QPointF>("position");
    QTest::addColumn<int>("count");
    QTest::addColumn<QSizeF>("window");
    QTest::addColumn<QPointF>("anchor");
    QTest::newRow("12 items at H 700: y 350 at the top")
        << QPointF(400, 10) << 12 << QSizeF(1000, 700) << QPointF(290, 350);
    QTest::newRow("12 items at H 700: y 350 at the bottom")
        << QPointF(400, 690) << 12 << QSizeF(1000, 700) << QPointF(290, 350);
    // 169 − 110 = 59 falls just short of the left limit 60.
    QTest::newRow("near the left edge") << QPointF(169, 300) << 3 << QSizeF(1000, 700) << QPointF(60, 280);
    // 990 − 110 = 880 passes 1000 − 140 = 860, so the menu is pulled back to 844, which leaves a
    // gap of 16.
    QTest::newRow("right clamp") << QPointF(990, 300) << 3 << QSizeF(1000, 700) << QPointF(1000 - 140 - 16, 280);
    // 960 − 110 = 850 is beyond 844 but not beyond 860, so it stays: the limit that triggers the
    // clamp is not the place it clamps to.
    QTest::newRow("between W − width − 16 and W − width stays")
        << QPointF(960, 300) << 3 << QSizeF(1000, 700) << QPointF(850, 280);
    QTest::newRow("top clamp") << QPointF(400, 20) << 3 << QSizeF(1000, 700) << QPointF(290, 100);
    QTest::newRow("bottom clamp") << QPointF(400, 690) << 3 << QSizeF(1000, 700) << QPointF(290, 600);
  }
  void menuAnchor() {
    QFETCH(QPointF, position);
    QFETCH(int, count);
    QFETCH(QSizeF, window);
    QFETCH(QPointF, anchor);
    QCOMPARE(
        float_geometry::getFFloatPlanRecipeLocation(position, count, window, 0, float_geometry::floatWidth(u"zhSC"_s)),
        anchor);
  }

  // A context menu's corner lies at the pointer, turned inwards at the window's edges.
  void pointerMenu_data() {
    // The menu is 180 × 200 in a 1000 × 700 window. At x 950 it would end at 1130, so it opens
    // leftwards at 950 − 180 = 770.
    QTest::addColumn<QPointF>("pointer");
    QTest::addColumn<QPointF>("corner");
    QTest::newRow("room to the right and below") << QPointF(300, 200) << QPointF(300, 200);
    QTest::newRow("near the right edge: opens to the left") << QPointF(950, 200) << QPointF(770, 200);
    QTest::newRow("near the bottom: opens upwards") << QPointF(300, 650) << QPointF(300, 450);
    QTest::newRow("bottom right corner") << QPointF(990, 690) << QPointF(810, 490);
    QTest::newRow("below the top inset") << QPointF(300, 5) << QPointF(300, 28);
  }
  void pointerMenu() {
    QFETCH(QPointF, pointer);
    QFETCH(QPointF, corner);
    QCOMPARE(float_geometry::pointerMenuLocation(pointer, QSizeF(180, 200), QSizeF(1000, 700), 20), corner);
  }

  // Two characters are padded with four spaces, three are left alone. An unset language gets the
  // wide 180.
  void menuLabels() {
    QCOMPARE(float_geometry::itemLabel(u"删除"_s), u"删除    "_s);
    QCOMPARE(float_geometry::itemLabel(u"重命名"_s), u"重命名"_s);
    QCOMPARE(float_geometry::floatWidth(u"en"_s), 180.0);
    QCOMPARE(float_geometry::floatWidth(QString()), 180.0);
    QCOMPARE(float_geometry::floatWidth(u"zhTC"_s), 140.0);
  }
};

QTEST_GUILESS_MAIN(TestFloat)
#include "tst_float.moc"
