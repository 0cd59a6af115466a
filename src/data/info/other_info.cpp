/*
 * Moves a synced row between its JSON, wire, table and in-memory forms, leaving the content text
 * unparsed. JSON reaches OtherInfo through OtherReceive and receive, stored rows through
 * tableData.
 */
#include "data/info/other_info.h"

OrderedJson OtherReceive::toJson() const {
  OrderedJson obj = OrderedJson::object();
  writeBase(obj);
  Json::put(obj, "status", status);
  Json::putOpt(obj, "content", content);
  return obj;
}

OtherReceive OtherReceive::fromJson(const OrderedJson& obj) {
  OtherReceive r;
  static_cast<ReceiveBaseInfo&>(r) = readBase(obj);
  // The status is required because it tells which list the row holds.
  r.status = Json::requireInt(obj, "status");
  r.content = Json::optString(obj, "content");
  return r;
}

OtherInfo OtherInfo::create(qint64 status) {
  OtherInfo info;
  info.setSyncFields(SyncNetInfo::fresh());
  info.status = status;
  return info;
}

OtherInfo OtherInfo::receive(const OtherReceive& wire) {
  OtherInfo info;
  info.setSyncFields(SyncNetInfo::fromWire(wire));
  info.status = wire.status;
  info.content = wire.content;
  return info;
}

OtherInfo OtherInfo::tableData(const OtherTableData& row) {
  OtherInfo info;
  // Sync fields are taken from the row as stored, not made fresh as in create.
  info.uid = row.uid;
  info.usn = row.usn;
  info.updateTime = row.updateTime;
  info.status = row.status;
  info.content = row.content;
  return info;
}

OtherReceive OtherInfo::toReceive() const {
  OtherReceive r;
  static_cast<ReceiveBaseInfo&>(r) = toWireBase();
  r.status = status;
  r.content = content;
  return r;
}

// After storage, unset content reads back as empty text, not as none.
OtherTableData OtherInfo::toTabData() const { return {uid, usn, updateTime, status, content.value_or(QString())}; }
