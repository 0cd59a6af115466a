#pragma once

#include "data/db/my_database.h"

#include <QThread>

// Waits until the generated notebook's log is copied back into the file and emptied. The
// program copies it back on the reader pool after a large write; a notebook a user searches
// or loads has long had that done, so the timed reads should not race it.
inline void settleLog(MyDatabase& db) {
  for (int attempt = 0; attempt < 500; ++attempt) {
    auto st = db.prepare(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    if (st->executeStep() && st->getColumn(0).getInt() == 0) return;
    QThread::msleep(10);
  }
}
