/*
 * Holds a session's recipe rows in memory for the list views and passes recipe edits on to
 * storage. A load reads the rows from a snapshot, builds their order and the per-tag lists away
 * from the holder's own state, then swaps the result in whole. Rows are shared pointers, so one
 * patch shows in the lists that hold the same row object. Edits store first, then patch the rows,
 * then call name(), which refills the models and tells the views. The id index is rebuilt on the
 * next lookup, so code that adds to or removes from m_showRecipeList must mark it stale.
 */
#include "controller/recipe_controller.h"

#include "base/service/refresh_hub.h"
#include "base/task/unhandled_task_error.h"
#include "base/util/common_util.h"
#include "base/util/natural_string_comparator.h"
#include "base/util/text_util.h"
#include "controller/holder_settings.h"
#include "controller/i_analytics_recorder.h"
#include "controller/tag_controller.h"
#include "data/db/dao_factory.h"
#include "data/db/db_reader.h"
#include "data/info/info_tr.h"
#include "data/info/record_limits.h"

#include <QCoroFuture>
#include <QPointer>

#include <sqlite3.h>

#include <algorithm>
#include <numeric>
#include <unordered_map>

using namespace Qt::StringLiterals;

namespace {
// The keys as one JSON array of strings, as the key-among-many statements bind them, written
// straight from each key's UTF-8: a JSON document of them was a sixth of the to-shopping load.
std::string jsonKeyArray(const QStringList& keys) {
  // No keys give [] and the keys a and b give ["a","b"]; the result stays valid JSON whatever
  // characters a key holds.
  std::string out = "[";
  for (qsizetype i = 0; i < keys.size(); ++i) {
    if (i) out += ',';
    out += '"';
    for (const char c : keys.at(i).toUtf8()) {
      if (c == '"' || c == '\\') {
        out += '\\';
        out += c;
      } else if (static_cast<unsigned char>(c) < 0x20) {
        static const char* kHex = "0123456789abcdef";
        out += "\\u00";
        out += kHex[(c >> 4) & 0xF];
        out += kHex[c & 0xF];
      } else {
        out += c;
      }
    }
    out += '"';
  }
  out += ']';
  return out;
}

// A text column as stored; another stored type goes the way every column is read.
template <auto Member>
std::optional<QString> storedText(const SQLite::Column& column) {
  // The stored byte length is passed on, so the text is taken in full without searching for its
  // end.
  if (column.getType() == SQLITE_TEXT)
    return QString::fromUtf8(static_cast<const char*>(column.getText()), column.getBytes());
  return RowMap::detail::fromSql<std::optional<QString>>(Sql::read(column), RowMap::columnOf(Member));
}
// The same nine names that toRow uses as its map keys; a role added here needs its value there,
// and the other way round.
const QList<QByteArray> kRecipeRoles = {"recipeId", "recipeName", "recipeNameShow", "coverUri", "isStarred",
                                        "todoTime", "createTime", "lastCheckTime",  "tagNames"};

// The name-order key of one row, built once per row and sort.
struct RecipeNameSortKey {
  // True for a name of nothing but white space as well as for an empty one; such rows sort last.
  bool isEmptyName = false;
  QString pinyinKey;
  QString nameKey;
  QString recipeId;

  // A stored pinyin is used as it stands and made only when it is missing or blank, since making
  // it is costly. A blank name skips that and gets its pinyin key from an empty text.
  static RecipeNameSortKey fromRecipe(const ShowRecipeInfo& row) {
    RecipeNameSortKey key;
    const QString raw = row.name;
    const QString trimmed = raw.trimmed();
    key.isEmptyName = trimmed.isEmpty();
    QString source;
    if (!key.isEmptyName) {
      const QString stored = row.pinyin.value_or(QString()).trimmed();
      source = stored.isEmpty() ? getPinying(trimmed) : stored;
    }
    key.pinyinKey = normalizeNaturalSortText(source);
    key.nameKey = normalizeNaturalSortText(raw);
    // The id is the last tie-break: two recipes of one name still have a fixed order, whatever
    // order they were read in.
    key.recipeId = row.id;
    return key;
  }

  // Blank names go after all others, then the pinyin key decides, then the name, then the id. Zero
  // comes back only when all four agree, which is what sortTagRecipeMap relies on to share a rank.
  [[nodiscard]] int compareTo(const RecipeNameSortKey& other) const {
    if (isEmptyName != other.isEmptyName) return isEmptyName ? 1 : -1;
    if (int c = compareNaturalSortKeys(pinyinKey, other.pinyinKey)) return c;
    if (int c = compareNaturalSortKeys(nameKey, other.nameKey)) return c;
    // Ids are compared as plain text, not by number: "10" comes before "9".
    return recipeId < other.recipeId ? -1 : (recipeId == other.recipeId ? 0 : 1);
  }
};

// Place of the first row with that id, or -1. This scans the list, so lookups in the full list go
// through the id index instead.
qsizetype indexOfId(const QList<ShowRecipeRow>& rows, const QString& id) {
  for (qsizetype i = 0; i < rows.size(); ++i)
    if (rows[i]->id == id) return i;
  return -1;
}

// Drops the pointers from this list only; a row object lives on while another list holds it.
void removeAllOfId(QList<ShowRecipeRow>& rows, const QString& id) {
  rows.removeIf([&](const ShowRecipeRow& r) { return r->id == id; });
}
}  // namespace

// Only a truly empty name gets the placeholder. A name of spaces is shown as it is, although the
// name order treats it as blank.
QString recipeNameShow(const ShowRecipeInfo& row) { return row.name.isEmpty() ? infoTr(u"未命名"_s) : row.name; }

// Patches the row in place, so every list that shares the object sees the change. Optional fields
// are copied even when unset, so the recipe passed in has to carry the cover, times and tags the
// row should show afterwards.
void updateInfoByRecipe(ShowRecipeInfo& row, const RecipeInfo& recipe) {
  row.name = recipe.recipeName.value_or(QString());
  row.pinyin = recipe.recipeNamePingYin;
  row.cover = recipe.coverUri;
  row.todoTime = recipe.todoTime;
  row.createTime = recipe.createTime;
  row.lastCheckTime = recipe.lastCheckTime;
  row.tags = recipe.tagList;
}

// The plan's own recipe name wins over the recipe's, and becomes empty when the plan has none. The
// row is copied first, so the held recipe keeps its name.
ShowRecipeInfoPlan ShowRecipeInfoPlan::formShowRecipeInfo(const ShowRecipeInfo& row, const PlanInfo& plan) {
  ShowRecipeInfoPlan out{row, plan};
  out.row.name = plan.recipeName.value_or(QString());
  return out;
}

// The four models share one role list because name() fills them all through toRow.
RecipeController::RecipeController(HolderContext context, QObject* parent)
    : QObject(parent),
      m_ctx(context),
      m_recipeModel(kRecipeRoles),
      m_checkModel(kRecipeRoles),
      m_todoModel(kRecipeRoles),
      m_noTagModel(kRecipeRoles),
      m_load(
          this, [this]() -> MyDatabase& { return m_ctx.daos.db(); }, QString(), loadSteps()) {}

QStringList RecipeController::allIds() {
  return {TAG_LIST_STATE, TAG_RECIPE_LIST, TAG_CHECK_LIST, TAG_TODO_LIST, TAG_NO_TAG_LIST};
}

QVariantMap RecipeController::toRow(const ShowRecipeInfo& row) {
  QStringList tagNames;
  if (row.tags)
    for (const auto& t : *row.tags) tagNames << t.tagName;
  return {{u"recipeId"_s, row.id},
          {u"recipeName"_s, row.name},
          {u"recipeNameShow"_s, recipeNameShow(row)},
          {u"coverUri"_s, row.cover.value_or(QString())},
          {u"isStarred"_s, row.todoTime.has_value()},
          {u"todoTime"_s, row.todoTime ? QVariant(row.todoTime->toWireMs()) : QVariant()},
          {u"createTime"_s, row.createTime.toWireMs()},
          {u"lastCheckTime"_s, row.lastCheckTime.toWireMs()},
          {u"tagNames"_s, tagNames}};
}

RecipeDao& RecipeController::dao() { return m_ctx.daos.recipeDao(); }

// Signals real changes only, so a second load that starts while the state is still loading stays
// silent here.
void RecipeController::setPagerState(PagerState state) {
  if (m_pagerState == state) return;
  m_pagerState = state;
  Q_EMIT pagerStateChanged();
}

void RecipeController::name(const QStringList& ids, const QList<ShowRecipeRow>* sorted) {
  // Every change of the lists is named, so this counts them for a running load.
  m_load.edited();
  const auto toRowFn = [](const ShowRecipeRow& r) { return toRow(*r); };
  for (const auto& id : ids) {
    if (id == TAG_RECIPE_LIST)
      m_recipeModel.setList(sorted ? *sorted : sortedShowRecipeInfoList(), toRowFn);
    else if (id == TAG_CHECK_LIST)
      m_checkModel.setList(checkShowRecipeList(), toRowFn);
    else if (id == TAG_TODO_LIST)
      m_todoModel.setList(todoShowRecipeList(), toRowFn);
    else if (id == TAG_NO_TAG_LIST)
      m_noTagModel.setList(m_noTagRecipeList, toRowFn);
  }
  // Sent after the models are refilled, so a listener that reads them finds the new rows.
  Q_EMIT listsChanged(ids);
  m_ctx.refresh(ids);
}

// ---------------------------------------------------------------- loading

HolderLoad<RecipeController::Loaded>::Steps RecipeController::loadSteps() {
  return {
      .started =
          [this] {
            setPagerState(PagerState::loading);
            name({TAG_LIST_STATE});
          },
      .read =
          [this] {
            // Gathered up front and captured by value: the read function holds no pointer to the
            // controller, so later changes of the tags or the sort setting cannot reach a running
            // build. Without a tag controller `tags` stays unset.
            LoadInputs in;
            if (m_tags) in.tags = m_tags->getMapTagListAll();
            in.order = m_ctx.settings.recipeListSortType();
            in.rowsPerPart = m_readRowsPerPart;
            return HolderLoad<Loaded>::Read([in](ReadSnapshot& on) { return build(on, in); });
          },
      .swapIn = [this](Loaded loaded) { swapIn(std::move(loaded)); },
      .failed =
          [this] {
            // Only the state changes; rows from an earlier load stay in the lists.
            setPagerState(PagerState::error);
            name({TAG_LIST_STATE});
          },
      // A large notebook's rows are read in parts at once.
      .width = 0,
  };
}

// The tag list is an input of the recipe load, so this load is tied to the tag holder's loader. A
// null controller adds no such tie.
void RecipeController::setTagController(TagController* tags) {
  m_tags = tags;
  if (tags) m_load.readsFrom(tags->loader());
}

// Works on `out` and its inputs alone, so the holder's lists stay usable until swapIn replaces
// them.
RecipeController::Loaded RecipeController::build(ReadSnapshot& on, const LoadInputs& in) {
  Loaded out;
  out.rows = RecipeDao::queryAllShowRecipeShared(on, in.rowsPerPart);
  // A large notebook's rows are gone over in parts at once, as they were read.
  const std::size_t parts = ReadParts::partsFor(on, out.rows.size(), in.rowsPerPart);
  // The missing pinyin keys first, so the tag lists' name order reads each key once.
  updateRecipePinyin(out, parts);
  // One sort of all rows serves the recipe list and, filtered, every tag's list.
  const std::vector<qsizetype> order = sortedPlaces(out.rows, in.order, parts);
  // Sized before the shares run, so each writes its own slots and no lock is needed. The data
  // pointer is taken once here because non-const access to a QList may detach it. With the order
  // 2, 0, 1 the first slot gets rows[2].
  out.sorted.resize(out.rows.size());
  ShowRecipeRow* const sortedAt = out.sorted.data();
  ReadParts::runShares(parts, order.size(), [&](std::size_t from, std::size_t to) {
    for (std::size_t i = from; i < to; ++i) sortedAt[i] = out.rows[order[i]];
  });
  loadTagToRecipeMap(out, on, in, order, parts);
  return out;
}

void RecipeController::swapIn(Loaded loaded) {
  m_showRecipeList = std::move(loaded.rows);
  // The index still points at the rows of the former load; the next lookup rebuilds it.
  m_rowByIdStale = true;
  m_tagRecipeMap = std::move(loaded.tagMap);
  m_noTagRecipeList = std::move(loaded.noTag);
  // Filled only when the build had to make keys. A failed store does not fail the load, since the
  // rows being shown already have them.
  if (!loaded.pinyin.isEmpty()) {
    try {
      // One transaction for the whole backfill; the rows carry the keys already.
      m_ctx.daos.db().transaction([&] {
        for (const auto& [recipeId, pinyin] : loaded.pinyin) dao().updateRecipePinyin(recipeId, pinyin);
      });
    } catch (const std::runtime_error& e) {
      // Only a cache of the name: the next load makes the keys again.
      HolderContext::logError(QString(), e);
    }
  }
  // Set before the lists are named: isRecipeGone answers only in the ok state, so a view that asks
  // during the list signal gets a real answer.
  setPagerState(PagerState::ok);
  name(allIds(), &loaded.sorted);
}

void RecipeController::updateRecipeListPager() {
  name({TAG_LIST_STATE});
  load();
}

void RecipeController::loadTagToRecipeMap(Loaded& into, ReadSnapshot& on, const LoadInputs& in,
                                          const std::vector<qsizetype>& order, std::size_t parts) {
  const QList<ShowRecipeRow>& rows = into.rows;
  // Without a tag holder every row counts as untagged, and its tags become an empty list rather
  // than staying unset.
  if (!in.tags) {
    for (const auto& row : rows) {
      row->tags = QList<TagInfo>();
      into.noTag << row;
    }
    return;
  }
  std::unordered_map<QString, qsizetype> entryOf;
  for (const auto& tag : *in.tags) {
    // The size before the push is the new entry's index. If a tag uid came twice, the first entry
    // would keep the uid and the second would stay without rows.
    entryOf.try_emplace(tag.uid, into.tagMap.size());
    into.tagMap.push_back({tag, {}});
  }
  // One read of all links, grouped in memory, instead of one query per recipe.
  const TagController::RecipeTagLists lists = TagController::recipeTagLists(
      *in.tags, rows.size(),
      RecipeDao::queryShowRowTagLinks(
          on, rows.size(), [&](qsizetype i) -> const QString& { return rows[i]->id; }, in.rowsPerPart));
  // The map entry of each tag place, found once instead of once per link.
  std::vector<qsizetype> entryOfPlace(static_cast<std::size_t>(lists.ordered.size()), -1);
  // A place whose tag has no entry in the map keeps -1, and eachInShare skips its links.
  for (qsizetype place = 0; place < lists.ordered.size(); ++place) {
    const auto found = entryOf.find(lists.ordered[place].uid);
    if (found != entryOf.end()) entryOfPlace[static_cast<std::size_t>(place)] = found->second;
  }
  const auto entryOfLink = [&](qsizetype place) { return entryOfPlace[static_cast<std::size_t>(place)]; };
  // The rows are touched in parts at once (see load); a row's tags are empty exactly when it
  // has no places.
  ReadParts::runShares(parts, static_cast<std::size_t>(rows.size()), [&](std::size_t from, std::size_t to) {
    // Each share touches only its own rows, and `rows` is a const reference, so indexing it does
    // not detach the list.
    for (std::size_t i = from; i < to; ++i) rows[static_cast<qsizetype>(i)]->tags = lists.tags[i];
  });
  // Filled by one thread in the order the rows were read, not in the order of the recipe list.
  for (qsizetype i = 0; i < rows.size(); ++i)
    if (lists.places(i).empty()) into.noTag << rows[i];
  // Filled in list order, each tag's rows need no sort of their own. Each part takes a share
  // of the order: it counts what its share puts in each list, the counts give every share its
  // place in each list, and then it fills those places.
  const std::size_t entries = static_cast<std::size_t>(into.tagMap.size());
  // At least one share, so that the work is still done when the number of parts is zero.
  const std::size_t shares = std::max<std::size_t>(parts, 1);
  // One line per share and one column per tag entry. The numbers start as counts, become start
  // places, and serve as write positions in the last pass.
  std::vector<std::vector<qsizetype>> placeOf(shares, std::vector<qsizetype>(entries, 0));
  // Both passes go through this and so meet the same links in the same order; if they differed,
  // the places worked out from the counts would not fit. A recipe with two tags is passed on
  // twice, once for each entry.
  const auto eachInShare = [&](std::size_t share, const auto& fn) {
    const auto [from, to] = ReadParts::shareOf(order.size(), share, shares);
    for (std::size_t k = from; k < to; ++k)
      for (const qsizetype place : lists.places(order[k]))
        if (const qsizetype entry = entryOfLink(place); entry >= 0) fn(static_cast<std::size_t>(entry), order[k]);
  };
  ReadParts::runAtOnce(shares, [&](std::size_t share) {
    std::vector<qsizetype>& counts = placeOf[share];
    eachInShare(share, [&](std::size_t entry, qsizetype) { ++counts[entry]; });
  });
  std::vector<ShowRecipeRow*> listAt;
  listAt.reserve(entries);
  // Turns the counts into start places, share by share. If three shares count 2, 0 and 3 rows for
  // a tag, they start at 0, 2 and 2, and the list gets a size of 5.
  for (std::size_t entry = 0; entry < entries; ++entry) {
    qsizetype size = 0;
    for (auto& counts : placeOf) {
      const qsizetype counted = counts[entry];
      counts[entry] = size;
      size += counted;
    }
    // The lists get their final size on this one thread; after this they must not grow, since the
    // shares write through the data pointers kept in listAt.
    into.tagMap[static_cast<qsizetype>(entry)].rows.resize(size);
    listAt.push_back(into.tagMap[static_cast<qsizetype>(entry)].rows.data());
  }
  ReadParts::runAtOnce(shares, [&](std::size_t share) {
    std::vector<qsizetype>& next = placeOf[share];
    // The ranges of the shares do not overlap, so no lock is needed. Earlier shares hold earlier
    // parts of the order and write to earlier places, which leaves each tag's list sorted.
    eachInShare(share, [&](std::size_t entry, qsizetype i) { listAt[entry][next[entry]++] = rows[i]; });
  });
}

// The search for missing keys runs in shares; the keys are then made one after another in row
// order. It has to run before the sort, which reads the keys from the rows.
void RecipeController::updateRecipePinyin(Loaded& into, std::size_t parts) {
  const QList<ShowRecipeRow>& rows = into.rows;
  std::vector<std::vector<qsizetype>> missingOf(std::max<std::size_t>(parts, 1));
  ReadParts::runAtOnce(missingOf.size(), [&](std::size_t part) {
    const auto [from, to] = ReadParts::shareOf(static_cast<std::size_t>(rows.size()), part, missingOf.size());
    for (std::size_t i = from; i < to; ++i) {
      const ShowRecipeInfo& row = *rows[static_cast<qsizetype>(i)];
      // A recipe without a name has nothing to make a key from, so it is passed over.
      if (!row.name.isEmpty() && row.pinyin.value_or(QString()).isEmpty())
        missingOf[part].push_back(static_cast<qsizetype>(i));
    }
  });
  // Each key is made once and kept on the row; the holder stores them with the rows.
  for (const auto& part : missingOf)
    for (const qsizetype i : part) {
      const ShowRecipeRow& row = rows[i];
      const QString pinyin = getPinying(row->name);
      // A name that yields no key is neither patched nor stored, so the next load tries it again.
      if (pinyin.isEmpty()) continue;
      row->pinyin = pinyin;
      into.pinyin.append({row->id, pinyin});
    }
}

// Returns the rows' places in sorted order and leaves the rows alone. Creation times of 10, 30 and
// 20 give the places 1, 2, 0. Rows with equal keys keep their given order.
std::vector<qsizetype> RecipeController::sortedPlaces(const QList<ShowRecipeRow>& rows, RecipeListSortType order,
                                                      std::size_t parts) {
  const auto n = static_cast<std::size_t>(rows.size());
  std::vector<qsizetype> places(n);
  std::iota(places.begin(), places.end(), qsizetype(0));
  // Each row's key once, side by side: pinyin and normalisation are the costly parts of a
  // name key, and reading every comparison's key through its row missed the cache.
  const auto byTimeDesc = [&](MicroTime ShowRecipeInfo::*field) {
    std::vector<MicroTime> keys(n);
    ReadParts::runShares(parts, n, [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) keys[i] = (*rows[static_cast<qsizetype>(i)]).*field;
    });
    ReadParts::stableSortInParts(places, parts, [&](qsizetype a, qsizetype b) {
      return keys[static_cast<std::size_t>(a)] > keys[static_cast<std::size_t>(b)];
    });
  };
  // An order without a case here leaves the places in row order.
  switch (order) {
  case RecipeListSortType::crateTime: byTimeDesc(&ShowRecipeInfo::createTime); break;
  case RecipeListSortType::lastTime: byTimeDesc(&ShowRecipeInfo::lastCheckTime); break;
  case RecipeListSortType::name: {
    std::vector<RecipeNameSortKey> keys(n);
    ReadParts::runShares(parts, n, [&](std::size_t from, std::size_t to) {
      for (std::size_t i = from; i < to; ++i) keys[i] = RecipeNameSortKey::fromRecipe(*rows[static_cast<qsizetype>(i)]);
    });
    ReadParts::stableSortInParts(places, parts, [&](qsizetype a, qsizetype b) {
      return keys[static_cast<std::size_t>(a)].compareTo(keys[static_cast<std::size_t>(b)]) < 0;
    });
    break;
  }
  }
  return places;
}

// Rearranges the pointers only; the row objects stay shared with the other lists.
void RecipeController::sortRecipeList(QList<ShowRecipeRow>& rows, RecipeListSortType order) {
  const std::vector<qsizetype> places = sortedPlaces(rows, order);
  QList<ShowRecipeRow> sorted;
  sorted.reserve(rows.size());
  for (const qsizetype place : places) sorted << rows[place];
  rows = std::move(sorted);
}

// Sorts a copy, so m_showRecipeList keeps its own order: as loaded, with newly added recipes in
// front.
QList<ShowRecipeRow> RecipeController::showRecipeInfoList(RecipeListSortType order) const {
  QList<ShowRecipeRow> copy = m_showRecipeList;
  sortRecipeList(copy, order);
  return copy;
}

QList<ShowRecipeRow> RecipeController::sortedShowRecipeInfoList() const {
  return showRecipeInfoList(m_ctx.settings.recipeListSortType());
}

QList<ShowRecipeRow> RecipeController::checkShowRecipeList() const {
  // The eight last opened as a stable sort would give them (ties by place), without sorting
  // every row.
  std::vector<qsizetype> places(static_cast<std::size_t>(m_showRecipeList.size()));
  std::iota(places.begin(), places.end(), qsizetype(0));
  // Fewer than eight recipes give them all, and an empty holder gives an empty list.
  const auto count = std::min<std::size_t>(8, places.size());
  std::partial_sort(places.begin(), places.begin() + static_cast<std::ptrdiff_t>(count), places.end(),
                    [&](qsizetype a, qsizetype b) {
                      const MicroTime& ta = m_showRecipeList[a]->lastCheckTime;
                      const MicroTime& tb = m_showRecipeList[b]->lastCheckTime;
                      // std::partial_sort is not stable, so the place decides between equal times.
                      return ta != tb ? ta > tb : a < b;
                    });
  QList<ShowRecipeRow> out;
  out.reserve(static_cast<qsizetype>(count));
  for (std::size_t i = 0; i < count; ++i) out << m_showRecipeList[places[i]];
  return out;
}

QList<ShowRecipeRow> RecipeController::todoShowRecipeList() const {
  QList<ShowRecipeRow> out;
  for (const auto& r : m_showRecipeList)
    if (r->todoTime) out << r;
  std::stable_sort(out.begin(), out.end(),
                   [](const ShowRecipeRow& a, const ShowRecipeRow& b) { return *a->todoTime > *b->todoTime; });
  return out;
}

bool RecipeController::isRecipeStarred(const QString& recipeId, bool defaultValue) const {
  if (recipeId.isEmpty()) return defaultValue;
  auto row = getShowRecipeInfoFormMemory(recipeId);
  return row ? row->todoTime.has_value() : defaultValue;
}

QString RecipeController::todoStateId(const QString& recipeId) { return TAG_TODO_LIST + u":"_s + recipeId; }

// Returns the shared row itself, so writing to it changes what the lists show; null for an empty
// or unknown id.
ShowRecipeRow RecipeController::getShowRecipeInfoFormMemory(const QString& recipeId) const {
  if (recipeId.isEmpty()) return nullptr;
  // Rebuilt only after rows were added, removed or replaced. A patch in place needs no rebuild,
  // because the index holds the same row objects.
  if (m_rowByIdStale) {
    m_rowById.clear();
    m_rowById.reserve(m_showRecipeList.size());
    // From the end, so that the first row of an id wins, as a scan from the start finds it.
    for (auto it = m_showRecipeList.crbegin(); it != m_showRecipeList.crend(); ++it) m_rowById.insert((*it)->id, *it);
    m_rowByIdStale = false;
  }
  return m_rowById.value(recipeId);
}

// A missing row proves something only after a load has succeeded: while loading or after an error
// the answer is false, as it is for a missing or empty id.
bool RecipeController::isRecipeGone(const std::optional<QString>& recipeId) const {
  return recipeId && !recipeId->isEmpty() && m_pagerState == PagerState::ok && !getShowRecipeInfoFormMemory(*recipeId);
}

// The connections end with the receiver. The end of a load changes the state and names the lists,
// so `changed` can run twice for it and should bear being repeated.
void RecipeController::followRows(QObject* receiver, std::function<void()> changed) {
  connect(this, &RecipeController::pagerStateChanged, receiver, changed);
  connect(this, &RecipeController::listsChanged, receiver, [changed](const QStringList& ids) {
    if (ids.contains(TAG_RECIPE_LIST)) changed();
  });
}

void RecipeController::sortTagRecipeMap(std::optional<RecipeListSortType> order) {
  const RecipeListSortType o = order.value_or(m_ctx.settings.recipeListSortType());
  // Time keys are cheap to read, so each list is sorted by itself.
  if (o != RecipeListSortType::name) {
    for (auto& entry : m_tagRecipeMap) sortRecipeList(entry.rows, o);
    return;
  }
  // A recipe sits in several tags: its name key is built once, all rows are put in name
  // order once, and each tag's list is then ordered by that rank (rows with equal keys share
  // a rank, so the stable sort leaves them as the key sort would).
  std::vector<std::pair<RecipeNameSortKey, const ShowRecipeInfo*>> keyed;
  std::unordered_map<const ShowRecipeInfo*, qsizetype> rank;
  for (const auto& entry : m_tagRecipeMap)
    for (const auto& row : entry.rows)
      if (rank.try_emplace(row.get(), 0).second) keyed.emplace_back(RecipeNameSortKey::fromRecipe(*row), row.get());
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first.compareTo(b.first) < 0; });
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    const bool sameAsBefore = i > 0 && keyed[i].first.compareTo(keyed[i - 1].first) == 0;
    // Keys A, B, B, C get the ranks 0, 1, 1, 3. std::sort may swap the two B rows, but their
    // shared rank keeps that from showing in the tag lists.
    rank[keyed[i].second] = sameAsBefore ? rank[keyed[i - 1].second] : static_cast<qsizetype>(i);
  }
  for (auto& entry : m_tagRecipeMap)
    std::stable_sort(entry.rows.begin(), entry.rows.end(), [&](const ShowRecipeRow& a, const ShowRecipeRow& b) {
      return rank.at(a.get()) < rank.at(b.get());
    });
}

// `order` sorts the tag lists only. The recipe list is refilled from the stored setting, so the
// setting must hold the new order before this is called.
void RecipeController::updateRecipeListSort(RecipeListSortType order) {
  sortTagRecipeMap(order);
  name({TAG_RECIPE_LIST});
  Q_EMIT recipeListSortChanged(order);
}

// Does nothing for an unknown tag and does not look whether the row is already there. It names no
// list, so it counts the edit for a running load itself and leaves telling the views to the
// caller.
void RecipeController::addRecipeToTagMap(const QString& tagId, const ShowRecipeRow& row) {
  m_load.edited();
  for (auto& entry : m_tagRecipeMap) {
    if (entry.tag.uid != tagId) continue;
    entry.rows << row;
    sortRecipeList(entry.rows, m_ctx.settings.recipeListSortType());
    return;
  }
}

// Only takes the recipe out of the untagged list, and only if the holder knows it; nothing is
// stored and no view is told.
void RecipeController::addAtgToRecipeNoDb(const QString& recipeId) {
  m_load.edited();
  if (getShowRecipeInfoFormMemory(recipeId)) removeAllOfId(m_noTagRecipeList, recipeId);
}

bool RecipeController::isContainsNoTagRecipeList(const QString& recipeId) const {
  return indexOfId(m_noTagRecipeList, recipeId) >= 0;
}

// True only if the row was added; a null row or one already listed gives false. It goes to the
// end, and the model is not refilled until the list is named.
bool RecipeController::addToNoTagRecipeList(const ShowRecipeRow& row) {
  if (!row || isContainsNoTagRecipeList(row->id)) return false;
  m_noTagRecipeList << row;
  return true;
}

// Tells whether the recipe was listed before the removal.
bool RecipeController::removeToNoTagRecipeList(const QString& recipeId) {
  const bool had = isContainsNoTagRecipeList(recipeId);
  removeAllOfId(m_noTagRecipeList, recipeId);
  return had;
}

// The row's own tags decide, so they must be up to date before the call. Unset tags count the same
// as none.
void RecipeController::modifyToNoTagRecipeList(const ShowRecipeRow& row) {
  if (!row) return;
  if (!row->tags || row->tags->isEmpty())
    addToNoTagRecipeList(row);
  else
    removeToNoTagRecipeList(row->id);
  name({TAG_NO_TAG_LIST});
}

// Without a tag controller the list keeps its rows and only its model is refilled.
void RecipeController::loadNoTagList() {
  if (m_tags) m_noTagRecipeList = m_tags->queryNoTagRecipeList(m_showRecipeList);
  name({TAG_NO_TAG_LIST});
}

// For a known recipe this is the shared row and nameText is ignored. For an unknown one it is a
// new row that joins no list, with both times set to the same moment.
ShowRecipeRow RecipeController::fastToM(const QString& recipeId, const QString& nameText) const {
  if (auto held = getShowRecipeInfoFormMemory(recipeId)) return held;
  auto row = std::make_shared<ShowRecipeInfo>();
  row->id = recipeId;
  row->name = nameText;
  row->createTime = MicroTime::now();
  row->lastCheckTime = row->createTime;
  return row;
}

// For a known recipe the name comes from the plan entry; nameText is used only when the recipe is
// not held.
ShowRecipeInfoPlan RecipeController::fromMemory(const QString& nameText, const QString& recipeId,
                                                const PlanInfo& plan) const {
  if (auto held = getShowRecipeInfoFormMemory(recipeId)) return ShowRecipeInfoPlan::formShowRecipeInfo(*held, plan);
  ShowRecipeInfoPlan out;
  out.row.id = recipeId;
  out.row.name = nameText;
  out.row.createTime = MicroTime::now();
  out.row.lastCheckTime = out.row.createTime;
  out.planInfo = plan;
  return out;
}

// Reads the recipe from storage on each call; an empty id or a recipe that is not found gives 1.0.
double RecipeController::planPeopleDouble(const QString& recipeId) {
  auto recipe = getRecipe(recipeId);
  return recipe ? recipe->planPeopleDouble() : 1.0;
}

// ---------------------------------------------------------------- edits

void RecipeController::insertRecipe(RecipeInfo& recipe) {
  QList<RecipeInfo> one{recipe};
  insertRecipes(one);
  recipe = one.first();  // as stamped by the store
}

void RecipeController::insertRecipes(QList<RecipeInfo>& recipes) {
  // The whole batch is checked before the transaction opens, so a refused recipe leaves nothing of
  // the batch written.
  for (const RecipeInfo& recipe : recipes) RecordLimits::check(recipe);
  m_ctx.daos.db().transaction([&] {
    for (RecipeInfo& recipe : recipes) dao().addBean(recipe);
  });
  // The lists change only once every row is stored; one row object in both lists, so a
  // later patch shows in both.
  for (const RecipeInfo& recipe : recipes) {
    auto row = std::make_shared<ShowRecipeInfo>(recipe.toShowRecipeInfo());
    if (!recipe.tagList || recipe.tagList->isEmpty()) m_noTagRecipeList << row;
    // Each recipe goes to the front, so inserting A and then B leaves B first. A recipe with tags
    // is not put in the tag lists here; addRecipeToTagMap does that.
    m_showRecipeList.prepend(row);
    m_rowByIdStale = true;
  }
  if (!recipes.isEmpty()) name({TAG_RECIPE_LIST, TAG_CHECK_LIST, TAG_NO_TAG_LIST});
}

void RecipeController::updateRecipeFields(RecipeInfo& recipe, const QList<RecipeFieldUpdateType>& fields) {
  const QList<RecipeFieldUpdateType> set = fields;
  // No fields means no work: neither the limits nor storage are touched.
  if (set.isEmpty()) return;
  RecordLimits::check(recipe);
  const bool nameChanged = set.contains(RecipeFieldUpdateType::recipeName);
  const bool coverChanged = set.contains(RecipeFieldUpdateType::coverUri);
  if (nameChanged) {
    const QString n = recipe.recipeName.value_or(QString());
    // Made before the row patch below copies it, so the name and its sort key change together. An
    // emptied name clears the key.
    recipe.recipeNamePingYin = n.isEmpty() ? std::nullopt : std::optional<QString>(getPinying(n));
  }
  dao().updateRecipeFields(recipe.uid, RecipeDao::fieldsCompanion(recipe, set));
  // Only a new name or cover refreshes the lists; other fields end with the store.
  if (!nameChanged && !coverChanged) return;
  updateShowRecipeMemory(recipe);
  // A new name can move the recipe within its tags' lists, which a new cover cannot.
  if (nameChanged) sortTagRecipeMap();
  name({TAG_RECIPE_LIST, TAG_CHECK_LIST, TAG_TODO_LIST, TAG_NO_TAG_LIST});
}

void RecipeController::updateRecipe(RecipeInfo& recipe) {
  RecordLimits::check(recipe);
  const QString n = recipe.recipeName.value_or(QString());
  if (!n.isEmpty()) recipe.recipeNamePingYin = getPinying(n);
  // Stored before memory is patched: if the store throws, the lists go on showing the old recipe.
  dao().updateBean(recipe);
  updateShowRecipeMemory(recipe);
  // The whole recipe may carry a new name: the tag lists take their order again, as a save of
  // the name alone does.
  sortTagRecipeMap();
  name(allIds());
}

// The partial recipe is blank apart from its id and people, so the field list has to name people
// alone to keep the blanks out of storage. The list rows carry no people count, so no list is
// named.
void RecipeController::updateRecipePeople(const QString& recipeId, const QString& people) {
  RecipeInfo partial;
  partial.uid = recipeId;
  partial.people = people;
  dao().updateRecipeFields(recipeId, RecipeDao::fieldsCompanion(partial, {RecipeFieldUpdateType::people}));
}

void RecipeController::updateRecipeTodo(const QString& recipeId, std::optional<MicroTime> time) {
  dao().updateRecipeTodoTime(recipeId, time);
  if (auto row = getShowRecipeInfoFormMemory(recipeId)) row->todoTime = time;
  name({TAG_RECIPE_LIST, TAG_CHECK_LIST, TAG_TODO_LIST, TAG_NO_TAG_LIST, todoStateId(recipeId)});
  Q_EMIT recipeTodoStateChanged(recipeId);
}

void RecipeController::updateRecipeLastCheckTime(const QString& recipeId) {
  const MicroTime now = MicroTime::now();
  dao().updateRecipeLastCheckTime(recipeId, now);
  // The same moment goes to storage and to the row, so a later load does not change the order.
  if (auto row = getShowRecipeInfoFormMemory(recipeId)) row->lastCheckTime = now;
  name({TAG_CHECK_LIST});
}

// Writes nothing to storage, only the rows. Each list is searched on its own, since a list may
// hold a different row object for the same id.
void RecipeController::refreshCoverFromDatabase(const QString& recipeId, const QString& cover) {
  const auto apply = [&](const QList<ShowRecipeRow>& rows) {
    for (const auto& r : rows)
      if (r->id == recipeId) r->cover = cover;
  };
  apply(m_showRecipeList);
  apply(m_noTagRecipeList);
  for (const auto& entry : m_tagRecipeMap) apply(entry.rows);
  name(allIds());
}

void RecipeController::updateShowRecipeMemory(const RecipeInfo& recipe) {
  if (auto row = getShowRecipeInfoFormMemory(recipe.uid)) updateInfoByRecipe(*row, recipe);
  // The untagged list can hold a row object other than the indexed one, so it is patched too; when
  // it is the same object, the same values are simply set again.
  const qsizetype i = indexOfId(m_noTagRecipeList, recipe.uid);
  if (i >= 0) updateInfoByRecipe(*m_noTagRecipeList[i], recipe);
}

// Storage goes first, so a failed delete leaves the lists whole. The index is marked stale before
// recipeRemoved is sent, so a listener that looks the recipe up sees the lists without it.
void RecipeController::delRecipe(const QString& recipeId) {
  dao().delBean(recipeId);
  const qsizetype i = indexOfId(m_showRecipeList, recipeId);
  if (i >= 0) m_showRecipeList.removeAt(i);
  m_rowByIdStale = true;
  removeAllOfId(m_noTagRecipeList, recipeId);
  for (auto& entry : m_tagRecipeMap) removeAllOfId(entry.rows, recipeId);
  Q_EMIT recipeRemoved(recipeId);
  name(allIds());
}

// The sync starts only when the delete did not throw.
void RecipeController::delRecipeConfirmed(const QString& recipeId) {
  delRecipe(recipeId);
  HolderContext::startSync();
}

// The start and finish events share one action id. Without started analytics there is no id, and
// the copy is made without events.
void RecipeController::copyRecipe(const RecipeInfo& recipe) {
  const QString method = u"copy"_s;
  std::optional<QString> actionId;
  if (m_ctx.analytics.isStarted()) {
    actionId = m_ctx.analytics.newActionId();
    m_ctx.analytics.record(ProductAnalyticsEventDraft::recipeCaptureStarted(*actionId, u"details"_s, method));
  }
  try {
    RecipeInfo copy = recipe.copyNewRecipe();
    insertRecipe(copy);
  } catch (...) {
    // The failure is recorded and the error then goes on unchanged, so the caller still has to
    // handle it.
    if (actionId)
      m_ctx.analytics.record(
          ProductAnalyticsEventDraft::recipeCaptureFinished(*actionId, method, u"failure"_s, u"storage"_s));
    throw;
  }
  if (actionId)
    m_ctx.analytics.record(ProductAnalyticsEventDraft::recipeCaptureFinished(*actionId, method, u"success"_s));
}

// Stores no recipe: it only records that a manual capture began. The caller gets the action id for
// the later events, or an empty string when analytics is not started.
QString RecipeController::addRecipe(const QString& entryPoint) {
  if (!m_ctx.analytics.isStarted()) return {};
  const QString actionId = m_ctx.analytics.newActionId();
  m_ctx.analytics.record(ProductAnalyticsEventDraft::recipeCaptureStarted(actionId, entryPoint, u"manual"_s));
  return actionId;
}

// A missing or empty id gives nothing without asking storage.
std::optional<RecipeInfo> RecipeController::getRecipe(const std::optional<QString>& recipeId, bool full) {
  if (!recipeId || recipeId->isEmpty()) return std::nullopt;
  return dao().queryBean(*recipeId, full);
}

QList<RecipeInfo> RecipeController::getRecipes(const QStringList& uids) { return dao().queryBeans(uids); }

// The JSON is parsed on the first call and the result kept, so recipes whose foods are never asked
// for cost no parsing. The reference is valid only as long as this object.
const QList<FoodInfo>& StoredFoodList::lines() const {
  if (!m_lines) m_lines = m_utf8.isEmpty() ? QList<FoodInfo>() : FoodInfo::jsonToFoodList(m_utf8.constData(), m_utf8.size());
  return *m_lines;
}

// Ids that are not in storage have no entry in the result, so callers must expect gaps.
QHash<QString, ShoppingFields> RecipeController::getShoppingFieldsByUid(const QStringList& uids) {
  using R = RecipeTableData;
  using Fields = RowMap::Projection<R, &R::uid, &R::people>;
  QHash<QString, ShoppingFields> out;
  if (uids.isEmpty()) return out;
  out.reserve(uids.size());
  // Whole records (steps, pictures, every column) were most of the to-shopping page's load.
  const QString sql = u"SELECT "_s + Fields::columnList() + u", "_s + RowMap::quotedColumn(&R::foodListJson) +
                      u" FROM "_s + TableAccess<R>::name() + u" WHERE "_s + TableAccess<R>::keyIn();
  try {
    auto st = m_ctx.daos.db().prepare(sql);
    // All ids go in as one bound array, so the statement text is the same for one id or for
    // hundreds.
    st->bind(1, jsonKeyArray(uids));
    while (st->executeStep()) {
      // The three columns read as stored, not through a whole record's fields.
      const std::optional<QString> uid = storedText<&R::uid>(st->getColumn(0));
      if (!uid) continue;
      // The food list was added after the projection's columns: uid is 0, people is 1, so it sits
      // at 2, the projection's size.
      const SQLite::Column foods = st->getColumn(Fields::kSize);
      QByteArray text;
      if (foods.getType() == SQLITE_TEXT)
        text = QByteArray(static_cast<const char*>(foods.getText()), foods.getBytes());
      else if (const auto other = storedText<&R::foodListJson>(foods))
        text = other->toUtf8();
      // The text moves into the entry unparsed; StoredFoodList::lines does the parsing when it is
      // needed.
      out.insert(*uid, ShoppingFields{storedText<&R::people>(st->getColumn(1)),
                                      std::make_shared<const StoredFoodList>(std::move(text))});
    }
  } catch (const SQLite::Exception& e) {
    // Errors of the SQLite library leave here as DatabaseError with their code kept, so callers
    // need not know the library's type.
    throw DatabaseError(e.what(), e.getErrorCode());
  }
  return out;
}

// Text that yields no search words gives an empty result without a query.
QList<RecipeInfo> RecipeController::searchRecipe(const QString& text, bool isLoad) {
  const QStringList words = TextUtil::getSearchTextList(text);
  if (words.isEmpty()) return {};
  return dao().searchRecipeTypeList(words, RecipeSearchType::all, isLoad);
}

RecipeSearchGroups RecipeController::searchRecipeType(const QStringList& words) {
  return dao().searchRecipeType(words);
}

// The words are taken by value and moved on, because the search can outlast the caller's own list.
QCoro::Task<RecipeSearchGroups> RecipeController::searchRecipeTypeInBackground(QStringList words) {
  return RecipeSearch::searchInBackground(m_ctx.daos.db(), std::move(words));
}

std::optional<ExperienceInfo> RecipeController::getExp(const QString& uid) {
  return m_ctx.daos.experienceDao().queryBean(uid);
}

void RecipeController::updateExp(ExperienceInfo& exp) {
  RecordLimits::check(exp);
  m_ctx.daos.experienceDao().updateBean(exp);
}

void RecipeController::delExp(const ExperienceInfo& exp) { m_ctx.daos.experienceDao().delBean(exp.uid); }

// The argument stays as it was; what the store returns is the experience to go on with.
ExperienceInfo RecipeController::addExpFromData(const ExperienceInfo& exp) {
  RecordLimits::check(exp);
  return m_ctx.daos.experienceDao().addExpFormData(exp);
}
