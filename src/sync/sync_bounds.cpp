/*
 * Looks for a usn or time in a received answer that lies outside the ranges of SyncBounds and
 * names the first one found, so that the exchange can stop before anything is written. The check
 * goes down from answer to list to row: the row overloads give a bare field name, and the list
 * level adds the list and index to it. Lists made ready bring along a finding from when they were
 * read. Nothing is changed or kept here.
 */
#include "sync/sync_bounds.h"

#include "sync/ready_rows.h"
#include "sync/sync_receive_info.h"

namespace {
using Found = std::optional<std::string>;

// An absent time passes; a present one fails from one millisecond beyond kMaxTimeMs, on either
// side of the epoch.
bool badTime(std::optional<qint64> ms) { return ms && !SyncBounds::saneTimeMs(*ms); }

// The usn and update time every row carries, then the row's own times.
const char* baseOutOfRange(const ReceiveBaseInfo& row) {
  if (!SyncBounds::saneUsn(row.usn)) return "usn";
  if (badTime(row.updateTime)) return "updateTime";
  return nullptr;
}

// The qualified call sees only overloads declared before this template, so a new row type needs
// its declaration in the header.
template <typename R> Found checkRows(const std::optional<QList<R>>& rows, const char* list) {
  if (!rows) return std::nullopt;
  for (qsizetype i = 0; i < rows->size(); ++i)
    if (const char* f = SyncBounds::fieldOutOfRange(rows->at(i))) return SyncBounds::rowField(list, size_t(i), f);
  return std::nullopt;
}

// A list made ready in place of its records was checked as it was read.
template <typename R>
Found checkList(const SyncReceiveDbInfo& a, const std::optional<QList<R>>& rows, const char* list,
                std::optional<ReadyRows::List> ready = std::nullopt) {
  if (Found f = checkRows(rows, list)) return f;
  if (ready && a.ready && a.ready->of(*ready)) return a.ready->of(*ready)->outOfRange;
  return std::nullopt;
}
}  // namespace

std::string SyncBounds::rowField(const char* list, std::size_t index, const char* field) {
  // The std::string must come first: a bare char pointer plus '[' would move the pointer instead
  // of joining text.
  return std::string(list) + '[' + std::to_string(index) + "]." + field;
}

// The names returned are string literals, so the pointer outlives the row.
const char* SyncBounds::fieldOutOfRange(const RecipeReceive& r) {
  if (const char* f = baseOutOfRange(r)) return f;
  if (badTime(r.createTime)) return "createTime";
  if (badTime(r.lastCheckTime)) return "lastCheckTime";
  if (badTime(r.todoTime)) return "todoTime";
  return nullptr;
}
const char* SyncBounds::fieldOutOfRange(const ExperienceReceive& r) {
  if (const char* f = baseOutOfRange(r)) return f;
  return badTime(r.createTime) ? "createTime" : nullptr;
}
const char* SyncBounds::fieldOutOfRange(const InventoryReceive& r) {
  if (const char* f = baseOutOfRange(r)) return f;
  return badTime(r.startDate) ? "startDate" : nullptr;
}
const char* SyncBounds::fieldOutOfRange(const PlanReceive& r) {
  if (const char* f = baseOutOfRange(r)) return f;
  return badTime(r.planTimeUtc) ? "planTimeUtc" : nullptr;
}
const char* SyncBounds::fieldOutOfRange(const TagReceive& r) { return baseOutOfRange(r); }
const char* SyncBounds::fieldOutOfRange(const PlanConditionReceive& r) { return baseOutOfRange(r); }
const char* SyncBounds::fieldOutOfRange(const RecipeTagLinkReceive& r) { return baseOutOfRange(r); }
const char* SyncBounds::fieldOutOfRange(const OtherReceive& r) { return baseOutOfRange(r); }

std::optional<std::string> SyncBounds::firstOutOfRange(const SyncReceiveDbInfo& a) {
  using L = ReadyRows::List;
  // A missing serverMaxUsn passes here; the exchange refuses such an answer before it calls this.
  if (a.serverMaxUsn && !saneUsn(*a.serverMaxUsn)) return std::string("serverMaxUsn");
  // Each list is scanned before the loop below looks at a result; the order here decides which is
  // named, so a bad recipe hides a bad tag.
  const Found checks[] = {
      checkList(a, a.recipeList, "recipeList", L::recipe),
      checkList(a, a.experienceList, "experienceList", L::experience),
      checkList(a, a.inventoryList, "inventoryList", L::inventory),
      checkList(a, a.planList, "planList", L::plan),
      checkList(a, a.tagList, "tagList", L::tag),
      checkList(a, a.planConditionList, "planConditionList"),
      checkList(a, a.recipeTagLinkList, "recipeTagLinkList", L::recipeTagLink),
      checkList(a, a.otherList, "otherList"),
  };
  for (const Found& f : checks)
    if (f) return f;
  return std::nullopt;
}
