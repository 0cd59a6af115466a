/*
 * Sits as an event filter on the window that holds the view, and moves to the new window when the
 * view changes its own. Both pointers clear themselves when their object dies, so they are tested
 * before use.
 */
#include "view/widget/list_tab_order.h"

#include <QKeyEvent>
#include <QQuickWindow>

ListTabOrder::ListTabOrder(QObject* parent) : QObject(parent) {}

ListTabOrder::~ListTabOrder() {
  if (m_window) m_window->removeEventFilter(this);
}

void ListTabOrder::setView(QQuickItem* view) {
  if (view == m_view) return;
  // Otherwise the former view's window changes would still move the filter.
  disconnect(m_windowChange);
  m_view = view;
  watch(view ? view->window() : nullptr);
  if (view) m_windowChange = connect(view, &QQuickItem::windowChanged, this, &ListTabOrder::watch);
  Q_EMIT viewChanged();
}

void ListTabOrder::watch(QQuickWindow* window) {
  if (window == m_window) return;
  if (m_window) m_window->removeEventFilter(this);
  m_window = window;
  if (m_window) m_window->installEventFilter(this);
}

bool ListTabOrder::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress || watched != m_window || !m_view || !m_view->isVisible()) return false;
  auto* key = static_cast<QKeyEvent*>(event);
  const bool tab = key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
  // Shift+Tab can arrive as either key. In the second form `tab` is true as well, so only
  // `backtab` decides the direction.
  const bool backtab = key->key() == Qt::Key_Backtab ||
                       (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
  if (!tab && !backtab) return false;
  QQuickItem* from = m_window->activeFocusItem();
  if (!from || !m_view->isAncestorOf(from)) return false;
  // Stays false if the call fails, which leaves the key to the window.
  bool moved = false;
  QMetaObject::invokeMethod(m_view, "tabPast", Q_RETURN_ARG(bool, moved), Q_ARG(QQuickItem*, from),
                            Q_ARG(bool, !backtab));
  return moved;
}
