import QtQuick
import QtQuick.Controls
import Savorlark

// The frame of a tip card: "💡" on the left, the content beside it, a close button over the
// top right corner; 16 below what precedes it.
Item {
    id: tip

    default property alias content: body.data
    property real contentLeft: 12
    property real contentRight: 12

    signal closeClicked()

    implicitWidth: 360
    implicitHeight: card.height + 16

    Rectangle {
        id: card
        y: 16
        width: parent.width
        height: Math.max(body.childrenRect.height, bulb.height + 6) + 40
        radius: 10
        color: Theme.colors.secondaryContainer

        Label {
            id: bulb
            x: tip.contentLeft
            y: 6
            text: "💡"
            font.pixelSize: Theme.text.headlineSmall
        }
        Item {
            id: body
            x: bulb.x + bulb.width + 10
            y: 20
            width: parent.width - x - tip.contentRight
            height: childrenRect.height
        }
    }
    ToolButton {
        objectName: "tipClose"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: qsTrId("关闭")
        anchors.right: parent.right
        y: 16
        padding: 4
        contentItem: AssetIcon {
            name: "close"
            size: Theme.icon.size24
            color: Theme.colors.onSecondaryContainer
        }
        onClicked: tip.closeClicked()
    }
}
