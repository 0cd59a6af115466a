#include "view/kit/button_enter_keys.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {
class EnterAsSpace final : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (key->modifiers() & ~Qt::KeypadModifier) return false;
    auto* item = qobject_cast<QQuickItem*>(watched);
    // Only the item that has the keyboard: the event climbs to its parents when refused, and a
    // parent button must not take an Enter meant for what lies in it.
    if (!item || !item->window() || item->window()->activeFocusItem() != item) return false;
    if (!item->inherits("QQuickButton") && !item->inherits("QQuickTabButton")) return false;
    QKeyEvent space(key->type(), Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), key->isAutoRepeat(),
                    ushort(key->count()));
    QCoreApplication::sendEvent(item, &space);
    // A button that refuses it (disabled) leaves Enter to the dialog or page around it.
    return space.isAccepted();
  }
};
}  // namespace

void button_enter_keys::installOn(QCoreApplication& app) {
  static const char* const kName = "savorlark_enter_as_space";
  if (app.findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)) return;
  auto* filter = new EnterAsSpace(&app);
  filter->setObjectName(QLatin1String(kName));
  app.installEventFilter(filter);
}
