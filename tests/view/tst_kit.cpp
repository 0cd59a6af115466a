/*
 * Tests the dialog kit, its snack bars, toasts and sheets, and some small kit widgets as live QML.
 * Most tests build a Layer, which holds a harness with its engine, a loaded QML root and the
 * OverlayDialogHost found inside it. They open something through DialogKit, let the harness
 * settle, and then compare the host's routes and snack maps, the kit's closed signal and the items
 * on screen. The navigator tests put the same layer over the Navigator's stack, where dialogs
 * count as routes beside pages. A test that shows QML ends by checking that the harness collected
 * no QML problems.
 */
#include "app/i18n/app_translation.h"
#include "app/navigation/navigator.h"
#include "app/theme/theme_metrics.h"
#include "app/theme/theme_model.h"
#include "base/service/i_kv_data.h"
#include "card_world.h"
#include "data/settings/base_kv_data_data.h"
#include "navigator_window.h"
#include "qml_page_harness.h"
#include "run_task.h"
#include "view/image/savorlark_image_provider.h"
#include "view/kit/dialog_kit.h"
#include "view/kit/i_pop_activity.h"
#include "view/kit/overlay_dialog_host.h"
#include "view/kit/privacy_dialog_logic.h"
#include "view/kit/snack_timing.h"
#include "view/kit/text_input_dialog_logic.h"
#include "view/widget/desktop_window_chrome.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QSignalSpy>
#include <QWheelEvent>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The kit's layer in a window of the given width.
const QByteArray kOverlay = R"(
import QtQuick
import Savorlark
Item {
    property alias overlay: overlay
    DialogOverlay { id: overlay }
}
)";

// The page the navigator tests open and replace. They look at route ids, stack depth and which
// dialogs survive, so its content plays no part. The same URL is opened more than once in a test,
// and the copies are told apart by the route id that openPage returns.
const QUrl kPage(u"qrc:/qt/qml/Savorlark/view/widget/PagerLoading.qml"_s);

// The kit's layer with one opener per kind of dialog, each called from QML as a page calls
// it; what the dialogs' actions and closes did is noted in `log`.
const QByteArray kDialogOpeners = R"(
import QtQuick
import QtQuick.Controls
import Savorlark
Item {
    property alias overlay: overlay
    property var log: []
    function note(text) { log.push(text) }
    function open(kind) {
        switch (kind) {
        case "message": return DialogKit.showMyDialog("t", "c", [
            { text: "no", onTap: function() { note("no"); DialogKit.closeDialog() } },
            { text: "yes", onTap: function() { note("yes"); DialogKit.closeDialog() } }])
        case "highlighted": return DialogKit.showMyDialog("t", "c", [
            { text: "ok", highlighted: true, onTap: function() { note("ok"); DialogKit.closeDialog() } },
            { text: "later", onTap: function() { note("later"); DialogKit.closeDialog() } }])
        case "delete": return DialogKit.showMyDialog("t", "c", [
            { text: "cancel", onTap: function() { note("cancel"); DialogKit.closeDialog() } },
            { text: "delete", highlighted: true, isDelete: true,
              onTap: function() { note("delete"); DialogKit.closeDialog() } }])
        case "removes": return DialogKit.showMyDialog("t", "c", [
            { text: "cancel", onTap: function() { note("cancel"); DialogKit.closeDialog() } },
            { text: "unbind", highlighted: true, removes: true,
              onTap: function() { note("unbind"); DialogKit.closeDialog() } }])
        case "text": return DialogKit.showTextFieldCheckboxDialog("name",
            function(text, checked) { note("text:" + text); return null })
        case "checkbox": return DialogKit.showTextCheckboxDialog("also",
            function(checked) { note("check:" + checked) }, "title")
        case "choice": return DialogKit.showSelectWrapBottomSheet([{ selectShowName: "a" }, { selectShowName: "b" }])
        case "actions": return DialogKit.showMyBottomSheetList([
            { text: "one", onTap: function() { note("one") } },
            { text: "two", onTap: function() { note("two") } }])
        case "loading": return DialogKit.showLoadDialog(null, false)
        case "list": return DialogKit.showCupBottomSheetListView(plainRow, 3)
        }
        return -1
    }
    Component {
        id: plainRow
        Rectangle { required property int index; objectName: "plainRow" + index; width: 100; height: 40 }
    }
    // A page control under the dialogs, where a stray Tab would land.
    Button { objectName: "pageButton"; text: "page"; focusPolicy: Qt.StrongFocus }
    Connections {
        target: DialogKit
        function onClosed(routeId, result) {
            note(result && result.selectShowName ? "closed:" + result.selectShowName : "closed")
        }
    }
    DialogOverlay { id: overlay }
}
)";

// A pop-up view of another screen: shows the plain pop-up body.
class TestPop : public IPopActivity {
public:
  [[nodiscard]] QUrl view() const override { return QUrl(u"qrc:/qt/qml/Savorlark/view/kit/IPopActivity.qml"_s); }
};

// Walks the visual tree depth first and returns the first item that has the name and is visible.
// isVisible() is the effective visibility, so an item under a hidden parent is passed over too. A
// null result therefore means either not built or not showing, and the tests use it in both senses
// when they assert that something is absent. A null root gives null.
QQuickItem* findItem(QQuickItem* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name && root->isVisible()) return root;
  for (QQuickItem* child : root->childItems())
    if (QQuickItem* found = findItem(child, name)) return found;
  return nullptr;
}

// Stores fail: the privacy agreement cannot be saved.
class FailingKvData : public IKvData {
public:
  QCoro::Task<void> init(std::function<void()>) override { co_return; }
  QCoro::Task<void> initUser(qint64) override { co_return; }
  QCoro::Task<void> closeUser() override { co_return; }
  // An invalid value for any key, so a reader of this store finds nothing saved before.
  QVariant get(const QString&, std::optional<qint64>) override { return {}; }
  QCoro::Task<void> put(const QString&, const QVariant&, std::optional<qint64>) override {
    // The co_return after the throw is not reached, but it makes the function a coroutine. The
    // exception is then kept in the task and comes out where the task is awaited, as a failed
    // write would. Without it the throw would leave put() directly, before the caller had a task
    // to await.
    throw std::runtime_error("disk full");
    co_return;
  }
  QCoro::Task<void> remove(const QString&, std::optional<qint64>) override { co_return; }
};

}  // namespace

// The dialog kit, snack bars and the small dialogs as QML, failing on any QML warning.
class TestKit : public QObject {
  Q_OBJECT
private:
  // What one test needs, in an order that matters: members are destroyed in reverse, so the QML
  // root goes before the harness whose engine made it. item and host are plain pointers into the
  // root's tree and are valid as long as root is. Both stay null when the QML did not load.
  struct Layer {
    std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
    std::unique_ptr<QObject> root;
    QQuickItem* item = nullptr;
    OverlayDialogHost* host = nullptr;
    DialogKit& kit() { return harness->dialogs(); }
  };
  // Loads the overlay alone, without a navigator. Just the width is set, because the kit picks its
  // layout by it; a test that needs a height sets one itself. When the QML fails to load, the
  // layer comes back with null item and host.
  static std::unique_ptr<Layer> layer(qreal width) {
    auto l = std::make_unique<Layer>();
    addImages(*l->harness);
    l->root = l->harness->loadText(kOverlay);
    l->item = qobject_cast<QQuickItem*>(l->root.get());
    if (!l->item) return l;
    l->item->setWidth(width);
    // The QML alias hands over the overlay as a plain object, and the host is found by its type
    // among that object's descendants. Renaming the alias in the QML text would break this lookup,
    // since it goes by the string.
    l->host = qvariant_cast<QObject*>(l->item->property("overlay"))->findChild<OverlayDialogHost*>();
    l->harness->settle();
    return l;
  }
  // The layer over the navigator's stack, with one page shown.
  static std::unique_ptr<Layer> navigatorLayer(qreal width = 800) {
    auto l = std::make_unique<Layer>();
    addImages(*l->harness);
    l->root = l->harness->loadText(QmlPageHarness::kNavigatorLayer);
    l->item = qobject_cast<QQuickItem*>(l->root.get());
    if (!l->item) return l;
    l->item->setSize({width, 600});
    l->host = qvariant_cast<QObject*>(l->item->property("overlay"))->findChild<OverlayDialogHost*>();
    // Replacing the whole stack gives each test on this layer the same start: one page, depth 1.
    // The depths compared later count from there, for example 2 with one dialog or one more page
    // on top.
    Navigator::instance()->replaceAll(kPage);
    l->harness->settle();
    return l;
  }
  // The dialog openers' layer with the dialog of that kind open; route is its id (-1: none).
  static std::unique_ptr<Layer> openerLayer(const QString& kind, QVariant& route) {
    auto l = std::make_unique<Layer>();
    addImages(*l->harness);
    l->root = l->harness->loadText(kDialogOpeners);
    l->item = qobject_cast<QQuickItem*>(l->root.get());
    // Set before the load is checked, so that a failed load leaves a value the callers'
    // "route.toInt() >= 0" refuses. An unset QVariant would turn into 0 and look like a real route
    // id. The QML function answers -1 as well for a kind it does not know.
    route = -1;
    if (!l->item) return l;
    l->item->setSize({800, 600});
    l->host = qvariant_cast<QObject*>(l->item->property("overlay"))->findChild<OverlayDialogHost*>();
    // A QML function with untyped parameters takes and returns QVariant, so both the argument and
    // the return value have to be named as QVariant here. With other types the call would not find
    // the method.
    QMetaObject::invokeMethod(l->item, "open", Q_RETURN_ARG(QVariant, route), Q_ARG(QVariant, kind));
    l->harness->settle();
    return l;
  }
  // Pictures of the kit come from the program's image provider.
  static void addImages(QmlPageHarness& h) {
    // The engine takes ownership of the provider, so each harness gets a new one and nothing here
    // deletes it.
    h.engine().addImageProvider(QString::fromLatin1(SavorlarkImageProvider::kId), new SavorlarkImageProvider);
  }
  // Builds a JavaScript array of count actions named A0, A1 and so on, in the engine of the
  // harness that will use them, since a QJSValue object belongs to one engine. Their onTap does
  // nothing, not even close the dialog, so a test that uses them closes it through the kit, the
  // host or the navigator.
  static QJSValue actions(QmlPageHarness& h, int count) {
    return h.engine()
        .evaluate(
            u"(function(n){ var a=[]; for (var i=0;i<n;++i) a.push({text:'A'+i, onTap:function(){}}); return a })"_s)
        .call({QJSValue(count)});
  }

private Q_SLOTS:
  void messageDialogWidth_data();
  void messageDialogWidth();
  void threeActionsAreAList();
  void loadingHandleClosedBeforeFirstFrame();
  void loadingHandleRemovesOnlyItsOwn();
  void noLoadingDialogOverMessageDialog();
  void backLeavesLoadingDialog();
  void closeDialogClearsOverlayBar();
  void snackBarPlacement_data();
  void snackBarPlacement();
  void textDialogFlow();
  void privacyStoreFailure();
  void privacyAgreementTime();
  void privacyOverItsStore();
  void privacyTextsStayInTheCard();
  void sheetSizes_data();
  void sheetSizes();
  void chooserCompletesWithTheItem();
  void emptyTagChooser();
  void actionListRows();
  void navigatorHandleClosedBeforeFirstFrame();
  void navigatorHandleUnderAPageRemovesOnlyItsOwn();
  void navigatorNoLoadingOverMessageAndBack();
  void navigatorPageTakesItsDialogs();
  void navigatorBackClosesSnackFirst();
  void toastsShowOneAfterAnother();
  void dialogKeys_data();
  void dialogKeys();
  void tabStaysInTheDialog_data();
  void tabStaysInTheDialog();
  void snackBarReadingTime_data();
  void snackBarReadingTime();
  void hoveredSnackBarStays();
  void wheelOverTheMarginsScrolls_data();
  void wheelOverTheMarginsScrolls();
  void listSheet_data();
  void listSheet();
  void popActivityCompletesWhenClosed();
  void inputSheetBodyFollowsKeyboard();
  void appBarChromeRoom_data();
  void appBarChromeRoom();
  void pantryItemText_data();
  void pantryItemText();
  void floatMenuDrawsDeleteInTheDeleteStyle();
  void topSnackBarLeavesTheHeaderFree();
  void topSnackBarKeepsClearOfRailAndColumn_data();
  void topSnackBarKeepsClearOfRailAndColumn();
  void enterPressesTheFocusedButton_data();
  void enterPressesTheFocusedButton();
  void aDialogHidesTheTooltipUnderIt();
};

// The rows pin the switch to exactly 720: at 720 and at 1000 the card is 500 wide, while one less
// gives 719 - 80 = 639.
void TestKit::messageDialogWidth_data() {
  QTest::addColumn<qreal>("width");
  QTest::addColumn<qreal>("dialogWidth");
  QTest::newRow("720") << 720.0 << 500.0;
  QTest::newRow("1000") << 1000.0 << 500.0;
  QTest::newRow("719") << 719.0 << 639.0;
}

void TestKit::messageDialogWidth() {
  QFETCH(qreal, width);
  QFETCH(qreal, dialogWidth);
  auto l = layer(width);
  QVERIFY(l->host);
  // The show calls return the id of the new route, or -1 when nothing was opened. The id is what
  // isActive() and barrierTapped() take later.
  QVERIFY(l->kit().showMyDialog(u"t"_s, u"c"_s, actions(*l->harness, 2)) >= 0);
  l->harness->settle();
  QQuickItem* card = findItem(l->item, u"messageDialog"_s);
  QVERIFY(card);
  QCOMPARE(card->width(), dialogWidth);
  QVERIFY(findItem(l->item, u"dialogContent"_s));
  QVERIFY(findItem(l->item, u"dialogButton1"_s));
  QVERIFY(l->host->isKitDialogOnTop());
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

// The number of actions chooses the layout. With two, messageDialogWidth finds the content and a
// row of buttons; with three, an option list takes the place of both, and the content string
// passed in is not shown at all.
void TestKit::threeActionsAreAList() {
  auto l = layer(800);
  l->kit().showMyDialog(u"t"_s, u"hidden"_s, actions(*l->harness, 3));
  l->harness->settle();
  QVERIFY(findItem(l->item, u"optionList"_s));
  QVERIFY(!findItem(l->item, u"dialogContent"_s));
  QVERIFY(!findItem(l->item, u"dialogButtons"_s));
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::loadingHandleClosedBeforeFirstFrame() {
  auto l = layer(800);
  auto* handle = l->kit().newLoadingHandle();
  // There is no settle between this and the close, so the handle is closed while its route exists
  // but its QML may not. The route must still go away instead of appearing later with nobody left
  // to close it.
  QVERIFY(l->kit().showLoadDialog(handle) >= 0);
  handle->close();  // before anything was built or drawn
  // Polled, because the removal may need a turn of the event loop. The handle is deleted only
  // after this, and the test that asked for it is the one to delete it.
  QTRY_VERIFY(l->host->routes().isEmpty());
  QVERIFY(handle->isClosed());
  delete handle;
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::loadingHandleRemovesOnlyItsOwn() {
  auto l = layer(800);
  auto* handle = l->kit().newLoadingHandle();
  // The second argument asks for the cancel button, which is looked up below.
  // backLeavesLoadingDialog passes false and checks that the button is missing.
  const int loading = l->kit().showLoadDialog(handle, true);
  l->harness->settle();
  QVERIFY(findItem(l->item, u"loadingCancel"_s));
  // A route above it stays when the handle closes the loading dialog under it.
  DialogHost::Route above;
  above.component = QUrl(u"qrc:/qt/qml/Savorlark/view/kit/MyDialogContent.qml"_s);
  // Pushed on the host directly and not through the kit, so the loading route is no longer on top
  // when its handle closes. Closing by "remove the top route" would take this one instead and fail
  // the checks below.
  const int top = l->host->push(above);
  l->harness->settle();
  handle->close();
  QVERIFY(!l->host->isActive(loading));
  QVERIFY(l->host->isActive(top));
  QCOMPARE(l->host->routes().size(), 1);
  delete handle;
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::noLoadingDialogOverMessageDialog() {
  auto l = layer(800);
  const int message = l->kit().showMyDialog(u"t"_s, u"c"_s, actions(*l->harness, 2));
  auto* handle = l->kit().newLoadingHandle();
  // A loading dialog is refused while a message is open, and the -1 leaves the handle without a
  // route. Closing such a handle must then do nothing: the message stays active and the host still
  // has its single route.
  QCOMPARE(l->kit().showLoadDialog(handle), -1);
  handle->close();
  QVERIFY(l->host->isActive(message));
  QCOMPARE(l->host->routes().size(), 1);
  delete handle;
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::backLeavesLoadingDialog() {
  auto l = layer(800);
  const int loading = l->kit().showLoadDialog(nullptr, false);
  l->harness->settle();
  QVERIFY(!findItem(l->item, u"loadingCancel"_s));
  // The three ways a user can dismiss a dialog are tried in turn: back, a tap on the barrier and
  // Escape. None may remove a loading dialog, since the work behind it is still running; the
  // closeDialog call from code below does remove it. The null handle shows that a loading dialog
  // can be opened without one.
  l->host->back();
  l->host->barrierTapped(loading);
  l->host->escapePressed(loading);
  QVERIFY(l->host->isActive(loading));
  l->kit().closeDialog();
  QVERIFY(!l->host->isActive(loading));
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::closeDialogClearsOverlayBar() {
  auto l = layer(800);
  const int message = l->kit().showMyDialog(u"t"_s, u"c"_s, actions(*l->harness, 2));
  // The spy's argument 0 is the route id and argument 1 the result. Closing just the snack bar
  // must not emit closed, which is why the count is still 1 after the back, a second bar and
  // closeDialog(true) together.
  QSignalSpy closed(&l->kit(), &DialogKit::closed);
  l->kit().showSnackBar(u"saved"_s);
  QTRY_VERIFY(l->host->hasOverlaySnack());
  // Back closes the bar first and leaves the dialog.
  l->host->back();
  QVERIFY(!l->host->hasOverlaySnack());
  QVERIFY(l->host->isActive(message));
  l->kit().showSnackBar(u"again"_s);
  QTRY_VERIFY(l->host->hasOverlaySnack());
  // closeDialog removes the bar and the dialog in one call and hands its argument on as the
  // dialog's result. The kit's back(), used further down, differs in that it leaves the bar
  // showing.
  l->kit().closeDialog(true);
  QVERIFY(!l->host->hasOverlaySnack());
  QVERIFY(!l->host->isActive(message));
  QCOMPARE(closed.count(), 1);
  QCOMPARE(closed.at(0).at(1).value<QVariant>(), QVariant(true));
  // A dialog's own close (its cancel button's DialogKit.back) closes the dialog under a showing
  // bar, with its result, and leaves the bar.
  const int sheet = l->kit().showMyDialog(u"t"_s, u"c"_s, actions(*l->harness, 2));
  l->kit().showSnackBar(u"still here"_s);
  QTRY_VERIFY(l->host->hasOverlaySnack());
  l->kit().back(u"cancelled"_s);
  QVERIFY(!l->host->isActive(sheet));
  QVERIFY(l->host->hasOverlaySnack());
  QCOMPARE(closed.count(), 2);
  QCOMPARE(closed.at(1).at(1).value<QVariant>(), QVariant(u"cancelled"_s));
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::snackBarPlacement_data() {
  QTest::addColumn<qreal>("width");
  QTest::addColumn<bool>("overlay");
  QTest::addColumn<bool>("action");
  // For the snack bar 720 still counts as narrow and 721 is the first wide window. The message
  // dialog draws the line on the other side, where 720 is already wide, so the two limits must not
  // be merged into one comparison.
  QTest::newRow("720 page bar") << 720.0 << false << false;
  QTest::newRow("721 overlay at the top") << 721.0 << true << false;
  // The page bar shows no button, so an action needs the overlay.
  QTest::newRow("720 with an action: overlay at the bottom") << 720.0 << true << true;
}

void TestKit::snackBarPlacement() {
  QFETCH(qreal, width);
  QFETCH(bool, overlay);
  QFETCH(bool, action);
  auto l = layer(width);
  // The asked 3 seconds are less than the reading time of the text, so readingMs decides below. By
  // the figures in snackBarReadingTime_data, four characters give 4000 + 4 * 60 = 4240 ms.
  QVariantMap options{{u"duration"_s, 3}, {u"snackBarColor"_s, 1}};
  if (action) options.insert(u"actionText"_s, u"查看"_s);
  l->kit().showSnackBar(u"添加成功"_s, options);
  if (overlay) {
    QTRY_VERIFY(l->host->hasOverlaySnack());
    // The overlay serves both widths, but its place depends on the width: at 721 the bar stands at
    // the top, and at 720, where just the action brought it here, at the bottom.
    QCOMPARE(l->host->snack().value(u"position"_s).toString(), width > 720 ? u"top"_s : u"bottom"_s);
    if (action) {
      QCOMPARE(l->host->snack().value(u"actionText"_s).toString(), u"查看"_s);
      QVERIFY(l->host->pageSnack().isEmpty());
      SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
      return;
    }
    QCOMPARE(l->host->snack().value(u"displayMs"_s).toInt(), snack_timing::readingMs(u"添加成功"_s));
    QCOMPARE(l->host->snack().value(u"background"_s).value<QColor>(), QColor(0xFFF9A825));
    // A message shows in one place at a time, so the overlay's bar leaves the page's snack map
    // empty. The narrow case below checks the same the other way round.
    QVERIFY(l->host->pageSnack().isEmpty());
    QTRY_VERIFY(findItem(l->item, u"overlaySnackBar"_s));
    // Below the app bar band (56), 8 off it.
    QCOMPARE(findItem(l->item, u"overlaySnackBar"_s)->y(), 64.0);
  } else {
    QVERIFY(!l->host->hasOverlaySnack());
    // Read at once, without the polling used for the overlay bar: the page bar's map is expected
    // to be filled by the time showSnackBar returns.
    QCOMPARE(l->host->pageSnack().value(u"displayMs"_s).toInt(), snack_timing::readingMs(u"添加成功"_s));
    QVERIFY(findItem(l->item, u"pageSnackBar"_s));
  }
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

// Every kind of the kit's dialogs, opened from QML: the keyboard starts in its field or on
// its default button (which shows its ring), Enter does what that button does, Esc closes
// it without its action; the loading dialog answers neither.
void TestKit::dialogKeys_data() {
  // afterEnter lists the notes in the order they must arrive, and an empty list means that Enter
  // does nothing and the dialog stays. typed is entered before the key is pressed, and matters
  // just for the text field.
  QTest::addColumn<QString>("kind");
  QTest::addColumn<QString>("focus");  // objectName of the item with the keyboard
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QStringList>("afterEnter");
  QTest::addColumn<bool>("escCloses");
  QTest::newRow("message: the last button") << u"message"_s << u"dialogButton1"_s << QString()
                                            << QStringList{u"yes"_s, u"closed"_s} << true;
  QTest::newRow("message: the highlighted button")
      << u"highlighted"_s << u"dialogButton0"_s << QString() << QStringList{u"ok"_s, u"closed"_s} << true;
  // A deleting dialog starts on the other button: Enter alone never deletes.
  QTest::newRow("message: deleting, even highlighted")
      << u"delete"_s << u"dialogButton0"_s << QString() << QStringList{u"cancel"_s, u"closed"_s} << true;
  QTest::newRow("message: removing in the accent style")
      << u"removes"_s << u"dialogButton0"_s << QString() << QStringList{u"cancel"_s, u"closed"_s} << true;
  // The callback notes the text and returns null, which lets the dialog close, so "closed" follows
  // the text. textDialogFlow covers an answer that arrives later and a text that is refused.
  QTest::newRow("text field") << u"text"_s << u"dialogField"_s << u"abc"_s
                              << QStringList{u"text:abc"_s, u"closed"_s} << true;
  // It confirms a removal: it starts on "取消" as a deleting message does.
  QTest::newRow("check box") << u"checkbox"_s << u"checkboxDialogCancel"_s << QString()
                             << QStringList{u"closed"_s} << true;
  // The note has the chosen item's label because the sheet passes the item itself as the result
  // and the QML handler reads selectShowName from it. The other kinds give results without that
  // property and are noted as plain "closed".
  QTest::newRow("chooser sheet") << u"choice"_s << u"chip0"_s << QString() << QStringList{u"closed:a"_s} << true;
  // The order is the reverse of a message's. A row of this sheet closes the sheet first and then
  // runs its action, while a message's action runs first and closes the dialog itself.
  QTest::newRow("action list") << u"actions"_s << u"sheetRow0"_s << QString()
                               << QStringList{u"closed"_s, u"one"_s} << true;
  QTest::newRow("loading: the route itself")
      << u"loading"_s << u"dialogRoute"_s << QString() << QStringList() << false;
}

void TestKit::dialogKeys() {
  QFETCH(QString, kind);
  QFETCH(QString, focus);
  QFETCH(QString, typed);
  QFETCH(QStringList, afterEnter);
  QFETCH(bool, escCloses);
  // Each key gets a new layer, since either of them normally uses the dialog up. The focus is
  // checked again both times, before any key is sent.
  for (const bool enter : {true, false}) {
    QVariant route;
    auto l = openerLayer(kind, route);
    QVERIFY2(l->item && route.toInt() >= 0, qPrintable(l->harness->problems().join(u'\n')));
    QQuickWindow* window = l->item->window();
    QQuickItem* focused = window->activeFocusItem();
    QVERIFY(focused);
    QCOMPARE(focused->objectName(), focus);
    // A kit button shows its ring.
    if (focused->property("dialogDefault").isValid())
      QVERIFY(QmlPageHarness::findItem(focused, u"focusRing"_s)->isVisible());
    // toLatin1 is enough here because the one typed text in the rows is "abc".
    for (const QChar c : typed) QTest::keyClick(window, c.toLatin1());
    // A lambda and not a copied list, so that QTRY_COMPARE reads the QML log anew on each try. The
    // log can still grow after the key, for example when an action runs once its sheet has closed.
    const auto log = [&] { return l->item->property("log").toStringList(); };
    if (enter) {
      QTest::keyClick(window, Qt::Key_Return);
      l->harness->settle();
      QTRY_COMPARE(log(), afterEnter);
      // An empty list of notes stands for a dialog that does not answer Enter, so the route is
      // expected to be active exactly then.
      QCOMPARE(l->host->isActive(route.toInt()), afterEnter.isEmpty());
    } else {
      QTest::keyClick(window, Qt::Key_Escape);
      l->harness->settle();
      QCOMPARE(log(), escCloses ? QStringList{u"closed"_s} : QStringList());
      QCOMPARE(l->host->isActive(route.toInt()), !escCloses);
    }
    // The loading dialog outlasts both keys, so it is closed from code before the problems are
    // checked.
    if (l->host->isActive(route.toInt())) l->kit().closeDialog();
    SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
  }
}

// Tab and Shift+Tab go round the dialog's own controls: they went on to the page under the
// barrier (Enter then pressed a button there), and a list sheet without stops gave the
// first Tab to the page. The action list's rows were no stops at all.
void TestKit::tabStaysInTheDialog_data() {
  // stops counts the controls that Tab can reach inside the dialog. The text field and check box
  // rows have 3, one more than their two buttons. The list row has 0, which covers a dialog that
  // must hold the keyboard with no control to give it to.
  QTest::addColumn<QString>("kind");
  QTest::addColumn<int>("stops");  // the dialog's own Tab stops
  QTest::newRow("message") << u"message"_s << 2;
  QTest::newRow("text field") << u"text"_s << 3;
  QTest::newRow("check box") << u"checkbox"_s << 3;
  QTest::newRow("chooser sheet") << u"choice"_s << 2;
  QTest::newRow("action list: its rows and cancel") << u"actions"_s << 3;
  QTest::newRow("list without stops") << u"list"_s << 0;
}

void TestKit::tabStaysInTheDialog() {
  QFETCH(QString, kind);
  QFETCH(int, stops);
  QVariant route;
  auto l = openerLayer(kind, route);
  QVERIFY2(l->item && route.toInt() >= 0, qPrintable(l->harness->problems().join(u'\n')));
  QQuickWindow* window = l->item->window();
  QQuickItem* dialog = findItem(l->item, u"dialogRoute"_s);
  QVERIFY(dialog);
  // The route item itself counts as inside. A dialog without stops can keep the focus only there,
  // and the test must accept that while still failing on anything in the page below.
  const auto inDialog = [&](QQuickItem* f) { return f && (f == dialog || dialog->isAncestorOf(f)); };
  QVERIFY(inDialog(window->activeFocusItem()));
  QSet<QQuickItem*> seen;
  for (const Qt::KeyboardModifiers mods : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
    // Enough presses to go round twice and a little further: with 2 stops that is 6 in each
    // direction. With 0 stops there are still 2 presses each way, so the empty list is tested and
    // not skipped.
    for (int i = 0; i < 2 * stops + 2; ++i) {
      QTest::keyClick(window, Qt::Key_Tab, mods);
      l->harness->settle();
      QQuickItem* f = window->activeFocusItem();
      QVERIFY2(inDialog(f), qPrintable(u"Tab %1 went to %2"_s.arg(i).arg(f ? f->objectName() : u"nothing"_s)));
      // Just real Tab stops are counted. An item that holds the focus without being a stop may be
      // met on the way, and counting it would make the total too high.
      if (f->activeFocusOnTab()) seen.insert(f);
    }
  }
  // Round all of them, both ways.
  QCOMPARE(int(seen.size()), stops);
  l->kit().closeDialog();
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::snackBarReadingTime_data() {
  QTest::addColumn<double>("duration");
  QTest::addColumn<QString>("message");
  QTest::addColumn<int>("displayMs");
  QTest::newRow("short text: four seconds and its reading") << 1.5 << u"已保存"_s << 4000 + 3 * 60;
  QTest::newRow("a sentence") << 1.5 << QString(50, u'x') << 4000 + 50 * 60;
  QTest::newRow("a longer asked duration") << 9.5 << u"已保存"_s << 10000;
}

void TestKit::snackBarReadingTime() {
  QFETCH(double, duration);
  QFETCH(QString, message);
  QFETCH(int, displayMs);
  // One width on each side of 720, so every row is checked for the page bar and for the overlay
  // bar. Both have to arrive at the same time.
  for (const qreal width : {400.0, 800.0}) {
    auto l = layer(width);
    l->kit().showSnackBar(message, {{u"duration"_s, duration}});
    if (width > 720) {
      QTRY_VERIFY(l->host->hasOverlaySnack());
      QCOMPARE(l->host->snack().value(u"displayMs"_s).toInt(), displayMs);
    } else {
      QCOMPARE(l->host->pageSnack().value(u"displayMs"_s).toInt(), displayMs);
    }
    SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
  }
}

// A bar under the pointer outlasts its time and goes once the pointer has left.
void TestKit::hoveredSnackBarStays() {
  auto l = layer(800);
  // The layer sets just the width. The height is needed here because the pointer is later parked
  // at y 500, which has to lie inside the window and clear of the bar near the top.
  l->item->setHeight(600);
  // A duration of 0 leaves the reading time in charge: two characters give 4000 + 2 * 60 = 4120
  // ms, and the wait below adds 300 to go safely past it.
  l->kit().showSnackBar(u"ok"_s, {{u"duration"_s, 0.0}});
  QTRY_VERIFY(findItem(l->item, u"overlaySnackBar"_s));
  QQuickItem* bar = findItem(l->item, u"overlaySnackBar"_s);
  QQuickWindow* window = l->item->window();
  const QPoint on = bar->mapToScene(QPointF(bar->width() / 2, bar->height() / 2)).toPoint();
  QTest::mouseMove(window, on);
  // Waiting until the bar has noticed the pointer matters. Were the long wait to start earlier,
  // the bar could run out of time before it was ever hovered.
  QTRY_VERIFY(findItem(l->item, u"overlaySnackHover"_s)->property("containsMouse").toBool());
  QTest::qWait(snack_timing::readingMs(u"ok"_s) + 300);  // must not go: hovered past its reading time
  QVERIFY(l->host->hasOverlaySnack());
  QTest::mouseMove(window, QPoint(on.x(), 500));
  // It then shows for what was left of its time when the pointer came.
  QTRY_VERIFY_WITH_TIMEOUT(!l->host->hasOverlaySnack(), snack_timing::readingMs(u"ok"_s) + 1500);
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

// The wheel over the side margins of a page held to a width scrolls the page's view as over
// the view itself, a notch at a time, and never past its ends: a view in the page, or the view
// the page itself lies in (the editor's).
void TestKit::wheelOverTheMarginsScrolls_data() {
  QTest::addColumn<qreal>("x");
  QTest::addColumn<bool>("inView");  // the held page inside the view (the editor) or the view in it
  QTest::newRow("over the column") << 200.0 << false;
  QTest::newRow("left margin") << 20.0 << false;
  QTest::newRow("right margin") << 380.0 << false;
  QTest::newRow("page in its view, over the column") << 200.0 << true;
  QTest::newRow("page in its view, left margin") << 20.0 << true;
}
void TestKit::wheelOverTheMarginsScrolls() {
  // x is measured in the 400 wide page, whose column is held to 200. In the middle of the page the
  // column covers 100 to 300, so 200 lies over it and 20 and 380 lie in the margins.
  QFETCH(qreal, x);
  QFETCH(bool, inView);
  QmlPageHarness harness;
  auto root = harness.loadText(inView ? R"(
import QtQuick
import Savorlark
Flickable {
    objectName: "marginList"
    width: 400
    height: 500
    contentHeight: 4000
    boundsBehavior: Flickable.StopAtBounds
    DesktopLimitSizePager {
        width: 400
        height: 4000
        maxWidth: 200
        Column {
            width: 200
            Repeater {
                model: 100
                Rectangle { width: 200; height: 40; color: index % 2 ? "grey" : "white" }
            }
        }
    }
}
)"
                                       : R"(
import QtQuick
import Savorlark
DesktopLimitSizePager {
    width: 400
    height: 500
    maxWidth: 200
    ListView {
        objectName: "marginList"
        width: parent.width
        height: parent.height
        model: 100
        delegate: Rectangle { width: 200; height: 40; color: index % 2 ? "grey" : "white" }
    }
}
)");
  auto* item = qobject_cast<QQuickItem*>(root.get());
  QVERIFY2(item, qPrintable(harness.problems().join(u'\n')));
  harness.settle();
  // findChild looks at descendants and not at the object it is called on. In the editor's
  // arrangement the view is the root itself, so the root's own name has to be tried first.
  auto* list = item->objectName() == u"marginList"_s ? item : item->findChild<QQuickItem*>(u"marginList"_s);
  QVERIFY(list);
  QQuickWindow* window = item->window();
  const QPointF at = item->mapToScene(QPointF(x, 250));
  // Positive notches scroll down. One notch is 120 in Qt's angle units, and a turn towards the
  // user is negative, hence the minus sign. The pixel delta is left empty, as with an ordinary
  // mouse wheel, so the view has to work from the angle.
  const auto turn = [&](int notches) {
    QWheelEvent wheel(at, window->mapToGlobal(at), QPoint(), QPoint(0, -120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QGuiApplication::sendEvent(window, &wheel);
  };
  turn(3);
  QTRY_VERIFY(list->property("contentY").toReal() > 10);
  // contentY still changes while the view glides, so the test waits for it to rest before it turns
  // the wheel again.
  QTRY_VERIFY(!list->property("moving").toBool());
  // Far past the end, then back past the start: the view stops at its bounds.
  const qreal last = list->property("contentHeight").toReal() - list->height();
  for (int i = 0; i < 40; ++i) turn(5);
  QTRY_COMPARE(list->property("contentY").toReal(), last);
  QTRY_VERIFY(!list->property("moving").toBool());
  for (int i = 0; i < 40; ++i) turn(-5);
  QTRY_COMPARE(list->property("contentY").toReal(), 0.0);
  SL_VERIFY_NO_QML_PROBLEMS(harness);
}

void TestKit::textDialogFlow() {
  auto l = layer(800);
  // Shared between the script callbacks and the test. validated collects the texts the validation
  // was asked about, and resolve keeps the promise's resolver, so the test decides when the store
  // has finished and can look at the dialog while it is busy.
  QJSValue state = l->harness->engine().evaluate(u"({ validated: [], resolve: null })"_s);
  // The callbacks name state as a free variable and look it up when they run, so it has to be on
  // the global object before the dialog calls them.
  l->harness->engine().globalObject().setProperty(u"state"_s, state);
  // The validation returns null to accept and a text to refuse. It accepts nothing but two spaces,
  // so "x" is refused with "bad".
  const QJSValue validation =
      l->harness->engine().evaluate(u"(function(t) { state.validated.push(t); return t === '  ' ? null : 'bad' })"_s);
  const QJSValue onOk = l->harness->engine().evaluate(
      u"(function(t, c) { return new Promise(function(res) { state.resolve = res }) })"_s);
  l->kit().showTextFieldCheckboxDialog(u"名称"_s, onOk, {{u"validationCallback"_s, QVariant::fromValue(validation)}});
  l->harness->settle();
  QQuickItem* dialog = findItem(l->item, u"textInputDialog"_s);
  QVERIFY(dialog);
  // The logic object is not a visual item, so findItem cannot reach it. It is looked up by type
  // among the object descendants of the dialog's parent item.
  auto* logic = dialog->parentItem()->findChild<TextInputDialogLogic*>();
  QVERIFY(logic);
  logic->confirm();
  QCOMPARE(logic->errorText(), u"内容为空"_s);
  // Any change of the text clears the old error, before the next confirm has judged the new text.
  logic->setText(u"a"_s);
  QVERIFY(logic->errorText().isEmpty());
  logic->setText(u"x"_s);
  logic->confirm();
  QCOMPARE(logic->errorText(), u"bad"_s);
  // A refused text must not start the store: the dialog stays usable and the user can correct the
  // text.
  QVERIFY(!logic->busy());
  // Spaces pass the empty test and reach the validation, then the store runs busy.
  logic->setText(u"  "_s);
  logic->confirm();
  // Index 1, because index 0 is "x". The first confirm, with an empty text, was refused before the
  // validation was called, and setText alone does not call it, so neither left an entry.
  QCOMPARE(state.property(u"validated"_s).property(1).toString(), u"  "_s);
  QVERIFY(logic->busy());
  l->harness->settle();
  // Both buttons are off while the store runs, so the dialog can neither store twice nor be
  // cancelled under a write in progress.
  QVERIFY(!findItem(l->item, u"dialogOk"_s)->isEnabled());
  QVERIFY(!findItem(l->item, u"dialogCancel"_s)->isEnabled());
  // The store's empty answer closes the dialog.
  state.property(u"resolve"_s).call({QJSValue(u""_s)});
  // Handlers of a promise run after the resolver has returned, so the closing is awaited and not
  // checked at once.
  QTRY_VERIFY(l->host->routes().isEmpty());
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::privacyStoreFailure() {
  auto l = layer(800);
  // Put in place before the dialog opens, so that its logic works with the store that throws.
  l->harness->provide<IKvData>(std::make_shared<FailingKvData>());
  const int route = l->kit().showAllowPrivacy();
  l->harness->settle();
  QQuickItem* dialog = findItem(l->item, u"privacyDialog"_s);
  QVERIFY(dialog);
  auto* logic = dialog->parentItem()->findChild<PrivacyDialogLogic*>();
  QVERIFY(logic);
  QVERIFY(!logic->isUpdate());
  logic->agree();
  QTRY_COMPARE(logic->errorText(), u"保存失败,请稍后再试"_s);
  // After a failed save the dialog has to be ready for another try: saving is off again, the route
  // is still active and the agree button is enabled. If saving stayed on, the user would be stuck,
  // since back and the barrier do not close this dialog.
  QVERIFY(!logic->saving());
  QVERIFY(l->host->isActive(route));
  l->harness->settle();
  QVERIFY(findItem(l->item, u"privacyError"_s));
  QVERIFY(findItem(l->item, u"privacyAgree"_s)->isEnabled());
  // Back and the barrier leave it open.
  l->host->back();
  l->host->barrierTapped(route);
  QVERIFY(l->host->isActive(route));
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

// German's long title and link names wrap inside the card of a narrow window instead of
// running past its edge.
void TestKit::privacyTextsStayInTheCard() {
  // Declared before the layer, so it is destroyed after it and the translation lasts as long as
  // the QML that shows its texts. It has to be installed before the dialog is built for the German
  // texts to be laid out.
  AppTranslation german;
  german.install(u"de_DE"_s);
  auto l = layer(400);
  l->item->setHeight(700);
  l->kit().showAllowPrivacy();
  l->harness->settle();
  QQuickItem* card = findItem(l->item, u"privacyDialog"_s);
  QVERIFY(card);
  // The window's 400 less 32, the same width sheetSizes expects for a standard sheet in a window
  // of 400.
  QCOMPARE(card->width(), 368.0);
  int texts = 0;
  QStringList outside;
  // Visits the card's visible descendants and notes each text whose right edge passes the padding.
  // The card is 368 wide and its padding 24, so the limit is 344, plus 0.5 for rounding. A
  // std::function is used because the lambda calls itself.
  const std::function<void(QQuickItem*)> check = [&](QQuickItem* item) {
    for (QQuickItem* child : item->childItems()) {
      if (!child->isVisible()) continue;
      if (child->inherits("QQuickText")) {
        ++texts;
        const QRectF box = child->mapRectToItem(card, QRectF(0, 0, child->width(), child->height()));
        if (box.right() > card->width() - 24 + 0.5) outside << child->property("text").toString();
      }
      check(child);
    }
  };
  const auto allInside = [&] {
    // Reset on every call, since QTRY runs this again and again. Without it, texts that stuck out
    // in an early layout would still be listed after the layout had settled.
    texts = 0;
    outside.clear();
    check(card);
    return outside.isEmpty();
  };
  // The links' row is laid out again once the buttons have their final widths; on a busy
  // machine that can be a polish later than the settle.
  QTRY_VERIFY2(allInside(), qPrintable(outside.join(u" | "_s)));
  // Makes sure the walk met the dialog's texts. With none found, the list of outside texts would
  // be empty and the check above would pass without having looked at anything.
  QVERIFY(texts >= 5);  // title, body, two links, two buttons
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::privacyAgreementTime() {
  // The agreement is stored with the current time, unless the policy is newer than the clock: then
  // it is one past the policy, 5000 + 1 = 5001 at a clock of 1000. That way an agreement always
  // counts as later than the policy it was given for.
  QCOMPARE(PrivacyDialogLogic::agreementTime(1000, 0), 1000);
  QCOMPARE(PrivacyDialogLogic::agreementTime(1000, 5000), 5001);
}

// The dialog's state over the store it is given: an earlier agreement makes it an update,
// the policy time comes from the store, agreeing stores a time after it; without a store
// agreeing fails visibly.
void TestKit::privacyOverItsStore() {
  QmlPageHarness harness;
  CardWorld world;
  BaseKvDataData& store = *harness.env().services().baseKvData;
  // The test clock's microseconds become milliseconds, and 60000 puts the policy one minute ahead
  // of that clock. This forces the branch of agreementTime where the clock is behind the policy.
  const qint64 policyMs = TestEnv::kDefaultNowUs / 1000 + 60000;  // a policy from the future
  runTask(store.allowPrivacyTimeSet(5));
  runTask(store.updatePrivacyTimeSet(policyMs));

  PrivacyDialogLogic logic;
  Timekeeper clock;
  logic.setProperty("clock", QVariant::fromValue(&clock));
  QVERIFY(!logic.isUpdate());
  // isUpdate is false until the store arrives and true straight after, because the store already
  // holds an agreement, the 5 written above.
  logic.setStore(&store);
  QVERIFY(logic.isUpdate());
  QCOMPARE(logic.updatePrivacyTime(), policyMs);
  QSignalSpy agreed(&logic, &PrivacyDialogLogic::agreed);
  logic.agree();
  QTRY_COMPARE(agreed.size(), 1);
  // The clock is a minute behind the policy, so the stored time comes from the policy plus one and
  // not from the clock.
  QCOMPARE(store.allowPrivacyTime(), policyMs + 1);
  QVERIFY(logic.errorText().isEmpty());

  // With no store set there is nowhere to save to. agree() must then end in the same message as a
  // failed write, with saving switched off, and not appear to succeed.
  PrivacyDialogLogic storeless;
  storeless.agree();
  QTRY_COMPARE(storeless.errorText(), u"保存失败,请稍后再试"_s);
  QVERIFY(!storeless.saving());
}

// A standard sheet takes the window less 32 (400 - 32 = 368) until it reaches 420. The fixed-size
// rows are written as content plus 48 for the frame: 450 + 48 = 498 in a window of 600 and 500 +
// 48 = 548 in one of 1000.
void TestKit::sheetSizes_data() {
  QTest::addColumn<qreal>("width");
  QTest::addColumn<bool>("noScroll");
  QTest::addColumn<qreal>("maxWidth");
  QTest::newRow("narrow standard") << 400.0 << false << 368.0;
  QTest::newRow("wide standard") << 1000.0 << false << 420.0;
  QTest::newRow("600 fixed-size") << 600.0 << true << 450.0 + 48;
  QTest::newRow("1000 fixed-size") << 1000.0 << true << 500.0 + 48;
}

void TestKit::sheetSizes() {
  QFETCH(qreal, width);
  QFETCH(bool, noScroll);
  QFETCH(qreal, maxWidth);
  auto l = layer(width);
  // The body is a small divider, far below either minimum height, so the height checked below is
  // the minimum itself: 200 + 48 = 248 for the standard sheet and 100 + 48 = 148 for the
  // fixed-size one.
  const QUrl body(u"qrc:/qt/qml/Savorlark/view/widget/CommonVerticalDivider.qml"_s);
  if (noScroll)
    l->kit().showCupBottomSheetNoScroll(body);
  else
    l->kit().showCupBottomSheet(body);
  l->harness->settle();
  QQuickItem* panel = findItem(l->item, u"sheetPanel"_s);
  QVERIFY(panel);
  QCOMPARE(panel->width(), maxWidth);
  // Short content still gets the minimum height (plus the frame padding).
  QCOMPARE(panel->height(), (noScroll ? 100.0 : 200.0) + 48);
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::chooserCompletesWithTheItem() {
  auto l = layer(800);
  QSignalSpy closed(&l->kit(), &DialogKit::closed);
  const QJSValue items =
      l->harness->engine().evaluate(u"[{selectShowName:'早餐', id: 1}, {selectShowName:'午餐', id: 2}]"_s);
  l->kit().showSelectWrapBottomSheet(items);
  l->harness->settle();
  QQuickItem* chip = findItem(l->item, u"chip1"_s);
  QVERIFY(chip);
  // Emits the chip's signal directly, without a pointer. Its handlers run before the call returns,
  // so the result is compared without waiting.
  QMetaObject::invokeMethod(chip, "clicked");
  QCOMPARE(closed.count(), 1);
  // The result is the whole item that was passed in, so its own fields survive: chip1 is the
  // second item and brings back id 2, which the sheet itself does not show.
  QCOMPARE(closed.at(0).at(1).value<QVariant>().toMap().value(u"id"_s).toInt(), 2);
  QVERIFY(l->host->routes().isEmpty());
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::emptyTagChooser() {
  auto l = layer(800);
  const int route = l->kit().showSelectTagBottomSheet(l->harness->engine().newArray());
  l->harness->settle();
  QQuickItem* message = findItem(l->item, u"errorMessage"_s);
  QVERIFY(message);
  QCOMPARE(message->property("text").toString(), u"没有分类，可以在「我的 - 分类」 中创建分类"_s);
  QSignalSpy closed(&l->kit(), &DialogKit::closed);
  // With no tags the sheet shows a text where the chips would be, and it can still be dismissed. A
  // tap on the barrier closes it with a null result, which a caller can tell from a choice.
  l->host->barrierTapped(route);
  QCOMPARE(closed.count(), 1);
  QVERIFY(closed.at(0).at(1).value<QVariant>().isNull());
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::actionListRows() {
  auto l = layer(800);
  // Counts the actions that ran. It stays 0 after the cancel and becomes 1 after a row, so an
  // action that ran twice or ran on cancel would show.
  QJSValue state = l->harness->engine().evaluate(u"({ ran: 0 })"_s);
  l->harness->engine().globalObject().setProperty(u"state"_s, state);
  const QJSValue items = l->harness->engine().evaluate(
      u"[{text:'编辑', onTap:function(){ state.ran++ }}, {text:'删除', isDestructive:true, onTap:function(){ state.ran++ }}]"_s);
  l->kit().showMyBottomSheetList(items, u"msg"_s, u"title"_s);
  l->harness->settle();
  QVERIFY(l->host->isBottomSheetOnTop());
  QQuickItem* row = findItem(l->item, u"sheetRow1"_s);
  QVERIFY(row);
  QCOMPARE(row->property("contentItem").value<QQuickItem*>()->property("color").value<QColor>(), QColor(u"#FF3B30"_s));
  // Cancel closes the sheet at once and runs no row's action.
  QMetaObject::invokeMethod(findItem(l->item, u"sheetCancel"_s), "clicked");
  QVERIFY(l->host->routes().isEmpty());
  QCOMPARE(state.property(u"ran"_s).toInt(), 0);
  // A row closes the sheet first, then runs its action.
  l->kit().showMyBottomSheetList(items);
  l->harness->settle();
  QMetaObject::invokeMethod(findItem(l->item, u"sheetRow0"_s), "clicked");
  QVERIFY(l->host->routes().isEmpty());
  QCOMPARE(state.property(u"ran"_s).toInt(), 1);
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::navigatorHandleClosedBeforeFirstFrame() {
  auto l = navigatorLayer();
  QVERIFY(l->host);
  auto nav = Navigator::instance();
  QCOMPARE(nav->depth(), 1);
  auto* handle = l->kit().newLoadingHandle();
  QVERIFY(l->kit().showLoadDialog(handle) >= 0);
  // With the navigator in place a dialog is a route on its stack like a page, so it adds one to
  // the depth even before anything is drawn.
  QCOMPARE(nav->depth(), 2);
  QVERIFY(nav->isKitDialogShowing());
  handle->close();  // before anything was built or drawn
  QTRY_VERIFY(l->host->routes().isEmpty());
  QCOMPARE(nav->depth(), 1);
  delete handle;
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::navigatorHandleUnderAPageRemovesOnlyItsOwn() {
  auto l = navigatorLayer();
  auto nav = Navigator::instance();
  auto* handle = l->kit().newLoadingHandle();
  const int loading = l->kit().showLoadDialog(handle, true);
  l->harness->settle();
  QVERIFY(findItem(l->item, u"loadingDialog"_s));
  // A page opened above the loading dialog covers it.
  const int page = nav->openPage(kPage);
  QVERIFY(page > 0);
  l->harness->settle();
  QVERIFY(!findItem(l->item, u"loadingDialog"_s));
  QVERIFY(!l->host->isKitDialogOnTop());
  handle->close();
  QVERIFY(!l->host->isActive(loading));
  QCOMPARE(nav->currentRouteId(), page);
  QCOMPARE(nav->depth(), 2);
  delete handle;
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::navigatorNoLoadingOverMessageAndBack() {
  auto l = navigatorLayer();
  auto nav = Navigator::instance();
  QSignalSpy closed(&l->kit(), &DialogKit::closed);
  const int message = l->kit().showMyDialog(u"t"_s, u"c"_s, actions(*l->harness, 2));
  auto* handle = l->kit().newLoadingHandle();
  QCOMPARE(l->kit().showLoadDialog(handle), -1);
  handle->close();
  QVERIFY(l->host->isActive(message));
  QCOMPARE(nav->depth(), 2);
  // The window's back (Esc) closes the message dialog, not the page under it.
  QVERIFY(nav->back());
  QVERIFY(!l->host->isActive(message));
  QCOMPARE(closed.count(), 1);
  QCOMPARE(nav->depth(), 1);
  // Back leaves a loading dialog, and the page under it.
  const int loading = l->kit().showLoadDialog(nullptr, false);
  l->harness->settle();
  nav->back();
  l->host->barrierTapped(loading);
  QVERIFY(l->host->isActive(loading));
  QCOMPARE(nav->depth(), 2);
  l->kit().closeDialog();
  QVERIFY(!l->host->isActive(loading));
  QCOMPARE(nav->depth(), 1);
  delete handle;
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::navigatorPageTakesItsDialogs() {
  auto l = navigatorLayer();
  auto nav = Navigator::instance();
  QSignalSpy closed(&l->kit(), &DialogKit::closed);
  const int page = nav->openPage(kPage);
  const int sheet = l->kit().showCupBottomSheet(QUrl(u"qrc:/qt/qml/Savorlark/view/widget/CommonVerticalDivider.qml"_s));
  l->harness->settle();
  QVERIFY(findItem(l->item, u"sheetPanel"_s));
  // The sheet was opened over this page and goes with it, although the page was removed and not
  // the sheet. Its closed signal comes with a null result, so whoever waits for the sheet is not
  // left waiting.
  QVERIFY(nav->removeRoute(page));
  QVERIFY(!l->host->isActive(sheet));
  QCOMPARE(closed.count(), 1);
  QVERIFY(closed.at(0).at(1).value<QVariant>().isNull());
  // Replacing every page closes the dialogs too.
  const int message = l->kit().showMyDialog(u"t"_s, u"c"_s, actions(*l->harness, 2));
  nav->replaceAll(kPage);
  QVERIFY(!l->host->isActive(message));
  QVERIFY(l->host->routes().isEmpty());
  l->harness->settle();
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::navigatorBackClosesSnackFirst() {
  auto l = navigatorLayer(1000);
  auto nav = Navigator::instance();
  const int message = l->kit().showMyDialog(u"t"_s, u"c"_s, actions(*l->harness, 2));
  l->kit().showSnackBar(u"saved"_s);
  QTRY_VERIFY(l->host->hasOverlaySnack());
  // One back undoes one thing: the first takes the bar and leaves the message under it. The kit's
  // back with a value then closes the message and delivers that value as its result.
  QVERIFY(nav->back());
  QVERIFY(!l->host->hasOverlaySnack());
  QVERIFY(l->host->isActive(message));
  // A chooser's pick goes back with the item as the result.
  QSignalSpy closed(&l->kit(), &DialogKit::closed);
  l->kit().back(u"picked"_s);
  QCOMPARE(closed.count(), 1);
  QCOMPARE(closed.at(0).at(1).value<QVariant>().toString(), u"picked"_s);
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::toastsShowOneAfterAnother() {
  auto l = navigatorLayer(800);
  auto nav = Navigator::instance();
  l->kit().showToast(u"first"_s);
  l->kit().showToast(u"second"_s);
  // The second toast waits in a queue: the first stays in place until it is finished.
  QCOMPARE(l->host->toast(), u"first"_s);
  QCOMPARE(l->host->toastInterval(), 1800);
  l->harness->settle();
  QQuickItem* toast = findItem(l->item, u"toast"_s);
  QVERIFY(toast);
  QVERIFY(toast->width() >= 80);
  QVERIFY(toast->height() >= 38);
  // A toast asked for on a page that has gone by its turn is dropped.
  const int page = nav->openPage(kPage);
  // This toast belongs to the page on top, which is removed while "first" still shows. The queue
  // is checked when a toast's turn comes, so after "second" the long text follows directly.
  l->kit().showToast(u"on the page"_s);
  nav->removeRoute(page);
  l->kit().showToast(QString(400, u'长'));
  // Ends the current toast by hand, as its timer would after 1800 ms, so the queue can be stepped
  // through without waiting.
  l->host->finishToast();
  QCOMPARE(l->host->toast(), u"second"_s);
  l->host->finishToast();
  QCOMPARE(l->host->toast(), QString(400, u'长'));
  l->harness->settle();
  // 400 characters would run past the window, so the toast is held to its width less 48, here 752.
  QCOMPARE(findItem(l->item, u"toast"_s)->width(), 800.0 - 48);
  l->host->finishToast();
  QVERIFY(l->host->toast().isEmpty());
  l->harness->settle();
  QVERIFY(!findItem(l->item, u"toast"_s));
  // Its own timer ends the last one.
  l->kit().showToast(u"timed"_s);
  QTRY_VERIFY_WITH_TIMEOUT(l->host->toast().isEmpty(), 4000);
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

// Rows are 40 high. Three make 120, below the minimum, so the panel is 200 + 48. A hundred make
// 4000, so the list stops at the layer's height of 600 less 100, which is 500, and the frame's 48
// come on top.
void TestKit::listSheet_data() {
  QTest::addColumn<int>("count");
  QTest::addColumn<qreal>("panelHeight");
  QTest::newRow("short list keeps the minimum") << 3 << 200.0 + 48;
  QTest::newRow("long list stops at H - 100") << 100 << 500.0 + 48;
}

void TestKit::listSheet() {
  QFETCH(int, count);
  QFETCH(qreal, panelHeight);
  auto l = navigatorLayer(800);
  // Declared after the layer, so the component is destroyed before the engine it was made with.
  QQmlComponent row(&l->harness->engine());
  row.setData(
      "import QtQuick\nRectangle { required property int index; objectName: 'row' + index; width: 100; height: 40 }",
      QUrl(u"qrc:/row.qml"_s));
  QVERIFY2(row.isReady(), qPrintable(row.errorString()));
  QSignalSpy closed(&l->kit(), &DialogKit::closed);
  const int route = l->kit().showCupBottomSheetListView(&row, count);
  l->harness->settle();
  QQuickItem* panel = findItem(l->item, u"sheetPanel"_s);
  QVERIFY(panel);
  QCOMPARE(panel->height(), panelHeight);
  auto* list = findItem(l->item, u"sheetList"_s);
  QVERIFY(list);
  QCOMPARE(list->property("contentHeight").toReal(), 40.0 * count);
  QCOMPARE(list->height(), std::min(40.0 * count, 500.0));
  // Rows are made on demand: never all hundred at once.
  QVERIFY(findItem(l->item, u"row0"_s));
  // One line for both rows of data: with 3 entries the last one, row2, must exist, while with 100
  // row99 must not have been made yet.
  QCOMPARE(findItem(l->item, QString(u"row"_s + QString::number(count - 1))) != nullptr, count == 3);
  l->host->barrierTapped(route);
  QCOMPARE(closed.count(), 1);
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::popActivityCompletesWhenClosed() {
  auto l = navigatorLayer();
  TestPop pop;
  // show() opens the sheet straight away and returns a task that stays open as long as the sheet
  // does. The route is therefore there before anyone awaits the task.
  auto shown = pop.show(l->kit());
  l->harness->settle();
  QCOMPARE(l->host->routes().size(), 1);
  QVERIFY(findItem(l->item, u"sheetPanel"_s));
  QVERIFY(!shown.isReady());
  Navigator::instance()->back();
  // Awaits the task after the navigator's back has closed the sheet. If closing did not complete
  // it, a caller that awaits a pop-up would hang here.
  runTask(std::move(shown));
  QVERIFY(l->host->routes().isEmpty());
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::inputSheetBodyFollowsKeyboard() {
  QmlPageHarness harness;
  auto root = harness.loadText(R"(
import QtQuick
import Savorlark
AutoInputBottomSheet {
    width: 300
    Rectangle { width: 300; height: 50 }
}
)");
  auto* body = qobject_cast<QQuickItem*>(root.get());
  QVERIFY(body);
  harness.settle();
  // The content's 50 plus 16 give 66; a keyboard of 300 is added on top and gives 366. The second
  // value is polled because the height need not follow at once.
  QCOMPARE(body->implicitHeight(), 50.0 + 16);
  body->setProperty("keyboardHeight", 300);
  QTRY_COMPARE(body->implicitHeight(), 50.0 + 300 + 16);
  SL_VERIFY_NO_QML_PROBLEMS(harness);
}

void TestKit::appBarChromeRoom_data() {
  QTest::addColumn<qreal>("room");
  QTest::addColumn<qreal>("topInset");
  // The first row uses the room of the platform the test runs on, which the test expects to be 0.
  // The second asks for the macOS value through its argument, so it is covered on other systems
  // too. The third has both kinds of space at once.
  QTest::newRow("no room (this desktop)") << DesktopWindowChrome::topInteractivePadding() << 0.0;
  QTest::newRow("macOS room") << DesktopWindowChrome::topInteractivePaddingOf(true) << 0.0;
  QTest::newRow("room over a screen inset") << 12.0 << 20.0;
}

void TestKit::appBarChromeRoom() {
  QFETCH(qreal, room);
  QFETCH(qreal, topInset);
  QCOMPARE(DesktopWindowChrome::topInteractivePadding(), 0.0);
  QmlPageHarness harness;
  addImages(harness);
  auto root = harness.loadText(R"(
import QtQuick
import Savorlark
MyAppBar { width: 300; title: "t" }
)");
  auto* bar = qobject_cast<QQuickItem*>(root.get());
  QVERIFY(bar);
  bar->setProperty("chromeInset", room);
  bar->setProperty("topInset", topInset);
  harness.settle();
  // The two spaces add up and do not replace each other: 12 of room over an inset of 20 give 56 +
  // 20 + 12 = 88, and the content starts at 32, below both.
  QCOMPARE(bar->implicitHeight(), 56.0 + topInset + room);
  QCOMPARE(bar->findChild<QQuickItem*>(u"appBarContent"_s)->y(), topInset + room);
  SL_VERIFY_NO_QML_PROBLEMS(harness);
}

void TestKit::pantryItemText_data() {
  QTest::addColumn<int>("state");  // 0 normal, 1 used up, 2 expired, 3 expiring
  QTest::addColumn<QString>("listType");
  QTest::addColumn<QString>("amount");
  QTest::addColumn<QString>("shown");
  QTest::addColumn<bool>("greyed");
  // For a used-up item the amount "0" is replaced by a word. Greying depends on the list as well
  // as on the state: the same item is greyed in the pantry list and not in the pop-up one.
  QTest::newRow("used up in the pantry list") << 1 << u"page"_s << u"0"_s << u"用完"_s << true;
  QTest::newRow("used up in the pop-up list") << 1 << u"pop"_s << u"0"_s << u"用完"_s << false;
  QTest::newRow("expiring") << 3 << u"page"_s << u"2 盒"_s << u"2 盒"_s << false;
  QTest::newRow("expired") << 2 << u"page"_s << u"1 袋"_s << u"1 袋"_s << false;
}

void TestKit::pantryItemText() {
  QFETCH(int, state);
  QFETCH(QString, listType);
  QFETCH(QString, amount);
  QFETCH(QString, shown);
  QFETCH(bool, greyed);
  QmlPageHarness harness;
  addImages(harness);
  auto root = harness.loadText(R"(
import QtQuick
import Savorlark
InventoryFoodTextWidget { name: "酸奶"; showExpiration: true; expirationText: "2天后过期"; remark: "冷藏" }
)");
  auto* block = qobject_cast<QQuickItem*>(root.get());
  QVERIFY(block);
  block->setProperty("itemState", state);
  block->setProperty("listType", listType);
  block->setProperty("amount", amount);
  harness.settle();
  QCOMPARE(block->findChild<QQuickItem*>(u"inventoryAmount"_s)->property("text").toString(), shown);
  QCOMPARE(block->property("greyed").toBool(), greyed);
  const ColorScheme& scheme = ServiceRegistry::global().find<ThemeModel>()->current();
  // Expired takes the theme's error colour and expiring a fixed amber, the same value the snack
  // bar test expects. The other states use the theme's secondary colour.
  const QColor expected = state == 2
                              ? QColor::fromRgba(scheme[ColorRole::error])
                              : (state == 3 ? QColor(0xFFF9A825) : QColor::fromRgba(scheme[ColorRole::secondary]));
  QCOMPARE(block->property("stateColor").value<QColor>(), expected);
  QVERIFY(block->findChild<QQuickItem*>(u"inventoryExpiry"_s)->isVisible());
  QVERIFY(block->findChild<QQuickItem*>(u"inventoryRemark"_s)->isVisible());
  SL_VERIFY_NO_QML_PROBLEMS(harness);
}

// The long-press menu draws "删除" in the error colour and every other item in on-surface.
void TestKit::floatMenuDrawsDeleteInTheDeleteStyle() {
  QmlPageHarness h;
  auto root = h.loadText(R"(
import QtQuick
import Savorlark
Item {
    width: 800; height: 600
    property color errorColour: Theme.colors.error
    property color textColour: Theme.colors.onSurface
    property alias menu: menu
    FloatMenu { id: menu; labels: ["编辑", "删除"] }
}
)");
  QVERIFY2(root, qPrintable(h.problems().join(u'\n')));
  auto* item = qobject_cast<QQuickItem*>(root.get());
  auto* menu = qvariant_cast<QObject*>(item->property("menu"));
  QMetaObject::invokeMethod(menu, "popupAt", Q_ARG(QVariant, QVariant(QPointF(100, 100))));
  h.settle();
  // The search starts at the window's content item and not at the loaded root, because a pop-up's
  // items are placed in the window's overlay and are not children of the item that declares it.
  QQuickItem* overlay = item->window()->contentItem();
  // The menu's entry of that label.
  const auto entry = [overlay](const QString& label) -> QQuickItem* {
    QList<QQuickItem*> stack{overlay};
    while (!stack.isEmpty()) {
      QQuickItem* i = stack.takeLast();
      if (i->objectName() == u"floatMenuItem"_s && i->property("modelData").toString() == label) return i;
      stack << i->childItems();
    }
    return nullptr;
  };
  QQuickItem* remove = nullptr;
  // The entries are made when the menu opens, so the lookup is part of the polled condition: it is
  // repeated until the entry exists and is visible, and the last result is kept for the checks
  // below.
  QTRY_VERIFY((remove = entry(u"删除"_s)) && remove->isVisible());
  QQuickItem* edit = entry(u"编辑"_s);
  QVERIFY(edit);
  const auto colourOf = [](QQuickItem* entry) {
    return QmlPageHarness::findItem(entry, u"menuItemText"_s)->property("color").value<QColor>();
  };
  QCOMPARE(colourOf(remove), item->property("errorColour").value<QColor>());
  QCOMPARE(colourOf(edit), item->property("textColour").value<QColor>());
  // If the theme gave both roles the same colour, the two comparisons above would pass even with
  // the styles swapped.
  QVERIFY(colourOf(remove) != colourOf(edit));
  SL_VERIFY_NO_QML_PROBLEMS(h);
}

// Controls of each kind a page holds; `log` names what each one did.
const QByteArray kEnterTargets = R"(
import QtQuick
import QtQuick.Controls
import Savorlark
Column {
    property var log: []
    function note(what) { log = log.concat([what]) }
    width: 400
    AppButton { objectName: "button"; text: "b"; onClicked: note("button") }
    ToolButton { objectName: "tool"; text: "t"; onClicked: note("tool") }
    TabBar {
        TabButton { objectName: "tab0"; text: "a"; onClicked: note("tab0") }
        TabButton { objectName: "tab1"; text: "b"; onClicked: note("tab1") }
    }
    AppTextField { objectName: "field"; onAccepted: note("accepted") }
    CheckBox { objectName: "check"; onClicked: note("check") }
}
)";

// On a window wide enough for the navigation rail the top snack bar keeps to the right, as
// wide as its text: it leaves the rail's labels and the middle column (the first card's
// title) in sight; a message longer than its room wraps within it.
void TestKit::topSnackBarKeepsClearOfRailAndColumn_data() {
  QTest::addColumn<QString>("message");
  QTest::newRow("short") << u"添加成功"_s;
  QTest::newRow("long") << u"已保存到相册，可以在相册中查看刚刚保存的图片"_s;
}
void TestKit::topSnackBarKeepsClearOfRailAndColumn() {
  QFETCH(QString, message);
  NavigatorWindow w;
  QVERIFY2(w.show(1280), qPrintable(w.harness->problems().join(u'\n')));
  w.open(u"pager/fallback/ComingSoonPage.qml"_s);
  w.harness->dialogs().showSnackBar(message);
  QTRY_VERIFY(w.shown(u"overlaySnackBar"_s));
  QQuickItem* snack = w.shown(u"overlaySnackBar"_s);
  w.harness->settle();
  const QRectF box = snack->mapRectToScene({0, 0, snack->width(), snack->height()});
  const double rail = AppTheme::navigationRailWidthSum(0, 1280);
  // A width of 0 would mean the window has no rail, and the limits below would then prove nothing
  // about keeping clear of it.
  QVERIFY(rail > 0);
  QCOMPARE(box.right(), 1280.0 - 24);
  QVERIFY2(box.left() >= rail + 24, qPrintable(QString::number(box.left())));
  // The column of 600 is centred in what the rail leaves, so its right edge lies at rail + (1280 -
  // rail + 600) / 2. With a rail of 80, for example, that is 80 + 900 = 980. The long text needs
  // more room than is left beside the column, so it is held just to the rail's limit and the 480
  // below.
  if (message.size() < 10) {
    // The middle column of 600 right of the rail.
    QVERIFY2(box.left() >= rail + (1280 - rail + 600) / 2.0, qPrintable(QString::number(box.left())));
  }
  QVERIFY(box.width() <= 480);
  // Closed before the problems are checked, so that warnings raised while the window goes away are
  // counted too.
  w.close();
  SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
}

// A wide window's snack bar shows at the top, below the page's app bar: its back arrow stays
// in sight and takes the press.
void TestKit::topSnackBarLeavesTheHeaderFree() {
  NavigatorWindow w;
  QVERIFY2(w.show(1000), qPrintable(w.harness->problems().join(u'\n')));
  const QUrl page = QmlPageHarness::moduleUrl(u"pager/fallback/ComingSoonPage.qml"_s);
  w.open(u"pager/fallback/ComingSoonPage.qml"_s);
  // A second page on the stack gives the back arrow something to go back to; the depth of 2 is
  // checked below.
  Navigator::instance()->openPage(page);
  w.harness->settle();
  // The boxes compared below are positions in the window, so the page's opening movement has to be
  // over before they are read.
  QVERIFY(page_input::waitStill(w.item->window()));
  QCOMPARE(Navigator::instance()->depth(), 2);
  w.harness->dialogs().showSnackBar(u"已保存到相册，可以在相册中查看刚刚保存的图片"_s);
  QTRY_VERIFY(w.shown(u"overlaySnackBar"_s));
  QQuickItem* snack = w.shown(u"overlaySnackBar"_s);
  QCOMPARE(w.dialogs->snack().value(u"position"_s).toString(), u"top"_s);
  QQuickItem* back = w.shown(u"appBarBack"_s);
  QVERIFY(back);
  // The bar is taken as the arrow's grandparent. If the arrow is nested differently in the app
  // bar, this step has to follow, or the box of another item is compared.
  QQuickItem* bar = back->parentItem()->parentItem();
  const QRectF snackBox = snack->mapRectToScene({0, 0, snack->width(), snack->height()});
  const QRectF barBox = bar->mapRectToScene({0, 0, bar->width(), bar->height()});
  QVERIFY2(snackBox.top() >= barBox.bottom(), qPrintable(u"%1 < %2"_s.arg(snackBox.top()).arg(barBox.bottom())));
  // The arrow takes the press (the back it asks for closes the showing snack bar first).
  QSignalSpy pressed(back, SIGNAL(back()));
  w.click(back);
  QTRY_COMPARE(pressed.count(), 1);
  w.close();
  SL_VERIFY_NO_QML_PROBLEMS(*w.harness);
}

void TestKit::enterPressesTheFocusedButton_data() {
  QTest::addColumn<QString>("target");
  QTest::addColumn<int>("key");
  QTest::addColumn<int>("modifiers");
  QTest::addColumn<QStringList>("log");
  // Qt reports the Enter key of the number pad as Key_Enter with the keypad modifier, unlike
  // Key_Return of the main keyboard. A handler that insists on no modifiers at all would miss it,
  // while the row with Ctrl must still be refused.
  const int keypad = Qt::KeypadModifier;
  QTest::newRow("button, Return") << u"button"_s << int(Qt::Key_Return) << 0 << QStringList{u"button"_s};
  QTest::newRow("button, keypad Enter") << u"button"_s << int(Qt::Key_Enter) << keypad << QStringList{u"button"_s};
  QTest::newRow("tool button") << u"tool"_s << int(Qt::Key_Return) << 0 << QStringList{u"tool"_s};
  QTest::newRow("tab button") << u"tab1"_s << int(Qt::Key_Enter) << keypad << QStringList{u"tab1"_s};
  QTest::newRow("Ctrl+Return is not a press") << u"button"_s << int(Qt::Key_Return) << int(Qt::ControlModifier)
                                              << QStringList{};
  // A field's Enter is its own; a check box leaves Enter to the dialog around it.
  QTest::newRow("text field") << u"field"_s << int(Qt::Key_Return) << 0 << QStringList{u"accepted"_s};
  QTest::newRow("check box") << u"check"_s << int(Qt::Key_Return) << 0 << QStringList{};
}

void TestKit::enterPressesTheFocusedButton() {
  QFETCH(QString, target);
  QFETCH(int, key);
  QFETCH(int, modifiers);
  QFETCH(QStringList, log);
  QmlPageHarness h;
  auto root = h.loadText(kEnterTargets);
  auto* item = qobject_cast<QQuickItem*>(root.get());
  QVERIFY2(item, qPrintable(h.problems().join(u'\n')));
  h.settle();
  QQuickItem* control = QmlPageHarness::findItem(item, target);
  QVERIFY(control);
  // The focus is given as if Tab had brought it, the way a keyboard user arrives at the control
  // before pressing Enter.
  control->forceActiveFocus(Qt::TabFocusReason);
  QTRY_VERIFY(control->hasActiveFocus());
  QTest::keyClick(item->window(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
  QTRY_COMPARE(item->property("log").toStringList(), log);
  // For rows that expect an empty log the comparison above passes at once, so this pause is what
  // gives a wrong press the time to show. For the others it catches a second one.
  QTest::qWait(50);  // nothing more may come: time for a key handled twice
  QCOMPARE(item->property("log").toStringList(), log);
  SL_VERIFY_NO_QML_PROBLEMS(h);
}

// A button's tooltip goes when the dialog it opened comes: the pointer still rests on the button,
// so the tooltip would otherwise stand over the dialog until the pointer moves.
void TestKit::aDialogHidesTheTooltipUnderIt() {
  // Builds its own layer, because the dialog overlay must share a window with a button that has a
  // tooltip, which the plain overlay text does not offer.
  auto l = std::make_unique<Layer>();
  l->root = l->harness->loadText(R"(
import QtQuick
import QtQuick.Controls.Material
import Savorlark
Item {
    width: 800; height: 600
    property alias overlay: overlay
    function tipShown() { return add.ToolTip.toolTip.visible }
    Button {
        id: add
        objectName: "tipButton"
        x: 20; y: 20
        text: "+"
        // The offscreen platform asks for no hover effects; a desktop pointer has them.
        hoverEnabled: true
        ToolTip.visible: hovered
        ToolTip.text: "Add"
    }
    DialogOverlay { id: overlay }
}
)");
  l->item = qobject_cast<QQuickItem*>(l->root.get());
  QVERIFY2(l->item, qPrintable(l->harness->problems().join(u'\n')));
  l->item->setSize({800, 600});
  l->harness->settle();
  QQuickItem* button = findItem(l->item, u"tipButton"_s);
  QVERIFY(button);
  // Asks QML, because the tooltip hangs on the button as an attached object and is not an item
  // with a name that findItem could look for.
  const auto tipShown = [&] {
    QVariant shown;
    QMetaObject::invokeMethod(l->item, "tipShown", Q_RETURN_ARG(QVariant, shown));
    return shown.toBool();
  };
  QTest::mouseMove(l->item->window(), button->mapToScene(QPointF(10, 10)).toPoint());
  QTRY_VERIFY(tipShown());
  QVERIFY(l->kit().showMyDialog(u"t"_s, u"c"_s, actions(*l->harness, 2)) >= 0);
  QTRY_VERIFY(findItem(l->item, u"messageDialog"_s));
  // No pointer event is sent after the dialog opens, so the hiding has to come from the dialog and
  // not from the pointer leaving the button.
  QTRY_VERIFY(!tipShown());
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

QTEST_MAIN(TestKit)
#include "tst_kit.moc"
