import QtQuick
import Savorlark

// What a picture that cannot be read shows in its box: the error glyph, "加载错误" and a
// "重试" button that asks for it again. A box too small for the three keeps the glyph alone.
Item {
    id: root
    signal retry()
    // The whole state needs room for the glyph, two lines and the button.
    readonly property bool roomy: width >= 112 && height >= 24 * Theme.textScale + Theme.text.bodySmall * 1.5 + 52
    // Read once: a picture's error state lies in lists of many.
    readonly property color textColor: Theme.colors.onSurfaceVariant

    Column {
        id: column
        anchors.centerIn: parent
        width: Math.min(parent.width - 8, 240)
        spacing: 2
        AppSymbolIcon {
            objectName: "pictureErrorGlyph"
            anchors.horizontalCenter: parent.horizontalCenter
            symbol: 60327
            size: 24 * Theme.textScale
        }
        Text {
            objectName: "pictureErrorText"
            visible: root.roomy
            width: parent.width
            text: qsTrId("加载错误")
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideRight
            color: root.textColor
            font.pixelSize: Theme.text.bodySmall
        }
        AppButton {
            objectName: "pictureRetry"
            visible: root.roomy
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, parent.width)
            text: qsTrId("重试")
            buttonStyle: Theme.buttons.smallButtonStyle
            onClicked: root.retry()
        }
    }
}
