/*
 * Runs one drag at a time as a sequence of states: touch arms a start, startPendingDrag turns it
 * into a drag, move feeds the pointer's travel in, release begins the drop and dropFinished
 * commits it. The travel passes through onDeltaChanged, which bounds it, starts or stops the
 * auto-scroll timer and picks the hover slot. While the timer runs, its ticks pick the slot
 * instead. The drop stays open until dropFinished or cancel is called, and new touches are refused
 * until then.
 */
#include "sortable_list_state.h"

#include <QTimer>

#include <cmath>

using namespace sortable_list_math;

SortableListState::SortableListState(QObject* parent) : QObject(parent) {
  m_scrollTimer.setInterval(kAutoScrollIntervalMs);
  connect(&m_scrollTimer, &QTimer::timeout, this, &SortableListState::autoScrollTick);
}

SortableListState::~SortableListState() { m_scrollTimer.stop(); }

void SortableListState::setCount(int count) {
  if (m_count == count) return;
  m_count = count;
  Q_EMIT geometryChanged();
}

void SortableListState::setItemExtent(double extent) {
  // Zero and negative extents are refused because the drag arithmetic divides by the extent.
  if (m_extent == extent || extent <= 0) return;
  m_extent = extent;
  Q_EMIT geometryChanged();
}

void SortableListState::setListHeight(double height) {
  if (m_listHeight == height) return;
  m_listHeight = height;
  Q_EMIT geometryChanged();
}

void SortableListState::setScrollOffset(double offset) {
  if (m_scrollOffset == offset) return;
  m_scrollOffset = offset;
  Q_EMIT scrollOffsetChanged();
}

double SortableListState::copyY() const { return m_startPosition - m_grabOffset + m_boundedDelta; }

int SortableListState::itemForSlot(int slot) const { return itemIndexForSlot(slot, m_dragIndex, m_hoverIndex); }

int SortableListState::statusOfSlot(int slot) const { return static_cast<int>(status(slot, m_hoverIndex)); }

// Keys are handed out on first request from a counter that only grows, so a new item never gets a
// key used before.
int SortableListState::keyOf(int itemIndex) {
  const auto found = m_itemKeys.constFind(itemIndex);
  if (found != m_itemKeys.constEnd()) return *found;
  const int key = m_nextKey++;
  m_itemKeys.insert(itemIndex, key);
  return key;
}

bool SortableListState::touch(int pointerId, int itemIndex, double listY) {
  if (active() || m_startPending || m_pointerHeld || itemIndex < 0 || itemIndex >= m_count) return false;
  m_pointerId = pointerId;
  m_touchedIndex = itemIndex;
  m_pointerPosition = listY;
  m_touchPoint = m_movedPoint = listY;
  m_touchScrollOffset = m_scrollOffset;
  m_startPending = true;
  // The state is checked again when the call runs, since the pointer may have lifted or moved away
  // by then. Passing `this` as context drops the call if the object is destroyed first.
  QTimer::singleShot(0, this, [this, pointerId] {
    if (m_startPending && m_pointerId == pointerId) startPendingDrag();
  });
  return true;
}

void SortableListState::startPendingDrag() {
  if (!m_startPending) return;
  m_startPending = false;
  m_pointerHeld = true;
  // The touch point as it would lie in the list had it not scrolled meanwhile.
  m_startPosition = m_touchPoint - (m_scrollOffset - m_touchScrollOffset);
  // How far below its row's top the pointer caught it: position 130 with the list scrolled by 20
  // and 60-pixel rows gives 150 mod 60 = 30.
  m_grabOffset = std::fmod(m_startPosition + m_scrollOffset, m_extent);
  m_dragIndex = m_hoverIndex = m_touchedIndex;
  Q_EMIT dragChanged();
  // The raise: the copy moves until the row's centre is under the pointer.
  const double raise =
      m_grabOffset - m_extent / 2 + (m_movedPoint - m_touchPoint) + (m_scrollOffset - m_touchScrollOffset);
  // Caught 10 pixels below the top of a 60-pixel row, with no movement or scroll since, the raise
  // is 10 − 30 = −20, which puts the copy's top 30 pixels above the pointer.
  onDeltaChanged(raise);
}

void SortableListState::move(int pointerId, double dy) {
  if (pointerId != m_pointerId) return;
  m_pointerPosition += dy;
  if (m_startPending) {
    m_movedPoint += dy;
    if (std::abs(m_movedPoint - m_touchPoint) > m_extent / 2) clearState();
    return;
  }
  if (active() && !m_dropping) onDeltaChanged(dy);
}

void SortableListState::onDeltaChanged(double m) {
  // The raw sum keeps travel beyond the bounds, so a pointer that overshot the list must come back
  // the same distance before the copy moves again.
  m_rawDelta += m;
  m_boundedDelta = boundedDelta(m_rawDelta, m_grabOffset, m_startPosition, m_extent, m_listHeight);
  Q_EMIT copyChanged();
  updateOverDragScroll();
  // Must follow updateOverDragScroll, which decides whether the timer runs; when it has just
  // stopped the timer, the slot is brought up to date here.
  if (!m_scrollTimer.isActive()) updateHoverIndex();
}

void SortableListState::updateHoverIndex() {
  const int hover = sortable_list_math::hoverIndex(m_boundedDelta, m_extent, m_overDragOffset, m_dragIndex, m_count);
  if (hover == m_hoverIndex) return;
  m_hoverIndex = hover;
  Q_EMIT dragChanged();
}

void SortableListState::updateOverDragScroll() {
  const ScrollZone zone = scrollZone(m_boundedDelta, m_pointerPosition, m_listHeight, m_extent);
  if (m_pointerHeld && zone != ScrollZone::none) {
    if (!m_scrollTimer.isActive()) m_scrollTimer.start();
  } else {
    m_scrollTimer.stop();
  }
}

void SortableListState::autoScrollTick() {
  const ScrollZone zone = scrollZone(m_boundedDelta, m_pointerPosition, m_listHeight, m_extent);
  const std::optional<double> step =
      autoScrollStep(zone, m_pointerPosition, m_listHeight, m_extent, m_scrollOffset, m_count);
  if (!m_pointerHeld || !step) {
    m_scrollTimer.stop();
    return;
  }
  setScrollOffset(m_scrollOffset + *step);
  // The copy stays still while the rows slide under it, so the scrolled distance is counted apart
  // from the pointer's travel and added when the slot is worked out.
  m_overDragOffset += *step;
  updateHoverIndex();
}

void SortableListState::release(int pointerId) {
  if (pointerId != m_pointerId) return;
  m_pointerHeld = false;
  m_startPending = false;
  m_scrollTimer.stop();
  if (!active() || m_dropping) {
    // The pointer lifted before the drag began, so only the press is forgotten. A repeated release
    // during the drop changes nothing here and leaves the drop to finish.
    if (!active()) clearState();
    return;
  }
  m_rawDelta = m_boundedDelta;
  m_dropping = true;
  m_dropDelta = dropDelta(m_hoverIndex, m_extent, m_scrollOffset, m_pointerPosition, m_listHeight);
  Q_EMIT dragChanged();
}

void SortableListState::dropFinished() {
  if (!m_dropping) return;
  // Both indexes are copied because clearState resets them. Keys move and the drag ends before
  // reorder is emitted, so a handler finds the keys in the new order and no drag active.
  const int from = m_dragIndex;
  const int to = m_hoverIndex;
  if (from != to) swapItemKeys(m_itemKeys, from, to);
  clearState();
  if (from != to) Q_EMIT reorder(from, to);
}

void SortableListState::cancel() { clearState(); }

void SortableListState::clearState() {
  m_scrollTimer.stop();
  // Read before the fields are reset, so a press that never became a drag is cleared without
  // signals. Item keys, geometry and scroll offset outlive the drag.
  const bool wasActive = active() || m_dropping;
  m_pointerId = -1;
  m_touchedIndex = m_dragIndex = m_hoverIndex = kNone;
  m_startPending = m_pointerHeld = m_dropping = false;
  m_pointerPosition = m_touchPoint = m_movedPoint = m_touchScrollOffset = 0;
  m_startPosition = m_grabOffset = m_rawDelta = m_boundedDelta = m_overDragOffset = m_dropDelta = 0;
  if (wasActive) {
    Q_EMIT dragChanged();
    Q_EMIT copyChanged();
  }
}
