#pragma once

#include <QHash>

#include <optional>

// A row's place relative to the hover slot while a row is dragged.
enum class SortableItemStatus { SETTLED, HOVER, BEFORE, AFTER };

// The geometry of the drag-to-sort list, all lengths along the vertical axis in logical pixels.
namespace sortable_list_math {

inline constexpr int kNone = -1;
inline constexpr double kAutoScrollStep = 6;  // pixels per 16 ms tick at full speed
inline constexpr int kAutoScrollIntervalMs = 16;

// The item shown in slot s while item d is dragged over slot h (kNone: no drag).
int itemIndexForSlot(int slot, int dragIndex, int hoverIndex);
SortableItemStatus status(int slot, int hoverIndex);
// The copy's displacement clamped so its centre stays within the list's visible height.
double boundedDelta(double rawDelta, double grabOffset, double startPosition, double extent, double listHeight);
// The slot holding the copy's centre, counting what auto-scroll moved, within [0, count − 1].
int hoverIndex(double boundedDelta, double extent, double overDragOffset, int dragIndex, int count);

enum class ScrollZone { none, top, bottom };
ScrollZone scrollZone(double boundedDelta, double pointerPosition, double listHeight, double extent);
// One auto-scroll tick: the jump (at most 6 pixels) or none when the list is at its end.
std::optional<double> autoScrollStep(ScrollZone zone, double pointerPosition, double listHeight, double extent,
                                     double scrollOffset, int count);
// Distance from the copy's centre (at the release point) to the centre of the hover slot.
double dropDelta(int hoverIndex, double extent, double scrollOffset, double releasePosition, double listHeight);
// How far the copy moves past the list's edge to reach a hover slot scrolled out of view.
double translation(double boundedDelta, int hoverIndex, double scrollOffset, double listHeight, double extent);
// Row keys follow their items after an item moved from `from` to `to`.
void swapItemKeys(QHash<int, int>& keys, int from, int to);

}  // namespace sortable_list_math
