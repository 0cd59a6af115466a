#include "data/db/other_dao.h"

using namespace Qt::StringLiterals;

std::optional<OtherTableData> OtherDao::queryBeanByStatusTabData(qint64 status) {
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
    row.uid = found->uid;
    m_table.replace(row, found->uid);
  });
}

void OtherDao::delBean(const QString&, bool) { throw std::logic_error("other rows are never deleted"); }

void OtherDao::storeList(qint64 status, const QString& json, bool startsSync) {
  auto found = queryBeanByStatusTabData(status);
  if (found && found->content == json) return;
  if (!found) {
    OtherInfo info = OtherInfo::create(status);
    info.content = json;
    addBean(info, startsSync);
  } else {
    OtherInfo info = OtherInfo::tableData(*found);
    info.content = json;
    Stamp::apply(info);
    m_table.replace(info.toTabData(), found->uid);
  }
  if (startsSync) IStorageSession::requestAutoSync();
}
