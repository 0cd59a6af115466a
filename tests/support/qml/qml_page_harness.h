#pragma once

#include "app/ui/qml_root.h"
#include "app_test_env.h"
#include "view/kit/dialog_kit.h"
#include "base/service/service_registry.h"
#include "view/services/qml_services.h"

#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStringList>
#include <QTest>
#include <QSizeF>
#include <QUrl>
#include <QVariantMap>

#include <memory>

// Loads QML files of the Savorlark module for page tests: a fresh AppTestEnv (registry with the
// composition root's services, handed to the engine as the program hands them), fakes put in
// place of any service before loading, and every
// QML/JavaScript warning collected, from the engine and from the message log alike. A page
// test fails when problems() is not empty (SL_VERIFY_NO_QML_PROBLEMS).
class QmlPageHarness {
public:
  QmlPageHarness();
  ~QmlPageHarness();
  QmlPageHarness(const QmlPageHarness&) = delete;
  QmlPageHarness& operator=(const QmlPageHarness&) = delete;

  // Puts a fake in place of the registered service; a QML service is handed to the engine
  // too, so its singleton is this one (before the first load that uses it).
  template <typename T> std::shared_ptr<T> provide(std::shared_ptr<T> fake) {
    ServiceRegistry::global().remove<T>({}, true);
    ServiceRegistry::global().put<T>(fake, {}, true);
    if constexpr (std::is_base_of_v<QObject, T>) QmlServices::of(*m_engine).hand<T>(fake.get());
    return fake;
  }

  // Whether the program's shown models are watched by Qt's model tester (on unless set). A
  // benchmark turns it off: the tester probes every model after each change, which the program
  // never does.
  static void setModelTester(bool on);

  // A file of the module by its path below src/ ("pager/recipe_list/RecipeListPage.qml").
  // Null (with the errors in problems()) when it does not load.
  std::unique_ptr<QObject> load(const QString& modulePath, const QVariantMap& properties = {});
  // QML source given as text, for checking the harness itself and small component tests.
  std::unique_ptr<QObject> loadText(const QByteArray& qml, const QVariantMap& properties = {});
  // The same two, but made as the program's page stack makes a page: in the window before it
  // completes, so that it knows the window's size as it builds (load and loadText put it in
  // the window after it completed).
  std::unique_ptr<QObject> loadInWindow(const QString& modulePath, const QVariantMap& properties = {});
  std::unique_ptr<QObject> loadTextInWindow(const QByteArray& qml, const QVariantMap& properties = {});
  // The window's size and the size a page is given as it is put in (400 by 600 unless set).
  void setPageSize(QSizeF size);

  [[nodiscard]] static QUrl moduleUrl(const QString& modulePath);
  // The program's arrangement for loadText: the navigator's page stack with the dialog kit's
  // layer above it (the layer as the root's `overlay`); Esc outside a dialog goes back.
  static const QByteArray kNavigatorLayer;
  // The first item of that object name below root in the visual tree (delegates, loaded
  // pages and headers included), shown or not; null if none.
  [[nodiscard]] static QQuickItem* findItem(QQuickItem* root, const QString& name);
  // A cover below root whose picture cannot be read: once the provider's answer is in, a
  // spot of the cover's box away from its middle shows the placeholder's colour: that of the "coverPlaceholder"
  // beside it, or the cover's own "placeholderColor" for a cover that draws its placeholder
  // itself (a test failure otherwise; check QTest::currentTestFailed()).
  void verifyBrokenCoverOnPlaceholder(QQuickItem* root, const QString& coverName);
  // A picture view whose user picture (reference "local_…") cannot be read: it shows the error
  // state's "加载错误" and "重试"; once the file is there, a click on "重试" shows the picture
  // and the error state goes (the view's "broken" turns false). The file is removed after.
  void verifyPictureRetry(QQuickItem* picture, const QString& reference);
  [[nodiscard]] QQmlEngine& engine() { return *m_engine; }
  void watchShownModels();
  [[nodiscard]] AppTestEnv& env() { return *m_env; }
  // The window's dialog kit, as the program's pages are given it.
  [[nodiscard]] DialogKit& dialogs() { return *m_ui->dialogs; }
  // The window's services the pages are handed (the clipboard, telemetry, …).
  [[nodiscard]] UiServices& ui() { return *m_ui; }
  // Lets queued QML work (bindings, Component.onCompleted chains, delegates) run.
  void settle();
  [[nodiscard]] QStringList problems() const;
  void clearProblems();

private:
  std::unique_ptr<QObject> create(class QQmlComponent& component, const QVariantMap& properties);
  std::unique_ptr<QObject> createInWindow(class QQmlComponent& component, const QVariantMap& properties);
  // The window pages are shown in, made at the first page.
  QQuickWindow& window();

  std::unique_ptr<AppTestEnv> m_env;
  std::unique_ptr<UiServices> m_ui;
  // The host's picture picking opens file dialogs; pages here pick nothing unless a test
  // provides a picker.
  std::unique_ptr<QObject> m_noPictures;
  std::unique_ptr<QQmlEngine> m_engine;
  // Pages sit in a window so views lay out and make their delegates as on screen.
  std::unique_ptr<QQuickWindow> m_window;
  QSizeF m_pageSize{400, 600};
};

#define SL_VERIFY_NO_QML_PROBLEMS(harness) \
  QVERIFY2((harness).problems().isEmpty(), qPrintable((harness).problems().join(QLatin1Char('\n'))))
