#pragma once

#include "sortable_list_math.h"

#include <QtQml/qqmlregistration.h>
#include <QHash>
#include <QObject>
#include <QTimer>

// The working state of a drag-to-sort list: which row is dragged, where it would land, the
// floating copy's place and the auto-scroll. QML reports the pointer and draws; the owner
// hears one reorder(from, to) per drag that ends in another slot and moves its own data.
class SortableListState : public QObject {
  Q_OBJECT
  QML_ELEMENT
  Q_PROPERTY(int count READ count WRITE setCount NOTIFY geometryChanged)
  Q_PROPERTY(double itemExtent READ itemExtent WRITE setItemExtent NOTIFY geometryChanged)
  Q_PROPERTY(double listHeight READ listHeight WRITE setListHeight NOTIFY geometryChanged)
  Q_PROPERTY(double scrollOffset READ scrollOffset WRITE setScrollOffset NOTIFY scrollOffsetChanged)
  Q_PROPERTY(int dragIndex READ dragIndex NOTIFY dragChanged)
  Q_PROPERTY(int hoverIndex READ hoverIndex NOTIFY dragChanged)
  Q_PROPERTY(bool active READ active NOTIFY dragChanged)
  Q_PROPERTY(bool dropping READ dropping NOTIFY dragChanged)
  Q_PROPERTY(double copyY READ copyY NOTIFY copyChanged)
public:
  explicit SortableListState(QObject* parent = nullptr);
  ~SortableListState() override;

  [[nodiscard]] int count() const { return m_count; }
  void setCount(int count);
  [[nodiscard]] double itemExtent() const { return m_extent; }
  void setItemExtent(double extent);
  [[nodiscard]] double listHeight() const { return m_listHeight; }
  void setListHeight(double height);
  [[nodiscard]] double scrollOffset() const { return m_scrollOffset; }
  void setScrollOffset(double offset);
  [[nodiscard]] int dragIndex() const { return m_dragIndex; }
  [[nodiscard]] int hoverIndex() const { return m_hoverIndex; }
  [[nodiscard]] bool active() const { return m_dragIndex != sortable_list_math::kNone; }
  [[nodiscard]] bool dropping() const { return m_dropping; }
  // Top of the floating copy in list coordinates (before the drop's glide).
  [[nodiscard]] double copyY() const;

  // The item shown in a slot, and the slot's status (SortableItemStatus as int).
  Q_INVOKABLE int itemForSlot(int slot) const;
  Q_INVOKABLE int statusOfSlot(int slot) const;
  // A key that stays with an item while rows move, so a row keeps its view.
  Q_INVOKABLE int keyOf(int itemIndex);

  // Pointer down on the handle of an item at listY (list coordinates); the drag starts on the
  // next turn of the event loop unless the pointer first moves more than half a row. Ignored
  // while another pointer touches or drags.
  Q_INVOKABLE bool touch(int pointerId, int itemIndex, double listY);
  Q_INVOKABLE void move(int pointerId, double dy);
  Q_INVOKABLE void release(int pointerId);
  // The drop's glide has ended (QML's animation, or at once where nothing animates).
  Q_INVOKABLE void dropFinished();
  // Ends any drag without telling the owner (the list goes away mid-drag).
  Q_INVOKABLE void cancel();
  // One auto-scroll tick (the 16 ms timer calls it).
  void autoScrollTick();
  // The pending drag start, at once (the event loop's next turn runs it otherwise).
  void startPendingDrag();

  [[nodiscard]] bool autoScrolling() const { return m_scrollTimer.isActive(); }
  [[nodiscard]] double dropTarget() const { return m_dropDelta; }

Q_SIGNALS:
  void geometryChanged();
  void scrollOffsetChanged();
  void dragChanged();
  void copyChanged();
  void reorder(int from, int to);

private:
  void onDeltaChanged(double m);
  void updateHoverIndex();
  void updateOverDragScroll();
  void clearState();

  int m_count = 0;
  double m_extent = 60;
  double m_listHeight = 0;
  double m_scrollOffset = 0;

  int m_pointerId = -1;
  int m_touchedIndex = sortable_list_math::kNone;
  bool m_startPending = false;
  bool m_pointerHeld = false;
  bool m_dropping = false;
  int m_dragIndex = sortable_list_math::kNone;
  int m_hoverIndex = sortable_list_math::kNone;
  double m_pointerPosition = 0;
  double m_touchPoint = 0;
  double m_movedPoint = 0;
  double m_touchScrollOffset = 0;
  double m_startPosition = 0;
  double m_grabOffset = 0;
  double m_rawDelta = 0;
  double m_boundedDelta = 0;
  double m_overDragOffset = 0;
  double m_dropDelta = 0;

  QHash<int, int> m_itemKeys;
  int m_nextKey = 0;
  QTimer m_scrollTimer;
};
