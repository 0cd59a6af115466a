import QtQuick
import Savorlark

// The handle of a movable line or step: dragging it moves `row` with the pointer; on release
// the owner hears where it was dropped (the row's centre, in the row's parent).
Item {
    id: handle
    required property Item row
    signal dropped(real centerY)
    // While dragged: where the row's centre is now (the owner marks the place it would take).
    signal moved(real centerY)
    readonly property bool dragging: drag.active
    implicitWidth: 40
    implicitHeight: 40

    AppSymbolIcon {
        anchors.centerIn: parent
        symbol: 0xE945
        size: 24 * Theme.textScale
        color: Theme.colors.onSurfaceVariant
    }
    HoverHandler { cursorShape: Qt.OpenHandCursor }
    DragHandler {
        id: drag
        target: null
        yAxis.enabled: true
        xAxis.enabled: false
        onActiveChanged: {
            if (active) {
                handle.row.z = 10
            } else {
                const center = handle.row.y + handle.row.height / 2 + lastTranslation
                handle.row.z = 0
                lastTranslation = 0
                // After this event: the move rebuilds the rows, this handle's among them.
                Qt.callLater(handle.dropped, center)
            }
        }
        property real lastTranslation: 0
        onTranslationChanged: {
            lastTranslation = translation.y
            if (active) handle.moved(handle.row.y + handle.row.height / 2 + translation.y)
        }
    }
    // The row follows the pointer while it is dragged.
    Binding {
        target: handle.row
        property: "dragOffset"
        value: drag.active ? drag.translation.y : 0
    }
}
