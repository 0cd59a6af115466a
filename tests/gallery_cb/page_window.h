#pragma once

#include "animations_wait.h"
#include "page_input.h"
#include "app/navigation/navigator.h"
#include "card_world.h"
#include "qml_page_harness.h"
#include "share_fixture.h"
#include "view/image/savorlark_image_provider.h"
#include "view/kit/overlay_dialog_host.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <functional>

// The program's page stack with the dialog layer, over a signed-in user's folders, the share
// side of the screen recorded; with a notebook (the session's holders) when asked for.
struct PageWindow {
  std::unique_ptr<QmlPageHarness> harness = std::make_unique<QmlPageHarness>();
  std::shared_ptr<FakeShareUi> ui = std::make_shared<FakeShareUi>();
  std::unique_ptr<CardWorld> world;
  std::unique_ptr<QObject> root;
  QQuickItem* item = nullptr;
  OverlayDialogHost* dialogs = nullptr;

  using MakeSession = std::function<std::shared_ptr<SessionParts>(CardWorld&)>;

  // session: the signed-in session over the notebook (a WorldSession unless given).
  explicit PageWindow(bool withNotebook, QSize size = {720, 600}, const MakeSession& session = {}) {
    if (withNotebook) {
      world = std::make_unique<CardWorld>();
      world->h->loadAll();
      harness->provide<SessionParts>(session ? session(*world) : std::make_shared<WorldSession>(*world));
    }
    auto& files = AppFileManager::instance();
    files.initPath();
    files.resetUserPath();
    files.initUserPath(QStringLiteral("1"));
    IShareUi::registerInstance(ui);
    harness->engine().addImageProvider(QString::fromLatin1(SavorlarkImageProvider::kId), new SavorlarkImageProvider);
    root = harness->loadText(QmlPageHarness::kNavigatorLayer);
    item = qobject_cast<QQuickItem*>(root.get());
    if (!item) return;
    item->window()->resize(size);
    item->setSize(size);
    dialogs = qvariant_cast<QObject*>(item->property("overlay"))->findChild<OverlayDialogHost*>();
  }
  ~PageWindow() { Navigator::instance()->attach(nullptr); }
  PageWindow(const PageWindow&) = delete;
  PageWindow& operator=(const PageWindow&) = delete;

  // Lets a push or pop transition and queued work finish: the page stack takes no input
  // while it moves.
  void settle() const {
    harness->settle();
    QQuickItem* stack = item ? item->childItems().value(0) : nullptr;
    QTest::qWaitFor([stack] { return !stack || !stack->property("busy").toBool(); }, 10000);
    page_input::waitAnimationsDone(item);
    harness->settle();
  }
  [[nodiscard]] QObject* top() const { return Navigator::instance()->currentItem(); }
  [[nodiscard]] QQuickWindow* window() const { return item->window(); }
  // Popups included (they live in the window's overlay).
  [[nodiscard]] QQuickItem* find(const QString& name) const {
    return QmlPageHarness::findItem(window()->contentItem(), name);
  }
  void click(QQuickItem* target) const {
    QVERIFY(target);
    page_input::waitStill(window());
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, {}, centre.toPoint());
    harness->settle();
  }
};
