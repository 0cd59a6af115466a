#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct ReadyLists;
struct SyncReceiveDbInfo;

// The large lists of a sync answer ("planList", "recipeList", …) and the readers of their rows.
namespace SyncAnswerReader::detail {
using std::size_t;

// Where one row lies in its batch's bytes.
struct Span {
  size_t begin;
  size_t end;
};

// Rows of one list, in the order given, with their bytes copied out of the answer as it came.
struct RowBatch {
  size_t first = 0;  // the list's index of the first of them
  std::string text;
  std::vector<Span> spans;
};

// The rows of one list as given once in the answer, read a batch at a time (each batch on
// its own, so that batches are read side by side while the answer still comes in), with the
// first failure among them.
class ParsedRows {
public:
  virtual ~ParsedRows() = default;
  // Keeps the batch and gives the job that reads it, to be run once on any thread. A failing
  // row records its error and the rest is still read for text errors (which win over a row
  // that is not a record).
  virtual std::function<void()> take(RowBatch batch) = 0;
  // Once every job has run: the records into `to`, or the rows made ready into `ready`.
  virtual void moveTo(SyncReceiveDbInfo& to, ReadyLists& ready) = 0;

  struct Failure {
    size_t row;
    bool format;
    std::exception_ptr error;
  };
  std::mutex lock;
  std::optional<Failure> firstFormat;
  std::optional<Failure> firstRow;

protected:
  void failed(size_t row, bool format, std::exception_ptr error) {
    const std::lock_guard guard(lock);
    auto& slot = format ? firstFormat : firstRow;
    if (!slot || row < slot->row) slot = Failure{row, format, std::move(error)};
    if (!format) m_firstRowAt = slot->row;
  }
  // Rows after one that is not a record need no reading into records.
  std::atomic<size_t> m_firstRowAt{SIZE_MAX};
};

// The large lists, each with the reader of its rows.
struct RowList {
  const char* key;
  std::unique_ptr<ParsedRows> (*rows)(const char* key, bool ready);
};

inline constexpr size_t kRowLists = 8;
// Every large list, in a fixed order.
const std::array<RowList, kRowLists>& rowLists();
// The index in rowLists() of the list with this key, or -1.
int rowListIndex(const std::string& key);
}  // namespace SyncAnswerReader::detail
