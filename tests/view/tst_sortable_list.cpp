// The drag-to-sort list's arithmetic and its drag state: which item each slot shows, where a
// dragged row would land, auto-scroll, the drop and the row keys.

#include "sortable_list/sortable_list_math.h"
#include "sortable_list/sortable_list_state.h"

#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace sortable_list_math;

namespace {
constexpr double kExtent = 60;

// A list of `count` rows in a viewport `height` high; pointer 1 drags from the centre of a row.
struct Drag {
  SortableListState state;
  explicit Drag(int count, double height = 300) {
    state.setCount(count);
    state.setItemExtent(kExtent);
    state.setListHeight(height);
  }
  void grab(int index, int pointer = 1) {
    QVERIFY(state.touch(pointer, index, index * kExtent + kExtent / 2 - state.scrollOffset()));
    state.startPendingDrag();
  }
  QString shown() {
    QString out;
    for (int slot = 0; slot < state.count(); ++slot) {
      out += state.statusOfSlot(slot) == static_cast<int>(SortableItemStatus::HOVER)
                 ? u'_'
                 : QChar(u'A' + state.itemForSlot(slot));
    }
    return out;
  }
};
}  // namespace

class TestSortableList : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void slotMapping_data() {
    QTest::addColumn<int>("drag");
    QTest::addColumn<int>("hover");
    QTest::addColumn<QList<int>>("items");
    QTest::newRow("no drag") << kNone << kNone << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("own slot") << 2 << 2 << QList<int>{0, 1, 2, 3, 4};
    QTest::newRow("1 over 3") << 1 << 3 << QList<int>{0, 2, 3, 1, 4};
    QTest::newRow("3 over 0") << 3 << 0 << QList<int>{3, 0, 1, 2, 4};
    QTest::newRow("0 over 4") << 0 << 4 << QList<int>{1, 2, 3, 4, 0};
  }
  void slotMapping() {
    QFETCH(int, drag);
    QFETCH(int, hover);
    QFETCH(QList<int>, items);
    QList<int> shown;
    for (int slot = 0; slot < 5; ++slot) shown.append(itemIndexForSlot(slot, drag, hover));
    QCOMPARE(shown, items);
  }

  void statuses() {
    QCOMPARE(status(2, kNone), SortableItemStatus::SETTLED);
    QCOMPARE(status(2, 2), SortableItemStatus::HOVER);
    QCOMPARE(status(1, 2), SortableItemStatus::BEFORE);
    QCOMPARE(status(3, 2), SortableItemStatus::AFTER);
  }

  void hoverStaysInRange() {
    QCOMPARE(hoverIndex(10000, kExtent, 0, 2, 5), 4);
    QCOMPARE(hoverIndex(-10000, kExtent, 0, 2, 5), 0);
    QCOMPARE(hoverIndex(500, kExtent, 0, 0, 1), 0);
    QCOMPARE(hoverIndex(29, kExtent, 0, 2, 5), 2);
    QCOMPARE(hoverIndex(31, kExtent, 0, 2, 5), 3);
    QCOMPARE(hoverIndex(-31, kExtent, 0, 2, 5), 1);
    QCOMPARE(hoverIndex(10, kExtent, 60, 2, 5), 3);  // what auto-scroll moved counts
  }

  void dragOneToThree() {
    Drag drag(5);
    QSignalSpy reorder(&drag.state, &SortableListState::reorder);
    drag.grab(1);
    QCOMPARE(drag.state.dragIndex(), 1);
    drag.state.move(1, 2 * kExtent);
    QCOMPARE(drag.state.hoverIndex(), 3);
    QCOMPARE(drag.shown(), u"ACD_E"_s);
    drag.state.release(1);
    QVERIFY(drag.state.dropping());
    QCOMPARE(drag.state.dropTarget(), 0.0);  // released right over the slot's centre
    drag.state.dropFinished();
    QCOMPARE(reorder.size(), 1);
    QCOMPARE(reorder.at(0), QVariantList({1, 3}));
    QVERIFY(!drag.state.active());
  }

  void sameSlotCallsNothing() {
    Drag drag(5);
    QSignalSpy reorder(&drag.state, &SortableListState::reorder);
    drag.grab(2);
    drag.state.move(1, 20);
    drag.state.move(1, -20);
    drag.state.release(1);
    drag.state.dropFinished();
    QCOMPARE(reorder.size(), 0);
  }

  void secondPointerIgnored() {
    Drag drag(5);
    drag.grab(1);
    QVERIFY(!drag.state.touch(2, 3, 200));
    drag.state.move(2, 120);
    QCOMPARE(drag.state.hoverIndex(), 1);
    drag.state.release(2);
    QVERIFY(drag.state.active());
    QVERIFY(!drag.state.dropping());
  }

  void earlyMoveCancelsTheStart() {
    Drag drag(5);
    QVERIFY(drag.state.touch(1, 1, 90));
    drag.state.move(1, 31);  // more than half a row before the start
    drag.state.startPendingDrag();
    QVERIFY(!drag.state.active());
  }

  void startsOnTheNextTurn() {
    Drag drag(5);
    QVERIFY(drag.state.touch(1, 1, 90));
    QVERIFY(!drag.state.active());
    QTRY_VERIFY(drag.state.active());
  }

  void cancelMidDrag() {
    Drag drag(20);
    QSignalSpy reorder(&drag.state, &SortableListState::reorder);
    drag.grab(3);
    drag.state.move(1, 200);  // into the bottom zone
    QVERIFY(drag.state.autoScrolling());
    drag.state.cancel();
    QVERIFY(!drag.state.autoScrolling());
    QVERIFY(!drag.state.active());
    QCOMPARE(reorder.size(), 0);
  }

  void autoScroll() {
    // 20 rows of 60 in a 300 high view: dragging row 3 to the bottom edge scrolls.
    Drag drag(20);
    drag.grab(3);
    drag.state.move(1, 300 - (3 * kExtent + kExtent / 2));  // pointer at the very bottom
    QVERIFY(drag.state.autoScrolling());
    const int hoverBefore = drag.state.hoverIndex();
    double last = drag.state.scrollOffset();
    for (int i = 0; i < 30; ++i) {
      drag.state.autoScrollTick();
      const double step = drag.state.scrollOffset() - last;
      QVERIFY(step > 0 && step <= kAutoScrollStep);
      last = drag.state.scrollOffset();
    }
    QVERIFY(drag.state.hoverIndex() > hoverBefore);
    // Far enough and it stops at the end.
    for (int i = 0; i < 1000; ++i) drag.state.autoScrollTick();
    QVERIFY(!drag.state.autoScrolling());
    QVERIFY(drag.state.scrollOffset() >= 20 * kExtent - 300);
    QVERIFY(drag.state.scrollOffset() <= 20 * kExtent - 300 + kAutoScrollStep);
    QCOMPARE(drag.state.hoverIndex(), 19);
  }

  void autoScrollSpeed() {
    QCOMPARE(autoScrollStep(ScrollZone::bottom, 300, 300, kExtent, 0, 20), std::optional<double>(6));
    QCOMPARE(autoScrollStep(ScrollZone::bottom, 285, 300, kExtent, 0, 20), std::optional<double>(3));
    QCOMPARE(autoScrollStep(ScrollZone::bottom, 400, 300, kExtent, 0, 20), std::optional<double>(6));
    QCOMPARE(autoScrollStep(ScrollZone::top, 0, 300, kExtent, 100, 20), std::optional<double>(-6));
    QCOMPARE(autoScrollStep(ScrollZone::top, 0, 300, kExtent, 0, 20), std::nullopt);
    QCOMPARE(scrollZone(10, 280, 300, kExtent), ScrollZone::bottom);
    QCOMPARE(scrollZone(10, 260, 300, kExtent), ScrollZone::none);
    QCOMPARE(scrollZone(0, 20, 300, kExtent), ScrollZone::top);
  }

  void dropAndTranslation() {
    // Hover slot 3 (centre 210), released at 200, no scrolling: glide 10 down.
    QCOMPARE(dropDelta(3, kExtent, 0, 200, 300), 10.0);
    QCOMPARE(dropDelta(3, kExtent, 0, 900, 300), 210.0 - 300.0);  // release point clamped
    // A hover slot below the visible part: the copy reaches past the edge.
    QCOMPARE(translation(10, 6, 0, 300, kExtent), 1.5 * kExtent);
    QCOMPARE(translation(10, 3, 0, 300, kExtent), 0.0);
    QCOMPARE(translation(-10, 0, 120, 300, kExtent), -1.5 * kExtent);
    // The copy's centre stays within the list's height.
    QCOMPARE(boundedDelta(1000, 30, 90, kExtent, 300), 30 - 90 - 30 + 300.0);
    QCOMPARE(boundedDelta(-1000, 30, 90, kExtent, 300), 30 - 90 - 30.0);
  }

  void keysFollowTheirItems() {
    Drag drag(5);
    QList<int> before;
    for (int i = 0; i < 5; ++i) before.append(drag.state.keyOf(i));
    drag.grab(1);
    drag.state.move(1, 2 * kExtent);
    drag.state.release(1);
    drag.state.dropFinished();
    // Owner's list A, C, D, B, E: each item keeps the key it had.
    const QList<int> after{drag.state.keyOf(0), drag.state.keyOf(1), drag.state.keyOf(2), drag.state.keyOf(3),
                           drag.state.keyOf(4)};
    QCOMPARE(after, QList<int>({before[0], before[2], before[3], before[1], before[4]}));

    QHash<int, int> keys{{0, 10}, {1, 11}, {2, 12}, {3, 13}};
    swapItemKeys(keys, 3, 0);
    QCOMPARE(keys, (QHash<int, int>{{0, 13}, {1, 10}, {2, 11}, {3, 12}}));
  }
};

QTEST_GUILESS_MAIN(TestSortableList)
#include "tst_sortable_list.moc"
