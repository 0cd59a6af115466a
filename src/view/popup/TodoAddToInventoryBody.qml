import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The ingredient groups of the shopping list, two a row; a tap picks or drops a group.
Item {
    id: root
    objectName: "todoAddToInventoryBody"

    property TodoAddToInventoryLogic logic
    readonly property var groups: logic ? logic.groups : []

    width: parent ? parent.width : 420
    implicitHeight: groups.length > 0 ? grid.implicitHeight : 200

    Text {
        objectName: "todoAddToInventoryEmpty"
        anchors.centerIn: parent
        visible: root.groups.length === 0
        text: qsTrId("先去首页添加一条采购吧~")
        color: Theme.colors.onSurfaceVariant
        font.pixelSize: Theme.text.bodyMedium
    }
    GridLayout {
        id: grid
        width: parent.width
        columns: 2
        columnSpacing: 8
        rowSpacing: 8
        visible: root.groups.length > 0
        Repeater {
            model: root.groups
            delegate: Rectangle {
                id: cell
                required property int index
                required property var modelData
                objectName: "todoGroup_" + index
                Layout.fillWidth: true
                Layout.preferredWidth: 1
                implicitHeight: Math.max(56, cellRow.implicitHeight + 12)
                radius: 12
                color: modelData.isSelect ? Theme.colors.primaryContainer : Theme.colors.surfaceContainerHighest
                // A mouse area, not a tap handler: the tap must not reach the page under the sheet.
                MouseArea {
                    anchors.fill: parent
                    acceptedButtons: Qt.LeftButton | Qt.RightButton
                    onClicked: root.logic.toggle(cell.index)
                }
                RowLayout {
                    id: cellRow
                    anchors.fill: parent
                    anchors.leftMargin: 4
                    anchors.rightMargin: 8
                    CheckBox {
                        objectName: "todoGroupCheck"
                        checked: cell.modelData.isSelect
                        onToggled: root.logic.toggle(cell.index)
                    }
                    Column {
                        Layout.fillWidth: true
                        Text {
                            width: parent.width
                            text: cell.modelData.name
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.colors.onSurface
                            font.pixelSize: Theme.text.titleSmall
                        }
                        Text {
                            width: parent.width
                            visible: text !== ""
                            text: cell.modelData.amount
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.colors.onSurfaceVariant
                            font.pixelSize: Theme.text.labelMedium
                        }
                    }
                }
            }
        }
    }
}
