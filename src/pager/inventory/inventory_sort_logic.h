#pragma once

#include "controller/inventory_controller.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

// The pantry sort page: the sections on the left (the no-group one fixed first), the chosen
// section's items on the right; a drop moves a group with its section, or gives an item a new
// order key within its section.
class InventorySortLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY changed REQUIRED)
  // The item whose section is chosen first ("" the no-group section).
  Q_PROPERTY(QString itemUid READ itemUid WRITE setItemUid NOTIFY changed)
  Q_PROPERTY(QVariantList leftRows READ leftRows NOTIFY changed)
  Q_PROPERTY(QVariantList rightRows READ rightRows NOTIFY changed)
  Q_PROPERTY(QString rightHeader READ rightHeader NOTIFY changed)
  Q_PROPERTY(int chosen READ chosen NOTIFY changed)
public:
  using QObject::QObject;
  [[nodiscard]] InventoryController* pantry() const { return m_pantry; }
  void setPantry(InventoryController* pantry);
  [[nodiscard]] const QString& itemUid() const { return m_itemUid; }
  void setItemUid(const QString& uid);
  [[nodiscard]] QVariantList leftRows() const;
  [[nodiscard]] QVariantList rightRows() const;
  [[nodiscard]] QString rightHeader() const;
  [[nodiscard]] int chosen() const;

  Q_INVOKABLE void choose(int index);
  Q_INVOKABLE void leftReorder(int from, int to);
  Q_INVOKABLE void rightReorder(int from, int to);

Q_SIGNALS:
  void changed();

private:
  void chooseFirst();
  [[nodiscard]] InventoryShowInfo* chosenSection() const;

  QPointer<InventoryController> m_pantry;
  QString m_itemUid;
  // The chosen section by its group (none: the no-group section).
  std::optional<QString> m_group;
};
