import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// "反馈建议": the support contacts; after a failed start also the start-up error report, to
// copy or to send as a file (then the page has no way back).
Page {
    id: page
    objectName: "feedBackPager"
    property string routeName
    property var routeArguments: ({})
    property alias reportFileName: logic.reportFileName
    property alias reportText: logic.reportText
    property alias logic: logic

    FeedBackLogic {
        id: logic
        ports: ShellPorts
        info: InfoPorts
        links: Links
        clipboard: Clipboard
        sharing: Sharing
        dialogs: DialogKit
        telemetry: Telemetry
    }

    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar {
        title: qsTrId("反馈建议")
        showBack: !logic.hasReport
        onBack: Navigator.back()
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(600, scroll.width)
            x: (scroll.width - width) / 2
            spacing: 0

            Rectangle {
                objectName: "startupErrorPanel"
                visible: logic.hasReport
                Layout.fillWidth: true
                Layout.margins: 16
                implicitHeight: panel.implicitHeight + 32
                radius: 12
                color: Theme.colors.errorContainer
                RowLayout {
                    id: panel
                    anchors.fill: parent
                    anchors.margins: 16
                    spacing: 12
                    AssetIcon {
                        Layout.alignment: Qt.AlignTop
                        name: "error"
                        color: Theme.colors.onErrorContainer
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Text {
                            Layout.fillWidth: true
                            text: qsTrId("应用启动失败")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.colors.onErrorContainer
                            font.pixelSize: Theme.text.titleMedium
                            font.weight: 600
                        }
                        Text {
                            Layout.fillWidth: true
                            text: qsTrId("启动时发生异常。可以复制或发送错误文件给开发者，方便进一步处理。")
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: Theme.colors.onErrorContainer
                            font.pixelSize: Theme.text.bodyMedium
                        }
                    }
                }
            }
            MyItemRow {
                objectName: "copyError"
                visible: logic.hasReport
                Layout.fillWidth: true
                title: qsTrId("复制错误")
                iconPath: "assets/icons/content_copy.svg"
                forward: false
                dividerInset: 16
                onClicked: logic.copyError()
            }
            MyItemRow {
                objectName: "sendErrorFile"
                visible: logic.hasReport
                Layout.fillWidth: true
                title: qsTrId("发送错误文件")
                iconPath: "assets/icons/send.svg"
                forward: false
                dividerInset: 16
                onClicked: logic.sendErrorFile()
            }

            Text {
                Layout.fillWidth: true
                Layout.leftMargin: 16
                Layout.rightMargin: 16
                Layout.topMargin: 16
                text: qsTrId("一般24小时内会回复")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.bodySmall
            }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 8
                Text {
                    objectName: "emailText"
                    Layout.fillWidth: true
                    text: qsTrId("邮箱：%s").replace("%s", logic.supportEmail)
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    color: Theme.colors.onSurface
                    font.pixelSize: Theme.text.bodyLarge
                }
                RowLayout {
                    Layout.alignment: Qt.AlignRight
                    spacing: 8
                    AppButton {
                        objectName: "openMail"
                        text: qsTrId("打开")
                        buttonStyle: Theme.buttons.outlineButtonStyle
                        onClicked: logic.openMail()
                    }
                    AppButton {
                        objectName: "copyEmail"
                        text: qsTrId("复制")
                        buttonStyle: Theme.buttons.outlineButtonStyle
                        onClicked: logic.copyEmail()
                    }
                }
            }
            CommonDivider { Layout.fillWidth: true; Layout.topMargin: 8; height: 0.5 }
            RowLayout {
                objectName: "weChatRow"
                visible: logic.showWeChat
                Layout.fillWidth: true
                Layout.margins: 16
                spacing: 8
                Text {
                    Layout.fillWidth: true
                    text: qsTrId("微信号：%s").replace("%s", logic.weChatId)
                    textFormat: Text.PlainText
                    wrapMode: Text.WrapAnywhere
                    color: Theme.colors.onSurface
                    font.pixelSize: Theme.text.bodyLarge
                }
                AppButton {
                    objectName: "copyWeChat"
                    text: qsTrId("复制")
                    buttonStyle: Theme.buttons.outlineButtonStyle
                    onClicked: logic.copyWeChat()
                }
            }
            CommonDivider { visible: logic.showWeChat; Layout.fillWidth: true; height: 0.5 }
        }
    }
}
