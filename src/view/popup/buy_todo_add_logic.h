#pragma once

#include "view/services/page_input.h"
#include <QtQml/qqmlregistration.h>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

#include "controller/buy_todo_controller.h"
#include "controller/inventory_controller.h"

class DialogKit;

// The add and edit sheet of one shopping line: the name and amount fields, the merged amount
// already on the list for that name, and the unit suggestions (the list's units for the name,
// then the units recipes write with it). A slow suggestion query never overwrites the answer
// for a newer name.
class BuyTodoAddLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(BuyTodoController* shopping READ shopping WRITE setShopping NOTIFY inputsChanged REQUIRED)
  // Gives the units recipes write for a name (null: none are suggested).
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY inputsChanged)
  // Where a write that failed is told.
  Q_PROPERTY(DialogKit* dialogs READ dialogs WRITE setDialogs NOTIFY inputsChanged)
  // The line to edit; 0 adds a new line.
  Q_PROPERTY(qint64 lineKey READ lineKey WRITE setLineKey NOTIFY inputsChanged)
  Q_PROPERTY(QString initialName READ initialName WRITE setInitialName NOTIFY inputsChanged)
  Q_PROPERTY(bool isAdd READ isAdd NOTIFY inputsChanged)
  Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY fieldsChanged)
  Q_PROPERTY(QString amountText READ amountText WRITE setAmountText NOTIFY fieldsChanged)
  Q_PROPERTY(QString existing READ existing NOTIFY suggestionsChanged)
  Q_PROPERTY(QString existingText READ existingText NOTIFY suggestionsChanged)
  Q_PROPERTY(QStringList units READ units NOTIFY suggestionsChanged)
  Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY fieldsChanged)
  // The name field takes the focus at opening (no name yet); else the amount field does.
  Q_PROPERTY(bool focusName READ focusName NOTIFY fieldsChanged)
public:
  using UnitQuery = std::function<QCoro::Task<QStringList>(QString)>;

  explicit BuyTodoAddLogic(QObject* parent = nullptr);

  SAVORLARK_PAGE_INPUT(BuyTodoController, shopping, setShopping)
  SAVORLARK_PAGE_INPUT(InventoryController, pantry, setPantry)
  SAVORLARK_PAGE_INPUT(DialogKit, dialogs, setDialogs)
  [[nodiscard]] qint64 lineKey() const { return m_lineKey; }
  void setLineKey(qint64 key);
  [[nodiscard]] const QString& initialName() const { return m_initialName; }
  void setInitialName(const QString& name);
  [[nodiscard]] bool isAdd() const { return m_lineKey == 0; }
  [[nodiscard]] const QString& nameText() const { return m_name; }
  void setNameText(const QString& text);
  [[nodiscard]] const QString& amountText() const { return m_amount; }
  void setAmountText(const QString& text);
  [[nodiscard]] const QString& existing() const { return m_existing; }
  [[nodiscard]] QString existingText() const;
  [[nodiscard]] const QStringList& units() const { return m_units; }
  [[nodiscard]] bool canConfirm() const { return !m_name.isEmpty(); }
  [[nodiscard]] bool focusName() const { return m_startName.isEmpty(); }

  // Tests hand a query of their own; the program's asks the recipe store through the pantry.
  void setUnitQuery(UnitQuery query) { m_unitQuery = std::move(query); }

  // Fills the fields from the line or the given name and looks the name up.
  Q_INVOKABLE void init();
  // Adds or updates the line; false (the sheet stays, with what was typed) while the name is
  // empty or when the list could not be stored, which the kit tells.
  Q_INVOKABLE bool ok();

Q_SIGNALS:
  void inputsChanged();
  void fieldsChanged();
  void suggestionsChanged();

private:
  void change(const QString& text);
  QCoro::Task<QStringList> recipeUnits(QString name);

  QPointer<BuyTodoController> m_shopping;
  QPointer<InventoryController> m_pantry;
  QPointer<DialogKit> m_dialogs;
  qint64 m_lineKey = 0;
  QString m_initialName;
  QString m_startName;
  QString m_name;
  QString m_amount;
  QString m_existing;
  QStringList m_units;
  quint64 m_generation = 0;
  UnitQuery m_unitQuery;
};
