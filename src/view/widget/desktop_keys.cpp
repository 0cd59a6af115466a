/*
 * Helps QML controls with the keyboard: lists shortcut sequences, classifies key presses, moves
 * focus and puts delegates in tab order. The functions are static and keep no state; what they
 * need beyond QQuickItem's own interface they read at call time from the properties index,
 * visualFocus and focusReason, by name.
 */
#include "view/widget/desktop_keys.h"

#include <QQuickWindow>

QStringList DesktopKeys::of(int standardKey, const QString& usual) {
  QStringList out;
  const auto bindings = QKeySequence::keyBindings(static_cast<QKeySequence::StandardKey>(standardKey));
  for (const QKeySequence& k : bindings) {
    const QString s = k.toString(QKeySequence::PortableText);
    if (!s.isEmpty() && !out.contains(s)) out.append(s);
  }
  if (!usual.isEmpty()) {
    // Parsing the usual sequence and writing it back gives it the same spelling as the platform's
    // own, so the duplicate check compares like with like.
    const QString s = QKeySequence(usual).toString(QKeySequence::PortableText);
    if (!out.contains(s)) out.append(s);
  }
  return out;
}

QString DesktopKeys::text(int standardKey, const QString& usual) {
  // The platform's sequences come first in the list, so the usual one is shown only when the
  // platform has none.
  const QStringList all = of(standardKey, usual);
  return all.isEmpty() ? QString() : QKeySequence(all.first()).toString(QKeySequence::NativeText);
}

bool DesktopKeys::activates(int key, int modifiers) {
  if (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
  return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
}

bool DesktopKeys::asksMenu(int key, int modifiers) {
  return key == Qt::Key_Menu || (key == Qt::Key_F10 && (modifiers & Qt::ShiftModifier));
}

void DesktopKeys::tabOn(QQuickItem* from, bool forward) {
  if (!from) return;
  // The chain can lead back to the item it started from; the focus then stays put.
  if (QQuickItem* next = from->nextItemInFocusChain(forward); next && next != from)
    next->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

void DesktopKeys::keepViewOrder(QQuickItem* delegate) {
  QQuickItem* parent = delegate ? delegate->parentItem() : nullptr;
  if (!parent) return;
  const QVariant own = delegate->property("index");
  if (!own.isValid()) return;
  const int at = own.toInt();
  // The siblings are in order already: the new row goes before the first one after it.
  for (QQuickItem* sibling : parent->childItems()) {
    // With rows 3, 4 and 5 held, a new row 2 is stacked before row 3. Siblings without an index
    // are passed over, and when no sibling has a higher index the delegate keeps its place.
    if (sibling == delegate) continue;
    const QVariant other = sibling->property("index");
    if (other.isValid() && other.toInt() > at) {
      delegate->stackBefore(sibling);
      return;
    }
  }
}

bool DesktopKeys::showsRing(QQuickItem* item) {
  return item && item->hasActiveFocus() && item->property("visualFocus").toBool();
}

bool DesktopKeys::giveFocusBack(QQuickItem* before, QQuickItem* closing, bool ring) {
  if (!before || !before->window() || !before->isVisible() || !before->isEnabled()) return false;
  QQuickWindow* window = before->window();
  QQuickItem* now = window->activeFocusItem();
  // The focus already being on the item is no reason to stop, because its focus reason may still
  // need to be set below.
  if (now && now != before && now != window->contentItem() &&
      !(closing && (now == closing || closing->isAncestorOf(now))))
    return false;
  before->forceActiveFocus(ring ? Qt::TabFocusReason : Qt::OtherFocusReason);
  // The window's focus scopes may have handed it back already as the dialog's scope let go,
  // with no reason of the keyboard: the control draws its ring by the reason it keeps.
  if (ring && before->property("focusReason").isValid())
    before->setProperty("focusReason", QVariant::fromValue(Qt::TabFocusReason));
  return true;
}
