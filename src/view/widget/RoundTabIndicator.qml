import QtQuick
import Savorlark

// The round underline of the selected tab: a bar w high with radius w / 2, 3 inside the
// label's rectangle and resting 5.5 above its bottom (w 3, bottom inset 4).
Item {
    id: root
    property real borderWidth: 3
    property real bottomInset: 4
    property color color: Theme.colors.primary
    Rectangle {
        x: root.borderWidth
        width: root.width - 2 * root.borderWidth
        height: root.borderWidth
        y: root.height - root.bottomInset - root.borderWidth / 2 - root.borderWidth
        radius: root.borderWidth / 2
        color: root.color
    }
}
