#pragma once

#include <QObject>

#include <algorithm>
#include <QTest>

namespace page_input {

// Waits until no QML animation below root runs, as a glide to a place that must land before the
// next step. False if one still runs after the timeout.
inline bool waitAnimationsDone(QObject* root, int timeoutMs = 10000) {
  if (!root) return true;
  return QTest::qWaitFor(
      [root] {
        const auto all = root->findChildren<QObject*>();
        return std::none_of(all.begin(), all.end(), [](QObject* o) {
          return o->inherits("QQuickAbstractAnimation") && o->property("running").toBool();
        });
      },
      timeoutMs);
}

}  // namespace page_input
