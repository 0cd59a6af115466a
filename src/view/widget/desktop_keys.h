#pragma once

#include <QtQml/qqmlregistration.h>
#include <QKeySequence>
#include <QQuickItem>
#include <QObject>
#include <QStringList>

// The window's keyboard shortcuts as the platform spells them: a standard key's own
// sequences, and the usual one where the platform's key scheme has none for it.
class DesktopKeys : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_SINGLETON
public:
  using QObject::QObject;
  // For a Shortcut's `sequences`: each sequence once (a sequence twice on one shortcut would
  // be ambiguous and never fire).
  Q_INVOKABLE static QStringList of(int standardKey, const QString& usual = {});
  // The first of them as the platform writes it, for tooltips and menus ("" when none).
  Q_INVOKABLE static QString text(int standardKey, const QString& usual = {});
  // A key that opens or presses the item with the keyboard: Enter, Return or Space, without
  // Ctrl, Alt or Meta.
  Q_INVOKABLE static bool activates(int key, int modifiers);
  // A key that asks for the item's menu: the Menu key, or Shift+F10.
  Q_INVOKABLE static bool asksMenu(int key, int modifiers);
  // Tab's own step along the window's focus chain from `from` (Shift+Tab's when backwards),
  // for inputs that would otherwise take the key as text.
  Q_INVOKABLE static void tabOn(QQuickItem* from, bool forward);
  // Puts a view's delegate among its siblings in the order of their `index`, so that Tab
  // passes a list's rows in list order: a view adds the rows it makes as the list scrolls
  // up after the ones it holds, and Tab follows the order of the items.
  Q_INVOKABLE static void keepViewOrder(QQuickItem* delegate);
  // As a dialog or menu closes, the keyboard goes back to `before`, the item that had it when
  // the pop-up opened (the toolkit hands it to the window instead): when `before` is still
  // there, shown and enabled, and the keyboard is on nothing of the user's choosing since (on
  // nothing, on the window's own item, or still inside `closing`). True when it was given.
  // With `ring` (see showsRing, asked as the pop-up opened) it comes back as by Tab, so the
  // control draws its keyboard ring again; without, as after a click, with none.
  Q_INVOKABLE static bool giveFocusBack(QQuickItem* before, QQuickItem* closing, bool ring = false);
  // Whether item draws the keyboard's ring now: a control that has the keyboard by Tab, a
  // shortcut or a key (its `visualFocus`), not by a click.
  Q_INVOKABLE static bool showsRing(QQuickItem* item);
};
