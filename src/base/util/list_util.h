#pragma once

#include <QCoroTask>

#include <iterator>
#include <optional>
#include <type_traits>

// Helpers on lists that may be absent (a null pointer) or indexed out of range.
namespace list_util {

// The element at index; none when the index is below 0 or not below the size, or the list
// is absent.
template <typename List> auto getItem(const List* list, qsizetype index)
    -> std::optional<std::remove_cvref_t<decltype(*std::begin(*list))>> {
  if (!list || index < 0 || index >= static_cast<qsizetype>(std::size(*list))) return std::nullopt;
  return *(std::begin(*list) + index);
}
template <typename List> auto getItem(const List& list, qsizetype index) { return getItem(&list, index); }

template <typename List> bool isNullOrEmpty(const List* list) { return !list || std::empty(*list); }
template <typename List> bool isNullOrEmpty(const std::optional<List>& list) { return !list || std::empty(*list); }

// Awaits the action on each element in order, one after the other.
template <typename List, typename Action> QCoro::Task<void> forEachAsync(const List* list, Action action) {
  if (!list) co_return;
  for (const auto& item : *list) co_await action(item);
}

// Calls the action with the list (or text) when it is not empty.
template <typename Seq, typename Action> void letNotEmpty(const Seq& seq, Action&& action) {
  if (!std::empty(seq)) action(seq);
}
template <typename Seq, typename Action> QCoro::Task<void> letNotEmptyAsync(const Seq& seq, Action action) {
  if (!std::empty(seq)) co_await action(seq);
}

}  // namespace list_util

using list_util::getItem;
using list_util::isNullOrEmpty;
