import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The add and edit sheet of pantry items: the target group's items while adding
// continuously, same-name items to pick, name, amount, unit (with the unit bar), remark, and
// the group, expiry and remark buttons beside the confirm button.
Item {
    id: root
    objectName: "addInventoryPop"

    property InventoryController pantry
    property bool isAdd: true
    property string groupName: ""
    property InventoryItemHandle editItem: null
    property var flows: null
    property alias logic: logic

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 8
    width: parent ? parent.width : 420

    AddInventoryPopLogic {
        id: logic
        pantry: root.pantry
        stamps: RecordStamps
        isAdd: root.isAdd
        groupName: root.groupName
        editItem: root.editItem
        onNameFocusRequested: nameField.forceActiveFocus()
        onFieldsChanged: {
            if (nameField.text !== nameText) nameField.text = nameText
            if (weightField.text !== weightText) weightField.text = weightText
            if (unitField.text !== unitText) unitField.text = unitText
            if (remarkField.text !== remarkText) remarkField.text = remarkText
        }
    }
    Component.onCompleted: {
        logic.init()
        nameField.forceActiveFocus()
    }
    Component.onDestruction: logic.closed()

    function confirm() {
        if (logic.done())
            DialogKit.back()
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 8

        // The target group's items while adding continuously.
        ListView {
            objectName: "addPreview"
            visible: logic.showPreview && count > 0
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, 200)
            interactive: contentHeight > height
            clip: true
            model: logic.preview
            delegate: Item {
                required property int kind
                required property string title
                required property int count
                required property var cells
                width: ListView.view.width
                height: kind === 0 ? 32 : kind === 1 ? 56 : 12
                Text {
                    visible: parent.kind === 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: parent.title + "  " + parent.count
                    textFormat: Text.PlainText
                    color: Theme.colors.onSurfaceVariant
                    font.pixelSize: Theme.text.labelLarge
                }
                Row {
                    visible: parent.kind === 1
                    width: parent.width
                    Repeater {
                        model: parent.parent.kind === 1 ? parent.parent.cells : []
                        delegate: InventoryItemCell {
                            required property var modelData
                            width: parent.width / 2
                            cell: modelData
                            readOnly: true
                        }
                    }
                }
            }
        }
        CommonDivider { Layout.fillWidth: true; visible: logic.showPreview && logic.preview.count > 0 }

        // Same-name items.
        ColumnLayout {
            objectName: "sameNames"
            visible: logic.sameNames.length > 0
            Layout.fillWidth: true
            Text {
                text: qsTrId("同名食材")
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.labelLarge
            }
            Repeater {
                model: logic.sameNames
                delegate: RowLayout {
                    required property var modelData
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Text {
                            Layout.fillWidth: true
                            text: modelData.title + (modelData.group !== "" ? "  ·  " + modelData.group : "")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.colors.onSurface
                        }
                        Text {
                            Layout.fillWidth: true
                            visible: text !== ""
                            text: [modelData.remark, modelData.expiry].filter(function(t) { return t !== "" }).join("  ")
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: Theme.colors.onSurfaceVariant
                            font.pixelSize: Theme.text.labelMedium
                        }
                    }
                    Button {
                        objectName: "sameNameUse"
                        flat: true
                        text: qsTrId("使用")
                        onClicked: logic.use(modelData.uid)
                    }
                }
            }
            CommonDivider { Layout.fillWidth: true }
        }

        RowLayout {
            Layout.fillWidth: true
            visible: logic.isAdd
            Item { Layout.fillWidth: true }
            MiniSwitch {
                objectName: "continuousSwitch"
                value: logic.continuous
                label: qsTrId("连续输入")
                onToggled: newValue => logic.continuous = newValue
            }
        }
        AppTextField {
            id: nameField
            objectName: "addName"
            Layout.fillWidth: true
            placeholderText: qsTrId("名称")
            onTextEdited: logic.nameText = text
            enterMovesTo: weightField
        }
        RowLayout {
            Layout.fillWidth: true
            AppTextField {
                id: weightField
                objectName: "addWeight"
                Layout.fillWidth: true
                placeholderText: qsTrId("数量")
                inputMethodHints: Qt.ImhFormattedNumbersOnly
                errorText: logic.weightError
                onTextEdited: logic.weightText = text
                enterMovesTo: unitField
            }
            AppTextField {
                id: unitField
                objectName: "addUnit"
                Layout.fillWidth: true
                placeholderText: qsTrId("单位")
                onTextEdited: logic.unitText = text
                enterMovesTo: logic.remarkShown ? remarkField : null
            }
        }
        UnitSuggestionBar {
            Layout.fillWidth: true
            visible: unitField.activeFocus && logic.units.length > 0
            units: logic.units
            field: unitField
        }
        RowLayout {
            Layout.fillWidth: true
            visible: logic.remarkShown
            ToolButton {
                objectName: "remarkHide"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: qsTrId("关闭")
                onClicked: logic.remarkShown = false
                contentItem: AppSymbolIcon { symbol: 0xE5CD }
            }
            AppTextField {
                id: remarkField
                objectName: "addRemark"
                Layout.fillWidth: true
                placeholderText: qsTrId("备注")
                onTextEdited: logic.remarkText = text
            }
        }
        // A plain row, not a RowLayout: a layout here kept a stale width for the expiry button after
        // the text size changed, and its two lines came out cut; a Row gives each its own width.
        Item {
            Layout.fillWidth: true
            implicitHeight: Math.max(tools.implicitHeight, confirmButton.implicitHeight)
            Row {
                id: tools
                anchors.verticalCenter: parent.verticalCenter
                spacing: 4
                Button {
                    objectName: "addGroup"
                    flat: true
                    width: Math.min(implicitWidth, 140)
                    icon.source: "qrc:/savorlark/assets/icons/label.svg"
                    text: logic.groupLabel
                    onClicked: if (root.flows) root.flows.showSelectInventoryGroupPop(logic.groupLabel, logic.groupLabel !== "", true,
                                                                                     function(choice) { logic.chooseGroup(choice) })
                }
                Button {
                    objectName: "addExpiry"
                    flat: true
                    icon.source: "qrc:/savorlark/assets/icons/event_busy.svg"
                    text: logic.expiryLabel
                    onClicked: if (root.flows) root.flows.showSelectInventoryDatePop(logic.current, function() { logic.afterExpiry() })
                }
                ToolButton {
                    objectName: "addRemarkButton"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTrId("添加备注")
                    visible: !logic.remarkShown
                    onClicked: {
                        logic.remarkShown = true
                        remarkFocus.restart()
                    }
                    contentItem: AppSymbolIcon { symbol: 60110 }
                }
            }
            Timer { id: remarkFocus; interval: 100; onTriggered: remarkField.forceActiveFocus() }
            AppButton {
                id: confirmButton
                objectName: "addConfirm"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                // Enter in the last field (or on the switch) confirms through it.
                dialogDefault: true
                enabled: logic.canConfirm
                text: logic.confirmText
                symbol: logic.updateMode || !logic.isAdd ? 0xE5CA : 0xE876
                onClicked: root.confirm()
            }
        }
    }
}
