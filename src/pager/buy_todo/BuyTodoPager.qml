import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The shopping list page: by ingredient or by recipe (the holder's grouping), an edit mode
// (opened in it from the card's "编辑", or toggled here), clearing and sharing.
Page {
    id: page
    objectName: "buyTodoPager"
    // Given by the navigator when opened as a named route ("isEdit").
    property string routeName
    property var routeArguments: ({})
    property BuyTodoController shopping: Session.shopping
    property InventoryController pantry: Session.pantry
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }
    focus: true
    Keys.onEscapePressed: Navigator.back()

    BuyTodoPagerLogic {
        id: logic
        shopping: page.shopping
        pantry: page.pantry
        kit: DialogKit
        ports: ShellPorts
        telemetry: Telemetry
        openedInEdit: page.routeArguments && page.routeArguments.isEdit === true
    }

    // After the first frame: the analytics view of the page.
    Timer {
        interval: 0
        running: true
        onTriggered: logic.viewed()
    }

    BuyTodoGroupMenu {
        id: groupMenu
        logic: page.logic
    }

    header: MyAppBar {
        title: qsTrId("采购清单")
        onBack: Navigator.back()
        trailing: Row {
            // An unreadable list takes no edits: they could not be stored.
            visible: !logic.openedInEdit && !logic.hasError
            ToolButton {
                objectName: "buyTodoAdd"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("添加")
                onClicked: logic.add()
                contentItem: AppSymbolIcon { symbol: 0xE145; color: Theme.colors.onSurface }
            }
            ToolButton {
                objectName: "buyTodoEdit"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: logic.isEdit ? qsTrId("完成") : qsTrId("编辑")
                onClicked: logic.toggleEdit()
                contentItem: AppSymbolIcon { symbol: logic.isEdit ? 0xE876 : 0xF097; color: Theme.colors.onSurface }
            }
        }
    }

    DesktopLimitSizePager {
        anchors.fill: parent
        ColumnLayout {
            width: parent.width
            height: parent.height
            spacing: 0
            Label {
                objectName: "buyTodoEditHint"
                visible: logic.isEdit
                Layout.fillWidth: true
                Layout.margins: 16
                text: qsTrId("点击下方食材可进行修改")
                font.pixelSize: Theme.text.bodySmall
                color: Theme.colors.onSurfaceVariant
            }
            MyErrorWidget {
                objectName: "buyTodoError"
                visible: logic.hasError
                Layout.fillWidth: true
                Layout.fillHeight: true
                message: qsTrId("采购清单读取失败，已保留原数据")
            }
            Label {
                objectName: "buyTodoNoData"
                visible: !logic.hasError && logic.isTypeFood && logic.isEdit && logic.foodModel.count === 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                horizontalAlignment: Text.AlignHCenter
                verticalAlignment: Text.AlignVCenter
                text: qsTrId("没数据")
                color: Theme.colors.onSurfaceVariant
            }
            // By ingredient, normal mode.
            ListView {
                objectName: "buyTodoFoodList"
                visible: !logic.hasError && logic.isTypeFood && !logic.isEdit
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: logic.foodModel
                ScrollBar.vertical: ScrollBar {}
                delegate: BuyTodoFoodRow {
                    required property var model
                    // Clear of the scroll bar.
                    width: ListView.view.width - 10
                    group: model
                    style: "list"
                    isEdit: false
                    logic: page.logic
                    onGroupMenuRequested: function(position, pos) { groupMenu.showFor(position, pos) }
                }
            }
            // By ingredient, edit mode: drag to sort, a tap opens the group sheet.
            SortableList {
                objectName: "buyTodoSortList"
                visible: !logic.hasError && logic.isTypeFood && logic.isEdit && logic.foodModel.count > 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                itemExtent: 70
                model: visible ? logic.groupList : []
                onReorder: function(from, to) { logic.groupReordered(from, to) }
                rowDelegate: Item {
                    Rectangle { anchors.fill: parent; color: Theme.colors.surface }
                    BuyTodoFoodRow {
                        width: parent.width - 48
                        height: parent.height
                        group: modelData || ({})
                        style: "list"
                        isEdit: true
                        logic: page.logic
                        onGroupMenuRequested: function(position, pos) { groupMenu.showFor(position, pos) }
                    }
                }
            }
            // By recipe.
            ListView {
                objectName: "buyTodoEntryList"
                visible: !logic.hasError && !logic.isTypeFood
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                model: logic.entryModel
                ScrollBar.vertical: ScrollBar {}
                delegate: BuyTodoEntryItem {
                    required property var model
                    // Clear of the scroll bar.
                    width: ListView.view.width - 10
                    entry: model
                    isEdit: page.logic.isEdit
                    logic: page.logic
                }
            }
        }
    }

    footer: MyBottomAppBar {
        visible: !logic.isEdit && !logic.hasError
        height: visible ? implicitHeight : 0
        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 8
            anchors.rightMargin: 8
            ToolButton {
                objectName: "buyTodoClearAll"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("清理全部")
                enabled: !logic.isListEmpty
                opacity: logic.isListEmpty ? 0.5 : 1
                onClicked: logic.clearAll()
                contentItem: AppSymbolIcon { symbol: 0xE872; color: Theme.colors.error }
            }
            ToolButton {
                objectName: "buyTodoClearDone"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("清理已购买")
                enabled: logic.isExistDone
                onClicked: logic.clearDone()
                contentItem: AppSymbolIcon { symbol: 0xE872; color: Theme.colors.onSurface; opacity: parent.enabled ? 1 : 0.38 }
            }
            Item { Layout.fillWidth: true }
            ToolButton {
                objectName: "buyTodoShare"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("分享")
                onClicked: logic.share()
                contentItem: AppSymbolIcon { symbol: 0xE80D; color: Theme.colors.onSurface }
            }
        }
    }
}
