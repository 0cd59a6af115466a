import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Savorlark

// Asks for one line of text, optionally with a checkbox; the caller validates and stores
// it while the dialog is busy. A tap beside the card closes it.
Item {
    id: root
    property int routeId: -1
    property var host
    property string title
    property string checkText: ""
    property string content: ""
    property string hintText: ""
    property var okCallback
    property var validationCallback
    property alias logic: logic
    anchors.fill: parent
    // Enter anywhere in the dialog, the field included.
    function accept() { if (!logic.busy) logic.confirm() }

    TextInputDialogLogic {
        id: logic
        text: root.content
        okCallback: root.okCallback
        validationCallback: root.validationCallback
        telemetry: Telemetry
        onAccepted: DialogKit.closeDialog()
    }

    Rectangle {
        objectName: "textInputDialog"
        anchors.centerIn: parent
        width: Math.min(360, root.width - 32)
        height: column.implicitHeight + 26 + 18
        radius: 16
        color: Theme.colors.surface
        MouseArea { anchors.fill: parent }

        ColumnLayout {
            id: column
            x: 16
            y: 26
            width: parent.width - 32
            spacing: 8
            Text {
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.headlineSmall
            }
            Item {
                Layout.fillWidth: true
                implicitHeight: field.implicitHeight
                AppTextField {
                    id: field
                    objectName: "dialogField"
                    anchors.fill: parent
                    opacity: logic.busy ? 0 : 1
                    Behavior on opacity { NumberAnimation { duration: 250 } }
                    enabled: !logic.busy
                    text: logic.text
                    placeholderText: root.hintText
                    errorText: logic.errorText
                    focus: true
                    onTextEdited: logic.text = text
                }
                BusyIndicator {
                    objectName: "dialogBusy"
                    anchors.centerIn: parent
                    width: 32
                    height: 32
                    running: logic.busy
                    opacity: logic.busy ? 1 : 0
                    Behavior on opacity { NumberAnimation { duration: 250 } }
                }
            }
            RowLayout {
                visible: root.checkText !== ""
                Layout.preferredHeight: 48
                CheckBox {
                    objectName: "dialogCheckBox"
                    checked: logic.isChecked
                    onToggled: { logic.toggleBox(); checked = Qt.binding(function() { return logic.isChecked }) }
                }
                Text {
                    objectName: "dialogCheckLabel"
                    Layout.fillWidth: true
                    text: root.checkText
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.text.labelLarge
                    color: logic.isChecked ? Theme.colors.inverseSurface
                                           : Qt.rgba(Theme.colors.inverseSurface.r, Theme.colors.inverseSurface.g,
                                                     Theme.colors.inverseSurface.b, 0.54)
                    MouseArea { anchors.fill: parent; onClicked: logic.toggleLabel() }
                }
            }
            Item { visible: root.checkText === ""; Layout.preferredHeight: 16; Layout.fillWidth: true }
            Row {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                AppButton {
                    objectName: "dialogCancel"
                    text: qsTrId("取消")
                    enabled: !logic.busy
                    buttonStyle: Theme.buttons.activityTextButtonStyle
                    onClicked: DialogKit.back()
                }
                AppButton {
                    objectName: "dialogOk"
                    text: qsTrId("确定")
                    enabled: !logic.busy
                    buttonStyle: Theme.buttons.activityTextButtonStyle
                    onClicked: logic.confirm()
                }
            }
        }
    }
}
