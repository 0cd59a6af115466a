import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The pantry amount sheet: the name with the full edit, the remark, group and expiry, the
// amount field with its change text, the step choice and the used-up, − and + buttons.
Item {
    id: root
    objectName: "editInventoryWeight"

    property InventoryController pantry
    property InventoryItemHandle item
    property var flows: null
    property alias logic: logic

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 8
    width: parent ? parent.width : 420

    EditInventoryWeightLogic {
        id: logic
        pantry: root.pantry
        item: root.item
        dialogs: DialogKit
        syncs: SyncRequests
    }
    Component.onDestruction: logic.closed()
    // A step or the used-up button sets the amount: the field follows.
    Connections {
        target: logic
        function onChanged() { if (field.text !== logic.weightText) field.text = logic.weightText }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Text {
                objectName: "weightName"
                Layout.fillWidth: true
                text: logic.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.titleLarge
            }
            ToolButton {
                objectName: "weightEdit"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("编辑")
                onClicked: if (root.flows) root.flows.showAddInventoryPop(false, "", root.item, function() { logic.afterEdit() })
                contentItem: AppSymbolIcon { symbol: 0xF097 }
            }
        }
        RowLayout {
            visible: logic.remark !== ""
            AppSymbolIcon { symbol: 60110; size: 16 }
            Text {
                Layout.fillWidth: true
                text: logic.remark
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.bodyMedium
            }
        }
        RowLayout {
            visible: logic.group !== "" || logic.expiryText !== ""
            spacing: 8
            Button {
                objectName: "weightGroup"
                visible: logic.group !== ""
                flat: true
                text: logic.group
                Layout.maximumWidth: 200
                onClicked: if (root.flows) root.flows.showSelectInventoryGroupPop(logic.group, true, true,
                                                                                 function(choice) { logic.chooseGroup(choice) })
            }
            Button {
                objectName: "weightExpiry"
                visible: logic.expiryText !== ""
                flat: true
                icon.source: logic.startIsToday ? "" : "qrc:/savorlark/assets/icons/event_busy.svg"
                text: logic.expiryText
                onClicked: {
                    if (logic.expiryTapped() && root.flows)
                        root.flows.showSelectInventoryDatePop(root.item, function() { logic.afterExpiry() })
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            Text {
                text: qsTrId("数量") + ":"
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.titleMedium
            }
            AppTextField {
                id: field
                objectName: "weightField"
                Layout.fillWidth: true
                horizontalAlignment: TextInput.AlignHCenter
                font.pixelSize: Theme.text.headlineSmall
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                text: logic.weightText
                errorText: logic.weightError
                onTextEdited: logic.weightText = text
                onAccepted: {
                    root.forceActiveFocus()
                    DialogKit.back()
                }
            }
            Text {
                visible: logic.unit !== ""
                text: logic.unit
                textFormat: Text.PlainText
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.titleMedium
            }
        }
        Text {
            objectName: "weightChange"
            visible: logic.showModifyCount
            text: logic.modifyCount
            textFormat: Text.PlainText
            color: Theme.colors.primary
            font.pixelSize: Theme.text.bodyMedium
        }
        Flickable {
            Layout.fillWidth: true
            Layout.preferredHeight: steps.implicitHeight
            contentWidth: steps.implicitWidth
            clip: true
            flickableDirection: Flickable.HorizontalFlick
            Row {
                id: steps
                Repeater {
                    model: logic.steps
                    delegate: RadioButton {
                        required property real modelData
                        objectName: "weightStep_" + modelData
                        text: Number(modelData).toString()
                        checked: Math.abs(logic.step - modelData) < 1e-9
                        onClicked: logic.chooseStep(modelData)
                    }
                }
            }
        }
        RowLayout {
            Layout.fillWidth: true
            spacing: 8
            AppButton {
                objectName: "weightUseUp"
                Layout.fillWidth: true
                text: logic.isUseUp ? qsTrId("没用完") : "🫙" + qsTrId("用完")
                onClicked: {
                    root.forceActiveFocus()
                    logic.useUpClick()
                }
            }
            AppButton {
                objectName: "weightMinus"
                Layout.fillWidth: true
                text: "-" + logic.stepText
                onClicked: {
                    root.forceActiveFocus()
                    logic.minus()
                }
            }
            AppButton {
                objectName: "weightPlus"
                Layout.fillWidth: true
                text: "+" + logic.stepText
                onClicked: {
                    root.forceActiveFocus()
                    logic.plus()
                }
            }
        }
    }
}
