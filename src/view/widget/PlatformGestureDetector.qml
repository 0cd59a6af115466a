import QtQuick

// The context action of LongSecondaryGestureDetector plus a tap at the lift position.
LongSecondaryGestureDetector {
    id: root
    signal tapped(point windowPosition)
    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: function(point) { root.tapped(root.mapToItem(null, point.position)) }
    }
}
