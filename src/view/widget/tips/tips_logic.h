#pragma once

#include "view/services/page_input.h"

#include "controller/buy_todo_controller.h"
#include "data/settings/no_sql_data.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

// The one-time tips: each shows until the user closes it; closing writes false for good and
// every view bound here hides the tip at once.
class TipsLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Where the tips' flags are kept (the NoSqlData service).
  Q_PROPERTY(NoSqlData* settings READ settings WRITE setSettings NOTIFY tipsChanged REQUIRED)
  // The shopping list that closing its clearing tip rebuilds (Session.shopping); none while
  // nobody is signed in.
  Q_PROPERTY(BuyTodoController* shopping READ shopping WRITE setShopping NOTIFY shoppingChanged)
  Q_PROPERTY(bool showSearchTip READ showSearchTip NOTIFY tipsChanged)
  Q_PROPERTY(bool showTodoAddToInventoryTip READ showTodoAddToInventoryTip NOTIFY tipsChanged)
  Q_PROPERTY(bool showClearBuyTodoTip READ showClearBuyTodoTip NOTIFY tipsChanged)
public:
  using QObject::QObject;
  SAVORLARK_PAGE_INPUT_TELLS(NoSqlData, settings, setSettings, tipsChanged)
  SAVORLARK_PAGE_INPUT_TELLS(BuyTodoController, shopping, setShopping, shoppingChanged)
  // Without settings, or before they can be read, a tip shows.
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
  void shoppingChanged();

private:
  QPointer<NoSqlData> m_settings;
  QPointer<BuyTodoController> m_shopping;
};
