import QtQuick
import Savorlark

// The empty-state and error view: a picture, the message 16 below and, when there are
// buttons, one outlined button each 24 below.
Item {
    id: root
    property string message: ""
    property Component picture: null
    property var buttons: []     // [{text, onTap, icon}]
    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(root.width, 480)
        Loader {
            anchors.horizontalCenter: parent.horizontalCenter
            sourceComponent: root.picture !== null ? root.picture : defaultPicture
        }
        Component { id: defaultPicture; ErrorImage { objectName: "errorPicture"; kind: 0 } }
        Item { width: 1; height: 16 }
        Text {
            objectName: "errorMessage"
            width: parent.width
            text: root.message
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.bodySmall
        }
        Item { objectName: "errorButtonGap"; width: 1; height: 24; visible: root.buttons.length > 0 }
        Repeater {
            model: root.buttons.length
            delegate: Column {
                required property int index
                anchors.horizontalCenter: parent.horizontalCenter
                AppButton {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: root.buttons[index].text
                    symbol: root.buttons[index].icon !== undefined ? root.buttons[index].icon : 0
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: root.buttons[index].onTap()
                }
                Item { width: 1; height: 16 }
            }
        }
    }
}
