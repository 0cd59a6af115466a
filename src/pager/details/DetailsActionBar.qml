import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The page's actions: back, then edit, add to plan and the more menu; a bottom bar below 800
// wide, a side bar from 800.
Rectangle {
    id: root
    property bool vertical: false
    property var host
    property real leftInset: 0
    readonly property var logic: host.logic
    readonly property var m: host.m
    readonly property real iconSize: host.actionIconSize

    color: Theme.styles.surface2
    onVisibleChanged: if (!visible && moreButton.menu) moreButton.menu.close()
    implicitHeight: vertical ? 0 : Theme.bottomAppBarHeight(logic.windowInsets.bottom)

    CommonDivider {
        visible: !root.vertical && Theme.isDefTheme
        width: root.width
        height: 0.5
        lineColor: Theme.styles.cardSlideColor
    }

    GridLayout {
        anchors.fill: parent
        anchors.leftMargin: root.vertical ? root.leftInset : root.m.basePaddingH - 2
        anchors.rightMargin: root.vertical ? 0 : root.m.basePaddingH - 2
        anchors.topMargin: root.vertical ? Math.max(root.logic.windowInsets.top, 16) + DesktopWindowChrome.topInteractivePadding : 0
        anchors.bottomMargin: root.vertical ? Math.max(root.logic.windowInsets.bottom, 16) : root.logic.windowInsets.bottom
        flow: root.vertical ? GridLayout.TopToBottom : GridLayout.LeftToRight
        rows: root.vertical ? 5 : 1
        columns: root.vertical ? 1 : 5
        rowSpacing: 4
        columnSpacing: 4

        ToolButton {
            objectName: "backButton"
            Layout.alignment: Qt.AlignCenter
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("返回") + "  " + DesktopKeys.text(StandardKey.Back, "Alt+Left")
            contentItem: AppSymbolIcon { symbol: 0xE5C4; size: root.iconSize; color: Theme.colors.onSurface }
            onClicked: root.logic.exitOnClick()
        }
        Item { Layout.fillWidth: !root.vertical; Layout.fillHeight: root.vertical }
        ToolButton {
            objectName: "editButton"
            Layout.alignment: Qt.AlignCenter
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("编辑")
            contentItem: AppSymbolIcon { symbol: 0xF097; size: root.iconSize; color: Theme.colors.onSurface }
            onClicked: root.logic.editOnClick()
        }
        ToolButton {
            objectName: "addPlanButton"
            Layout.alignment: Qt.AlignCenter
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("加入计划")
            contentItem: Image {
                sourceSize: Qt.size(root.iconSize, root.iconSize)
                source: ImageInfos.svg("assets/add_plan.svg", root.iconSize, root.iconSize, Theme.colors.onSurfaceVariant).source
                fillMode: Image.PreserveAspectFit
            }
            onClicked: root.logic.addPlanOnClick()
        }
        ToolButton {
            id: moreButton
            objectName: "moreButton"
            Layout.alignment: Qt.AlignCenter
            ToolTip.visible: hovered && !(menu && menu.visible)
            ToolTip.delay: 600
            ToolTip.text: qsTrId("更多")
            contentItem: AppSymbolIcon { symbol: 0xE5D4; size: root.iconSize; color: Theme.colors.onSurface }
            // Made at the first opening and kept: a menu is a popup with its entries and their
            // animations, and most visits open none.
            property Menu menu: null
            onClicked: {
                if (!menu)
                    menu = moreMenuComponent.createObject(moreButton, { parent: moreButton })
                menu.open()
            }
            Component {
                id: moreMenuComponent
                AppMenu {
                    id: moreMenu
                    objectName: "moreMenu"
                    y: root.vertical ? 0 : -implicitHeight
                    x: root.vertical ? moreButton.width : moreButton.width - width
                    background: Rectangle {
                        implicitWidth: 180
                        radius: 12
                        color: Theme.styles.surface3
                        border.width: 1
                        border.color: Theme.styles.cardSlideColor
                    }
                    Instantiator {
                        model: root.logic.moreMenu
                        onObjectAdded: (index, object) => moreMenu.insertItem(index, object)
                        onObjectRemoved: (index, object) => moreMenu.removeItem(object)
                        delegate: MenuItem {
                            required property var modelData
                            objectName: "moreMenuItem"
                            text: modelData.label
                            height: modelData.isDelete ? 48 : implicitHeight
                            font.pixelSize: modelData.isDelete ? Theme.text.titleMedium : Theme.text.bodyLarge
                            palette.windowText: modelData.isDelete ? Theme.colors.error : Theme.colors.onSurface
                            contentItem: Text {
                                text: modelData.label
                                textFormat: Text.PlainText
                                font: parent.font
                                color: modelData.isDelete ? Theme.colors.error : Theme.colors.onSurface
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                            }
                            onTriggered: {
                                // The entries are rebuilt when the action changes the recipe (the
                                // star): the menu closes first.
                                const value = modelData.value
                                moreMenu.close()
                                Qt.callLater(root.host.runMenu, value)
                            }
                        }
                    }
                }
            }
        }
    }
}
