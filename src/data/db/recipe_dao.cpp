#include "data/db/recipe_dao.h"

#include "base/util/common_util.h"
#include "base/uuid.h"
#include "combined_weight/proportion_info.h"
#include "data/db/db_reader.h"
#include "data/db/experience_dao.h"
#include "data/db/recipe_tag_link_table_dao.h"
#include "data/db/tag_dao.h"

#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {
using R = RecipeTableData;
// The notes and the links of a recipe (both tables name the column alike).
const QString kByRecipe = RowMap::quotedColumn(&ExperienceTableData::recipeId) + u" = ?"_s;
const QString kByUid = TableAccess<R>::keyIs();

// The display fields of a recipe, read through the row mapping.
using ShowFields = RowMap::Projection<R, &R::uid, &R::recipeName, &R::recipeNamePinyin, &R::coverUri, &R::createTime,
                                      &R::lastCheckTime, &R::todoTime>;

// Byte keys to the first value given with them, in one flat array probed in line: a map
// with a node per key cost a cache miss per step and was the slowest part of a large load.
// A slot holds only a hash and a key number, so the array stays small; the keys are not
// copied and must outlive the index.
class ByteKeyIndex {
public:
  explicit ByteKeyIndex(std::size_t expected) : m_slots(std::bit_ceil(std::max<std::size_t>(16, expected * 2))) {
    m_keys.reserve(expected);
  }

  // The value kept for the key: the one given when the key is new. The hash is the key's
  // std::hash.
  qsizetype insert(std::string_view key, std::size_t hash, qsizetype value) {
    for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
      Slot& slot = m_slots[i];
      if (slot.key == kFree) {
        slot = {static_cast<std::uint32_t>(hash), static_cast<std::uint32_t>(m_keys.size())};
        m_keys.push_back({key, value});
        return value;
      }
      if (slot.hash == static_cast<std::uint32_t>(hash) && m_keys[slot.key].first == key)
        return m_keys[slot.key].second;
    }
  }
  // The value of the key, −1 when absent.
  [[nodiscard]] qsizetype find(std::string_view key) const {
    const std::size_t hash = std::hash<std::string_view>{}(key);
    for (std::size_t i = hash & mask();; i = (i + 1) & mask()) {
      const Slot& slot = m_slots[i];
      if (slot.key == kFree) return -1;
      if (slot.hash == static_cast<std::uint32_t>(hash) && m_keys[slot.key].first == key)
        return m_keys[slot.key].second;
    }
  }

private:
  static constexpr std::uint32_t kFree = 0xFFFFFFFF;
  struct Slot {
    std::uint32_t hash = 0;
    std::uint32_t key = kFree;
  };
  [[nodiscard]] std::size_t mask() const { return m_slots.size() - 1; }
  std::vector<Slot> m_slots;
  std::vector<std::pair<std::string_view, qsizetype>> m_keys;
};

// One display column off the statement, without a whole record around it: text and integer
// times, the kinds stored here, are read in place; any other kind goes through the row
// mapping as in every other read.
template <auto Member> auto showColumn(SQLite::Statement& st) {
  using T = std::remove_cvref_t<decltype(std::declval<R&>().*Member)>;
  static const ColumnDef& def = RowMap::columnOf(Member);
  const SQLite::Column column = st.getColumn(ShowFields::indexOf<Member>());
  const int type = column.getType();
  if constexpr (std::is_same_v<T, QString> || std::is_same_v<T, std::optional<QString>>) {
    if (type == SQLITE_TEXT) return T(QString::fromUtf8(column.getText(), column.getBytes()));
  } else if constexpr (std::is_same_v<T, MicroTime> || std::is_same_v<T, std::optional<MicroTime>>) {
    if (type == SQLITE_INTEGER) return T(MicroTime::fromSeconds(column.getInt64()));
  }
  return RowMap::detail::fromSql<T>(Sql::read(column), def);
}

bool lastOpenedFirst(const RecipeInfo& a, const RecipeInfo& b) { return a.lastCheckTime > b.lastCheckTime; }
}  // namespace

std::optional<RecipeInfo> RecipeDao::queryBean(const QString& uid, bool withDetails) {
  auto recipe = BaseDao::queryBean(uid);
  if (!recipe || !withDetails) return recipe;
  recipe->expList = m_db.experienceDao().queryBeansByRecipeId(uid);
  QList<TagInfo> tags = m_db.tagDao().queryBeansByRecipeId(uid);
  // A child tag sorts under its parent; the parent's key is read from the table.
  auto& tagDao = m_db.tagDao();
  const TagInfo::ParentIndexLookup parentIndex = [&tagDao](const QString& parentId) -> std::optional<QString> {
    if (auto parent = tagDao.BaseDao<TagInfo>::queryBean(parentId)) return parent->index;
    return std::nullopt;
  };
  std::stable_sort(tags.begin(), tags.end(),
                   [&](const TagInfo& a, const TagInfo& b) { return TagInfo::planInfoCompare(a, b, parentIndex) < 0; });
  recipe->tagList = tags;
  return recipe;
}

QList<RecipeInfo> RecipeDao::queryBeans(const QStringList& uids) {
  QList<RecipeInfo> out;
  for (const auto& uid : uids)
    if (auto r = queryBean(uid, true)) out << *r;
  return out;
}

void RecipeDao::readShow(const QString& where, const std::vector<SqlValue>& binds,
                         const std::function<void(R&)>& onRow) {
  readShowStatement(where, binds, [&](SQLite::Statement& st) {
    R row;
    ShowFields::read(st, row);
    onRow(row);
  });
}

void RecipeDao::readShowStatement(const QString& where, const std::vector<SqlValue>& binds,
                                  const std::function<void(SQLite::Statement&)>& onRow) {
  readShowStatement(m_db, where, binds, onRow);
}

void RecipeDao::readShowStatement(MyDatabase& db, const QString& where, const std::vector<SqlValue>& binds,
                                  const std::function<void(SQLite::Statement&)>& onRow) {
  QString sql = u"SELECT "_s + ShowFields::columnList() + u" FROM "_s + TableAccess<R>::name();
  if (!where.isEmpty()) sql += u" WHERE "_s + where;
  sql += u" ORDER BY rowid"_s;
  try {
    auto st = db.prepare(sql);
    TableAccess<R>::bindAll(*st, binds);
    while (st->executeStep()) onRow(*st);
  } catch (const SQLite::Exception& e) {
    throw DatabaseError(e.what(), e.getErrorCode());
  }
}

std::vector<RecipeInfo> RecipeDao::selectShow(const QString& where, const std::vector<SqlValue>& binds) {
  std::vector<RecipeInfo> out;
  readShow(where, binds, [&](R& row) {
    RecipeInfo::ShowArgs args;
    args.createTime = row.createTime;
    args.lastCheckTime = row.lastCheckTime;
    args.todoTime = row.todoTime;
    out.push_back(RecipeInfo::newShowRecipe(row.uid.trimmed(), row.recipeName.value_or(QString()),
                                            row.recipeNamePinyin.value_or(QString()), row.coverUri.value_or(QString()),
                                            args));
  });
  return out;
}

std::optional<RecipeInfo> RecipeDao::queryShowRecipe(const QString& uid) {
  if (uid.isEmpty()) return std::nullopt;
  auto rows = selectShow(kByUid, {uid});
  if (rows.empty()) return std::nullopt;
  return rows.front();
}

std::optional<QList<RecipeInfo>> RecipeDao::queryShowRecipeList(const QStringList& uids) {
  if (uids.isEmpty()) return std::nullopt;
  QList<RecipeInfo> out;
  for (const auto& uid : uids)
    if (auto r = queryShowRecipe(uid)) out << *r;
  std::stable_sort(out.begin(), out.end(), lastOpenedFirst);
  return out;
}

QList<ShowRecipeInfo> RecipeDao::queryAllShowRecipe() {
  QList<ShowRecipeInfo> out;
  const QList<std::shared_ptr<ShowRecipeInfo>> rows = queryAllShowRecipeShared();
  out.reserve(rows.size());
  for (const auto& row : rows) out << std::move(*row);
  return out;
}

QList<std::shared_ptr<ShowRecipeInfo>> RecipeDao::queryAllShowRecipeShared(qint64 rowsPerPart) {
  const auto ranges = ReadParts::tableRanges(m_db, TableAccess<R>::name(), rowsPerPart);
  ReadSnapshot on = ranges.size() > 1 ? ReadSnapshot::withMain(m_db, ranges.size()) : ReadSnapshot(m_db);
  return showRowsIn(on, ranges);
}

QList<std::shared_ptr<ShowRecipeInfo>> RecipeDao::queryAllShowRecipeShared(ReadSnapshot& on, qint64 rowsPerPart) {
  return showRowsIn(on, ReadParts::tableRanges(on, TableAccess<R>::name(), rowsPerPart));
}

QList<std::shared_ptr<ShowRecipeInfo>> RecipeDao::showRowsIn(ReadSnapshot& on,
                                                             const std::vector<ReadParts::Range>& ranges) {
  // Straight into display rows: building a full record per row first was most of the read.
  // The name as stored (empty when unnamed): the holder's name order puts unnamed recipes
  // last, and the shown name is derived from it. Reading the columns and making the rows was
  // the whole read's cost, so a large table is read in parts at once.
  using Held = std::shared_ptr<ShowRecipeInfo>;
  const std::size_t count = ranges.size();
  // Each part keeps its rows' last-opened keys side by side for the sort below: reading
  // them back through rows made on other threads stalled on every row.
  struct Part {
    std::vector<Held> rows;
    std::vector<MicroTime> lastOpened;
  };
  std::vector<Part> parts(count);
  ReadParts::runParts(on, count, [&](MyDatabase& db, std::size_t part) {
    std::vector<SqlValue> binds;
    if (count > 1) binds = {SqlValue(ranges[part].first), SqlValue(ranges[part].second)};
    Part& read = parts[part];
    readShowStatement(db, count > 1 ? u"rowid BETWEEN ? AND ?"_s : QString(), binds, [&](SQLite::Statement& st) {
      auto show = std::make_shared<ShowRecipeInfo>();
      show->id = showColumn<&R::uid>(st).trimmed();
      show->name = showColumn<&R::recipeName>(st).value_or(QString());
      show->pinyin = showColumn<&R::recipeNamePinyin>(st).value_or(QString());
      show->cover = showColumn<&R::coverUri>(st).value_or(QString());
      show->createTime = showColumn<&R::createTime>(st);
      show->lastCheckTime = showColumn<&R::lastCheckTime>(st);
      show->todoTime = showColumn<&R::todoTime>(st);
      read.lastOpened.push_back(show->lastCheckTime);
      read.rows.push_back(std::move(show));
    });
  });
  // The order is found on positions, over the keys side by side: reading each through its
  // row missed the cache on large tables.
  std::vector<Held*> at;
  std::vector<MicroTime> lastOpened;
  for (Part& part : parts) {
    for (Held& row : part.rows) at.push_back(&row);
    lastOpened.insert(lastOpened.end(), part.lastOpened.begin(), part.lastOpened.end());
  }
  std::vector<std::size_t> order(at.size());
  std::iota(order.begin(), order.end(), std::size_t(0));
  ReadParts::stableSortInParts(order, ReadParts::partsFor(on, static_cast<qint64>(order.size())),
                               [&](std::size_t a, std::size_t b) { return lastOpened[a] > lastOpened[b]; });
  QList<Held> out;
  out.reserve(static_cast<qsizetype>(order.size()));
  for (const std::size_t i : order) out << std::move(*at[i]);
  return out;
}

RecipeDao::ShowRowTagLinks RecipeDao::queryShowRowTagLinks(qsizetype rowCount,
                                                           const std::function<const QString&(qsizetype)>& idOf,
                                                           qint64 rowsPerPart) {
  const auto ranges = ReadParts::tableRanges(m_db, TableAccess<RecipeTagLinkTableData>::name(), rowsPerPart);
  ReadSnapshot on = ranges.size() > 1 ? ReadSnapshot::withMain(m_db, ranges.size()) : ReadSnapshot(m_db);
  return tagLinksIn(on, ranges, ReadParts::partsFor(m_db, rowCount, rowsPerPart), rowCount, idOf);
}

RecipeDao::ShowRowTagLinks RecipeDao::queryShowRowTagLinks(ReadSnapshot& on, qsizetype rowCount,
                                                           const std::function<const QString&(qsizetype)>& idOf,
                                                           qint64 rowsPerPart) {
  return tagLinksIn(on, ReadParts::tableRanges(on, TableAccess<RecipeTagLinkTableData>::name(), rowsPerPart),
                    ReadParts::partsFor(on, rowCount, rowsPerPart), rowCount, idOf);
}

RecipeDao::ShowRowTagLinks RecipeDao::tagLinksIn(ReadSnapshot& on, const std::vector<ReadParts::Range>& ranges,
                                                 std::size_t uidParts, qsizetype rowCount,
                                                 const std::function<const QString&(qsizetype)>& idOf) {
  // Uids are matched on their bytes, not as strings built per link: that building and the
  // string hashing were most of the holder's load. Only ASCII uids take this way, where bytes
  // and characters are one to one; any other uid is matched as a string.
  // The held uids are gathered as bytes with their hashes in parts at once: the rows come
  // from other threads' reads, and fetching each uid from them on this thread stalled on
  // every row.
  struct UidBytes {
    std::string arena;
    // Per row of the part: its place in the arena (size kNotAscii for a uid that is not ASCII).
    std::vector<std::pair<std::uint32_t, std::uint32_t>> at;
    std::vector<std::size_t> hashes;
  };
  static constexpr std::uint32_t kNotAscii = 0xFFFFFFFF;
  // More shares than parts, taken in turn (see ReadParts::kRangesPerLane).
  const std::size_t shares = std::max<std::size_t>(
      ReadParts::sharesFor(uidParts, static_cast<std::size_t>(std::max<qsizetype>(rowCount, 0))), 1);
  std::vector<UidBytes> uids(shares);
  const auto partStart = [&](std::size_t part) {
    return static_cast<qsizetype>(ReadParts::shareOf(static_cast<std::size_t>(rowCount), part, shares).first);
  };
  ReadParts::runAtOnce(
      shares,
      [&](std::size_t part) {
        UidBytes& bytes = uids[part];
        const qsizetype from = partStart(part);
        const qsizetype to = partStart(part + 1);
        bytes.at.reserve(static_cast<std::size_t>(to - from));
        bytes.hashes.reserve(static_cast<std::size_t>(to - from));
        bytes.arena.reserve(static_cast<std::size_t>(to - from) * 36);
        for (qsizetype i = from; i < to; ++i) {
          const QString& id = idOf(i);
          const auto start = static_cast<std::uint32_t>(bytes.arena.size());
          bool ascii = true;
          for (const QChar c : id) {
            if (c.unicode() >= 0x80) {
              ascii = false;
              break;
            }
            bytes.arena.push_back(static_cast<char>(c.unicode()));
          }
          if (!ascii) bytes.arena.resize(start);
          const auto size = ascii ? static_cast<std::uint32_t>(bytes.arena.size() - start) : kNotAscii;
          bytes.at.emplace_back(start, size);
          bytes.hashes.push_back(ascii ? std::hash<std::string_view>{}(std::string_view(bytes.arena).substr(start))
                                       : 0);
        }
      },
      uidParts);
  ShowRowTagLinks out;
  out.headOf.resize(static_cast<std::size_t>(rowCount));
  ByteKeyIndex asciiRow(static_cast<std::size_t>(rowCount));
  QHash<QString, qsizetype> otherRow;
  for (std::size_t part = 0; part < shares; ++part) {
    const UidBytes& bytes = uids[part];  // no longer grows: the keys point into its arena
    const qsizetype from = partStart(part);
    for (std::size_t k = 0; k < bytes.at.size(); ++k) {
      const qsizetype i = from + static_cast<qsizetype>(k);
      const auto [start, size] = bytes.at[k];
      qsizetype head = i;
      if (size != kNotAscii) {
        head = asciiRow.insert(std::string_view(bytes.arena).substr(start, size), bytes.hashes[k], i);
      } else {
        const QString& id = idOf(i);
        const auto found = otherRow.constFind(id);
        if (found != otherRow.constEnd())
          head = *found;
        else
          otherRow.insert(id, i);
      }
      out.headOf[static_cast<std::size_t>(i)] = head;
    }
  }

  // The links are read in rowid ranges at once for a large table, each part naming its tags
  // in the order it meets them; the parts joined in table order give the one read's lists.
  using L = RecipeTagLinkTableData;
  struct PartLinks {
    std::vector<std::string> tagKeys;
    std::vector<std::pair<qsizetype, qsizetype>> links;
  };
  const std::size_t count = ranges.size();
  std::vector<PartLinks> parts(count);
  QString sql = u"SELECT "_s + RowMap::quotedColumn(&L::recipeId) + u", "_s + RowMap::quotedColumn(&L::tagId) +
                u" FROM "_s + TableAccess<L>::name();
  if (count > 1) sql += u" WHERE rowid BETWEEN ? AND ?"_s;
  sql += u" ORDER BY rowid"_s;
  ReadParts::runParts(on, count, [&](MyDatabase& db, std::size_t part) {
    PartLinks& found = parts[part];
    std::unordered_map<std::string, qsizetype> tagOf;
    std::string tagKey;
    try {
      auto st = db.prepare(sql);
      if (count > 1) {
        st->bind(1, static_cast<int64_t>(ranges[part].first));
        st->bind(2, static_cast<int64_t>(ranges[part].second));
      }
      while (st->executeStep()) {
        const SQLite::Column recipeColumn = st->getColumn(0);
        const std::string_view recipeId(recipeColumn.getText(), static_cast<std::size_t>(recipeColumn.getBytes()));
        qsizetype row = -1;
        if (std::all_of(recipeId.begin(), recipeId.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
          row = asciiRow.find(recipeId);
        } else if (!otherRow.isEmpty()) {
          row = otherRow.value(QString::fromUtf8(recipeId.data(), static_cast<qsizetype>(recipeId.size())), -1);
        }
        if (row < 0) continue;
        const SQLite::Column tagColumn = st->getColumn(1);
        tagKey.assign(tagColumn.getText(), static_cast<std::size_t>(tagColumn.getBytes()));
        auto [tag, added] = tagOf.try_emplace(tagKey, static_cast<qsizetype>(found.tagKeys.size()));
        if (added) found.tagKeys.push_back(tagKey);
        found.links.emplace_back(row, tag->second);
      }
    } catch (const SQLite::Exception& e) {
      throw DatabaseError(e.what(), e.getErrorCode());
    }
  });
  std::unordered_map<std::string_view, qsizetype> tagOf;
  std::vector<qsizetype> tagAt;
  for (const PartLinks& part : parts) {
    tagAt.clear();
    for (const std::string& key : part.tagKeys) {
      auto [tag, added] = tagOf.try_emplace(key, out.tagIds.size());
      if (added) out.tagIds << QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
      tagAt.push_back(tag->second);
    }
    out.links.reserve(out.links.size() + part.links.size());
    for (const auto& [row, tag] : part.links) out.links.emplace_back(row, tagAt[static_cast<std::size_t>(tag)]);
  }
  return out;
}

qint64 RecipeDao::queryAllBeanCount() { return m_table.count(); }

bool RecipeDao::isExist(const QString& uid) {
  return m_table.scalar(u"SELECT EXISTS(SELECT 1 FROM "_s + TableAccess<R>::name() + u" WHERE "_s + kByUid + u")"_s,
                        {uid}) == 1;
}

QList<RecipeInfo> RecipeDao::getNoUploadImageList() {
  // A cover that starts with "local_", or a step text that holds it anywhere; instr keeps
  // "_" literal and the match case-sensitive, unlike LIKE.
  QList<RecipeInfo> out;
  for (const auto& row : m_table.select(RowMap::quotedColumn(&R::coverUri) + u" REGEXP ? OR instr("_s +
                                            RowMap::quotedColumn(&R::stepText) + u", ?) > 0"_s,
                                        {u"^local_"_s, u"local_"_s}))
    out << RecipeInfo::tableData(row);
  return out;
}

QList<std::pair<QString, qint64>> RecipeDao::queryFoodUnit(const QString& name) {
  // The user's name is matched as a literal fragment of the compact JSON, never as a pattern.
  const QString fragment = u"\"name\":"_s + Json::dump(OrderedJson(name.toStdString()));
  QList<std::pair<QString, qint64>> units;
  for (const auto& row :
       m_table.select(u"instr("_s + RowMap::quotedColumn(&R::foodListJson) + u", ?) > 0"_s, {fragment})) {
    if (!row.foodListJson || row.foodListJson->isEmpty()) continue;
    for (const auto& food : FoodInfo::jsonToFoodList(row.foodListJson)) {
      if (food.name != name || !food.proportion || food.proportion->isEmpty()) continue;
      const auto unit = ProportionInfo::decode(*food.proportion).unit;
      if (!unit || unit->isEmpty()) continue;
      auto it = std::find_if(units.begin(), units.end(), [&](const auto& u) { return u.first == *unit; });
      if (it != units.end())
        ++it->second;
      else
        units << std::pair<QString, qint64>{*unit, 1};
    }
  }
  std::stable_sort(units.begin(), units.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
  return units;
}

QList<RecipeInfo> RecipeDao::combineRecipeList(CombineType combine, const QList<QList<RecipeInfo>>& lists) {
  QList<RecipeInfo> out;
  if (combine == CombineType::OR) {
    QSet<QString> seen;
    for (const auto& list : lists)
      for (const auto& r : list)
        if (!seen.contains(r.uid)) {
          seen.insert(r.uid);
          out << r;
        }
    return out;
  }
  if (lists.isEmpty()) return out;
  if (lists.size() == 1) return lists.front();
  for (const auto& r : lists.front()) {
    bool inAll = true;
    for (qsizetype i = 1; i < lists.size() && inAll; ++i)
      inAll = std::any_of(lists[i].begin(), lists[i].end(), [&](const RecipeInfo& o) { return o.uid == r.uid; });
    if (inAll) out << r;
  }
  return out;
}

void RecipeDao::delBean(const QString& uid, bool stamp) {
  qint64 usn = 0;
  MicroTime time;
  if (stamp) {
    usn = SyncUsn::next();
    time = MicroTime::now();
  }
  auto& notes = m_db.experienceDao().table();
  auto& links = m_db.recipeTagLinkTableDao().table();
  m_db.transaction([&] {
    std::vector<ExperienceTableData> noteRows;
    std::vector<RecipeTagLinkTableData> linkRows;
    if (stamp) {
      noteRows = notes.select(kByRecipe, {uid});
      linkRows = links.select(kByRecipe, {uid});
    }
    notes.remove(kByRecipe, {uid});
    links.remove(kByRecipe, {uid});
    m_table.remove(TableAccess<RecipeTableData>::keyIs(), {uid});
    if (!stamp) return;
    auto write = [&](DelType kind, const QString& delUid) {
      DelInfo info{Uuid::v7(), usn, static_cast<qint64>(kind), time, delUid};
      m_db.delDao().addBean(info, false);
    };
    write(DelType::recipe, uid);
    for (const auto& n : noteRows) write(DelType::experience, n.uid);
    for (const auto& l : linkRows) write(DelType::recipeTagLink, l.uid);
  });
}

void RecipeDao::updateRecipeFields(const QString& uid, RecipeTableCompanion fields) {
  fields.set(&RecipeTableData::usn, SyncUsn::next()).set(&RecipeTableData::updateTime, MicroTime::now());
  m_table.update(fields.toColumns(), TableAccess<RecipeTableData>::keyIs(), {uid});
}

void RecipeDao::updateRecipeTodoTime(const QString& uid, std::optional<MicroTime> time) {
  RecipeTableCompanion c;
  c.set(&RecipeTableData::todoTime, time);
  updateRecipeFields(uid, c);
}

void RecipeDao::updateRecipePinyin(const QString& uid, const QString& pinyin) {
  RecipeTableCompanion c;
  c.set(&RecipeTableData::recipeNamePinyin, std::optional<QString>(pinyin));
  m_table.update(c.toColumns(), TableAccess<RecipeTableData>::keyIs(), {uid});
}

void RecipeDao::updateRecipeLastCheckTime(const QString& uid, MicroTime time) {
  RecipeTableCompanion c;
  c.set(&RecipeTableData::lastCheckTime, time);
  m_table.update(c.toColumns(), TableAccess<RecipeTableData>::keyIs(), {uid});
}

RecipeTableCompanion RecipeDao::fieldsCompanion(RecipeInfo& recipe, const QList<RecipeFieldUpdateType>& types) {
  const RecipeTableData row = recipe.toRecipeTableData();
  RecipeTableCompanion c;
  for (const auto t : types) {
    switch (t) {
    case RecipeFieldUpdateType::recipeName:
      c.set(&RecipeTableData::recipeName, row.recipeName);
      c.set(&RecipeTableData::recipeNamePinyin, row.recipeName && !row.recipeName->isEmpty()
                                                    ? std::optional<QString>(getPinying(*row.recipeName))
                                                    : std::nullopt);
      break;
    case RecipeFieldUpdateType::coverUri: c.set(&RecipeTableData::coverUri, row.coverUri); break;
    case RecipeFieldUpdateType::recipeDescription:
      c.set(&RecipeTableData::recipeDescription, row.recipeDescription);
      break;
    case RecipeFieldUpdateType::people: c.set(&RecipeTableData::people, row.people); break;
    case RecipeFieldUpdateType::foodList: c.set(&RecipeTableData::foodListJson, row.foodListJson); break;
    case RecipeFieldUpdateType::stepList:
      c.set(&RecipeTableData::stepText, row.stepText);
      c.set(&RecipeTableData::stepType, row.stepType);
      break;
    case RecipeFieldUpdateType::originUri: c.set(&RecipeTableData::originUri, row.originUri); break;
    }
  }
  return c;
}
