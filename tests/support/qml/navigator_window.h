#pragma once

#include "page_input.h"
#include "qml_page_harness.h"

#include "app/navigation/navigator.h"
#include "view/kit/overlay_dialog_host.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <memory>

// The program's arrangement in a harness's window: the navigator's page stack with the dialog
// layer above it. Pages open as the navigator opens them, the dialog kit's dialogs and sheets
// show in the layer, and presses land where a user's would. The services a page reads are
// provided to the harness before the first page opens.
struct NavigatorWindow {
  std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
  std::unique_ptr<QObject> root;
  QQuickItem* item = nullptr;
  OverlayDialogHost* dialogs = nullptr;

  NavigatorWindow() = default;
  NavigatorWindow(const NavigatorWindow&) = delete;
  NavigatorWindow& operator=(const NavigatorWindow&) = delete;
  ~NavigatorWindow() { close(); }

  // The pages go; an owner whose pages are bound to its own members calls this first.
  void close() {
    Navigator::instance()->attach(nullptr);
    root.reset();
    harness->settle();
  }

  // Builds the window at that width; false (with the harness's problems) when it does not load.
  bool show(int width = 720, int height = 800) {
    root = harness->loadText(QmlPageHarness::kNavigatorLayer);
    item = qobject_cast<QQuickItem*>(root.get());
    if (!item) return false;
    item->window()->resize(width, height);
    item->setSize(QSizeF(width, height));
    dialogs = qvariant_cast<QObject*>(item->property("overlay"))->findChild<OverlayDialogHost*>();
    return dialogs != nullptr;
  }
  // The page becomes the only one on the stack, once its transition has ended.
  void open(const QString& modulePath, const QVariantMap& properties = {}) {
    Navigator::instance()->replaceAll(QmlPageHarness::moduleUrl(modulePath), properties);
    harness->settle();
    (void)page_input::waitStill(item ? item->window() : nullptr);
    harness->settle();
  }
  [[nodiscard]] static QObject* page() { return Navigator::instance()->currentItem(); }
  // The first visible item of that name, pages and dialogs included.
  [[nodiscard]] QQuickItem* shown(const QString& name) const { return page_input::shown(item, name); }
  // The open dialog's button of that text.
  [[nodiscard]] QQuickItem* dialogButton(const QString& text) const { return page_input::dialogButton(item, text); }
  // Keys into the focused input, one press a character (Latin-1 text).
  void type(const QString& text) {
    for (const QChar c : text) QTest::keyClick(item->window(), c.toLatin1());
    harness->settle();
  }
  void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton) {
    QVERIFY(target);
    page_input::click(target, button);
    harness->settle();
  }
};
