#pragma once

#include "base/service/refresh_hub.h"
#include "controller/holder_context.h"
#include "controller/holder_settings.h"
#include "controller/i_analytics_recorder.h"
#include "data/db/dao_factory.h"
#include "data/db/my_database.h"

#include <QTemporaryDir>

#include <memory>

// A notebook in a fresh temporary folder, with what a session's state holders are made over.
struct BenchNotebook {
  QTemporaryDir dir;
  std::unique_ptr<MyDatabase> db;
  DaoFactory daos;
  RefreshHub hub;
  NullAnalyticsRecorder analytics;
  MemoryHolderSettings settings;

  BenchNotebook() {
    db = std::make_unique<MyDatabase>(dir.path() + QStringLiteral("/db.sqlite"));
    daos.setHolder([this] { return db.get(); });
  }
  HolderContext context() { return HolderContext{daos, hub, analytics, settings}; }
};
