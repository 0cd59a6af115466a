#include "base/service/i_kv_data.h"
#include "qml_page_harness.h"
#include "view/image/savorlark_image_provider.h"
#include "view/kit/dialog_kit.h"
#include "view/kit/overlay_dialog_host.h"
#include "view/kit/privacy_dialog_logic.h"
#include "view/kit/text_input_dialog_logic.h"

#include <QQuickItem>
#include <QSignalSpy>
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
  QVariant get(const QString&, std::optional<qint64>) override { return {}; }
  QCoro::Task<void> put(const QString&, const QVariant&, std::optional<qint64>) override {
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
  struct Layer {
    std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
    std::unique_ptr<QObject> root;
    QQuickItem* item = nullptr;
    OverlayDialogHost* host = nullptr;
    DialogKit kit;
  };
  static std::unique_ptr<Layer> layer(qreal width) {
    auto l = std::make_unique<Layer>();
    l->harness->engine().addImageProvider(QString::fromLatin1(SavorlarkImageProvider::kId), new SavorlarkImageProvider);
    l->root = l->harness->loadText(kOverlay);
    l->item = qobject_cast<QQuickItem*>(l->root.get());
    if (!l->item) return l;
    l->item->setWidth(width);
    l->host = qvariant_cast<QObject*>(l->item->property("overlay"))->findChild<OverlayDialogHost*>();
    l->harness->settle();
    return l;
  }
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
  void sheetSizes_data();
  void sheetSizes();
  void chooserCompletesWithTheItem();
  void emptyTagChooser();
  void actionListRows();
};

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
  QVERIFY(l->kit.showMyDialog(u"t"_s, u"c"_s, actions(*l->harness, 2)) >= 0);
  l->harness->settle();
  QQuickItem* card = findItem(l->item, u"messageDialog"_s);
  QVERIFY(card);
  QCOMPARE(card->width(), dialogWidth);
  QVERIFY(findItem(l->item, u"dialogContent"_s));
  QVERIFY(findItem(l->item, u"dialogButton1"_s));
  QVERIFY(l->host->isKitDialogOnTop());
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::threeActionsAreAList() {
  auto l = layer(800);
  l->kit.showMyDialog(u"t"_s, u"hidden"_s, actions(*l->harness, 3));
  l->harness->settle();
  QVERIFY(findItem(l->item, u"optionList"_s));
  QVERIFY(!findItem(l->item, u"dialogContent"_s));
  QVERIFY(!findItem(l->item, u"dialogButtons"_s));
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::loadingHandleClosedBeforeFirstFrame() {
  auto l = layer(800);
  auto* handle = l->kit.newLoadingHandle();
  QVERIFY(l->kit.showLoadDialog(handle) >= 0);
  handle->close();  // before anything was built or drawn
  QTRY_VERIFY(l->host->routes().isEmpty());
  QVERIFY(handle->isClosed());
  delete handle;
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::loadingHandleRemovesOnlyItsOwn() {
  auto l = layer(800);
  auto* handle = l->kit.newLoadingHandle();
  const int loading = l->kit.showLoadDialog(handle, true);
  l->harness->settle();
  QVERIFY(findItem(l->item, u"loadingCancel"_s));
  // A route above it stays when the handle closes the loading dialog under it.
  DialogHost::Route above;
  above.component = QUrl(u"qrc:/qt/qml/Savorlark/view/kit/MyDialogContent.qml"_s);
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
  const int message = l->kit.showMyDialog(u"t"_s, u"c"_s, actions(*l->harness, 2));
  auto* handle = l->kit.newLoadingHandle();
  QCOMPARE(l->kit.showLoadDialog(handle), -1);
  handle->close();
  QVERIFY(l->host->isActive(message));
  QCOMPARE(l->host->routes().size(), 1);
  delete handle;
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::backLeavesLoadingDialog() {
  auto l = layer(800);
  const int loading = l->kit.showLoadDialog(nullptr, false);
  l->harness->settle();
  QVERIFY(!findItem(l->item, u"loadingCancel"_s));
  l->host->back();
  l->host->barrierTapped(loading);
  l->host->escapePressed(loading);
  QVERIFY(l->host->isActive(loading));
  l->kit.closeDialog();
  QVERIFY(!l->host->isActive(loading));
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::closeDialogClearsOverlayBar() {
  auto l = layer(800);
  const int message = l->kit.showMyDialog(u"t"_s, u"c"_s, actions(*l->harness, 2));
  QSignalSpy closed(&l->kit, &DialogKit::closed);
  l->kit.showSnackBar(u"saved"_s);
  QTRY_VERIFY(l->host->hasOverlaySnack());
  // Back closes the bar first and leaves the dialog.
  l->host->back();
  QVERIFY(!l->host->hasOverlaySnack());
  QVERIFY(l->host->isActive(message));
  l->kit.showSnackBar(u"again"_s);
  QTRY_VERIFY(l->host->hasOverlaySnack());
  l->kit.closeDialog(true);
  QVERIFY(!l->host->hasOverlaySnack());
  QVERIFY(!l->host->isActive(message));
  QCOMPARE(closed.count(), 1);
  QCOMPARE(closed.at(0).at(1).value<QVariant>(), QVariant(true));
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::snackBarPlacement_data() {
  QTest::addColumn<qreal>("width");
  QTest::addColumn<bool>("overlay");
  QTest::newRow("720 page bar") << 720.0 << false;
  QTest::newRow("721 overlay at the top") << 721.0 << true;
}

void TestKit::snackBarPlacement() {
  QFETCH(qreal, width);
  QFETCH(bool, overlay);
  auto l = layer(width);
  l->kit.showSnackBar(u"添加成功"_s, {{u"duration"_s, 3}, {u"snackBarColor"_s, 1}});
  if (overlay) {
    QTRY_VERIFY(l->host->hasOverlaySnack());
    QCOMPARE(l->host->snack().value(u"position"_s).toString(), u"top"_s);
    QCOMPARE(l->host->snack().value(u"displayMs"_s).toInt(), 3500);
    QCOMPARE(l->host->snack().value(u"background"_s).value<QColor>(), QColor(0xFFF9A825));
    QVERIFY(l->host->pageSnack().isEmpty());
    QTRY_VERIFY(findItem(l->item, u"overlaySnackBar"_s));
    QCOMPARE(findItem(l->item, u"overlaySnackBar"_s)->y(), 24.0);
  } else {
    QVERIFY(!l->host->hasOverlaySnack());
    QCOMPARE(l->host->pageSnack().value(u"displayMs"_s).toInt(), 3500);
    QVERIFY(findItem(l->item, u"pageSnackBar"_s));
  }
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::textDialogFlow() {
  auto l = layer(800);
  QJSValue state = l->harness->engine().evaluate(u"({ validated: [], resolve: null })"_s);
  l->harness->engine().globalObject().setProperty(u"state"_s, state);
  const QJSValue validation =
      l->harness->engine().evaluate(u"(function(t) { state.validated.push(t); return t === '  ' ? null : 'bad' })"_s);
  const QJSValue onOk = l->harness->engine().evaluate(
      u"(function(t, c) { return new Promise(function(res) { state.resolve = res }) })"_s);
  l->kit.showTextFieldCheckboxDialog(u"名称"_s, onOk, {{u"validationCallback"_s, QVariant::fromValue(validation)}});
  l->harness->settle();
  QQuickItem* dialog = findItem(l->item, u"textInputDialog"_s);
  QVERIFY(dialog);
  auto* logic = dialog->parentItem()->findChild<TextInputDialogLogic*>();
  QVERIFY(logic);
  logic->confirm();
  QCOMPARE(logic->errorText(), u"内容为空"_s);
  logic->setText(u"a"_s);
  QVERIFY(logic->errorText().isEmpty());
  logic->setText(u"x"_s);
  logic->confirm();
  QCOMPARE(logic->errorText(), u"bad"_s);
  QVERIFY(!logic->busy());
  // Spaces pass the empty test and reach the validation, then the store runs busy.
  logic->setText(u"  "_s);
  logic->confirm();
  QCOMPARE(state.property(u"validated"_s).property(1).toString(), u"  "_s);
  QVERIFY(logic->busy());
  l->harness->settle();
  QVERIFY(!findItem(l->item, u"dialogOk"_s)->isEnabled());
  QVERIFY(!findItem(l->item, u"dialogCancel"_s)->isEnabled());
  // The store's empty answer closes the dialog.
  state.property(u"resolve"_s).call({QJSValue(u""_s)});
  QTRY_VERIFY(l->host->routes().isEmpty());
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::privacyStoreFailure() {
  auto l = layer(800);
  l->harness->provide<IKvData>(std::make_shared<FailingKvData>());
  const int route = l->kit.showAllowPrivacy();
  l->harness->settle();
  QQuickItem* dialog = findItem(l->item, u"privacyDialog"_s);
  QVERIFY(dialog);
  auto* logic = dialog->parentItem()->findChild<PrivacyDialogLogic*>();
  QVERIFY(logic);
  QVERIFY(!logic->isUpdate());
  logic->agree();
  QTRY_COMPARE(logic->errorText(), u"保存失败,请稍后再试"_s);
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

void TestKit::privacyAgreementTime() {
  QCOMPARE(PrivacyDialogLogic::agreementTime(1000, 0), 1000);
  QCOMPARE(PrivacyDialogLogic::agreementTime(1000, 5000), 5001);
}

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
  const QUrl body(u"qrc:/qt/qml/Savorlark/view/widget/CommonVerticalDivider.qml"_s);
  if (noScroll)
    l->kit.showCupBottomSheetNoScroll(body);
  else
    l->kit.showCupBottomSheet(body);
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
  QSignalSpy closed(&l->kit, &DialogKit::closed);
  const QJSValue items =
      l->harness->engine().evaluate(u"[{selectShowName:'早餐', id: 1}, {selectShowName:'午餐', id: 2}]"_s);
  l->kit.showSelectWrapBottomSheet(items);
  l->harness->settle();
  QQuickItem* chip = findItem(l->item, u"chip1"_s);
  QVERIFY(chip);
  QMetaObject::invokeMethod(chip, "clicked");
  QCOMPARE(closed.count(), 1);
  QCOMPARE(closed.at(0).at(1).value<QVariant>().value<QJSValue>().property(u"id"_s).toInt(), 2);
  QVERIFY(l->host->routes().isEmpty());
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::emptyTagChooser() {
  auto l = layer(800);
  const int route = l->kit.showSelectTagBottomSheet(l->harness->engine().newArray());
  l->harness->settle();
  QQuickItem* message = findItem(l->item, u"errorMessage"_s);
  QVERIFY(message);
  QCOMPARE(message->property("text").toString(), u"没有分类，可以在「我的 - 分类」 中创建分类"_s);
  QSignalSpy closed(&l->kit, &DialogKit::closed);
  l->host->barrierTapped(route);
  QCOMPARE(closed.count(), 1);
  QVERIFY(closed.at(0).at(1).value<QVariant>().isNull());
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

void TestKit::actionListRows() {
  auto l = layer(800);
  QJSValue state = l->harness->engine().evaluate(u"({ ran: 0 })"_s);
  l->harness->engine().globalObject().setProperty(u"state"_s, state);
  const QJSValue items = l->harness->engine().evaluate(
      u"[{text:'编辑', onTap:function(){ state.ran++ }}, {text:'删除', isDestructive:true, onTap:function(){ state.ran++ }}]"_s);
  l->kit.showMyBottomSheetList(items, u"msg"_s, u"title"_s);
  l->harness->settle();
  QVERIFY(l->host->isBottomSheetOnTop());
  QQuickItem* row = findItem(l->item, u"sheetRow1"_s);
  QVERIFY(row);
  QCOMPARE(row->property("contentItem").value<QQuickItem*>()->property("color").value<QColor>(), QColor(u"#FF3B30"_s));
  QMetaObject::invokeMethod(findItem(l->item, u"sheetCancel"_s), "clicked");
  QVERIFY(l->host->routes().isEmpty());
  QCOMPARE(state.property(u"ran"_s).toInt(), 0);
  // A row closes the sheet first, then runs its action.
  l->kit.showMyBottomSheetList(items);
  l->harness->settle();
  QMetaObject::invokeMethod(findItem(l->item, u"sheetRow0"_s), "clicked");
  QVERIFY(l->host->routes().isEmpty());
  QCOMPARE(state.property(u"ran"_s).toInt(), 1);
  SL_VERIFY_NO_QML_PROBLEMS(*l->harness);
}

QTEST_MAIN(TestKit)
#include "tst_kit.moc"
