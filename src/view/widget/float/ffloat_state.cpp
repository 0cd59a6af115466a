/*
 * Takes a bubble through showing, shrinking and removal. dismiss sets closing to 1, which emits
 * shrinkFromFull if a view is mounted; the view then reports animationStopped, which sets closing
 * back to 0 and so runs realDismiss.
 */
#include "ffloat_state.h"

void FFloatController::dismiss() {
  if (m_target) m_target->dismiss();
}

void FFloatController::setIsShow(bool value) {
  if (m_isShow == value) return;
  m_isShow = value;
  Q_EMIT isShowChanged();
}

void FFloatState::setController(FFloatController* controller) {
  if (m_controller == controller) return;
  m_controller = controller;
  if (m_controller) m_controller->setDismissTarget(this);
  Q_EMIT controllerChanged();
}

void FFloatState::setIsShow(bool value) {
  // A controller follows only the bubble it points to, so an older one that is still closing
  // cannot reset the flag of a newer one.
  if (m_controller && m_controller->m_target == this) m_controller->setIsShow(value);
  if (m_isShow == value) return;
  m_isShow = value;
  Q_EMIT isShowChanged();
}

void FFloatState::setClosing(int value) {
  if (m_closing == value) return;
  m_closing = value;
  Q_EMIT closingChanged();
  if (value == 1 && m_viewMounted) Q_EMIT shrinkFromFull();
  if (value == 0) realDismiss();
}

void FFloatState::show() {
  if (m_isShow || m_closed) return;
  setIsShow(true);
  m_entryShown = true;
  Q_EMIT entryShownChanged();
}

void FFloatState::renew() {
  if (!m_closed) {
    if (m_controller) m_controller->setDismissTarget(this);
    return;
  }
  m_closed = false;
  m_closing = 0;
  m_viewMounted = false;
  if (m_controller) m_controller->setDismissTarget(this);
}

void FFloatState::dismiss() {
  setIsShow(false);
  if (!m_entryShown) return;
  setClosing(1);
}

void FFloatState::viewCreated() { m_viewMounted = true; }

void FFloatState::viewGone() { m_viewMounted = false; }

void FFloatState::animationStopped() {
  // The end of the growing animation finds closing at 0 and is ignored.
  if (m_closing == 1) setClosing(0);
}

void FFloatState::realDismiss() {
  setIsShow(false);
  m_closed = true;
  if (!m_entryShown) return;
  m_entryShown = false;
  Q_EMIT entryShownChanged();
}
