import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Savorlark

// Asks for a yes with an optional extra choice; the action runs after the dialog closed.
// What it confirms removes something (a group, the session, local data): the keyboard starts
// on "取消", so Enter alone never removes.
Item {
    id: root
    property int routeId: -1
    property var host
    property string title
    property string checkText
    property var okCallback
    property bool isChecked: false
    anchors.fill: parent

    Rectangle {
        objectName: "checkboxDialog"
        anchors.centerIn: parent
        width: Math.min(360, root.width - 32)
        height: column.implicitHeight + 48
        radius: 16
        color: Theme.styles.surface3
        MouseArea { anchors.fill: parent }
        ColumnLayout {
            id: column
            x: 14
            y: 24
            width: parent.width - 38
            Text {
                Layout.fillWidth: true
                text: root.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.headlineSmall
            }
            // The choice's text wraps inside the card (German's is long).
            RowLayout {
                Layout.fillWidth: true
                CheckBox {
                    objectName: "checkboxDialogBox"
                    checked: root.isChecked
                    Material.accent: Theme.colors.error
                    onToggled: root.isChecked = checked
                }
                Text {
                    objectName: "checkboxDialogText"
                    Layout.fillWidth: true
                    text: root.checkText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.text.labelLarge
                    color: root.isChecked ? Theme.colors.error
                                          : Qt.rgba(Theme.colors.onSurfaceVariant.r, Theme.colors.onSurfaceVariant.g,
                                                    Theme.colors.onSurfaceVariant.b, 0.54)
                    MouseArea { anchors.fill: parent; onClicked: root.isChecked = !root.isChecked }
                }
            }
            Row {
                Layout.alignment: Qt.AlignRight
                spacing: 8
                AppButton {
                    objectName: "checkboxDialogCancel"
                    dialogDefault: true
                    text: qsTrId("取消")
                    buttonStyle: Theme.buttons.activityTextButtonStyle
                    onClicked: DialogKit.back()
                }
                AppButton {
                    objectName: "checkboxDialogOk"
                    text: qsTrId("确定")
                    buttonStyle: Theme.buttons.activityTextButtonStyle
                    onClicked: {
                        const checked = root.isChecked
                        const action = root.okCallback
                        DialogKit.back()
                        if (action) action(checked)
                    }
                }
            }
        }
    }
}
