// The bootstrap screen as the first frame shows it: the brand gradient from the top left
// corner to the bottom right one, the start picture centred, and the failure texts with the
// retry button made only once a stage failed.

#include "qml_page_harness.h"

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

const QColor kTopLeft(0xF3, 0xBD, 0x5D);
const QColor kBottomRight(0xE1, 0x73, 0x39);

// The gradient's colour at a point: its place along the diagonal, as a linear gradient from
// (0, 0) to (w, h) has it.
QColor gradientAt(double x, double y, double w, double h) {
  const double t = (x * w + y * h) / (w * w + h * h);
  const auto mix = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
  return QColor(mix(kTopLeft.red(), kBottomRight.red()), mix(kTopLeft.green(), kBottomRight.green()),
                mix(kTopLeft.blue(), kBottomRight.blue()));
}

bool near(QColor a, QColor b, int tolerance = 3) {
  return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
         std::abs(a.blue() - b.blue()) <= tolerance;
}

QString describe(QColor c) { return c.name(); }

}  // namespace

class TestBootstrapScreen : public QObject {
  Q_OBJECT
private Q_SLOTS:
  // Wide and tall, so a gradient turned the wrong way or stopping short shows at the corners.
  void drawsTheGradientAndThePicture_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::newRow("wide") << 601 << 401;
    QTest::newRow("tall") << 301 << 701;
  }
  void drawsTheGradientAndThePicture() {
    QFETCH(int, width);
    QFETCH(int, height);
    QmlPageHarness harness;
    auto screen = harness.load(u"app/ui/BootstrapScreen.qml"_s);
    QVERIFY2(screen, qPrintable(harness.problems().join(u'\n')));
    auto* item = qobject_cast<QQuickItem*>(screen.get());
    item->setSize(QSizeF(width, height));
    item->window()->resize(width, height);
    harness.settle();
    QTRY_VERIFY(item->window()->width() >= width && item->window()->height() >= height);
    const QImage shot = item->window()->grabWindow();
    QVERIFY(shot.width() >= width && shot.height() >= height);
    const QList<QPoint> points{{1, 1}, {width - 2, height - 2}, {width - 2, 1}, {1, height - 2},
                               {width / 6, height / 2}, {width * 5 / 6, height / 3}};
    for (const QPoint& p : points) {
      const QColor seen = shot.pixelColor(p);
      const QColor expected = gradientAt(p.x() + 0.5, p.y() + 0.5, width, height);
      QVERIFY2(near(seen, expected), qPrintable(u"(%1, %2): %3, not %4"_s.arg(p.x()).arg(p.y()).arg(describe(seen),
                                                                                              describe(expected))));
    }
    // The picture's opaque pixels stand as they are in its file, centred.
    const QImage picture(u":/qt/qml/Savorlark/assets/start_icon.png"_s);
    QVERIFY(!picture.isNull());
    const QPoint origin((width - picture.width()) / 2, (height - picture.height()) / 2);
    int compared = 0;
    for (int y = 0; y < picture.height(); y += 3) {
      for (int x = 0; x < picture.width(); x += 3) {
        const QColor own = picture.pixelColor(x, y);
        if (own.alpha() != 255) continue;
        const QColor seen = shot.pixelColor(origin + QPoint(x, y));
        QVERIFY2(near(seen, own), qPrintable(u"picture (%1, %2): %3, not %4"_s.arg(x).arg(y).arg(describe(seen),
                                                                                                describe(own))));
        ++compared;
      }
    }
    QVERIFY(compared > 100);
    // Nothing of the failure is made while the stages run.
    QVERIFY(!QmlPageHarness::findItem(item, u"bootstrapFailedText"_s));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }

  void failureShowsTheRetryButton() {
    QmlPageHarness harness;
    auto screen = harness.load(u"app/ui/BootstrapScreen.qml"_s);
    QVERIFY2(screen, qPrintable(harness.problems().join(u'\n')));
    auto* item = qobject_cast<QQuickItem*>(screen.get());
    item->setSize(QSizeF(600, 400));
    QSignalSpy retried(screen.get(), SIGNAL(retry()));
    screen->setProperty("failed", true);
    harness.settle();
    QQuickItem* text = QmlPageHarness::findItem(item, u"bootstrapFailedText"_s);
    QQuickItem* button = QmlPageHarness::findItem(item, u"retryButton"_s);
    QVERIFY(text && text->isVisible());
    QCOMPARE(text->property("text").toString(), u"启动失败"_s);
    QVERIFY(button && button->isVisible());
    // Below the picture.
    QVERIFY(text->mapToItem(item, QPointF(0, 0)).y() >= (400 + 149) / 2.0);
    QMetaObject::invokeMethod(button, "clicked");
    QCOMPARE(retried.count(), 1);
    screen->setProperty("failed", false);
    harness.settle();
    QVERIFY(!QmlPageHarness::findItem(item, u"retryButton"_s));
    SL_VERIFY_NO_QML_PROBLEMS(harness);
  }
};

QTEST_MAIN(TestBootstrapScreen)
#include "tst_bootstrap_screen.moc"
