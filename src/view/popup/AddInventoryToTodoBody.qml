import QtQuick
import Savorlark

// The used-up pantry items, two a row, each picked or dropped by a tap.
Item {
    id: root
    objectName: "addInventoryToTodoBody"

    property AddInventoryToTodoLogic logic

    width: parent ? parent.width : 420
    implicitHeight: root.logic && !root.logic.isEmpty ? rows.implicitHeight : 200

    Text {
        objectName: "addInventoryToTodoEmpty"
        anchors.centerIn: parent
        visible: !root.logic || root.logic.isEmpty
        text: qsTrId("没数据")
        color: Theme.colors.onSurfaceVariant
        font.pixelSize: Theme.text.bodyMedium
    }
    Column {
        id: rows
        width: parent.width
        Repeater {
            model: root.logic ? root.logic.model : null
            delegate: Row {
                id: row
                required property var cells
                width: rows.width
                Repeater {
                    model: row.cells
                    delegate: InventoryItemCell {
                        id: cell
                        required property var modelData
                        width: row.width / 2
                        cell: modelData
                        selecting: true
                        inUsedUpView: true
                        // The cell's own tap handler lets the tap on to the list under the sheet.
                        readOnly: true
                        MouseArea {
                            objectName: "addInventoryToTodoCell"
                            anchors.fill: parent
                            acceptedButtons: Qt.LeftButton | Qt.RightButton
                            onClicked: root.logic.toggle(cell.modelData.uid)
                        }
                    }
                }
            }
        }
    }
}
