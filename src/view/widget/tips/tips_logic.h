#pragma once

#include <QtQml/qqmlregistration.h>
#include <QObject>

// The one-time tips: each shows until the user closes it; closing writes false for good and
// every view bound here hides the tip at once.
class TipsLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(bool showSearchTip READ showSearchTip NOTIFY tipsChanged)
  Q_PROPERTY(bool showTodoAddToInventoryTip READ showTodoAddToInventoryTip NOTIFY tipsChanged)
  Q_PROPERTY(bool showClearBuyTodoTip READ showClearBuyTodoTip NOTIFY tipsChanged)
public:
  using QObject::QObject;
  [[nodiscard]] bool showSearchTip() const;
  [[nodiscard]] bool showTodoAddToInventoryTip() const;
  [[nodiscard]] bool showClearBuyTodoTip() const;

  Q_INVOKABLE void closeSearchTip();
  Q_INVOKABLE void closeTodoAddToInventoryTip();
  // Also has the shopping list rebuild and store itself.
  Q_INVOKABLE void closeClearBuyTodoTip();

  // A bubble is at most 70 % of the window wide; its text at most half the window.
  Q_INVOKABLE static double bubbleMaxWidth(double windowWidth) { return windowWidth * 0.7; }
  Q_INVOKABLE static double bubbleTextMaxWidth(double windowWidth) { return windowWidth / 2; }

Q_SIGNALS:
  void tipsChanged();
};
