#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

class FFloatState;

// Lets an owner close the bubble it showed last and tells whether that bubble is up.
class FFloatController : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool isShow READ isShow NOTIFY isShowChanged)
public:
  using QObject::QObject;
  [[nodiscard]] bool isShow() const { return m_isShow; }
  // Closes the most recent bubble made with this controller; nothing without one.
  Q_INVOKABLE void dismiss();

Q_SIGNALS:
  void isShowChanged();

private:
  friend class FFloatState;
  void setIsShow(bool value);
  void setDismissTarget(FFloatState* bubble) { m_target = bubble; }

  bool m_isShow = false;
  QPointer<FFloatState> m_target;
};

// One live bubble: shown → closing (shrinking) → closed. The view drives its grow/shrink
// animation from shrinkFromFull and reports where the animation stopped; the final close
// (entry removed) happens only when a closing animation has run out.
class FFloatState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(FFloatController* controller READ controller WRITE setController NOTIFY controllerChanged)
  Q_PROPERTY(bool isShow READ isShow NOTIFY isShowChanged)
  Q_PROPERTY(int closing READ closing NOTIFY closingChanged)
  Q_PROPERTY(bool entryShown READ entryShown NOTIFY entryShownChanged)
public:
  using QObject::QObject;

  [[nodiscard]] FFloatController* controller() const { return m_controller; }
  // Taking a controller makes this bubble the one its dismiss reaches.
  void setController(FFloatController* controller);
  [[nodiscard]] bool isShow() const { return m_isShow; }
  [[nodiscard]] int closing() const { return m_closing; }
  [[nodiscard]] bool entryShown() const { return m_entryShown; }

  // Puts the bubble up once; a closed bubble never comes back.
  Q_INVOKABLE void show();
  // After the final close: starts a new live bubble in this object (a view that opens its
  // description again), which the controller then reaches. Nothing while one is live.
  Q_INVOKABLE void renew();
  // Starts closing; a second call while closing changes nothing.
  Q_INVOKABLE void dismiss();
  // The view exists from now (it shrinks on later dismisses) until viewGone.
  Q_INVOKABLE void viewCreated();
  Q_INVOKABLE void viewGone();
  // The scale animation stopped at 0 or at 1.
  Q_INVOKABLE void animationStopped();

Q_SIGNALS:
  void controllerChanged();
  void isShowChanged();
  void closingChanged();
  void entryShownChanged();
  // The view jumps to full size and shrinks to nothing.
  void shrinkFromFull();

private:
  void setIsShow(bool value);
  void setClosing(int value);
  void realDismiss();

  QPointer<FFloatController> m_controller;
  bool m_isShow = false;
  int m_closing = 0;
  bool m_entryShown = false;
  bool m_viewMounted = false;
  bool m_closed = false;
};
