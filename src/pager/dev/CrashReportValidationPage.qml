import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Savorlark

// Proves that crash monitoring reaches its service: its state, and test events by kind.
Page {
    id: page
    objectName: "crashReportValidationPage"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }
    font.capitalization: Font.MixedCase
    header: MyAppBar { title: qsTrId("崩溃上报验证"); onBack: Navigator.back() }

    CrashReportValidationLogic {
        id: logic
        ports: DevPorts
    }

    component Heading: Text {
        Layout.fillWidth: true
        Layout.topMargin: 8
        color: Theme.colors.onSurface
        font.pixelSize: Theme.text.titleSmall
        font.weight: 600
    }

    Flickable {
        id: scroll
        anchors.fill: parent
        contentHeight: column.implicitHeight + 32
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}
        ColumnLayout {
            id: column
            x: 16
            y: 16
            width: Math.min(720, scroll.width - 32)
            spacing: 8
            Rectangle {
                Layout.fillWidth: true
                implicitHeight: card.implicitHeight + 24
                radius: 12
                color: "transparent"
                border.color: Theme.colors.outlineVariant
                ColumnLayout {
                    id: card
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 4
                    Text {
                        objectName: "crashStatus"
                        Layout.fillWidth: true
                        text: logic.statusLine
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: Theme.colors.onSurface
                        font.weight: 600
                    }
                    Repeater {
                        model: logic.configurationLines
                        delegate: Text {
                            required property string modelData
                            Layout.fillWidth: true
                            text: modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.WrapAnywhere
                            color: Theme.colors.onSurfaceVariant
                        }
                    }
                    Text {
                        Layout.fillWidth: true
                        text: qsTrId("本验证版仅发送错误事件；性能追踪、会话、日志、截图、视图层级、ANR/App Hang 和默认 PII 均已关闭。")
                        wrapMode: Text.Wrap
                        color: Theme.colors.onSurfaceVariant
                        font.pixelSize: Theme.text.bodySmall
                    }
                }
            }
            Heading { text: qsTrId("安全测试") }
            Flow {
                Layout.fillWidth: true
                spacing: 8
                Button { objectName: "crashMessage"; enabled: logic.canReport; text: qsTrId("发送测试消息"); onClicked: logic.sendMessage() }
                Button { objectName: "crashHandled"; enabled: logic.canReport; text: qsTrId("手动上报已处理异常"); onClicked: logic.sendHandledException() }
                Button { objectName: "crashFramework"; enabled: logic.canReport; text: qsTrId("触发框架错误"); onClicked: logic.raiseFrameworkError() }
                Button { objectName: "crashAsync"; enabled: logic.canReport; text: qsTrId("触发未处理异步异常"); onClicked: logic.raiseAsyncError() }
            }
            Heading { text: qsTrId("进程终止测试") }
            Text {
                Layout.fillWidth: true
                text: qsTrId("原生崩溃会立即终止 App。崩溃事件通常要在下次启动后由 SDK 发送；请先完成前面的安全测试。")
                wrapMode: Text.Wrap
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.bodySmall
            }
            Button {
                objectName: "crashNative"
                // This build's crash client has no native part, so the request could do nothing.
                enabled: logic.canCrash
                Material.accent: Theme.colors.error
                highlighted: true
                text: qsTrId("触发原生崩溃")
            }
            Heading { text: qsTrId("最近结果") }
            TextEdit {
                objectName: "crashResult"
                Layout.fillWidth: true
                readOnly: true
                selectByMouse: true
                wrapMode: TextEdit.Wrap
                textFormat: TextEdit.PlainText
                text: logic.result
                color: Theme.colors.onSurface
            }
        }
    }
}
