#pragma once

#include "base/service/telemetry.h"
#include "controller/buy_todo_controller.h"
#include "controller/inventory_controller.h"
#include "pager/inventory/inventory_list_model.h"

#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>

class DialogKit;

// The sheet that moves picked ingredient groups of the shopping list into the pantry. The
// picks are the groups' own in-memory flags, so they last while the by-ingredient view does.
class TodoAddToInventoryLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(BuyTodoController* shopping READ shopping WRITE setShopping NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY inputsChanged REQUIRED)
  // {name, amount, isSelect} per group of the by-ingredient view, in its order.
  Q_PROPERTY(QVariantList groups READ groups NOTIFY changed)
  Q_PROPERTY(int selectCount READ selectCount NOTIFY changed)
public:
  explicit TodoAddToInventoryLogic(QObject* parent = nullptr);
  // telemetry: where a failed store is noted.
  explicit TodoAddToInventoryLogic(Telemetry* telemetry, QObject* parent = nullptr);

  [[nodiscard]] BuyTodoController* shopping() const { return m_shopping; }
  void setShopping(BuyTodoController* shopping);
  [[nodiscard]] InventoryController* pantry() const { return m_pantry; }
  void setPantry(InventoryController* pantry) {
    m_pantry = pantry;
    Q_EMIT inputsChanged();
  }
  [[nodiscard]] QVariantList groups() const;
  [[nodiscard]] int selectCount() const;

  Q_INVOKABLE void toggle(int index);
  // "添加": the picked groups go into the pantry in one write, then leave the shopping list.
  // False when the pantry could not store them: nothing changed, the sheet stays.
  Q_INVOKABLE bool confirm();

Q_SIGNALS:
  void inputsChanged();
  void changed();

private:
  QPointer<BuyTodoController> m_shopping;
  QPointer<InventoryController> m_pantry;
  QPointer<Telemetry> m_telemetry;
  QMetaObject::Connection m_follow;
};

// The sheet that puts picked used-up pantry items back on the shopping list.
class AddInventoryToTodoLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(BuyTodoController* shopping READ shopping WRITE setShopping NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(InventoryListModel* model READ model CONSTANT)
  Q_PROPERTY(int selectCount READ selectCount NOTIFY changed)
  Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
public:
  explicit AddInventoryToTodoLogic(QObject* parent = nullptr);
  explicit AddInventoryToTodoLogic(Telemetry* telemetry, QObject* parent = nullptr);

  [[nodiscard]] BuyTodoController* shopping() const { return m_shopping; }
  void setShopping(BuyTodoController* shopping) {
    m_shopping = shopping;
    Q_EMIT inputsChanged();
  }
  [[nodiscard]] InventoryController* pantry() const { return m_pantry; }
  void setPantry(InventoryController* pantry);
  [[nodiscard]] InventoryListModel* model() { return &m_model; }
  [[nodiscard]] int selectCount() const;
  [[nodiscard]] bool isEmpty() const;

  Q_INVOKABLE void toggle(const QString& uid);
  // "加入采购": gives the number of lines added (the picks are cleared), -1 when the list
  // could not be stored.
  Q_INVOKABLE int confirm();

Q_SIGNALS:
  void inputsChanged();
  void changed();

private:
  void rebuild();
  [[nodiscard]] QList<InventoryItem> picked() const;

  QPointer<BuyTodoController> m_shopping;
  QPointer<InventoryController> m_pantry;
  QPointer<Telemetry> m_telemetry;
  QMetaObject::Connection m_follow;
  InventoryListModel m_model;
};

// The openers, for C++ callers (the shopping page's "move to pantry", the home card's
// "加入库存"); each completes when its sheet has closed.
namespace todo_add_to_inventory_view {
QCoro::Task<void> showTodoAddToInventory(QPointer<DialogKit> kit, QPointer<BuyTodoController> shopping,
                                         QPointer<InventoryController> pantry);
QCoro::Task<void> showAddInventoryToTodo(QPointer<DialogKit> kit, QPointer<BuyTodoController> shopping,
                                         QPointer<InventoryController> pantry);
}  // namespace todo_add_to_inventory_view

// The same openers for QML: the pantry list's used-up head opens the second sheet here.
class TransferSheets : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(DialogKit* dialogs READ dialogs WRITE setDialogs NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(BuyTodoController* shopping READ shopping WRITE setShopping NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY inputsChanged REQUIRED)
public:
  using QObject::QObject;
  [[nodiscard]] DialogKit* dialogs() const { return m_kit; }
  void setDialogs(DialogKit* kit);
  [[nodiscard]] BuyTodoController* shopping() const { return m_shopping; }
  void setShopping(BuyTodoController* shopping);
  [[nodiscard]] InventoryController* pantry() const { return m_pantry; }
  void setPantry(InventoryController* pantry);
  Q_INVOKABLE void showTodoAddToInventory();
  Q_INVOKABLE void showAddInventoryToTodo();

Q_SIGNALS:
  void inputsChanged();

private:
  QPointer<DialogKit> m_kit;
  QPointer<BuyTodoController> m_shopping;
  QPointer<InventoryController> m_pantry;
};
