/*
 * Makes the sync fields of a new record and converts those of existing ones between wire
 * milliseconds and MicroTime.
 */
#include "data/info/sync_net_info.h"

#include "base/uuid.h"
#include "sync/usn_source.h"

void ReceiveBaseInfo::writeBase(OrderedJson& obj) const {
  Json::put(obj, "uid", uid);
  Json::put(obj, "usn", usn);
  Json::put(obj, "updateTime", updateTime);
}

ReceiveBaseInfo ReceiveBaseInfo::readBase(const OrderedJson& obj) {
  ReceiveBaseInfo base;
  base.uid = Json::requireString(obj, "uid");
  base.usn = Json::requireInt(obj, "usn");
  base.updateTime = Json::requireInt(obj, "updateTime");
  return base;
}

SyncNetInfo SyncNetInfo::fresh() {
  SyncNetInfo info;
  // Taken first because it is the step that throws without a signed-in user.
  info.usn = SyncUsn::next();
  info.uid = Uuid::v7();
  info.updateTime = MicroTime::now();
  return info;
}

SyncNetInfo SyncNetInfo::fromWire(const ReceiveBaseInfo& wire) {
  SyncNetInfo info;
  info.uid = wire.uid;
  info.usn = wire.usn;
  info.updateTime = MicroTime::fromMs(wire.updateTime);
  return info;
}

// Microseconds below the millisecond are lost, so a trip over the wire may not give back an equal
// updateTime.
ReceiveBaseInfo SyncNetInfo::toWireBase() const { return {uid, usn, updateTime.toWireMs()}; }
