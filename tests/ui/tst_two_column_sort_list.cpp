// The two-column drag list: which columns show, which rows can be dragged, and that a drag in
// one column reports a move of that column only.

#include "qml/qml_page_harness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kList = R"(
import QtQuick
import Savorlark
TwoColumnSortList {
    width: 640
    height: 480
    leftHeader: "groups"
    rightHeader: "members"
    leftRows: [{ title: "fixed", highlighted: true, draggable: false },
               { title: "b" }, { title: "c" }, { title: "d" }]
    rightRows: [{ title: "x" }, { title: "y" }, { title: "z" }]
}
)";

QList<QQuickItem*> handles(QQuickItem* column) {
  QList<QQuickItem*> out;
  const std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
    if (item->objectName() == u"sortHandle"_s) out.append(item);
    for (QQuickItem* child : item->childItems()) walk(child);
  };
  walk(column);
  std::sort(out.begin(), out.end(), [](QQuickItem* a, QQuickItem* b) {
    return a->mapToScene({0, 0}).y() < b->mapToScene({0, 0}).y();
  });
  return out;
}

// Presses the handle, moves the pointer `rows` rows down in small steps and lets go.
void dragDown(QQuickItem* handle, double rows, double extent) {
  QQuickWindow* window = handle->window();
  const QPoint start = handle->mapToScene({handle->width() / 2, handle->height() / 2}).toPoint();
  QTest::mousePress(window, Qt::LeftButton, {}, start);
  QTest::qWait(20);  // a drag is a press and moves over time, as a hand makes them
  const int steps = 12;
  for (int i = 1; i <= steps; ++i) {
    QTest::mouseMove(window, start + QPoint(0, int(rows * extent * i / steps)));
    QTest::qWait(10);  // a drag is a press and moves over time, as a hand makes them
  }
  QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, int(rows * extent)));
}

}  // namespace

class TestTwoColumnSortList : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void columnsAndHandles() {
    QmlPageHarness harness;
    auto list = harness.loadText(kList);
    QVERIFY2(list, qPrintable(harness.problems().join(QLatin1Char('\n'))));
    harness.settle();
    auto* root = qobject_cast<QQuickItem*>(list.get());
    auto* left = QmlPageHarness::findItem(root, u"leftSortColumn"_s);
    auto* right = QmlPageHarness::findItem(root, u"rightSortColumn"_s);
    QVERIFY(left && right);
    QVERIFY(left->isVisible() && right->isVisible());

    // The fixed first row carries no handle; every other row does.
    const auto leftHandles = handles(left);
    QCOMPARE(leftHandles.size(), 4);
    QVERIFY(!leftHandles.at(0)->isVisible());
    for (int i = 1; i < 4; ++i) QVERIFY(leftHandles.at(i)->isVisible());

    // An empty member list hides its column, heading and all.
    list->setProperty("rightRows", QVariantList{});
    harness.settle();
    QVERIFY(!right->isVisible());
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  void dragMovesWithinItsColumn_data() {
    QTest::addColumn<QString>("column");
    QTest::addColumn<int>("from");
    QTest::addColumn<QByteArray>("heard");
    QTest::addColumn<QByteArray>("silent");
    QTest::newRow("left") << u"leftSortColumn"_s << 1 << QByteArray(SIGNAL(leftReorder(int, int)))
                          << QByteArray(SIGNAL(rightReorder(int, int)));
    QTest::newRow("right") << u"rightSortColumn"_s << 0 << QByteArray(SIGNAL(rightReorder(int, int)))
                           << QByteArray(SIGNAL(leftReorder(int, int)));
  }
  void dragMovesWithinItsColumn() {
    QFETCH(QString, column);
    QFETCH(int, from);
    QFETCH(QByteArray, heard);
    QFETCH(QByteArray, silent);
    QmlPageHarness harness;
    auto list = harness.loadText(kList);
    QVERIFY(list);
    auto* root = qobject_cast<QQuickItem*>(list.get());
    root->window()->resize(640, 480);
    harness.settle();
    QSignalSpy heardSpy(list.get(), heard.constData());
    QSignalSpy silentSpy(list.get(), silent.constData());

    const auto columnHandles = handles(QmlPageHarness::findItem(root, column));
    dragDown(columnHandles.at(from), 2, list->property("rowExtent").toDouble());
    QTRY_COMPARE(heardSpy.size(), 1);
    QCOMPARE(heardSpy.at(0).at(0).toInt(), from);
    QCOMPARE(heardSpy.at(0).at(1).toInt(), from + 2);
    QCOMPARE(silentSpy.size(), 0);
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }
};

QTEST_MAIN(TestTwoColumnSortList)
#include "tst_two_column_sort_list.moc"
