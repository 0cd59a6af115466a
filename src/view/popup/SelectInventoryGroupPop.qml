import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The group picker: the pantry's groups as chips (a tap closes with that group), "添加" for a
// new group, the default groups when there is none, and "清除" for no group.
Item {
    id: root
    objectName: "selectInventoryGroupPop"

    property InventoryController pantry
    property string group: ""
    property bool hasGroup: false
    property bool markCurrent: false
    property var flows: null
    property alias logic: logic

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 8
    width: parent ? parent.width : 420

    InventoryGroupPickLogic {
        id: logic
        pantry: root.pantry
        group: root.group
        hasGroup: root.hasGroup
        markCurrent: root.markCurrent
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12

        PagerStateWidget {
            Layout.fillWidth: true
            Layout.preferredHeight: 120
            visible: logic.loadState !== 1
            state: logic.loadState
            onCancelled: DialogKit.back()
        }
        RowLayout {
            Layout.fillWidth: true
            visible: logic.loadState === 1
            Text {
                Layout.fillWidth: true
                text: qsTrId("选择组")
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.titleMedium
            }
            Button {
                objectName: "groupPickAdd"
                flat: true
                text: qsTrId("添加")
                onClicked: if (root.flows) root.flows.showAddInventoryGroupPop()
            }
        }
        AppButton {
            objectName: "groupPickDefaults"
            visible: logic.loadState === 1 && logic.groups.length === 0
            Layout.alignment: Qt.AlignHCenter
            text: qsTrId("添加推荐分组")
            symbol: 0xE145
            onClicked: logic.addDefaultGroups()
        }
        Flow {
            Layout.fillWidth: true
            visible: logic.loadState === 1
            spacing: 8
            Repeater {
                model: logic.groups
                delegate: TagChip {
                    required property string modelData
                    objectName: "groupChip"
                    name: modelData
                    isSelect: logic.isSelected(modelData)
                    onClicked: DialogKit.back(logic.chosen(modelData))
                }
            }
        }
        AppButton {
            objectName: "groupPickClear"
            visible: logic.loadState === 1 && root.hasGroup
            Layout.fillWidth: true
            text: qsTrId("清除")
            onClicked: DialogKit.back(logic.noGroup())
        }
    }
}
