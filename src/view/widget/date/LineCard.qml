import QtQuick
import Savorlark

// The outlined card plan and settings screens put content in: radius 14, a thin border, the
// child inside the given margin.
Item {
    id: card

    property color backgroundColor: Theme.styles.surface1
    property real margin: 0
    default property alias content: body.data

    implicitWidth: body.childrenRect.width + 2 * margin
    implicitHeight: body.childrenRect.height + 2 * margin

    Rectangle {
        anchors.fill: parent
        anchors.margins: card.margin
        radius: 14
        color: card.backgroundColor
        border.width: 1
        border.color: Theme.styles.cardSlideColor
        Behavior on color { ColorAnimation { duration: 200 } }
        clip: true

        Item {
            id: body
            anchors.fill: parent
        }
    }
}
