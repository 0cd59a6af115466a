import QtQuick

// A shopping row's press: a tap, and the context action for a long press or a right click
// alike. It lies under the row's own buttons, which take their presses first.
MouseArea {
    id: area
    signal tapped()
    signal contextRequested(point windowPosition)
    acceptedButtons: Qt.LeftButton | Qt.RightButton
    onClicked: function(mouse) {
        if (mouse.button === Qt.RightButton)
            area.contextRequested(area.mapToItem(null, mouse.x, mouse.y))
        else
            area.tapped()
    }
    onPressAndHold: function(mouse) {
        if (mouse.button === Qt.LeftButton)
            area.contextRequested(area.mapToItem(null, mouse.x, mouse.y))
    }
}
