#pragma once

#include "data/info/record_limits.h"

#include <QString>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;
struct ExperienceReceive;
struct InventoryReceive;
struct PlanReceive;
struct RecipeReceive;
struct RecipeTagLinkReceive;
struct TagReceive;

// Received rows made ready for their tables: each converted to its table row, checked, and
// its values encoded in UTF-8 into one buffer per batch, so that writing them only binds and
// steps. A first sync's answer reader makes them on the compute pool while the answer
// downloads (src/sync/sync_answer_reader.h), so the answer's texts are never held as
// UTF-16 records (about two and a half times the answer's size); the apply of records
// makes them the same way, a batch ahead of its writes.
namespace ReadyRows {

// The lists written from ready rows, in the order the apply writes them.
enum class List { plan, inventory, recipe, experience, tag, recipeTagLink };
inline constexpr std::size_t kLists = 6;

// Rows of one list, in the answer's order.
struct Batch {
  // Per row: its kind (written or refused), then its column values or its refusal.
  std::string bytes;
  std::size_t rows = 0;
};

// Appends the row the record makes (or its refusal: a row over the text bounds, with a broken
// uid or one that cannot be read is left out and logged when written). Any thread.
void add(Batch& batch, const PlanReceive& wire);
void add(Batch& batch, const InventoryReceive& wire);
void add(Batch& batch, const RecipeReceive& wire);
void add(Batch& batch, const ExperienceReceive& wire);
void add(Batch& batch, const TagReceive& wire);
void add(Batch& batch, const RecipeTagLinkReceive& wire);
// A received row that could not be read into its record: left out, with why.
void addUnreadable(Batch& batch, const QString& why);

// The table's upsert statement, held for writing ready rows (a first sync's thousands): each
// row binds its values straight from the batch's bytes and steps. The database's thread.
class Writer {
public:
  Writer(sqlite3* db, const std::string& upsertSql);
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // Writes the batch's rows in order; logs each refused row and gives how many were left out.
  std::size_t write(const Batch& batch);

private:
  sqlite3_stmt* m_statement = nullptr;
};

// A received row's refusal (over the text bounds, or a broken uid), naming its uid when that
// is printable; none for a row that is stored.
template <typename Record> std::optional<QString> refusalOf(const Record& record) {
  const auto why = RecordLimits::refusal(record);
  if (!why) return std::nullopt;
  return RecordLimits::uidRefusal(record.uid) ? *why : *why + QStringLiteral(" (uid ") + record.uid + QLatin1Char(')');
}
// Logs a received row left out ("sync_row_refused").
void logRefusal(const QString& detail);

}  // namespace ReadyRows

// One received list made ready: its rows in batches, with what the apply checks of them
// before writing anything.
struct ReadyList {
  std::size_t count = 0;
  // The first row's field outside the sync bounds ("recipeList[3].usn"): the answer is
  // refused whole.
  std::optional<std::string> outOfRange;
  std::vector<ReadyRows::Batch> batches;
};

// The ready lists of a streamed answer, in place of their records.
struct ReadyLists {
  std::array<std::optional<ReadyList>, ReadyRows::kLists> lists;

  [[nodiscard]] const std::optional<ReadyList>& of(ReadyRows::List list) const {
    return lists[static_cast<std::size_t>(list)];
  }
  std::optional<ReadyList>& of(ReadyRows::List list) { return lists[static_cast<std::size_t>(list)]; }
};
