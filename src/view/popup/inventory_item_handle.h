#pragma once

#include "controller/inventory_controller.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

// One pantry item as the sheets hand it to each other: the live record (or a new one that is
// only in a sheet yet), so a picker changes the very item its caller edits.
class InventoryItemHandle : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("made by the pantry logics")
  Q_PROPERTY(QString uid READ uid CONSTANT)
public:
  explicit InventoryItemHandle(InventoryItem item, QObject* parent = nullptr)
      : QObject(parent), m_item(std::move(item)) {}
  [[nodiscard]] const InventoryItem& item() const { return m_item; }
  [[nodiscard]] QString uid() const { return m_item ? m_item->uid : QString(); }

private:
  InventoryItem m_item;
};
