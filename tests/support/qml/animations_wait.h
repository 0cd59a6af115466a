#pragma once

#include <QObject>
#include <QQuickItem>
#include <QTest>

namespace page_input {

// Whether a QML animation runs or a view still glides or snaps below root, in its objects or in
// the items laid on it (a view's delegates are its items, not its children).
inline bool animationRuns(QObject* root) {
  QList<QObject*> stack{root};
  while (!stack.isEmpty()) {
    QObject* o = stack.takeLast();
    if (!o) continue;
    if (o->inherits("QQuickAbstractAnimation") && o->property("running").toBool()) return true;
    if (o->inherits("QQuickFlickable") && o->property("moving").toBool()) return true;
    stack << o->children();
    if (auto* item = qobject_cast<QQuickItem*>(o))
      for (QQuickItem* child : item->childItems())
        if (child->parent() != o) stack << child;
  }
  return false;
}

// Waits until nothing below root moves by itself, as a glide to a place that must land before the
// next step. False if one still runs after the timeout.
inline bool waitAnimationsDone(QObject* root, int timeoutMs = 10000) {
  if (!root) return true;
  return QTest::qWaitFor([root] { return !animationRuns(root); }, timeoutMs);
}

}  // namespace page_input
