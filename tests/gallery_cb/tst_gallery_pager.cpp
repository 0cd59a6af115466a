// The picture gallery: its gesture rules, how each picture reference is read, and the page
// driven as a user would (swipes, double clicks, slides, the share button), without any QML
// warning.

#include "pager/gallery/gallery_pager_state.h"
#include "page_window.h"

#include <QImage>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The gallery opened through the navigator's page stack.
struct GalleryWindow : PageWindow {
  int routeId = 0;

  // images: made once the user's folders exist.
  GalleryWindow(const std::function<QStringList()>& images, int index) : PageWindow(false) {
    if (!item) return;
    routeId = Navigator::instance()->openPage(QmlPageHarness::moduleUrl(u"pager/gallery/GalleryPager.qml"_s),
                                              {{u"images"_s, images()}, {u"index"_s, index}, {u"title"_s, u"汤"_s}});
    settle();
  }
  [[nodiscard]] QObject* page() const { return top(); }
  [[nodiscard]] GalleryPagerState* state() const { return page()->property("logic").value<GalleryPagerState*>(); }
  [[nodiscard]] QQuickItem* current() const { return page()->property("currentPicture").value<QQuickItem*>(); }
  [[nodiscard]] QPoint centre() const { return QPoint(360, 300); }
  // A mouse drag from the middle by (dx, dy) in small steps.
  void drag(int dx, int dy) const {
    const QPoint from = centre();
    QTest::mousePress(window(), Qt::LeftButton, {}, from);
    const int steps = 20;
    for (int i = 1; i <= steps; ++i) QTest::mouseMove(window(), from + QPoint(dx * i / steps, dy * i / steps), 10);
    QTest::mouseRelease(window(), Qt::LeftButton, {}, from + QPoint(dx, dy), 10);
    settle();
  }
  void doubleClick() const {
    QTest::mouseDClick(window(), Qt::LeftButton, {}, centre());
    page_input::waitAnimationsDone(item);  // the 150 ms zoom
    harness->settle();
  }
  [[nodiscard]] qreal zoom() const { return current()->property("zoom").toReal(); }
  [[nodiscard]] bool isOpen() const { return Navigator::instance()->isActive(routeId); }
};

QColor colourOf(const QString& file) { return QImage(file).pixelColor(1, 1); }

}  // namespace

class TestGalleryPager : public QObject {
  Q_OBJECT

private Q_SLOTS:
  void doubleTapTargets_data() {
    QTest::addColumn<qreal>("scale");
    QTest::addColumn<qreal>("target");
    QTest::newRow("first step zooms in") << 1.0 << 2.0;
    QTest::newRow("second step goes back") << 2.0 << 1.0;
    QTest::newRow("after a pinch to 1.7") << 1.7 << 1.0;
    QTest::newRow("after a pinch just below 1") << 0.95 << 1.0;
    QTest::newRow("at the limit") << 3.0 << 1.0;
  }
  void doubleTapTargets() {
    QFETCH(qreal, scale);
    QFETCH(qreal, target);
    QCOMPARE(GalleryPagerState::doubleTapTarget(scale), target);
  }

  void slideCloses_data() {
    QTest::addColumn<qreal>("dx");
    QTest::addColumn<qreal>("dy");
    QTest::addColumn<bool>("closes");
    QTest::newRow("80 down") << 0.0 << 80.0 << false;
    QTest::newRow("80 up") << 0.0 << -80.0 << false;
    QTest::newRow("100 exactly") << 0.0 << 100.0 << false;
    QTest::newRow("120 down") << 0.0 << 120.0 << true;
    QTest::newRow("120 up") << 0.0 << -120.0 << true;
    QTest::newRow("300 sideways") << 300.0 << 60.0 << false;
    QTest::newRow("300 the other way") << -300.0 << -90.0 << false;
    QTest::newRow("sideways and down") << 200.0 << 130.0 << true;
  }
  void slideCloses() {
    QFETCH(qreal, dx);
    QFETCH(qreal, dy);
    QFETCH(bool, closes);
    QCOMPARE(GalleryPagerState::closesOnRelease(dx, dy), closes);
  }

  // A slid picture shrinks with the distance against the page's diagonal, never below 0.8.
  void slideScales_data() {
    QTest::addColumn<qreal>("dx");
    QTest::addColumn<qreal>("dy");
    QTest::addColumn<qreal>("scale");
    QTest::newRow("not slid") << 0.0 << 0.0 << 1.0;
    QTest::newRow("100 down") << 0.0 << 100.0 << 0.9;
    QTest::newRow("100 up") << 0.0 << -100.0 << 0.9;
    QTest::newRow("both axes") << 60.0 << 80.0 << 0.9;
    QTest::newRow("far") << 0.0 << 900.0 << 0.8;
  }
  void slideScales() {
    QFETCH(qreal, dx);
    QFETCH(qreal, dy);
    QFETCH(qreal, scale);
    QCOMPARE(GalleryPagerState::slideScale(dx, dy, 800, 600), scale);
    QCOMPARE(GalleryPagerState::slideScale(dx, dy, 0, 0), 1.0);  // not laid out yet
  }

  void zoomLimits() {
    // A gesture may overshoot the limits a little, and settles inside them.
    QCOMPARE(GalleryPagerState::duringGesture(0.5), 0.7);
    QCOMPARE(GalleryPagerState::duringGesture(0.8), 0.8);
    QCOMPARE(GalleryPagerState::duringGesture(4.0), 3.5);
    QCOMPARE(GalleryPagerState::settled(0.8), 0.9);
    QCOMPARE(GalleryPagerState::settled(3.4), 3.0);
    QCOMPARE(GalleryPagerState::settled(1.7), 1.7);
    // A wheel notch each way, and no zooming past the limits by wheel.
    QVERIFY(GalleryPagerState::wheelZoom(1.0, 120) > 1.0);
    QVERIFY(GalleryPagerState::wheelZoom(1.0, -120) < 1.0);
    QCOMPARE(GalleryPagerState::wheelZoom(2.9, 1200), 3.0);
    QCOMPARE(GalleryPagerState::wheelZoom(1.0, -1200), 0.9);
  }

  // Only what the reference may name is read: a stored name inside the picture folder, a web
  // address, a picture of the program's own resources.
  void sources_data() {
    QTest::addColumn<QString>("reference");
    QTest::addColumn<QString>("kind");  // the loader's kind, empty: a broken picture
    QTest::newRow("stored picture") << u"local_a.png"_s << u"file"_s;
    QTest::newRow("web address") << u"https://img.example.com/a.jpg"_s << u"net"_s;
    QTest::newRow("built-in asset") << u"assets/icons/share.svg"_s << u"assets"_s;
    QTest::newRow("stored name leaving the folder") << u"local_../x"_s << QString();
    QTest::newRow("asset path leaving the assets") << u"assets/../x"_s << QString();
    QTest::newRow("assets without the folder") << u"assetsx.png"_s << QString();
    QTest::newRow("absolute path") << u"/etc/passwd"_s << QString();
    QTest::newRow("file address") << u"file:///etc/passwd"_s << QString();
    QTest::newRow("empty") << QString() << QString();
  }
  void sources() {
    QFETCH(QString, reference);
    QFETCH(QString, kind);
    AppTestEnv env;
    auto& files = AppFileManager::instance();
    files.initPath();
    files.initUserPath(u"1"_s);
    ShareFixture::addPicture(u"a.png"_s, Qt::red);
    const QString source = GalleryPagerState::pictureSource(reference);
    if (kind.isEmpty()) {
      QCOMPARE(source, QString());
    } else {
      QVERIFY2(source.startsWith(u"image://savorlark/"_s + kind + u'/'), qPrintable(source));
    }
    GalleryPagerState state;
    state.setImages({reference});
    QCOMPARE(state.pictures().constFirst().toMap().value(u"broken"_s).toBool(), kind.isEmpty());
  }

  // Opening at the third of three pictures shows and shares the third; after swiping to the
  // first the share button shares the first. The share goes through the share manager to
  // the "save a copy" dialog.
  void sharesThePictureShownAfterSwiping() {
    GalleryWindow g(
        [] {
          return QStringList{ShareFixture::addPicture(u"r.png"_s, Qt::red),
                             ShareFixture::addPicture(u"g.png"_s, Qt::green),
                             ShareFixture::addPicture(u"b.png"_s, Qt::blue)};
        },
        2);
    QVERIFY2(g.item && g.page(), qPrintable(g.harness->problems().join(u'\n')));
    QCOMPARE(g.page()->objectName(), u"galleryPager"_s);
    QCOMPARE(g.state()->index(), 2);
    QCOMPARE(g.current()->property("index").toInt(), 2);
    const QString target = g.harness->env().root() + u"/shared.png"_s;
    const auto shareNow = [&] {
      QFile::remove(target);
      g.ui->saveAnswer = target;
      g.click(g.find(u"galleryShare"_s));
      QTRY_VERIFY(QFileInfo::exists(target));
    };
    shareNow();
    QCOMPARE(colourOf(target), QColor(Qt::blue));
    QCOMPARE(g.ui->proposedNames.constLast(), u"汤.png"_s);  // the title names the file

    // Swipes with the mouse, as a finger would: past the last picture nothing moves; two
    // swipes back reach the first, and one more stays there.
    g.drag(-300, 0);
    QCOMPARE(g.state()->index(), 2);
    g.drag(300, 0);
    QTRY_COMPARE(g.state()->index(), 1);
    g.drag(300, 0);
    QTRY_COMPARE(g.state()->index(), 0);
    g.drag(300, 0);
    QCOMPARE(g.state()->index(), 0);
    shareNow();
    QCOMPARE(colourOf(target), QColor(Qt::red));
    // The arrow keys turn too.
    QTest::keyClick(g.window(), Qt::Key_Right);
    QTRY_COMPARE(g.state()->index(), 1);
    QTest::keyClick(g.window(), Qt::Key_Left);
    QTRY_COMPARE(g.state()->index(), 0);
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }

  // Double clicks zoom in and back out; a slide of 80 springs back, one of 120 up closes; a
  // picture of one shows no other.
  void doubleClickAndSlide() {
    GalleryWindow g([] { return QStringList{ShareFixture::addPicture(u"r.png"_s, Qt::red, QSize(400, 300))}; }, 0);
    QVERIFY2(g.item && g.page(), qPrintable(g.harness->problems().join(u'\n')));
    QCOMPARE(g.state()->count(), 1);
    QTRY_COMPARE(QmlPageHarness::findItem(g.current(), u"galleryImage"_s)->property("status").toInt(), 1);
    QCOMPARE(g.zoom(), 1.0);
    g.doubleClick();
    QTRY_COMPARE(g.zoom(), 2.0);
    g.doubleClick();
    QTRY_COMPARE(g.zoom(), 1.0);
    // The wheel zooms too, and a double click from there goes back to 1.
    QWheelEvent wheel(g.centre(), g.window()->mapToGlobal(g.centre()), {}, QPoint(0, 120), Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(g.window(), &wheel);
    QTRY_VERIFY(g.zoom() > 1.0);
    g.doubleClick();
    QTRY_COMPARE(g.zoom(), 1.0);

    // While held, the picture follows the pointer and shrinks; let go short of the
    // distance, it springs back to its place and size.
    {
      QQuickItem* slid = QmlPageHarness::findItem(g.current(), u"gallerySlide"_s);
      QVERIFY(slid);
      const QPoint from = g.centre();
      QTest::mousePress(g.window(), Qt::LeftButton, {}, from);
      for (int i = 1; i <= 20; ++i) QTest::mouseMove(g.window(), from + QPoint(0, 4 * i), 10);
      QTRY_VERIFY(g.current()->property("slideY").toReal() > 40);
      QVERIFY(slid->scale() < 1.0);
      QTest::mouseRelease(g.window(), Qt::LeftButton, {}, from + QPoint(0, 80), 10);
      QTRY_COMPARE(slid->scale(), 1.0);
    }
    g.drag(0, 80);
    QVERIFY(g.isOpen());
    QTRY_COMPARE(g.current()->property("slideY").toReal(), 0.0);  // sprung back
    g.drag(0, -120);
    QTRY_VERIFY(!g.isOpen());
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }

  // A picture of the record editor opens the gallery at that picture.
  void recordEditorPicturesOpenTheGallery() {
    PageWindow w(false);
    QVERIFY2(w.item, qPrintable(w.harness->problems().join(u'\n')));
    const QStringList images{ShareFixture::addPicture(u"r.png"_s, Qt::red), ShareFixture::addPicture(u"g.png"_s, Qt::green),
                             ShareFixture::addPicture(u"b.png"_s, Qt::blue)};
    Navigator::instance()->openPage(QmlPageHarness::moduleUrl(u"view/popup/EditGraphicPage.qml"_s),
                                    {{u"asRoute"_s, true}, {u"initialImages"_s, images}});
    w.settle();
    QObject* editor = w.top();
    QVERIFY(editor);
    QMetaObject::invokeMethod(editor, "openGallery", Q_ARG(QVariant, QVariant(images)), Q_ARG(int, 1));
    w.settle();
    QObject* gallery = w.top();
    QVERIFY(gallery && gallery != editor);
    QCOMPARE(gallery->objectName(), u"galleryPager"_s);
    auto* state = gallery->property("logic").value<GalleryPagerState*>();
    QCOMPARE(state->images(), images);
    QCOMPARE(state->index(), 1);
    SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
  }

  // Broken references show the broken picture; Esc closes the page.
  void brokenPicturesAndEscape() {
    GalleryWindow g([] { return QStringList{u"local_../x"_s, u"assets/../x"_s}; }, 0);
    QVERIFY2(g.item && g.page(), qPrintable(g.harness->problems().join(u'\n')));
    auto* broken = QmlPageHarness::findItem(g.current(), u"galleryBroken"_s);
    QVERIFY(broken && broken->isVisible());
    QTest::keyClick(g.window(), Qt::Key_Escape);
    QTRY_VERIFY(!g.isOpen());
    SL_VERIFY_NO_QML_PROBLEMS(*g.harness);
  }
};

QTEST_MAIN(TestGalleryPager)
#include "tst_gallery_pager.moc"
