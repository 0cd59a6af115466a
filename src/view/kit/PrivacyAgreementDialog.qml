import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Savorlark

// The agreement to the user terms and the privacy policy; back and the barrier leave it,
// "同意" stores the agreement, "退出" ends the program.
Item {
    id: root
    property int routeId: -1
    property var host
    property alias logic: logic
    signal exitRequested()
    onExitRequested: Qt.quit()
    anchors.fill: parent

    PrivacyDialogLogic {
        id: logic
        store: BaseKvData
        links: Links
        clock: Timekeeper
        telemetry: Telemetry
        onAgreed: if (root.host) root.host.closeRoute(root.routeId, true)
    }

    Rectangle {
        objectName: "privacyDialog"
        anchors.centerIn: parent
        width: Math.min(440 + 48, root.width - 32)
        height: Math.min(root.height - 48, column.implicitHeight + 48)
        radius: 16
        color: Theme.styles.surface3
        MouseArea { anchors.fill: parent }
        Flickable {
            anchors.fill: parent
            anchors.margins: 24
            // A long title or button must wrap, not widen the content past the card's edge.
            contentWidth: width
            contentHeight: column.implicitHeight
            clip: true
            ColumnLayout {
                id: column
                width: parent.width
                spacing: 12
                Text {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: qsTrId("用户协议和隐私条款")
                    color: Theme.colors.onSurface
                    font.pixelSize: Theme.text.headlineSmall
                }
                Text {
                    objectName: "privacyBody"
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    color: Theme.colors.onSurfaceVariant
                    font.pixelSize: Theme.text.bodyMedium
                    text: (logic.isUpdate ? qsTrId("协议有更新") : qsTrId("欢迎使用厨语手帖~")) + "\n"
                          + qsTrId("请充分阅读「用户协议」和「隐私条款」，点击同意并继续按钮代表您阅读并同意前述协议的内容")
                }
                Flow {
                    Layout.fillWidth: true
                    spacing: 8
                    AppButton {
                        text: qsTrId("阅读「用户协议」")
                        symbol: 0xE873
                        enabled: !logic.saving
                        buttonStyle: Theme.buttons.activityTextButtonStyle
                        objectName: "privacyTerms"
                        onClicked: logic.openUserTerms()
                    }
                    AppButton {
                        text: qsTrId("阅读「隐私条款」")
                        symbol: 0xE873
                        enabled: !logic.saving
                        buttonStyle: Theme.buttons.activityTextButtonStyle
                        objectName: "privacyPolicy"
                        onClicked: logic.openPrivacyPolicy()
                    }
                }
                Text {
                    objectName: "privacyError"
                    visible: logic.errorText !== ""
                    text: logic.errorText
                    color: Theme.colors.error
                    font.pixelSize: Theme.text.bodySmall
                }
                Row {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8
                    AppButton {
                        objectName: "privacyExit"
                        text: qsTrId("退出")
                        enabled: !logic.saving
                        buttonStyle: Theme.buttons.activityTextButtonStyle
                        onClicked: root.exitRequested()
                    }
                    AppButton {
                        objectName: "privacyAgree"
                        dialogDefault: true
                        text: qsTrId("同意")
                        enabled: !logic.saving
                        buttonStyle: Theme.buttons.schemeActivityButtonStyle
                        onClicked: logic.agree()
                    }
                }
            }
        }
    }
}
