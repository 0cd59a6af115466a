import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The pantry groups: add, rename, delete and drag into another order; the default groups
// when there is none. Every change goes through the pantry holder, which saves the list.
Page {
    id: page
    objectName: "inventoryGroupPage"

    property string routeName
    property var routeArguments: ({})
    property alias logic: logic

    InventoryGroupLogic {
        id: logic
        pantry: Session.pantry
    }
    InventoryFlows {
        id: flows
        pantry: Session.pantry
    }

    background: Rectangle { color: Theme.colors.surface }

    header: MyAppBar {
        title: qsTrId("管理库存组")
        showBack: Navigator.depth > 1
        onBack: Navigator.back()
        trailing: ToolButton {
            objectName: "groupPageAdd"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("添加")
            onClicked: flows.showAddInventoryGroupPop()
            contentItem: AppSymbolIcon { symbol: 0xE145; color: Theme.colors.onSurface }
        }
    }

    MyErrorWidget {
        objectName: "groupPageEmpty"
        anchors.centerIn: parent
        width: parent.width - 32
        visible: logic.groups.length === 0
        message: qsTrId("使用库存组可以分组管理食材")
        buttons: [{ text: qsTrId("添加推荐分组"), icon: 0xE145, onTap: function() { Session.pantry.addInventoryDefGroup() } }]
    }

    DesktopLimitSizePager {
        anchors.fill: parent
        visible: logic.groups.length > 0
        SortableList {
            objectName: "groupSortList"
            width: parent.width
            height: parent.height
            itemExtent: 60
            model: logic.groups
            onReorder: function(from, to) { logic.reorder(from, to) }
            rowDelegate: Item {
                Rectangle { anchors.fill: parent; color: Theme.colors.surface }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 56
                    spacing: 8
                    ToolButton {
                        objectName: "groupDelete"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("删除")
                        onClicked: flows.delGroupDialog(modelData)
                        contentItem: AppSymbolIcon { symbol: 0xE872; color: Theme.colors.error }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: modelData !== undefined ? modelData : ""
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: Theme.colors.onSurface
                        font.pixelSize: Theme.text.titleMedium
                    }
                    ToolButton {
                        objectName: "groupRename"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("重命名")
                        onClicked: flows.editGroupDialog(modelData)
                        contentItem: AppSymbolIcon { symbol: 0xF097 }
                    }
                }
                CommonDivider { anchors.bottom: parent.bottom; width: parent.width }
            }
        }
    }
}
