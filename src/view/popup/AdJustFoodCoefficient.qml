import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The factor sheet "所有食材用量": × or ÷, the factor, the pick of one line ("🥕"),
// "设为默认用量", and reset, cancel and confirm.
Item {
    id: root
    objectName: "adJustFoodCoefficient"

    property AdJustFoodCoefficientLogic logic

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 8
    width: parent ? parent.width : 420

    function confirm() {
        if (!root.logic)
            return
        const result = root.logic.confirm()
        if (result !== null && result !== undefined)
            DialogKit.back(result)
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 12
        visible: root.logic !== null

        Text {
            text: qsTrId("所有食材用量")
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.titleLarge
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            Row {
                objectName: "factorOperation"
                Repeater {
                    model: ["×", "÷"]
                    delegate: Button {
                        required property int index
                        required property string modelData
                        objectName: "factorOperation_" + index
                        checkable: true
                        checked: root.logic && root.logic.operation === index
                        highlighted: checked
                        flat: !checked
                        text: modelData
                        font.pixelSize: Theme.text.titleLarge
                        implicitWidth: 48
                        onClicked: if (root.logic) root.logic.operation = index
                    }
                }
            }
            AppTextField {
                id: field
                objectName: "factorField"
                Layout.fillWidth: true
                focus: true
                font.pixelSize: Theme.text.headlineSmall
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                maxLength: 5
                text: root.logic ? root.logic.text : ""
                errorText: root.logic ? root.logic.errorText : ""
                onTextEdited: {
                    if (!root.logic)
                        return
                    root.logic.text = text
                    // The full-width stop and comma are replaced as they are typed.
                    if (text !== root.logic.text) {
                        const at = cursorPosition
                        text = root.logic.text
                        cursorPosition = Math.min(at, text.length)
                    }
                }
                Component.onCompleted: forceActiveFocus()
            }
            Button {
                objectName: "factorPick"
                visible: root.logic ? root.logic.showPick : false
                flat: true
                text: "🥕"
                font.pixelSize: Theme.text.titleLarge
                onClicked: root.logic.openPick()
            }
        }
        CheckBox {
            objectName: "factorDefault"
            checked: root.logic ? root.logic.isDefault : false
            text: qsTrId("设为默认用量")
            onToggled: if (root.logic) root.logic.isDefault = checked
        }
        RowLayout {
            Layout.fillWidth: true
            AppButton {
                objectName: "factorReset"
                visible: root.logic ? root.logic.showReset : false
                text: qsTrId("重置")
                onClicked: DialogKit.back(root.logic.reset())
            }
            Item { Layout.fillWidth: true }
            AppButton {
                objectName: "factorCancel"
                text: qsTrId("取消")
                onClicked: DialogKit.back()
            }
            AppButton {
                objectName: "factorOk"
                // Enter confirms from anywhere in the sheet, the field and the check box included.
                dialogDefault: true
                text: qsTrId("确定")
                buttonStyle: Theme.buttons.activityButtonStyle
                onClicked: root.confirm()
            }
        }
    }
}
