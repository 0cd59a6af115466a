/*
 * Turns tab controller notices and animation ticks into an early selection during a swipe. A
 * notice sets the baseline index that later ticks are measured from and ends the early switch.
 * Ticks are ignored while a tap animation runs.
 */
#include "pager/main/fast_switch_tab_help.h"

FastSwitchTabHelp::FastSwitchTabHelp(QObject* parent) : QObject(parent) {}

FastSwitchTabHelp::FastSwitchTabHelp(std::function<void(int)> callback, QObject* parent)
    : QObject(parent), m_callback(std::move(callback)) {}

void FastSwitchTabHelp::controllerChanged(int index, bool indexIsChanging) {
  m_earlySwitch = false;
  m_controllerIndex = index;
  m_currentIndex = index;
  // An animated change notifies at its start and at its end, so the flag spans it.
  if (m_tap)
    m_tap = false;
  else if (indexIsChanging)
    m_tap = true;
}

// With baseline 0, a tick of 0.5 reports 1; falling to 0.4 reports the index held before.
void FastSwitchTabHelp::animationTick(double value) {
  const double offset = value - m_controllerIndex;
  if (!m_earlySwitch && !m_tap && (offset >= 0.5 || offset <= -0.5)) {
    const int direction = offset > 0 ? 1 : -1;
    m_earlySwitch = true;
    m_previousIndex = m_currentIndex;
    m_currentIndex = m_controllerIndex + direction;
    report(m_currentIndex);
  } else if (!m_tap && m_earlySwitch && ((offset > 0 && offset < 0.5) || (offset < 0 && offset > -0.5))) {
    m_earlySwitch = false;
    m_currentIndex = m_previousIndex;
    report(m_currentIndex);
  }
}

void FastSwitchTabHelp::report(int index) {
  if (m_callback) m_callback(index);
  Q_EMIT switched(index);
}
