#pragma once

#include "base/service/service_interface.h"

#include <QCoroTask>
#include <QObject>
#include <QString>

#include <functional>

class SessionHolders;

// What the App object calls of the parts built beside it (the user controller, the picture
// work, the state holders and page states, the recipe-file import, telemetry). Each owner
// registers its own implementation; until then the empty one below stands and tests fake it.
class SessionParts : public ServiceInterface<SessionParts> {
public:
  virtual ~SessionParts() = default;

  // The user controller: a user is signed in (id > 0 counts only with isLogin).
  [[nodiscard]] virtual bool isLogin() const { return false; }
  [[nodiscard]] virtual qint64 userId() const { return 0; }

  // Pictures: forget the previous scan; the compression queue of this user; the background
  // reconciliation and the scan for broken pictures.
  virtual void imageRepairReset() {}
  virtual QCoro::Task<void> imageCompressionInit() { co_return; }
  virtual QCoro::Task<void> reconcileMappings() { co_return; }
  virtual QCoro::Task<void> imageRepairRefresh() { co_return; }

  // The seven state holders (permanent) and seven page states (built at first look-up) of a
  // session, registered in their order; removed, forced, at sign-out or a user switch.
  virtual void registerSessionServices() {}
  virtual void removeSessionServices() {}
  // The holders' loads in the order tags, recipes, plan conditions, plans, shopping list,
  // meal times, pantry.
  [[nodiscard]] virtual QList<std::function<QCoro::Task<void>()>> holderLoads() { return {}; }
  // The state holders of the signed-in session; null while there is none.
  [[nodiscard]] virtual SessionHolders* holders() const { return nullptr; }

  // The recipe-file import of a checked file; returns without waiting for it.
  virtual QCoro::Task<void> importRecipeFile(const QString& path) {
    Q_UNUSED(path);
    co_return;
  }
  // The system share's stand-in: "save a copy as…" of a file (the recipe-files share manager).
  virtual QCoro::Task<void> shareFile(const QString& path) {
    Q_UNUSED(path);
    co_return;
  }
  // Removes the recipe-file unpack folders that no page holds any more.
  virtual void removeUnheldRecipeUnpacks() {}

  // Start tasks of the signed-in home after the file: the user refresh, the usage snapshot,
  // the automatic sync, the no-state configuration fetch (started, not awaited).
  virtual QCoro::Task<void> updateUserNet() { co_return; }
  virtual QCoro::Task<void> recordUsageSnapshot(const QString& state) {
    Q_UNUSED(state);
    co_return;
  }
  virtual QCoro::Task<void> autoSync() { co_return; }
  virtual void updateNetPrivacyTime() {}
  // The no-state configuration fetched now and handed on (the web importer's rule check);
  // failures are recorded, never thrown.
  virtual QCoro::Task<void> updateNoStateConfig() { co_return; }
  // After the start tasks: the home is ready, reached by the given entry path.
  virtual QCoro::Task<void> recordHomeReady(const QString& entryPath) {
    Q_UNUSED(entryPath);
    co_return;
  }

  // The parts of the second start-up half that belong to others (monitoring, API clients,
  // analytics, the user controller, the link service).
  virtual QCoro::Task<void> initNeighbours() { co_return; }

  // The composition root's parts (or a test's in their place).
  static std::shared_ptr<SessionParts> current();
};
