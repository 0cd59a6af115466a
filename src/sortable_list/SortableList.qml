import QtQuick
import QtQuick.Controls
import Savorlark

// Rows of one height reordered by dragging their handle. While a row is dragged a copy follows
// the pointer above the list (clipped to it), the other rows make room, and the list scrolls
// near its edges. The owner hears reorder(from, to) and moves its own data.
Item {
    id: root

    property var model: []
    property real itemExtent: 60
    // Builds a row from `modelData` and `itemIndex`; the handle sits at the row's right end.
    property Component rowDelegate
    // Optional: function(itemIndex) → bool; a row it refuses has no handle (a fixed first row).
    property var canDrag: null
    property alias sortState: sortState
    property alias listView: list

    signal reorder(int from, int to)

    clip: true

    SortableListState {
        id: sortState
        count: list.count
        itemExtent: root.itemExtent
        listHeight: list.height
        onReorder: (from, to) => root.reorder(from, to)
        onScrollOffsetChanged: if (list.contentY !== scrollOffset) list.contentY = scrollOffset
        onDragChanged: if (!active) list.contentY = Math.max(0, Math.min(list.contentY, list.contentHeight - list.height))
    }

    ListView {
        id: list
        objectName: "sortableListView"
        anchors.fill: parent
        model: root.model
        interactive: !sortState.active
        boundsBehavior: Flickable.StopAtBounds
        onContentYChanged: if (!sortState.active) sortState.scrollOffset = contentY

        delegate: Item {
            id: slot
            required property int index
            // Re-read whenever the drag or hover index moves.
            readonly property int itemIndex: (sortState.dragIndex, sortState.hoverIndex, sortState.itemForSlot(slot.index))
            width: ListView.view.width
            height: root.itemExtent
            // The hover slot is an empty gap while the dragged row's copy floats.
            opacity: sortState.active && sortState.hoverIndex === slot.index ? 0 : 1

            Loader {
                anchors.fill: parent
                sourceComponent: root.rowDelegate
                property var modelData: root.model[slot.itemIndex]
                property int itemIndex: slot.itemIndex
            }

            Item {
                id: handleArea
                objectName: "sortHandle"
                anchors.right: parent.right
                width: 48
                height: parent.height
                visible: !root.canDrag || root.canDrag(slot.itemIndex)

                AppSymbolIcon {
                    anchors.centerIn: parent
                    symbol: 0xE945
                    color: Theme.colors.onSurfaceVariant
                }

                DragHandler {
                    id: drag
                    enabled: handleArea.visible
                    target: null
                    yAxis.enabled: true
                    xAxis.enabled: false
                    dragThreshold: 0
                    grabPermissions: PointerHandler.CanTakeOverFromAnything
                    property real lastY: 0
                    onActiveChanged: {
                        if (active) {
                            const p = handleArea.mapToItem(list, centroid.pressPosition)
                            lastY = centroid.scenePosition.y
                            sortState.touch(0, slot.itemIndex, p.y)
                        } else {
                            sortState.release(0)
                        }
                    }
                    onCentroidChanged: {
                        if (!active)
                            return
                        sortState.move(0, centroid.scenePosition.y - lastY)
                        lastY = centroid.scenePosition.y
                    }
                }
            }
        }
    }

    // The floating copy, drawn over the list and clipped to it by the root.
    Rectangle {
        id: copy
        objectName: "sortCopy"
        visible: sortState.active
        width: root.width
        height: root.itemExtent
        y: sortState.copyY
        // Raised above the rows, with an edge that stands out on light and dark alike.
        color: Theme.colors.surfaceContainerHighest
        border.color: Theme.colors.primary
        radius: 4
        z: 2

        Loader {
            anchors.fill: parent
            active: sortState.active
            sourceComponent: root.rowDelegate
            property var modelData: sortState.active ? root.model[sortState.dragIndex] : undefined
            property int itemIndex: sortState.dragIndex
        }
    }

    // The drop glide: the copy settles into the hover slot, then the owner hears the move.
    Timer {
        interval: 300
        running: sortState.dropping
        onTriggered: sortState.dropFinished()
    }

    Component.onDestruction: sortState.cancel()
}
