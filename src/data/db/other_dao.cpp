/*
 * Stores and merges rows found by status instead of uid, each holding one JSON text. The readers
 * share one lookup, and the typed getters parse the content it gives. Local saves over an existing
 * row keep its uid, while a merge may replace it with the winning received row's. Lookup and write
 * share a transaction in updateBean and mergeReceived.
 */
#include "data/db/other_dao.h"

#include <tuple>

using namespace Qt::StringLiterals;

std::optional<OtherTableData> OtherDao::queryBeanByStatusTabData(qint64 status) {
  // Should several rows have this status, the latest update time comes first and is the one used.
  auto rows = m_table.select(RowMap::quotedColumn(&OtherTableData::status) + u" = ?"_s, {status},
                             RowMap::quotedColumn(&OtherTableData::updateTime) + u" DESC"_s);
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::optional<OtherInfo> OtherDao::queryBeanByStatus(qint64 status) {
  auto row = queryBeanByStatusTabData(status);
  if (!row) return std::nullopt;
  return OtherInfo::tableData(*row);
}

std::optional<QString> OtherDao::contentOf(qint64 status) {
  auto row = queryBeanByStatusTabData(status);
  if (!row || row->content.isEmpty()) return std::nullopt;
  return row->content;
}

std::optional<KeptJsonList<BuyTodoInfo>> OtherDao::getBuyTodo() {
  auto text = contentOf(OtherInfo::kShoppingList);
  if (!text) return std::nullopt;
  return BuyTodoInfo::buyTodoInfoJsonToList(text);
}

std::optional<KeptJsonList<MealTimeInfo>> OtherDao::getMealTime() {
  auto text = contentOf(OtherInfo::kMealTimes);
  if (!text) return std::nullopt;
  return MealTimeInfo::mealTimeJsonToList(text);
}

KeptJsonList<InventoryGroupInfo> OtherDao::getInventoryGroup() {
  return InventoryGroupInfo::jsonToList(contentOf(OtherInfo::kPantryGroups));
}

void OtherDao::updateBean(OtherInfo& record, bool stamp) {
  if (stamp) Stamp::apply(record);
  m_db.transaction([&] {
    auto found = queryBeanByStatusTabData(record.status);
    if (!found) {
      m_table.insert(record.toTabData());
      return;
    }
    OtherTableData row = record.toTabData();
    // The row is stored under the uid already in the table; the caller's record keeps its own,
    // which may differ.
    row.uid = found->uid;
    m_table.replace(row, found->uid);
  });
}

bool OtherDao::ranksAbove(const OtherTableData& a, const OtherTableData& b) {
  const qint64 sa = a.updateTime.toRowSeconds();
  const qint64 sb = b.updateTime.toRowSeconds();
  if (sa != sb) return sa > sb;
  // Reached only on equal seconds: at 100 each, uid "b" ranks above "a". Rows alike in all three
  // rank above each other in neither direction.
  return std::tie(a.uid, a.content) > std::tie(b.uid, b.content);
}

OtherDao::Merged OtherDao::mergeReceived(const QList<OtherInfo>& received) {
  Merged out;
  if (received.isEmpty()) return out;
  // The received rows must share one status, because only the winner's is looked up below.
  OtherTableData best = received.front().toTabData();
  for (const OtherInfo& r : received) {
    OtherTableData row = r.toTabData();
    if (ranksAbove(row, best)) best = std::move(row);
  }
  m_db.transaction([&] {
    const auto found = queryBeanByStatusTabData(best.status);
    if (!found) {
      m_table.insert(best);
      out.tookReceived = true;
      out.uid = best.uid;
      return;
    }
    out.storedUid = found->uid;
    out.storedUsn = found->usn;
    // The test is strict, so on a full tie the received row is written and tookReceived is set.
    if (ranksAbove(*found, best)) {
      out.uid = found->uid;
      // Stored uid "a" at 200 against a received "a" at 100 sets sendAgain; against only a
      // received "b" at 100 it stays false, as the server sent no older copy of "a".
      for (const OtherInfo& r : received) out.sendAgain = out.sendAgain || r.uid == found->uid;
      return;
    }
    // The winner's uid is taken over, so that a later tie between two rows is decided alike
    // on every device; a uid some other row of this table already holds stays out.
    if (best.uid != found->uid && m_table.selectByKey(best.uid)) best.uid = found->uid;
    // The row to replace is named by its old uid, since best may carry a new one.
    m_table.replace(best, found->uid);
    out.tookReceived = true;
    out.uid = best.uid;
  });
  return out;
}

void OtherDao::delBean(const QString&, bool) { throw std::logic_error("other rows are never deleted"); }

void OtherDao::storeList(qint64 status, const QString& json, bool startsSync) {
  auto found = queryBeanByStatusTabData(status);
  // Unchanged text returns before the stamp and the sync request, so saving the same list again
  // causes no traffic.
  if (found && found->content == json) return;
  if (!found) {
    OtherInfo info = OtherInfo::create(status);
    info.content = json;
    addBean(info, startsSync);
  } else {
    OtherInfo info = OtherInfo::tableData(*found);
    info.content = json;
    // Merges rank by update time, so an edit needs a fresh stamp to win over older copies.
    Stamp::apply(info);
    m_table.replace(info.toTabData(), found->uid);
  }
  if (startsSync) IStorageSession::requestAutoSync();
}
