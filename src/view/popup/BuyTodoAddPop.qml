import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The add and edit sheet of one shopping line: name, amount (with the unit bar), what the
// list already holds of that name, and cancel / add or update.
Item {
    id: root
    objectName: "buyTodoAddPop"

    property BuyTodoController shopping
    property InventoryController pantry
    property var lineKey: 0
    property string initialName: ""
    property alias logic: logic

    implicitWidth: 420
    implicitHeight: body.implicitHeight + 8
    width: parent ? parent.width : 420

    BuyTodoAddLogic {
        id: logic
        shopping: root.shopping
        pantry: root.pantry
        dialogs: DialogKit
        lineKey: root.lineKey
        initialName: root.initialName
    }
    Component.onCompleted: {
        logic.init()
        nameField.text = logic.nameText
        amountField.text = logic.amountText
        if (logic.focusName)
            nameField.forceActiveFocus()
        else
            amountField.forceActiveFocus()
    }

    function confirm() {
        if (logic.ok())
            DialogKit.back()
    }

    AutoInputBottomSheet {
        id: body
        width: root.width
        ColumnLayout {
            width: parent.width
            spacing: 8
            Text {
                objectName: "buyTodoAddTitle"
                text: logic.isAdd ? qsTrId("加入采购") : qsTrId("修改")
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.titleMedium
                font.weight: 600
            }
            AppTextField {
                id: nameField
                objectName: "buyTodoAddName"
                Layout.fillWidth: true
                placeholderText: qsTrId("食材")
                onTextEdited: logic.nameText = text
                enterMovesTo: amountField
            }
            AppTextField {
                id: amountField
                objectName: "buyTodoAddAmount"
                Layout.fillWidth: true
                placeholderText: qsTrId("数量")
                inputMethodHints: Qt.ImhPreferNumbers
                onTextEdited: logic.amountText = text
            }
            UnitSuggestionBar {
                Layout.fillWidth: true
                visible: amountField.activeFocus && logic.units.length > 0
                units: logic.units
                field: amountField
            }
            Text {
                objectName: "buyTodoAddExisting"
                Layout.fillWidth: true
                visible: logic.existingText !== ""
                text: logic.existingText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.bodyMedium
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "buyTodoAddCancel"
                    flat: true
                    text: qsTrId("取消")
                    onClicked: DialogKit.back()
                }
                AppButton {
                    objectName: "buyTodoAddConfirm"
                    // Enter in the amount field confirms through it.
                    dialogDefault: true
                    enabled: logic.canConfirm
                    text: logic.isAdd ? qsTrId("添加") : qsTrId("更新")
                    symbol: logic.isAdd ? 0xE5CA : 0xE627
                    onClicked: root.confirm()
                }
            }
        }
    }
}
