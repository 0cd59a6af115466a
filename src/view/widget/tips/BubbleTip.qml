import QtQuick
import QtQuick.Controls
import Savorlark

// The frame of a speech-bubble tip: the bubble 16 from the left and 8 above what follows,
// its text at most half the window wide, with an optional close button.
Item {
    id: tip

    property string text
    property bool closable: false
    property real windowWidth: Window.window ? Window.window.width : 400

    signal closeClicked()

    implicitWidth: bubble.width + 16
    implicitHeight: bubble.height + 8

    ChatBubble {
        id: bubble
        x: 16
        color: Theme.colors.primaryContainer
        windowWidth: tip.windowWidth
        Row {
            spacing: 0
            Label {
                objectName: "bubbleText"
                anchors.verticalCenter: parent.verticalCenter
                leftPadding: 0
                width: Math.min(implicitWidth, tip.windowWidth / 2)
                text: tip.text
                wrapMode: Text.Wrap
                font.pixelSize: Theme.text.labelLarge
                color: Theme.colors.onPrimaryContainer
            }
            AppButton {
                objectName: "bubbleClose"
                visible: tip.closable
                anchors.verticalCenter: parent.verticalCenter
                buttonStyle: Theme.buttons.miniButtonShrinkWrapStyle
                contentItem: AssetIcon {
                    name: "close"
                    size: Theme.icon.size20
                    color: Theme.colors.onPrimaryContainer
                }
                onClicked: tip.closeClicked()
            }
        }
    }
}
