#pragma once

#include <QString>

#include <QCoroTask>

#include <gmpxx.h>

#include <concepts>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// Order keys of hand-arranged records: decimal numbers written as text, compared and
// computed exactly, so a record moves between two neighbours by a key between theirs.
// Records implement it by inheriting (or simply carrying) `std::optional<QString> index`;
// the static operations are generic over any such record, and over lists of records or of
// (smart) pointers to records.
class SortInfo {
public:
  std::optional<QString> index;

  // Constants of the key scheme.
  static constexpr long kFirstKey = 100000000;
  static constexpr long kStep = 1000000;
  static constexpr long kTooClose = 2;
  static constexpr int kTooLongDigits = 17;
  static constexpr long kUnreadableKey = 10000;

  // Text to exact value. An unreadable text (also the empty text) is logged with
  // "解析排序数字错误" and the text, and reads as 10000.
  static mpq_class d(const QString& text);
  // Canonical print: no exponent, no trailing fraction zeros, no point for whole numbers.
  // The value must be a terminating decimal (every key value is).
  static QString toKeyText(const mpq_class& value);
  // Exact parse without logging; none when the text is not a decimal number.
  static std::optional<mpq_class> tryParse(const QString& text);

  // --- key-level operations (the generic ones below reduce to these) ---
  // An absent key reads as "" (unreadable) unless the rule says it counts as "0".
  static int compareKeys(const std::optional<QString>& a, const std::optional<QString>& b);
  static QString firstKeyBefore(const std::optional<QString>& firstKey);
  // keys: every key of the list; the largest above 0, plus the step.
  static QString lastKeyAfter(const std::vector<std::optional<QString>>& keys);
  // hasPrev/hasNext tell whether the neighbours exist; their keys may still be absent.
  static QString insertKeyBetween(bool hasPrev, const std::optional<QString>& prevKey, bool hasNext,
                                  const std::optional<QString>& nextKey);
  static bool isKeyDifTooSmall(const std::optional<QString>& a, const std::optional<QString>& b);
  static bool isNeedResortKeys(const std::vector<std::optional<QString>>& keys);
  static QString resortKey(qsizetype position);

  // --- generic operations over records ---
  template <typename T> static const std::optional<QString>& keyOf(const T& item) {
    if constexpr (requires { item.index; })
      return item.index;
    else
      return (*item).index;
  }
  template <typename T> static std::optional<QString>& keyOf(T& item) {
    if constexpr (requires { item.index; })
      return item.index;
    else
      return (*item).index;
  }

  // Ascending order of two records by key ("1.0" equals "1"): -1, 0 or 1.
  template <typename T> static int sortInfoCompare(const T& a, const T& b) { return compareKeys(keyOf(a), keyOf(b)); }
  // A strict-weak-order predicate for std::sort and friends.
  struct Less {
    template <typename T> bool operator()(const T& a, const T& b) const { return sortInfoCompare(a, b) < 0; }
  };

  template <typename List> static QString getFirstSortIndex(const List& list) {
    if (std::empty(list)) return QString::number(kFirstKey);
    return firstKeyBefore(keyOf(*std::begin(list)));
  }
  template <typename List> static QString getFirstSortIndex(const List* list) {
    return list ? getFirstSortIndex(*list) : QString::number(kFirstKey);
  }

  template <typename List> static QString getLastSortIndex(const List& list) { return lastKeyAfter(keysOf(list)); }
  template <typename List> static QString getLastSortIndex(const List* list) {
    return list ? getLastSortIndex(*list) : lastKeyAfter({});
  }

  // Either neighbour may be absent (nullptr).
  template <typename T> static QString getInsertSortIndex(const T* prev, const T* next) {
    return insertKeyBetween(prev != nullptr, prev ? keyOf(*prev) : std::nullopt, next != nullptr,
                            next ? keyOf(*next) : std::nullopt);
  }

  // Key for a record placed at `index` of the list (0 = before the first).
  template <typename List> static QString getInsertSortIndexList(const List& list, qsizetype index) {
    const auto size = static_cast<qsizetype>(std::size(list));
    const auto at = [&](qsizetype i) -> const std::optional<QString>* {
      if (i < 0 || i >= size) return nullptr;
      return &keyOf(*(std::begin(list) + i));
    };
    const auto* prev = at(index - 1);
    const auto* next = at(index);
    return insertKeyBetween(prev != nullptr, prev ? *prev : std::nullopt, next != nullptr, next ? *next : std::nullopt);
  }
  template <typename List> static QString getInsertSortIndexList(const List* list, qsizetype index) {
    return list ? getInsertSortIndexList(*list, index) : insertKeyBetween(false, {}, false, {});
  }

  template <typename T> static bool isIndexDifTooSmall(const T* a, const T* b) {
    if (!a || !b) return false;
    return isKeyDifTooSmall(keyOf(*a), keyOf(*b));
  }

  template <typename List> static bool isNeedResortList(const List& list) { return isNeedResortKeys(keysOf(list)); }
  template <typename List> static bool isNeedResortList(const List* list) { return list && isNeedResortList(*list); }

  // Renumbers in place: 0, 1000000, 2000000, … in list order; the elements do not move.
  template <typename List> static void resortList(List& list) {
    qsizetype i = 0;
    for (auto& item : list) keyOf(item) = resortKey(i++);
  }
  template <typename List> static void resortList(List* list) {
    if (list) resortList(*list);
  }

  // After a move: when the list needs renumbering, renumbers it, starts save(list) and runs
  // then() once the save has completed (not when it fails); otherwise runs then() at once.
  // Returns without waiting for the save. The list must outlive the started save call only
  // as far as save itself needs it.
  template <typename List, typename Save>
  requires std::invocable<Save&, List&>
  static void moveResortIndex(List& list, Save&& save, std::function<void()> then) {
    if (!isNeedResortList(list)) {
      if (then) then();
      return;
    }
    resortList(list);
    runAfterSave(std::invoke(save, list), std::move(then));
  }

  template <typename List> static std::vector<std::optional<QString>> keysOf(const List& list) {
    std::vector<std::optional<QString>> keys;
    keys.reserve(std::size(list));
    for (const auto& item : list) keys.push_back(keyOf(item));
    return keys;
  }

private:
  // Awaits the save in a detached coroutine; then() runs only on success, a failure is logged.
  static void runAfterSave(QCoro::Task<void> save, std::function<void()> then);
};
