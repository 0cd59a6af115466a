import QtQuick
import Savorlark

// A horizontal line centred in a box of its height, indented from start and end.
Item {
    id: root
    property real indent: 0
    property real endIndent: 0
    property color lineColor: Theme.styles.cardSlideColor
    implicitHeight: 1
    Rectangle {
        x: root.LayoutMirroring.enabled ? root.endIndent : root.indent
        width: root.width - root.indent - root.endIndent
        height: Math.max(0.5, Math.min(1, root.height))
        anchors.verticalCenter: parent.verticalCenter
        color: root.lineColor
    }
}
