import QtQuick

// One context action for touch and mouse: a long press or a right click, with the window
// position (the haptic tick of a long press does nothing on this platform).
Item {
    id: root
    signal contextRequested(point windowPosition)
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: function(point) { root.contextRequested(root.mapToItem(null, point.position)) }
    }
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onLongPressed: root.contextRequested(root.mapToItem(null, point.position))
    }
}
