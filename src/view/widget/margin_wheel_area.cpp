/*
 * Sends a copy of each wheel event to a Flickable looked up afresh every time, so content may swap
 * its children without telling this item. The copy's outcome becomes the original's.
 */
#include "view/widget/margin_wheel_area.h"

#include <QCoreApplication>
#include <QWheelEvent>

#include <algorithm>

// Wheel events reach only items that take some pointer input; presses it ignores pass on.
MarginWheelArea::MarginWheelArea(QQuickItem* parent) : QQuickItem(parent) { setAcceptedMouseButtons(Qt::AllButtons); }

void MarginWheelArea::setContent(QQuickItem* content) {
  if (content == m_content) return;
  m_content = content;
  Q_EMIT contentChanged();
}

QQuickItem* MarginWheelArea::firstFlickable(QQuickItem* root) {
  if (!root) return nullptr;
  for (QQuickItem* child : root->childItems()) {
    if (!child->isVisible()) continue;
    // Matching by class name takes in derived views such as ListView. A hidden child is skipped
    // with its whole subtree.
    if (child->inherits("QQuickFlickable")) return child;
    if (QQuickItem* found = firstFlickable(child)) return found;
  }
  return nullptr;
}

void MarginWheelArea::wheelEvent(QWheelEvent* event) {
  QQuickItem* flickable = firstFlickable(m_content);
  // Below 2 the clamp's upper bound, size minus 1, would fall under its lower bound of 1, which
  // std::clamp does not allow.
  if (!flickable || flickable->width() < 2 || flickable->height() < 2) {
    event->ignore();
    return;
  }
  // The nearest point inside the view, at the pointer's height.
  QPointF at = flickable->mapFromScene(mapToScene(event->position()));
  // A pointer 60 left of the view maps to x = -60 and becomes 1.
  at.setX(std::clamp(at.x(), 1.0, flickable->width() - 1));
  at.setY(std::clamp(at.y(), 1.0, flickable->height() - 1));
  QWheelEvent forwarded(at, event->globalPosition(), event->pixelDelta(), event->angleDelta(), event->buttons(),
                        event->modifiers(), event->phase(), event->inverted(), event->source(),
                        event->pointingDevice());
  forwarded.setTimestamp(event->timestamp());
  QCoreApplication::sendEvent(flickable, &forwarded);
  // A wheel the Flickable leaves unaccepted can so pass on to other items.
  event->setAccepted(forwarded.isAccepted());
}
