import QtQuick
import Savorlark

// A shopping row's press: a tap, and the context action for a long press or a right click
// alike. Pointer handlers, so the row also answers inside the home page's flicking list; a
// tap that lands on one of the row's own buttons (`exclude`) is theirs alone.
Item {
    id: area
    objectName: "shoppingPress"
    property list<Item> exclude
    signal tapped()
    signal contextRequested(point windowPosition)

    // The keyboard's way: a Tab stop, Enter or Space taps, the Menu key asks for the menu.
    activeFocusOnTab: enabled && visible
    Keys.onPressed: function(event) {
        if (DesktopKeys.activates(event.key, event.modifiers))
            area.tapped()
        else if (DesktopKeys.asksMenu(event.key, event.modifiers))
            area.contextRequested(area.mapToItem(null, area.width / 2, area.height / 2))
        else
            return
        event.accepted = true
    }
    FocusRing {
        target: area
        anchors.fill: parent
        anchors.margins: 1
    }

    function onButton(position) {
        for (let i = 0; i < exclude.length; ++i) {
            const b = exclude[i]
            if (b && b.visible && b.contains(b.mapFromItem(area, position.x, position.y)))
                return true
        }
        return false
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: function(point) { if (!area.onButton(point.position)) area.tapped() }
        onLongPressed: if (!area.onButton(point.position)) area.contextRequested(area.mapToItem(null, point.position))
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: function(point) { area.contextRequested(area.mapToItem(null, point.position)) }
    }
}
