import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The sheet of one ingredient group: its name and one amount field per line, labelled with
// where the line comes from. "更新" (or Enter in a field) applies both to every line of the
// group; "取消" or the usual dismissal leaves the list as it was.
Item {
    id: root
    objectName: "modifyTypeFoodTodoPop"

    property BuyTodoController shopping
    property int position: -1
    property alias logic: logic

    implicitWidth: 420
    implicitHeight: body.implicitHeight + 8
    width: parent ? parent.width : 420

    ModifyTypeFoodLogic {
        id: logic
        shopping: root.shopping
        position: root.position
    }
    Component.onCompleted: {
        logic.init()
        nameField.text = logic.nameText
        nameField.forceActiveFocus()
    }

    function confirm() {
        logic.apply()
        DialogKit.back()
    }

    AutoInputBottomSheet {
        id: body
        width: root.width
        ColumnLayout {
            width: parent.width
            spacing: 8
            Text {
                objectName: "modifyTypeFoodTitle"
                text: qsTrId("修改")
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.titleMedium
                font.weight: 600
            }
            AppTextField {
                id: nameField
                objectName: "modifyTypeFoodName"
                Layout.fillWidth: true
                placeholderText: qsTrId("食材")
                onTextEdited: logic.nameText = text
            }
            Repeater {
                model: logic.fields
                delegate: ColumnLayout {
                    id: field
                    required property var modelData
                    required property int index
                    Layout.fillWidth: true
                    spacing: 0
                    Text {
                        text: field.modelData.label
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        Layout.fillWidth: true
                        color: Theme.colors.onSurfaceVariant
                        font.pixelSize: Theme.text.labelMedium
                    }
                    AppTextField {
                        objectName: "modifyTypeFoodAmount"
                        Layout.fillWidth: true
                        text: field.modelData.amount
                        inputMethodHints: Qt.ImhPreferNumbers
                        onTextEdited: logic.setAmount(field.index, text)
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Item { Layout.fillWidth: true }
                Button {
                    objectName: "modifyTypeFoodCancel"
                    flat: true
                    text: qsTrId("取消")
                    onClicked: DialogKit.back()
                }
                AppButton {
                    objectName: "modifyTypeFoodConfirm"
                    // Enter in any of the fields confirms through it.
                    dialogDefault: true
                    text: qsTrId("更新")
                    symbol: 0xE627
                    onClicked: root.confirm()
                }
            }
        }
    }
}
