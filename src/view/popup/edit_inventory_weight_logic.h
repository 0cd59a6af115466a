#pragma once

#include "view/services/page_input.h"
#include "controller/inventory_controller.h"
#include "controller/sync_requests.h"
#include "view/kit/dialog_kit.h"
#include "view/popup/inventory_item_handle.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

// The pantry amount sheet: how much of an item is left, in steps or typed, used up or not.
// Every change is stored at once without a sync; one sync follows the sheet's close when the
// item changed since the last sync.
class EditInventoryWeightLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY inputsChanged REQUIRED)
  Q_PROPERTY(InventoryItemHandle* item READ item WRITE setItem NOTIFY inputsChanged REQUIRED)
  // Where a refused write is told.
  Q_PROPERTY(DialogKit* dialogs READ dialogs WRITE setDialogs NOTIFY inputsChanged)
  // Where closing the sheet asks for a sync of a changed item.
  Q_PROPERTY(SyncRequests* syncs MEMBER m_syncs NOTIFY inputsChanged)
  Q_PROPERTY(QString name READ name NOTIFY changed)
  Q_PROPERTY(QString remark READ remark NOTIFY changed)
  Q_PROPERTY(QString group READ group NOTIFY changed)
  Q_PROPERTY(QString unit READ unit NOTIFY changed)
  Q_PROPERTY(QString expiryText READ expiryText NOTIFY changed)
  Q_PROPERTY(bool startIsToday READ startIsToday NOTIFY changed)
  Q_PROPERTY(QString weightText READ weightText WRITE setWeightText NOTIFY changed)
  Q_PROPERTY(QString weightError READ weightError NOTIFY changed)
  Q_PROPERTY(double step READ step NOTIFY changed)
  Q_PROPERTY(QString stepText READ stepText NOTIFY changed)
  Q_PROPERTY(QString modifyCount READ modifyCount NOTIFY changed)
  Q_PROPERTY(bool showModifyCount READ showModifyCount NOTIFY changed)
  Q_PROPERTY(bool isUseUp READ isUseUp NOTIFY changed)
  Q_PROPERTY(QList<double> steps READ steps CONSTANT)
public:
  explicit EditInventoryWeightLogic(QObject* parent = nullptr);

  SAVORLARK_PAGE_INPUT(InventoryController, pantry, setPantry)
  [[nodiscard]] InventoryItemHandle* item() const { return m_handle; }
  void setItem(InventoryItemHandle* item);
  SAVORLARK_PAGE_INPUT(DialogKit, dialogs, setDialogs)

  [[nodiscard]] QString name() const;
  [[nodiscard]] QString remark() const;
  [[nodiscard]] QString group() const;
  [[nodiscard]] QString unit() const;
  [[nodiscard]] QString expiryText() const;
  [[nodiscard]] bool startIsToday() const;
  [[nodiscard]] const QString& weightText() const { return m_weightText; }
  // A typed amount: an empty text clears it; one that does not read as a number keeps the
  // stored amount and shows "只支持数字".
  void setWeightText(const QString& text);
  [[nodiscard]] const QString& weightError() const { return m_error; }
  [[nodiscard]] double step() const { return m_step; }
  [[nodiscard]] QString stepText() const;
  [[nodiscard]] QString modifyCount() const;
  [[nodiscard]] bool showModifyCount() const;
  [[nodiscard]] bool isUseUp() const;
  [[nodiscard]] QList<double> steps() const { return {0.1, 1, 10, 100, 500}; }

  Q_INVOKABLE void chooseStep(double step);
  Q_INVOKABLE void plus();
  Q_INVOKABLE void minus();
  Q_INVOKABLE void useUpClick();
  // After the full edit sheet closed: the field follows the item again.
  Q_INVOKABLE void afterEdit();
  Q_INVOKABLE void chooseGroup(const QVariant& choice);
  // The expiry button: true when the date picker should open; else the shelf life restarted
  // from today.
  Q_INVOKABLE bool expiryTapped();
  Q_INVOKABLE void afterExpiry();
  // The sheet closed: one sync when the item changed since the last one.
  Q_INVOKABLE void closed();

  // x rounded to 6 decimals, so repeated steps of 0.1 land on what they show.
  static double roundStep(double x);

Q_SIGNALS:
  void inputsChanged();
  void changed();

private:
  void setUp();
  // Applies change to the held item and stores it; a refused write puts the item back as it
  // is stored and says why.
  template <typename Fn> void edit(Fn&& change);
  void setWeight(std::optional<double> weight);
  void store();
  [[nodiscard]] const InventoryItem& it() const;

  QPointer<InventoryController> m_pantry;
  QPointer<InventoryItemHandle> m_handle;
  QPointer<DialogKit> m_dialogs;
  QPointer<SyncRequests> m_syncs;
  InventoryItem m_item;
  double m_step = 1;
  std::optional<double> m_opening;
  QString m_weightText;
  QString m_error;
};
