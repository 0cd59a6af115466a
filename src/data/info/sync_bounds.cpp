/*
 * Finds the first usn or time in a received sync answer that fails saneUsn or saneTimeMs and
 * returns its path as text, or nullopt when all the checked values pass. The answer's own
 * serverMaxUsn is tested first, then each list goes through checkRows, which tests the fields
 * common to all rows and hands the row to a lambda for its own times. Nothing is changed or
 * dropped here; the caller decides what a hit means.
 */
#include "data/info/sync_bounds.h"

#include "data/info/sync_receive_info.h"

namespace {
using Found = std::optional<std::string>;

// Index counts from 0: list "planList", index 2 and name "usn" give "planList[2].usn".
Found field(const char* list, qsizetype index, const char* name) {
  return std::string(list) + '[' + std::to_string(index) + "]." + name;
}

// Taking an optional lets required and optional times share one check; an absent time passes.
Found checkTime(const char* list, qsizetype index, const char* name, std::optional<qint64> ms) {
  if (ms && !SyncBounds::saneTimeMs(*ms)) return field(list, index, name);
  return std::nullopt;
}

// The usn and update time every row carries, then the row's own times.
template <typename R, typename Extra>
Found checkRows(const std::optional<QList<R>>& rows, const char* list, Extra extra) {
  // An absent list passes just as an empty one does.
  if (!rows) return std::nullopt;
  for (qsizetype i = 0; i < rows->size(); ++i) {
    const R& row = rows->at(i);
    if (!SyncBounds::saneUsn(row.usn)) return field(list, i, "usn");
    if (Found f = checkTime(list, i, "updateTime", row.updateTime)) return f;
    if (Found f = extra(row, i)) return f;
  }
  return std::nullopt;
}

const auto kNoExtra = [](const auto&, qsizetype) -> Found { return std::nullopt; };
}  // namespace

std::optional<std::string> SyncBounds::firstOutOfRange(const SyncReceiveDbInfo& a) {
  if (a.serverMaxUsn && !saneUsn(*a.serverMaxUsn)) return std::string("serverMaxUsn");
  // Every list is scanned while this array is built, each up to its own first hit; the order of
  // the entries then decides which hit is returned.
  const Found checks[] = {
      checkRows(a.recipeList, "recipeList",
                [](const RecipeReceive& r, qsizetype i) -> Found {
                  if (Found f = checkTime("recipeList", i, "createTime", r.createTime)) return f;
                  if (Found f = checkTime("recipeList", i, "lastCheckTime", r.lastCheckTime)) return f;
                  return checkTime("recipeList", i, "todoTime", r.todoTime);
                }),
      checkRows(a.experienceList, "experienceList",
                [](const ExperienceReceive& r, qsizetype i) {
                  return checkTime("experienceList", i, "createTime", r.createTime);
                }),
      checkRows(a.inventoryList, "inventoryList",
                [](const InventoryReceive& r, qsizetype i) {
                  return checkTime("inventoryList", i, "startDate", r.startDate);
                }),
      checkRows(a.planList, "planList",
                [](const PlanReceive& r, qsizetype i) { return checkTime("planList", i, "planTimeUtc", r.planTimeUtc); }),
      checkRows(a.tagList, "tagList", kNoExtra),
      checkRows(a.planConditionList, "planConditionList", kNoExtra),
      checkRows(a.recipeTagLinkList, "recipeTagLinkList", kNoExtra),
      checkRows(a.otherList, "otherList", kNoExtra),
  };
  for (const Found& f : checks)
    if (f) return f;
  return std::nullopt;
}
