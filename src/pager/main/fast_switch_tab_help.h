#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <functional>

// Lets the selection of a two-page tab view follow a swipe as soon as the page is half-way
// over (and go back when it is dragged back), while staying quiet during the animation a
// tapped tab starts. The view feeds it its controller's changes and animation ticks.
class FastSwitchTabHelp : public QObject {
  Q_OBJECT
  QML_ELEMENT
public:
  explicit FastSwitchTabHelp(QObject* parent = nullptr);
  explicit FastSwitchTabHelp(std::function<void(int)> callback, QObject* parent = nullptr);

  // A change notification of the controller: its (settled or target) index, and whether
  // an animated index change of its own is in progress.
  Q_INVOKABLE void controllerChanged(int index, bool indexIsChanging);
  // A tick of the controller's animation: its value (the page position, 0 to 1 here).
  Q_INVOKABLE void animationTick(double value);

  [[nodiscard]] int currentIndex() const { return m_currentIndex; }

Q_SIGNALS:
  // The selection the view should show now.
  void switched(int index);

private:
  void report(int index);

  std::function<void(int)> m_callback;
  int m_controllerIndex = 0;
  bool m_earlySwitch = false;
  bool m_tap = false;
  int m_currentIndex = 1;
  int m_previousIndex = 1;
};
