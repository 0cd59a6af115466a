#pragma once

#include "base/service/service_interface.h"

#include <QObject>

// Tells the window that something could not be stored because the disk is full, so the user
// hears it once however many writes failed (the window shows it; nothing else decides on it).
class StorageAlerts : public QObject, public ServiceInterface<StorageAlerts> {
  Q_OBJECT

public:
  using QObject::QObject;

  // From any thread: the signal comes on the main thread, when a StorageAlerts is registered.
  static void noteDiskFull();

Q_SIGNALS:
  void diskFull();
};
