/*
 * Stateless arithmetic for dragging one row through a list of equal-height rows: the caller passes
 * in each length and index and keeps the results. The pointer's travel is bounded first; the
 * bounded value then gives the hover slot and the scroll zone, and the zone gives the scroll step.
 * After a drop, the row keys are rotated to match the new order.
 */
#include "sortable_list_math.h"

#include <algorithm>
#include <cmath>

namespace sortable_list_math {

// Rows between the two slots shift by one to close the gap: with item 1 over slot 3, slots 0 to 4
// show items 0, 2, 3, 1, 4.
int itemIndexForSlot(int slot, int dragIndex, int hoverIndex) {
  if (dragIndex == kNone || hoverIndex == kNone || dragIndex == hoverIndex) return slot;
  if (slot == hoverIndex) return dragIndex;
  if (hoverIndex < slot && slot <= dragIndex) return slot - 1;
  if (dragIndex <= slot && slot < hoverIndex) return slot + 1;
  return slot;
}

SortableItemStatus status(int slot, int hoverIndex) {
  if (hoverIndex == kNone) return SortableItemStatus::SETTLED;
  if (slot == hoverIndex) return SortableItemStatus::HOVER;
  return slot < hoverIndex ? SortableItemStatus::BEFORE : SortableItemStatus::AFTER;
}

double boundedDelta(double rawDelta, double grabOffset, double startPosition, double extent, double listHeight) {
  // The copy's centre lies at delta − low, so bounding the delta to [low, listHeight + low] keeps
  // the centre in [0, listHeight]. A negative listHeight would break std::clamp's precondition.
  const double low = grabOffset - startPosition - extent / 2;
  return std::clamp(rawDelta, low, listHeight + low);
}

int hoverIndex(double boundedDelta, double extent, double overDragOffset, int dragIndex, int count) {
  if (count <= 0 || extent <= 0) return kNone;
  const double sign = boundedDelta > 0 ? 1 : -1;
  // Half a row is added in the direction of travel before truncating, so the slot changes at the
  // halfway point: with 60-pixel rows, 29 gives 0, 30 gives 1 and −30 gives −1.
  const int k = static_cast<int>(std::trunc((boundedDelta + sign * extent / 2 + overDragOffset) / extent));
  return std::clamp(dragIndex + k, 0, count - 1);
}

ScrollZone scrollZone(double boundedDelta, double pointerPosition, double listHeight, double extent) {
  if (boundedDelta > 0) return pointerPosition > listHeight - extent / 2 ? ScrollZone::bottom : ScrollZone::none;
  return pointerPosition < extent / 2 ? ScrollZone::top : ScrollZone::none;
}

std::optional<double> autoScrollStep(ScrollZone zone, double pointerPosition, double listHeight, double extent,
                                     double scrollOffset, int count) {
  double factor = 0;
  if (zone == ScrollZone::bottom) {
    if (scrollOffset >= count * extent - listHeight) return std::nullopt;
    // Speed grows from 0 at half a row inside the edge to 1 at the edge. With 60-pixel rows and a
    // height of 300, a pointer at 285 gives 0.5, a step of 3 pixels.
    factor = 1 - (listHeight - pointerPosition) / (extent / 2);
  } else if (zone == ScrollZone::top) {
    if (scrollOffset <= 0) return std::nullopt;
    factor = pointerPosition / (extent / 2) - 1;
  } else {
    return std::nullopt;
  }
  return kAutoScrollStep * std::clamp(factor, -1.0, 1.0);
}

double dropDelta(int hoverIndex, double extent, double scrollOffset, double releasePosition, double listHeight) {
  return (hoverIndex * extent - scrollOffset + extent / 2) - std::clamp(releasePosition, 0.0, listHeight);
}

double translation(double boundedDelta, int hoverIndex, double scrollOffset, double listHeight, double extent) {
  if (extent <= 0) return 0;
  if (boundedDelta > 0) {
    const double c = hoverIndex + 0.5 - (scrollOffset + listHeight) / extent;
    return std::max(c, 0.0) * extent;
  }
  const double c = scrollOffset / extent - hoverIndex - 0.5;
  return -std::max(c, 0.0) * extent;
}

void swapItemKeys(QHash<int, int>& keys, int from, int to) {
  if (from == to) return;
  const int moving = keys.value(from, kNone);
  const int step = from < to ? 1 : -1;
  // Each key between the ends moves one place towards `from`. An index without a key leaves its
  // neighbour without one too, so no key ends up under two items.
  for (int i = from; i != to; i += step) {
    if (keys.contains(i + step)) {
      keys.insert(i, keys.value(i + step));
    } else {
      keys.remove(i);
    }
  }
  if (moving == kNone) {
    keys.remove(to);
  } else {
    keys.insert(to, moving);
  }
}

}  // namespace sortable_list_math
