#pragma once

#include "data/info/sync_receive_info.h"

#include <QCoroTask>

#include <stdexcept>

class MyDatabase;
class UserController;
struct SyncUploadSet;
struct UserInfo;

// A broken sync precondition inside the apply step.
class SyncStateError : public std::runtime_error {
public:
  using std::runtime_error::runtime_error;
};

// Which state holders an applied answer makes reload.
struct AppControllerUpdateInfo {
  bool refRecipe = false;
  bool refPlanCondition = false;
  bool refTag = false;
  bool refPlan = false;
  bool refBuyTodo = false;
  bool refMealTime = false;
  bool refInventory = false;

  explicit AppControllerUpdateInfo(const SyncReceiveDbInfo& answer);
  AppControllerUpdateInfo() = default;
  [[nodiscard]] bool any() const;
  // The holder names of the set flags, in reload order (tag, recipe, plan condition, plan,
  // shopping list, meal time, pantry).
  [[nodiscard]] QStringList holderNames() const;
  // Finds each named ISyncReloadTarget in the registry and waits for its reload in turn.
  QCoro::Task<void> ref() const;
};

// One sync pass: pictures first, then the check, the exchange of changed rows and all
// tombstones, and the one-transaction apply. Stateless; the user controller owns one.
class SyncHelp {
public:
  QCoro::Task<bool> sync(UserController& controller);

  // The request for the record: every changed row (re-stamped to the record's next usn)
  // and every tombstone.
  static SyncReceiveInfo createSyncReceiveInfo(const UserInfo& user, MyDatabase& db, bool allInventory);
  // The same from an upload set already built.
  static SyncReceiveInfo createSyncReceiveInfo(const UserInfo& user, const SyncUploadSet& set, bool allInventory);
  // Writes the answer, clears the delivered tombstones and stores the user's sync state in
  // one transaction; rows written during the exchange that the new server usn would hide
  // are re-stamped above it. Clears "_allInventory" after the commit. Gives how many received
  // rows were left out (unreadable, over the bounds or with a broken uid; each is logged).
  static std::size_t applySyncResult(MyDatabase& db, const SyncReceiveDbInfo& answer,
                                     const SyncReceiveInfo& request, qint64 time, qint64 userId);
  static std::size_t writeReceiveInfo(MyDatabase& db, const SyncReceiveDbInfo& answer);

private:
  QCoro::Task<bool> upImage(UserController& controller, MyDatabase* db, qint64 userId);
};
