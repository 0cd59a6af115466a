#pragma once

#include "data/db/base_dao.h"
#include "data/info/buy_todo_info.h"
#include "data/info/inventory_info.h"
#include "data/info/meal_time_info.h"
#include "data/info/other_info.h"

template <> struct RecordRow<OtherInfo> {
  using Row = OtherTableData;
  // Other rows are never deleted (delBean refuses), so no kind is ever written for them.
  static constexpr DelType kKind = DelType::recipe;
  // A received row is ranked against the stored one by update time: a row sent up keeps the
  // stamp it went up with.
  static constexpr bool kStampStored = true;
  static Row toRow(const OtherInfo& r) { return r.toTabData(); }
  static OtherInfo fromRow(const Row& row) { return OtherInfo::tableData(row); }
};

// The rows that each hold one whole JSON list, addressed by status: the shopping list (0),
// the meal times (1) and the pantry groups (2).
// A device keeps one row per status, but the server keeps rows by uid and may hold several of
// one status (one per device that made its own before they met). Every device ranks them
// alike and stores the winner whole, its uid included: a tie decided by uid must be decided
// the same everywhere, and a third device must be able to tell which rows the others hold.
// So a row does not keep the uid it was first stored with here; the file and the wire format
// are unchanged. A stored row that gave way keeps nothing unsent; one that won over an older
// copy of its own uid (the server kept the copy it was sent last) goes up again.
class OtherDao : public BaseDao<OtherInfo> {
public:
  using BaseDao::BaseDao;

  std::optional<OtherTableData> queryBeanByStatusTabData(qint64 status);
  std::optional<OtherInfo> queryBeanByStatus(qint64 status);
  // The stored text of a status; none when the row is missing or its content is empty.
  std::optional<QString> contentOf(qint64 status);

  // The stored lists; none (an empty list for the pantry groups) when nothing is saved.
  std::optional<KeptJsonList<BuyTodoInfo>> getBuyTodo();
  std::optional<KeptJsonList<MealTimeInfo>> getMealTime();
  KeptJsonList<InventoryGroupInfo> getInventoryGroup();

  // Saves the list of the status; writes nothing when the stored text is identical.
  // The shopping list and the pantry groups then start an automatic sync.
  void updateBuyTodo(const QString& json) { storeList(OtherInfo::kShoppingList, json, true); }
  void updateOrNewMealTime(const QString& json) { storeList(OtherInfo::kMealTimes, json, false); }
  void updateInventoryGroup(const QString& json) { storeList(OtherInfo::kPantryGroups, json, true); }

  // Finds the row by status; the found row keeps its uid and takes the rest of the record.
  void updateBean(OtherInfo& record, bool stamp = true) override;

  // What storing the rows of one status that came from the server did to the stored row.
  struct Merged {
    // The stored row (if any) gave way to a received one, whose uid it now carries.
    bool tookReceived = false;
    // The stored row won over an older copy of its own uid that the server holds: it must go
    // up again, or the server and the devices that take from it keep the older copy.
    bool sendAgain = false;
    // The stored row before the merge (none: there was none) and the uid after it.
    std::optional<QString> storedUid;
    qint64 storedUsn = 0;
    QString uid;
  };
  // The rows of one status from the server, against the stored row of that status: the
  // newest wins whole, uid included, on every device whatever the order of syncs (see
  // `ranksAbove`). Rows from the server are stored unstamped.
  Merged mergeReceived(const QList<OtherInfo>& received);
  // The order every device ranks two rows of one status by: the later update time as stored
  // (whole seconds, so a row ranks the same before and after a trip through a table), then
  // the greater uid, then the greater content.
  static bool ranksAbove(const OtherTableData& a, const OtherTableData& b);
  // Rows of this table are never deleted.
  void delBean(const QString& uid, bool stamp = true) override;

private:
  void storeList(qint64 status, const QString& json, bool startsSync);
};
