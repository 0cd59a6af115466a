#pragma once

#include <QtGlobal>

#include <algorithm>

// The one run of rows that differs between an old and a new row list: the common start and
// the common end stay (views keep their delegates and their place), the run between them is
// `removed` old rows replaced by `inserted` new ones, from `first` on.
struct RowSpan {
  qsizetype first = 0;
  qsizetype removed = 0;
  qsizetype inserted = 0;
};

// `same(oldRow, newRow)` tells whether two rows stand for the same thing.
template <typename Same> RowSpan changedRowSpan(qsizetype oldCount, qsizetype newCount, Same same) {
  const qsizetype shorter = std::min(oldCount, newCount);
  qsizetype head = 0;
  while (head < shorter && same(head, head)) ++head;
  qsizetype tail = 0;
  while (tail < shorter - head && same(oldCount - 1 - tail, newCount - 1 - tail)) ++tail;
  return {head, oldCount - head - tail, newCount - head - tail};
}
