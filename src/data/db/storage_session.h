#pragma once

#include "base/service/service_interface.h"

#include <QtGlobal>

// What storage asks of the signed-in session besides the next usn (IUsnSource): the last
// synced usn and the automatic sync trigger. The user state implements it.
class IStorageSession : public ServiceInterface<IStorageSession> {
public:
  virtual ~IStorageSession() = default;
  // The signed-in user's lastSyncUsn; 0 with nobody signed in.
  [[nodiscard]] virtual qint64 lastSyncUsn() const = 0;
  // Starts an automatic (not manual) sync without waiting for it.
  virtual void startAutoSync() = 0;
  // Starts an automatic sync nobody asked for (the return after a while away): its failure
  // shows on the status line only.
  virtual void startBackgroundSync() = 0;

  // 0 when no session is registered.
  static qint64 currentLastSyncUsn() { return isRegistered() ? instance()->lastSyncUsn() : 0; }
  static void requestAutoSync() {
    if (isRegistered()) instance()->startAutoSync();
  }
  static void requestBackgroundSync() {
    if (isRegistered()) instance()->startBackgroundSync();
  }
};
