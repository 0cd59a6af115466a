import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The meal-time settings: add, rename (optionally with the plans), delete and reorder.
Page {
    id: page
    objectName: "mealTimePage"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }
    focus: true
    Keys.onEscapePressed: Navigator.back()

    MealTimeLogic {
        id: logic
        mealTimes: Session.mealTimes
        dialogs: DialogKit
    }

    function showAdd() {
        DialogKit.showTextFieldCheckboxDialog(qsTrId("添加用餐时间"), function(text) { logic.add(text) }, {
            hintText: qsTrId("输入名称"),
            validationCallback: function(text) { return logic.checkAdd(text) }
        })
    }
    function showRename(name) {
        DialogKit.showTextFieldCheckboxDialog(qsTrId("修改用餐时间"), function(text, checked) {
            logic.rename(name, text, checked)
        }, {
            hintText: qsTrId("输入名称"),
            content: name,
            checkText: qsTrId("同时修改计划中的名称"),
            validationCallback: function(text) { return logic.checkRename(text) }
        })
    }

    header: MyAppBar {
        title: qsTrId("用餐时间")
        onBack: Navigator.back()
        trailing: ToolButton {
            objectName: "mealTimeAdd"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("添加")
            onClicked: page.showAdd()
            contentItem: AppSymbolIcon { symbol: 0xE145; color: Theme.colors.onSurface }
        }
    }

    Label {
        objectName: "mealTimeEmpty"
        anchors.centerIn: parent
        visible: logic.names.length === 0
        text: qsTrId("没数据")
        color: Theme.colors.onSurfaceVariant
    }

    SortableList {
        id: list
        objectName: "mealTimeList"
        visible: logic.names.length > 0
        width: Math.min(600, parent.width)
        height: parent.height
        anchors.horizontalCenter: parent.horizontalCenter
        itemExtent: 60
        model: logic.names
        onReorder: (from, to) => logic.move(from, to)
        rowDelegate: Item {
            id: row
            readonly property string name: modelData || ""
            readonly property int position: itemIndex
            RowLayout {
                anchors.fill: parent
                anchors.rightMargin: 48
                spacing: 4
                ToolButton {
                    objectName: "mealTimeDelete"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTrId("删除")
                    enabled: logic.canDelete
                    onClicked: logic.askDelete(row.position)
                    contentItem: AppSymbolIcon {
                        symbol: 0xE15D
                        color: Theme.colors.error
                        opacity: parent.enabled ? 1 : 0.3
                    }
                }
                Label {
                    objectName: "mealTimeName"
                    Layout.fillWidth: true
                    text: row.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    font.pixelSize: Theme.text.titleMedium
                    color: Theme.colors.onSurface
                }
                ToolButton {
                    objectName: "mealTimeEdit"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTrId("重命名")
                    onClicked: page.showRename(row.name)
                    contentItem: AppSymbolIcon { symbol: 0xF097; color: Theme.colors.onSurfaceVariant }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.colors.outlineVariant
            }
        }
    }
}
