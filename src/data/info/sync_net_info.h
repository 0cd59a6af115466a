#pragma once

#include "base/json/json_util.h"
#include "base/time/micro_time.h"

#include <QString>

// The wire form of a synced record's three sync fields; updateTime in Unix milliseconds.
struct ReceiveBaseInfo {
  QString uid;
  qint64 usn = 0;
  qint64 updateTime = 0;

  // Writes "uid", "usn" and "updateTime" (always first in every wire object).
  void writeBase(OrderedJson& obj) const;
  // Reads the three keys, all required; JsonTypeError otherwise.
  static ReceiveBaseInfo readBase(const OrderedJson& obj);
};

// The three fields every synced record carries: identity, update sequence number and the
// time of the last change (µs in memory, ms on the wire, whole seconds in rows).
struct SyncNetInfo {
  QString uid;
  qint64 usn = 0;
  MicroTime updateTime;

  // The identity of a new record: a UUID v7, now and the session's next usn. Throws
  // SessionStateError with no signed-in user, before anything else is made.
  static SyncNetInfo fresh();
  static SyncNetInfo fromWire(const ReceiveBaseInfo& wire);
  [[nodiscard]] ReceiveBaseInfo toWireBase() const;
  void setSyncFields(const SyncNetInfo& other) { *this = other; }
};
