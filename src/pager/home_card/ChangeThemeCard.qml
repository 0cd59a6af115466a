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

    ChangeThemeCardLogic {
        id: logic
        ports: ShellPorts
        refreshHub: RefreshHub
    }

    HomeSliverCardTitle {
        title: qsTrId("修改主题")
        trailing: ToolButton {
            objectName: "closeTheme"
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
                color: Theme.colorSwatch(modelData).color
                border.width: 0.4
                border.color: Theme.styles.cardSlideColor
                AppSymbolIcon {
                    anchors.centerIn: parent
                    visible: logic.selectedIndex === circle.index
                    symbol: 0xE5CA
                    size: 24
                    color: "white"
                }
                TapHandler { onTapped: logic.choose(circle.index) }
            }
        }
    }
}
