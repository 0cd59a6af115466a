#pragma once

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QTest>

// Look-ups and presses on a window's items as a user meets them.
namespace page_input {

// The first visible item below root that matches (dialogs of an overlay below it included).
template <typename Matches> QQuickItem* firstShown(QQuickItem* root, Matches matches) {
  QList<QQuickItem*> stack{root};
  while (!stack.isEmpty()) {
    QQuickItem* i = stack.takeLast();
    if (!i) continue;
    if (i->isVisible() && matches(i)) return i;
    stack << i->childItems();
  }
  return nullptr;
}

// The first visible item of that name below root.
inline QQuickItem* shown(QQuickItem* root, const QString& name) {
  return firstShown(root, [&name](QQuickItem* i) { return i->objectName() == name; });
}

// The shown message dialog's button of that text.
inline QQuickItem* dialogButton(QQuickItem* root, const QString& text) {
  for (int i = 0; QQuickItem* button = shown(root, QStringLiteral("dialogButton") + QString::number(i)); ++i)
    if (button->property("text").toString() == text) return button;
  return nullptr;
}

// Scrolls the views around the item until it lies within them, as a user scrolls to a control.
inline void reveal(QQuickItem* target) {
  for (QQuickItem* view = target ? target->parentItem() : nullptr; view; view = view->parentItem()) {
    if (!view->inherits("QQuickFlickable")) continue;
    auto* content = view->property("contentItem").value<QQuickItem*>();
    if (!content) continue;
    const QRectF box = target->mapRectToItem(content, QRectF(0, 0, target->width(), target->height()));
    const qreal top = view->property("contentY").toReal();
    if (box.top() < top) view->setProperty("contentY", box.top());
    else if (box.bottom() > top + view->height()) view->setProperty("contentY", box.bottom() - view->height());
  }
}

// Waits until no page stack of the window is moving a page: a stack takes no presses then, and on a loaded
// machine a transition outlasts any fixed wait. False if one still moves after the timeout.
inline bool waitStill(QQuickWindow* window, int timeoutMs = 10000) {
  if (!window) return true;
  return QTest::qWaitFor(
      [window] {
        return !firstShown(window->contentItem(), [](QQuickItem* i) {
          return i->inherits("QQuickStackView") && i->property("busy").toBool();
        });
      },
      timeoutMs);
}

// Waits until the item stops moving in its window, as a sheet or drawer that has come up: its
// place the same at a few checks in a row. False if it still moves after the timeout.
inline bool waitPlaced(QQuickItem* item, int timeoutMs = 10000) {
  if (!item) return true;
  QPointF last = item->mapToScene(QPointF(0, 0));
  int same = 0;
  return QTest::qWaitFor(
      [&] {
        const QPointF now = item->mapToScene(QPointF(0, 0));
        same = now == last ? same + 1 : 0;
        last = now;
        return same >= 3;
      },
      timeoutMs);
}

// A press and release at the item's centre; a null item does nothing (the caller checks).
inline void click(QQuickItem* target, Qt::MouseButton button = Qt::LeftButton) {
  if (!target || !target->window()) return;
  waitStill(target->window());
  // Two presses within the double-click time would make the second a double click.
  QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 20);
  QTest::mouseClick(target->window(), button, {},
                    target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
}

}  // namespace page_input
