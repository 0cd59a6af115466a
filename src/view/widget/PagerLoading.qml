import QtQuick
import QtQuick.Controls.Material
import Savorlark

// The loading view: a spinning wheel, an optional text 16 below and an optional outlined
// button 32 below; absent parts take no space.
Item {
    id: root
    property string text: ""
    property var button: null      // {text, onTap}
    property color color: Theme.colors.primary

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width, Math.max(indicator.width, label.implicitWidth, action.implicitWidth))
        BusyIndicator {
            id: indicator
            objectName: "loadingIndicator"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 32
            height: 32
            padding: 0
            running: true
            Material.accent: root.color
        }
        Item { width: 1; height: 16; visible: label.visible }
        Text {
            id: label
            objectName: "loadingText"
            visible: root.text !== ""
            width: parent.width
            text: root.text
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.bodyMedium
        }
        Item { width: 1; height: 32; visible: action.visible }
        AppButton {
            id: action
            objectName: "loadingButton"
            visible: root.button !== null
            anchors.horizontalCenter: parent.horizontalCenter
            buttonStyle: Theme.buttons.outlineButtonStyle
            text: root.button ? root.button.text : ""
            onClicked: if (root.button && root.button.onTap) root.button.onTap()
        }
    }
}
