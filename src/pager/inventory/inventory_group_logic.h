#pragma once

#include "controller/inventory_controller.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>
#include <QPointer>

// The pantry group page's state: the group names in their order, following the holder, and
// the drop of a dragged row.
class InventoryGroupLogic : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(InventoryController* pantry READ pantry WRITE setPantry NOTIFY changed REQUIRED)
  Q_PROPERTY(QStringList groups READ groups NOTIFY changed)
public:
  using QObject::QObject;
  [[nodiscard]] InventoryController* pantry() const { return m_pantry; }
  void setPantry(InventoryController* pantry);
  [[nodiscard]] QStringList groups() const { return m_pantry ? m_pantry->groupNames() : QStringList(); }
  // A row dropped from one place to another (-1: no old place, nothing moves).
  Q_INVOKABLE void reorder(int from, int to);

Q_SIGNALS:
  void changed();

private:
  QPointer<InventoryController> m_pantry;
};
