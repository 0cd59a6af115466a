/*
 * Builds the environment, engine and services a QML page needs, creates pages from module files or
 * inline text, and gathers their warnings in a process-wide list. The load calls go through create
 * or createInWindow, which differ in whether the page joins the window before or after it
 * completes; both end in settle, which runs queued work and then hands the shown models to the
 * model watcher. Failures to load land in the same list as runtime warnings, so a null result is
 * explained by problems(). The verify helpers drive a loaded page's pictures through their error
 * states.
 */
#include "qml_page_harness.h"

#include "app_test_env.h"
#include "base/task/worker_pools.h"
#include "model_watch.h"

#include "app/ui/qml_messages.h"
#include "app/ui/qml_root.h"
#include "base/file/app_file_manager.h"
#include "page_input.h"
#include "view/image/savorlark_image_provider.h"
#include "view/image_pick/i_stored_image_picker.h"

#include <QCoreApplication>
#include <QFile>
#include <QScopeGuard>
#include <QImage>
#include <QQmlComponent>
#include <QQmlError>
#include <QQuickItem>
#include <QThreadPool>
#include <QtQml/QQmlExtensionPlugin>

// A statically linked QML plugin has to be referenced from code, or its module's types are not
// registered.
Q_IMPORT_QML_PLUGIN(SavorlarkPlugin)

using namespace Qt::StringLiterals;

namespace {

// One harness at a time: the message handler is process-wide.
QStringList g_problems;
QtMessageHandler g_previousHandler = nullptr;

// Picks nothing, as a cancelled file dialog does.
class NoPicturesPicker : public IStoredImagePicker {
public:
  // The two cancelled answers differ: an empty list for several pictures, no value for a single
  // one.
  QCoro::Task<QStringList> getMultiImage(int, ImageResType) override { co_return QStringList(); }
  QCoro::Task<std::optional<QString>> getSingleImage(ImageResType) override { co_return std::nullopt; }
};

// Each message is also passed on to the earlier handler, so the test log still shows what was
// collected.
void collectQmlMessages(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (isQmlProblem(type, context)) g_problems << message;
  if (g_previousHandler) g_previousHandler(type, context, message);
}

}  // namespace

QmlPageHarness::QmlPageHarness() : m_env(std::make_unique<AppTestEnv>()) {
  // The list outlives a harness, so the last one's problems are dropped before the new handler can
  // add any.
  g_problems.clear();
  g_previousHandler = qInstallMessageHandler(collectQmlMessages);
  m_engine = std::make_unique<QQmlEngine>();
  // Qt 6.4 does not look in the module resource prefix by itself; "import Savorlark" needs it.
  m_engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
  // As in the program: icons and pictures of the views come from this provider.
  m_engine->addImageProvider(QString::fromLatin1(SavorlarkImageProvider::kId), new SavorlarkImageProvider);
  m_ui = std::make_unique<UiServices>(m_env->services());
  handRootToQml(*m_engine, m_env->services(), *m_ui);
  // The engine gets a bare pointer, so the harness keeps the picker itself; moving the unique_ptr
  // leaves the object's address unchanged.
  auto noPictures = std::make_unique<NoPicturesPicker>();
  QmlServices::of(*m_engine).hand<IStoredImagePicker>(noPictures.get());
  m_noPictures = std::move(noPictures);
  // Nothing removes duplicates: a warning that also reaches the log and counts as a QML problem
  // there is listed twice. Test for an empty list, not for a count.
  QObject::connect(m_engine.get(), &QQmlEngine::warnings, [](const QList<QQmlError>& warnings) {
    for (const auto& w : warnings) g_problems << w.toString();
  });
}

QmlPageHarness::~QmlPageHarness() {
  m_window.reset();
  m_engine.reset();
  // Picture decodes still on the pool read the environment's services: they end before it.
  WorkerPools::compute().waitForDone();
  // The handler goes back only after the window, engine and pool are done, so messages from their
  // teardown still pass through the collector.
  qInstallMessageHandler(g_previousHandler);
  g_previousHandler = nullptr;
}

const QByteArray QmlPageHarness::kNavigatorLayer = R"(
import QtQuick
import Savorlark
Item {
    property alias overlay: overlay
    // Esc outside a dialog goes back, as the main window has it.
    AppNavigatorHost { anchors.fill: parent; Keys.onEscapePressed: Navigator.back() }
    DialogOverlay { id: overlay }
}
)";

// "pager/recipe_list/RecipeListPage.qml" becomes
// "qrc:/qt/qml/Savorlark/pager/recipe_list/RecipeListPage.qml".
QUrl QmlPageHarness::moduleUrl(const QString& modulePath) { return QUrl(u"qrc:/qt/qml/Savorlark/"_s + modulePath); }

std::unique_ptr<QObject> QmlPageHarness::load(const QString& modulePath, const QVariantMap& properties) {
  QQmlComponent component(m_engine.get(), moduleUrl(modulePath));
  return create(component, properties);
}

std::unique_ptr<QObject> QmlPageHarness::loadText(const QByteArray& qml, const QVariantMap& properties) {
  QQmlComponent component(m_engine.get());
  // The URL names no real file: it is the base for relative references and the name shown in error
  // messages.
  component.setData(qml, QUrl(u"qrc:/harness/Inline.qml"_s));
  return create(component, properties);
}

std::unique_ptr<QObject> QmlPageHarness::create(QQmlComponent& component, const QVariantMap& properties) {
  if (component.isError()) {
    for (const auto& e : component.errors()) g_problems << e.toString();
    return nullptr;
  }
  std::unique_ptr<QObject> object(component.createWithInitialProperties(properties));
  if (!object) {
    for (const auto& e : component.errors()) g_problems << e.toString();
    return nullptr;
  }
  // This sets the visual parent only; the caller's unique_ptr still owns the page. A root that is
  // not an item, such as a QtObject, skips this and is only settled.
  if (auto* item = qobject_cast<QQuickItem*>(object.get())) {
    item->setParentItem(window().contentItem());
    item->setSize(m_pageSize);
  }
  settle();
  return object;
}

std::unique_ptr<QObject> QmlPageHarness::loadInWindow(const QString& modulePath, const QVariantMap& properties) {
  QQmlComponent component(m_engine.get(), moduleUrl(modulePath));
  return createInWindow(component, properties);
}

std::unique_ptr<QObject> QmlPageHarness::loadTextInWindow(const QByteArray& qml, const QVariantMap& properties) {
  QQmlComponent component(m_engine.get());
  component.setData(qml, QUrl(u"qrc:/harness/Inline.qml"_s));
  return createInWindow(component, properties);
}

// Pages already loaded keep their size; the window changes at once and later pages take the new
// size.
void QmlPageHarness::setPageSize(QSizeF size) {
  m_pageSize = size;
  if (m_window) m_window->resize(size.toSize());
}

QQuickWindow& QmlPageHarness::window() {
  if (!m_window) {
    m_window = std::make_unique<QQuickWindow>();
    m_window->resize(m_pageSize.toSize());
    m_window->show();
  }
  return *m_window;
}

std::unique_ptr<QObject> QmlPageHarness::createInWindow(QQmlComponent& component, const QVariantMap& properties) {
  if (component.isError()) {
    for (const auto& e : component.errors()) g_problems << e.toString();
    return nullptr;
  }
  // Creation stops here before bindings and Component.onCompleted run, which leaves room to set
  // properties and join the window. completeCreate must follow.
  std::unique_ptr<QObject> object(component.beginCreate(m_engine->rootContext()));
  if (!object) {
    for (const auto& e : component.errors()) g_problems << e.toString();
    return nullptr;
  }
  component.setInitialProperties(object.get(), properties);
  // A property the page does not have is passed over, as a creation with initial properties
  // does; a required one left unset fails the creation.
  const qsizetype passedOver = component.errors().size();
  if (auto* item = qobject_cast<QQuickItem*>(object.get())) {
    item->setParentItem(window().contentItem());
    item->setSize(m_pageSize);
  }
  component.completeCreate();
  // Only errors added by completion count. With one unknown property passedOver is 1, so a second
  // error from a missing required property makes the size 2, and mid(1) records just that one.
  if (component.errors().size() > passedOver) {
    for (const auto& e : component.errors().mid(passedOver)) g_problems << e.toString();
    return nullptr;
  }
  settle();
  return object;
}

// processEvents leaves deleteLater requests pending here, so they are sent explicitly; the second
// pass runs what those deletions queued. It does not wait for timers, animations or other threads,
// so use the QTRY macros for those.
void QmlPageHarness::settle() {
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  watchShownModels();
}

// Every item model of the program's that a view of the window shows is watched by Qt's model tester from then on, so
// each page test also checks that its lists keep the contract the views rely on.
void QmlPageHarness::setModelTester(bool on) { ModelWatch::enabled() = on; }

void QmlPageHarness::watchShownModels() {
  // Reads the member rather than calling window(), so settling a root that is not an item does not
  // open a window.
  if (!m_window) return;
  QList<QQuickItem*> stack{m_window->contentItem()};
  while (!stack.isEmpty()) {
    QQuickItem* item = stack.takeLast();
    stack << item->childItems();
    const int at = item->metaObject()->indexOfProperty("model");
    // The children were pushed before this check, so items without a model are still searched
    // through.
    if (at < 0) continue;
    ModelWatch::watch(qobject_cast<QAbstractItemModel*>(item->metaObject()->property(at).read(item).value<QObject*>()));
  }
}

// Depth first, parent before children, so with duplicate names the earliest in that order wins.
// Rows a view has not created yet are not found.
QQuickItem* QmlPageHarness::findItem(QQuickItem* root, const QString& name) {
  if (!root) return nullptr;
  if (root->objectName() == name) return root;
  const auto children = root->childItems();
  for (QQuickItem* child : children) {
    if (QQuickItem* found = findItem(child, name)) return found;
  }
  return nullptr;
}

void QmlPageHarness::verifyBrokenCoverOnPlaceholder(QQuickItem* root, const QString& coverName) {
  QQuickItem* cover = findItem(root, coverName);
  QVERIFY(cover);
  // A cover with its own placeholderColor is judged by that; a separate placeholder item is looked
  // up only when the property is missing.
  const QVariant own = cover->property("placeholderColor");
  QQuickItem* placeholder = own.isValid() ? nullptr : findItem(root, u"coverPlaceholder"_s);
  QVERIFY(own.isValid() || placeholder);
  QTRY_COMPARE(cover->property("status").toInt(), 1);  // Image.Ready: the glyph, no warning
  settle();
  const QImage shot = root->window()->grabWindow();
  const QColor ground = own.isValid() ? own.value<QColor>() : placeholder->property("color").value<QColor>();
  // The top edge's middle, away from the glyph in the box's middle and inside rounded corners.
  QCOMPARE(shot.pixelColor(cover->mapToScene({cover->width() / 2, 3}).toPoint()).rgb(), ground.rgb());
}

// The file behind the reference must not be readable at the start, since the first wait is for the
// broken state.
void QmlPageHarness::verifyPictureRetry(QQuickItem* picture, const QString& reference) {
  QVERIFY(picture);
  QTRY_VERIFY(picture->property("broken").toBool());
  page_input::reveal(picture);
  settle();
  QQuickItem* text = page_input::shown(picture, u"pictureErrorText"_s);
  QVERIFY2(text, "no error text in the picture's box");
  QCOMPARE(text->property("text").toString(), qtTrId("加载错误"));
  QQuickItem* retry = page_input::shown(picture, u"pictureRetry"_s);
  QVERIFY2(retry, "no retry button in the picture's box");
  QCOMPARE(retry->property("text").toString(), qtTrId("重试"));
  const std::optional<QString> file = PathExtension::localPath(reference);
  QVERIFY(file);
  QImage image(64, 48, QImage::Format_RGB32);
  image.fill(Qt::darkGreen);
  // The format is given outright, so the file's name need not end in a picture extension.
  QVERIFY(image.save(*file, "JPG"));
  // A failing QVERIFY returns from the function early; the guard still removes the file then, so
  // later tests do not find it.
  const auto removeFile = qScopeGuard([&] { QFile::remove(*file); });
  page_input::click(retry);
  QTRY_VERIFY(!picture->property("broken").toBool());
  QVERIFY(!page_input::shown(picture, u"pictureErrorText"_s));
}

QStringList QmlPageHarness::problems() const { return g_problems; }

void QmlPageHarness::clearProblems() { g_problems.clear(); }
