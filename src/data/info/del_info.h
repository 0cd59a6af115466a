#pragma once

#include "base/time/micro_time.h"
#include "data/info/table_rows.h"

#include <QString>

// The kind codes of tombstones; no other code is written or read.
enum class DelType : qint64 {
  recipe = 1,
  tag = 2,
  planCondition = 3,
  plan = 4,
  recipeTagLink = 5,
  experience = 7,
  inventory = 8,
};

// The tombstone of a deleted synced row, kept until the server has taken it.
struct DelInfo {
  QString uid;
  qint64 usn = 0;
  qint64 type = 0;
  MicroTime updateTime;
  QString delUid;

  // A new tombstone: UUID v7, now and the session's next usn (SessionStateError without user).
  static DelInfo create(DelType type, const QString& delUid);
  [[nodiscard]] DelTableData toDelTableData() const { return {uid, usn, updateTime, type, delUid}; }
  // The deletion list key of the sync envelope for a kind, e.g. "recipeDel".
  static const char* syncListKey(DelType type);
};
