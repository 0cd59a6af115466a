#pragma once

#include "view/services/page_input.h"
#include "controller/inventory_controller.h"
#include "data/info/record_stamps.h"
#include "pager/inventory/inventory_list_model.h"
#include "view/popup/inventory_item_handle.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

// The sheet that adds pantry items (one or, with continuous input, many) or edits one: the
// fields write into the item as typed, same-name items can be picked to update instead, and
// units are suggested from recipes and the pantry.
class AddInventoryPopLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY inputsChanged REQUIRED)
  // A new item's uid, time and usn.
  Q_PROPERTY(RecordStamps* stamps MEMBER m_stamps NOTIFY inputsChanged)
  Q_PROPERTY(bool isAdd READ isAdd WRITE setIsAdd NOTIFY inputsChanged)
  // The item to edit (isAdd false).
  Q_PROPERTY(InventoryItemHandle* editItem READ editItem WRITE setEditItem NOTIFY inputsChanged)
  // The group of a new item ("" none).
  Q_PROPERTY(QString groupName READ groupName WRITE setGroupName NOTIFY inputsChanged)

  Q_PROPERTY(QString nameText READ nameText WRITE setNameText NOTIFY fieldsChanged)
  Q_PROPERTY(QString weightText READ weightText WRITE setWeightText NOTIFY fieldsChanged)
  Q_PROPERTY(QString unitText READ unitText WRITE setUnitText NOTIFY fieldsChanged)
  Q_PROPERTY(QString remarkText READ remarkText WRITE setRemarkText NOTIFY fieldsChanged)
  Q_PROPERTY(QString weightError READ weightError NOTIFY stateChanged)
  Q_PROPERTY(bool remarkShown READ remarkShown WRITE setRemarkShown NOTIFY stateChanged)
  Q_PROPERTY(bool updateMode READ updateMode NOTIFY stateChanged)
  Q_PROPERTY(bool continuous READ continuous WRITE setContinuous NOTIFY stateChanged)
  Q_PROPERTY(bool canConfirm READ canConfirm NOTIFY fieldsChanged)
  Q_PROPERTY(QString confirmText READ confirmText NOTIFY stateChanged)
  Q_PROPERTY(QString groupLabel READ groupLabel NOTIFY stateChanged)
  Q_PROPERTY(QString expiryLabel READ expiryLabel NOTIFY stateChanged)
  Q_PROPERTY(QStringList units READ units NOTIFY unitsChanged)
  Q_PROPERTY(QVariantList sameNames READ sameNames NOTIFY fieldsChanged)
  Q_PROPERTY(bool showPreview READ showPreview NOTIFY stateChanged)
  Q_PROPERTY(InventoryListModel* preview READ preview CONSTANT)
  // The item the form edits now, for the group and expiry pickers.
  Q_PROPERTY(InventoryItemHandle* current READ currentItem NOTIFY stateChanged)
public:
  explicit AddInventoryPopLogic(QObject* parent = nullptr);

  [[nodiscard]] InventoryController* pantry() const { return m_pantry; }
  void setPantry(InventoryController* pantry);
  [[nodiscard]] bool isAdd() const { return m_isAdd; }
  void setIsAdd(bool isAdd);
  [[nodiscard]] InventoryItemHandle* editItem() const { return m_editHandle; }
  void setEditItem(InventoryItemHandle* item);
  [[nodiscard]] const QString& groupName() const { return m_groupName; }
  void setGroupName(const QString& name);

  [[nodiscard]] const QString& nameText() const { return m_name; }
  void setNameText(const QString& text);
  [[nodiscard]] const QString& weightText() const { return m_weight; }
  void setWeightText(const QString& text);
  [[nodiscard]] const QString& unitText() const { return m_unit; }
  void setUnitText(const QString& text);
  [[nodiscard]] const QString& remarkText() const { return m_remark; }
  void setRemarkText(const QString& text);
  [[nodiscard]] const QString& weightError() const { return m_error; }
  [[nodiscard]] bool remarkShown() const { return m_remarkShown; }
  void setRemarkShown(bool shown);
  [[nodiscard]] bool updateMode() const { return m_updateMode; }
  [[nodiscard]] bool continuous() const { return m_continuous; }
  void setContinuous(bool on);
  [[nodiscard]] bool canConfirm() const { return !m_name.isEmpty(); }
  [[nodiscard]] QString confirmText() const;
  [[nodiscard]] QString groupLabel() const;
  [[nodiscard]] QString expiryLabel() const;
  [[nodiscard]] const QStringList& units() const { return m_units; }
  [[nodiscard]] QVariantList sameNames() const;
  [[nodiscard]] bool showPreview() const { return m_isAdd && m_continuous; }
  [[nodiscard]] InventoryListModel* preview() { return &m_preview; }
  [[nodiscard]] InventoryItemHandle* currentItem() const { return m_current; }
  [[nodiscard]] const InventoryItem& item() const { return m_item; }

  // Sets the form up from the inputs; the sheet calls it once they are set.
  Q_INVOKABLE void init();
  // The confirm button and the done keys: true when the sheet should close.
  Q_INVOKABLE bool done();
  // "使用" on a same-name item: the form edits that item from now on.
  Q_INVOKABLE void use(const QString& uid);
  Q_INVOKABLE void chooseGroup(const QVariant& choice);
  // After the expiry picker closed.
  Q_INVOKABLE void afterExpiry();
  // The sheet went, however it was closed.
  Q_INVOKABLE void closed();

  // The suggestion order: recipe units for the name (+40 each), then pantry units (a known
  // one keeps the larger count), by count, without repeats.
  static QStringList rankUnits(const QList<std::pair<QString, qint64>>& recipeUnits,
                               const QList<std::pair<QString, qint64>>& pantryUnits);
  static QString expirationAndRemindText(const InventoryInfo& item);

Q_SIGNALS:
  void inputsChanged();
  void fieldsChanged();
  void stateChanged();
  void unitsChanged();
  // The name field should take the focus.
  void nameFocusRequested();

private:
  void edit(const InventoryItem& item);
  void fieldsFromItem();
  void clear(const std::optional<QString>& group);
  void change(const QString& name);
  void restorePick();
  void rebuildPreview();
  [[nodiscard]] std::optional<QString> targetGroup() const;

  QPointer<InventoryController> m_pantry;
  QPointer<RecordStamps> m_stamps;
  bool m_isAdd = true;
  QPointer<InventoryItemHandle> m_editHandle;
  QString m_groupName;
  InventoryItem m_item;
  InventoryItem m_callerItem;
  QPointer<InventoryItemHandle> m_current;
  QString m_name, m_weight, m_unit, m_remark, m_error;
  bool m_remarkShown = false;
  bool m_updateMode = false;
  bool m_continuous = false;
  bool m_ready = false;
  // The picked item and its values as they were when picked.
  InventoryItem m_picked;
  std::optional<InventoryInfo> m_remembered;
  QStringList m_units;
  InventoryListModel m_preview;
};
