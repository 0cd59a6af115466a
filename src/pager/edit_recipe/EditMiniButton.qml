import QtQuick
import QtQuick.Controls
import Savorlark

// The editor's small outlined button: an icon at 18, then its label.
AbstractButton {
    id: control
    property int symbol: 0
    property string label
    padding: 6
    leftPadding: 10
    rightPadding: 10
    hoverEnabled: true
    background: Rectangle {
        radius: 8
        color: control.down || control.hovered
               ? Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, control.down ? 0.12 : 0.06)
               : "transparent"
        border.width: 1
        border.color: Theme.colors.outlineVariant
    }
    contentItem: Row {
        spacing: 4
        AppSymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            symbol: control.symbol
            size: 18
            color: Theme.colors.onSurface
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            visible: control.label !== ""
            text: control.label
            textFormat: Text.PlainText
            font.pixelSize: Theme.text.labelMedium
            color: Theme.colors.onSurface
        }
    }
}
