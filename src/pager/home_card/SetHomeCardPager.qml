import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The card settings page: the home cards in their order, each shown or hidden, reordered by
// dragging, with the settings of the plan, shopping and untagged cards. Every change goes
// straight into the card page's list and the stored preference.
Page {
    id: page
    // Given by the navigator when opened as a named route.
    property string routeName
    property var routeArguments: ({})
    objectName: "setHomeCardPager"
    // The card page's logic, handed over by the home page in the route's arguments.
    property alias cardLogic: settingsLogic.cardLogic

    SetHomeCardLogic {
        id: settingsLogic
        cardLogic: page.routeArguments.cardLogic ?? ownCards
    }
    // Opened without the home page's logic: one of its own over the stored card list (it is
    // never started, so it loads no card's content).
    CardPagerLogic {
        id: ownCards
        ports: ShellPorts
    }
    background: Rectangle { color: Theme.colors.surface }

    header: MyAppBar {
        title: qsTrId("首页卡片设置")
        onBack: Navigator.back()
    }

    function openSettings(type) {
        if (type === 1)
            Navigator.open("/set_plan_card")
        else if (type === 2)
            Navigator.open("/set_todo_card")
        else if (type === 4)
            page.openThreshold()
    }

    function openThreshold() {
        return DialogKit.showTextFieldCheckboxDialog(qsTrId("大于多少时显示"), function(text) {
            page.cardLogic.storeShowCount(text)
            return null
        }, {
            content: page.cardLogic.showCountText(),
            validationCallback: function(text) {
                const error = page.cardLogic.checkShowCount(text)
                return error.length > 0 ? error : null
            }
        })
    }

    DesktopLimitSizePager {
        anchors.fill: parent
        SortableList {
            id: sortable
            objectName: "cardSortList"
            anchors.fill: parent
            itemExtent: 60
            model: page.cardLogic ? page.cardLogic.cards : []
            onReorder: function(from, to) { page.cardLogic.moveCard(from, to) }
            rowDelegate: Item {
                id: cardRow
                readonly property var card: modelData
                width: parent ? parent.width : 0
                height: 60
                RowLayout {
                    x: 8
                    width: parent.width - 8 - 48
                    height: 60
                    spacing: 8
                    ToolButton {
                        objectName: "visibility" + itemIndex
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: cardRow.card && cardRow.card.isShow ? qsTrId("隐藏卡片") : qsTrId("显示卡片")
                        contentItem: AppSymbolIcon {
                            symbol: cardRow.card && cardRow.card.isShow ? 0xE8F4 : 0xE8F5
                            size: 24
                        }
                        onClicked: page.cardLogic.toggleCard(itemIndex)
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 0
                        Label {
                            objectName: "cardName" + itemIndex
                            Layout.fillWidth: true
                            text: cardRow.card ? cardRow.card.name : ""
                            font.pixelSize: Theme.text.bodyLarge
                            color: Theme.colors.onSurface
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            visible: text.length > 0
                            text: cardRow.card ? cardRow.card.hint : ""
                            font.pixelSize: Theme.text.bodySmall
                            color: Theme.colors.onSurfaceVariant
                            elide: Text.ElideRight
                        }
                    }
                    ToolButton {
                        objectName: "settings" + itemIndex
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("设置")
                        visible: cardRow.card ? cardRow.card.hasSettings : false
                        contentItem: AppSymbolIcon { symbol: 0xE8B8; size: 24 * Theme.textScale }
                        onClicked: page.openSettings(cardRow.card.type)
                    }
                }
                CommonDivider {
                    anchors.bottom: parent.bottom
                    width: parent.width
                    height: 1
                }
            }
        }
    }
}
