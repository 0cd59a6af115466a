#pragma once

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <vector>

// Holds the keys typed while the editor moves the focus to an input that is made with the next
// frame (the line Enter adds), then hands them on in order once the focus has moved: fast
// typing lands in the input it was typed for, not in the one being left.
class EditKeyHold : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool holding READ holding NOTIFY holdingChanged)
public:
  explicit EditKeyHold(QObject* parent = nullptr);
  ~EditKeyHold() override;

  [[nodiscard]] bool holding() const { return m_holding; }
  // Keys reaching the window from now on wait instead of going to its focused input;
  // frameShown() comes once the window's next frame has been drawn.
  Q_INVOKABLE void hold(QQuickWindow* window);
  // frameShown() once more, after the frame after this one.
  Q_INVOKABLE void waitFrame();
  // Sends the held keys, in order, to whatever has the focus now. A key that starts another
  // hold (Enter in the new input) holds the keys after it again.
  Q_INVOKABLE void release();

Q_SIGNALS:
  void holdingChanged();
  void frameShown();

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  void setHolding(bool on);
  void frameCame();

  QPointer<QQuickWindow> m_window;
  QMetaObject::Connection m_frame;
  // A window that draws nothing (covered, on a stopped screen) holds no key for long.
  QTimer m_fallback;
  std::vector<std::unique_ptr<QKeyEvent>> m_keys;
  bool m_holding = false;
};
