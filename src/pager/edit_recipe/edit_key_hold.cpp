/*
 * Queues copies of a window's key events while holding and sends them again on release. hold()
 * makes this object the window's event filter and starts a wait for a frame. frameShown() then
 * comes from frameSwapped, from the 250 ms timer, or on the next turn of the event loop if the
 * window is not exposed.
 */
#include "edit_key_hold.h"

#include <QCoreApplication>

EditKeyHold::EditKeyHold(QObject* parent) : QObject(parent) {
  m_fallback.setSingleShot(true);
  m_fallback.setInterval(250);
  connect(&m_fallback, &QTimer::timeout, this, &EditKeyHold::frameCame);
}

EditKeyHold::~EditKeyHold() {
  if (m_window) m_window->removeEventFilter(this);
}

void EditKeyHold::hold(QQuickWindow* window) {
  if (!window) return;
  if (m_window != window) {
    if (m_window) m_window->removeEventFilter(this);
    m_window = window;
    m_window->installEventFilter(this);
  }
  setHolding(true);
  waitFrame();
}

void EditKeyHold::waitFrame() {
  if (m_frame) return;
  if (!m_window || !m_window->isExposed()) {
    QTimer::singleShot(0, this, &EditKeyHold::frameShown);
    return;
  }
  // Drawn on the render thread: the answer is queued to ours.
  m_frame = connect(m_window, &QQuickWindow::frameSwapped, this, &EditKeyHold::frameCame, Qt::QueuedConnection);
  m_fallback.start();
  m_window->update();
}

void EditKeyHold::frameCame() {
  // The queued frame signal and the timer may both arrive; the first clears m_frame and the second
  // stops here.
  if (!m_frame) return;
  disconnect(m_frame);
  m_frame = {};
  m_fallback.stop();
  Q_EMIT frameShown();
}

void EditKeyHold::release() {
  setHolding(false);
  std::vector<std::unique_ptr<QKeyEvent>> keys;
  // Sending a key may start a new hold, whose keys go into m_keys, so the loop walks a list of its
  // own.
  keys.swap(m_keys);
  for (auto& key : keys) {
    // Once held again, the filter queues the rest behind the keys of the new hold.
    if (!m_window) break;
    QCoreApplication::sendEvent(m_window, key.get());
  }
}

bool EditKeyHold::eventFilter(QObject* watched, QEvent* event) {
  if (!m_holding || watched != m_window) return false;
  if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
  // The event belongs to its sender, so a copy is kept.
  m_keys.emplace_back(static_cast<QKeyEvent*>(event->clone()));
  return true;
}

void EditKeyHold::setHolding(bool on) {
  if (on == m_holding) return;
  m_holding = on;
  Q_EMIT holdingChanged();
}
