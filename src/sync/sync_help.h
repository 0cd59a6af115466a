#pragma once

#include "data/db/other_dao.h"
#include "sync/sync_receive_info.h"

#include <QCoroTask>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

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
// tombstones, the one-transaction apply and the reload; again (up to kMaxRounds in all) while
// the apply or the reload left rows of the program's own making to go up. Stateless; the
// user controller owns one.
// The pass is in sync_help.cpp, the request in sync_request.cpp, the apply in sync_apply.cpp.
class SyncHelp {
public:
  QCoro::Task<bool> sync(UserController& controller);

  // The request for the record: every changed row (re-stamped to the record's next usn)
  // and every tombstone.
  static SyncReceiveInfo createSyncReceiveInfo(const UserInfo& user, MyDatabase& db, bool allInventory);
  // The same from an upload set already built.
  static SyncReceiveInfo createSyncReceiveInfo(const UserInfo& user, const SyncUploadSet& set, bool allInventory);
  // Rounds of one pass at most: the first, one for what it made, one to spare.
  static constexpr int kMaxRounds = 3;

  // Writes the answer, clears the delivered tombstones and stores the user's sync state in
  // one transaction; rows written during the exchange that the new server usn would hide
  // are re-stamped above it, and so is a list row that won over an older copy of itself.
  // Clears "_allInventory" after the commit.
  struct Applied {
    bool sendAgain = false;       // a list row must go up again
    std::size_t leftOut = 0;      // received rows left out (unreadable, over the bounds or with a broken uid; each is logged)
  };
  static Applied applySyncResult(MyDatabase& db, const SyncReceiveDbInfo& answer, const SyncReceiveInfo& request,
                                 qint64 time, qint64 userId);
  // What became of the list rows of each status received, and how many rows were left out.
  struct Written {
    std::vector<OtherDao::Merged> merged;
    std::size_t leftOut = 0;
  };
  static Written writeReceiveInfo(MyDatabase& db, const SyncReceiveDbInfo& answer);

private:
  // One round: the check, and the exchange with its apply and reload unless there is
  // nothing to exchange.
  struct Round {
    enum Outcome { failed, nothingToDo, exchanged } outcome = failed;
    // The server's time of the check.
    qint64 time = 0;
    // The apply or the reload left rows to go up.
    bool moreToSend = false;
  };
  QCoro::Task<Round> exchange(UserController& c, MyDatabase* db, const std::shared_ptr<UserInfo>& passUser,
                              std::function<bool()> stillCurrent);
  QCoro::Task<bool> upImage(UserController& controller, MyDatabase* db, qint64 userId);
};
