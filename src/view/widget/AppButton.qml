import QtQuick
import QtQuick.Controls.Material
import Savorlark

// A button drawn with a named style (Theme.buttons.<name> or Theme.button(name, arg)).
Button {
    id: control
    property var buttonStyle: Theme.buttons.normalButtonStyle
    property int symbol: 0
    property color fallbackForeground: Theme.colors.primary
    // The button Enter clicks in a dialog of the kit (and where the keyboard starts there).
    property bool dialogDefault: false
    readonly property color foregroundColor: buttonStyle.foreground(control.visualFocus, control.down, !control.enabled,
                                                                     control.enabled ? fallbackForeground : Theme.styles.black38)
    readonly property color backgroundColor: buttonStyle.background(control.visualFocus, control.down, !control.enabled,
                                                                     "transparent")
    leftPadding: buttonStyle.paddingLeft
    rightPadding: buttonStyle.paddingRight
    topPadding: buttonStyle.paddingTop
    bottomPadding: buttonStyle.paddingBottom
    leftInset: 0
    rightInset: 0
    topInset: buttonStyle.shrinkWrap ? 0 : 4
    bottomInset: buttonStyle.shrinkWrap ? 0 : 4
    implicitWidth: Math.max(buttonStyle.minWidth, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(buttonStyle.minHeight + topInset + bottomInset,
                             implicitContentHeight + topPadding + bottomPadding)
    font.pixelSize: Theme.text.labelLarge
    font.capitalization: Font.MixedCase
    font.weight: Font.Medium
    Material.foreground: foregroundColor

    // The icon and label sit in the middle of a button wider than them (its minimum width),
    // or at its start for start-aligned styles.
    contentItem: Item {
        implicitWidth: (control.symbol !== 0 ? Theme.icon.size18 + row.spacing : 0) + label.implicitWidth
        implicitHeight: Math.max(control.symbol !== 0 ? Theme.icon.size18 : 0, label.implicitHeight)
    Row {
        id: row
        spacing: 6
        layoutDirection: Qt.LeftToRight
        width: Math.min(implicitWidth, parent.width)
        anchors.verticalCenter: parent.verticalCenter
        x: control.buttonStyle.alignStart ? 0 : Math.max(0, (parent.width - width) / 2)
        AppSymbolIcon {
            visible: control.symbol !== 0
            symbol: control.symbol
            color: control.foregroundColor
            size: Theme.icon.size18
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            id: label
            text: control.text
            font: control.font
            color: control.foregroundColor
            textFormat: Text.PlainText
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, row.parent.width - (control.symbol !== 0 ? Theme.icon.size18 + row.spacing : 0))
            horizontalAlignment: control.buttonStyle.alignStart ? Text.AlignLeft : Text.AlignHCenter
        }
    }
    }
    background: Rectangle {
        radius: control.buttonStyle.radius
        color: control.down && !control.buttonStyle.hasBackground ? Qt.rgba(control.foregroundColor.r, control.foregroundColor.g,
                                                                             control.foregroundColor.b, 0.1)
                                                                  : control.backgroundColor
        border.width: control.buttonStyle.borderWidth
        border.color: control.buttonStyle.borderColor
        // The keyboard's ring: a button reached by Tab (or a dialog's default one) shows it.
        Rectangle {
            objectName: "focusRing"
            visible: control.visualFocus
            anchors.fill: parent
            anchors.margins: -2
            radius: parent.radius + 2
            color: "transparent"
            border.width: 2
            border.color: Theme.colors.primary
        }
    }
}
