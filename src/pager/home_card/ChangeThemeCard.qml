import QtQuick
import QtQuick.Controls
import Savorlark

// The theme-colour card: the fixed palette as circles; a choice is stored and the whole
// program takes it at once. Its host shows it while its show-theme flag is set and closes
// it through `closeRequested`.
HomeSliverCard {
    id: root
    objectName: "changeThemeCard"
    signal closeRequested()
    property alias logic: logic
    part: "whole"
    // Takes the keyboard as it opens, so Esc closes it as it closes a dialog.
    focus: true
    Component.onCompleted: forceActiveFocus()
    Keys.onEscapePressed: root.closeRequested()

    ChangeThemeCardLogic {
        id: logic
        ports: ShellPorts
        refreshHub: RefreshHub
    }

    HomeSliverCardTitle {
        title: qsTrId("修改主题")
        trailing: ToolButton {
            objectName: "closeTheme"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("关闭")
            contentItem: AppSymbolIcon { symbol: 0xE5CD; size: 24 * Theme.textScale }
            onClicked: root.closeRequested()
        }
    }
    Flow {
        id: circles
        x: 16
        width: Math.min(root.contentWidth - 32, 550)
        topPadding: 12
        spacing: 12
        Repeater {
            model: logic.palette
            delegate: Rectangle {
                id: circle
                required property color modelData
                required property int index
                objectName: "themeCircle" + index
                width: 48
                height: 48
                radius: 24
                readonly property bool chosen: logic.selectedIndex === circle.index
                // The default swatch is near white in the light theme: the mark takes the
                // shade that stands out from its circle, and the chosen circle gets a ring.
                readonly property bool lightFill: {
                    // Relative luminance: above about 0.18 a dark mark stands out more than white.
                    const lin = c => c <= 0.03928 ? c / 12.92 : Math.pow((c + 0.055) / 1.055, 2.4)
                    return 0.2126 * lin(color.r) + 0.7152 * lin(color.g) + 0.0722 * lin(color.b) > 0.18
                }
                readonly property color markColor: lightFill ? "#202020" : "white"
                color: Theme.colorSwatch(modelData).color
                border.width: chosen ? 2 : 0.4
                border.color: chosen ? markColor : Theme.styles.cardSlideColor
                AppSymbolIcon {
                    objectName: "themeCheck" + circle.index
                    anchors.centerIn: parent
                    visible: circle.chosen
                    symbol: 0xE5CA
                    size: 24
                    color: circle.markColor
                }
                TapHandler { onTapped: logic.choose(circle.index) }
            }
        }
    }
}
