import QtQuick

// floor(width / (2 × dashWidth)) dashes spread from the start to the end.
Item {
    id: root
    property real dashWidth: 4
    property real dashHeight: 1
    property color color: "black"
    readonly property int count: Math.floor(width / (2 * dashWidth))
    implicitHeight: dashHeight
    Repeater {
        model: root.count
        delegate: Rectangle {
            required property int index
            width: root.dashWidth
            height: root.dashHeight
            color: root.color
            x: root.count > 1 ? index * (root.width - root.dashWidth) / (root.count - 1) : 0
        }
    }
}
