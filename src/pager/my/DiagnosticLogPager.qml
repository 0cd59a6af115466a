import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// "本地诊断日志": the switch of the local diagnostic log, its export as a bundle and its
// deletion; empty when the log was never started.
Page {
    id: page
    objectName: "diagnosticLogPager"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic

    DiagnosticLogLogic {
        id: logic
        info: InfoPorts
        dialogs: DialogKit
        sharing: Sharing
        telemetry: Telemetry
    }

    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar {
        title: qsTrId("本地诊断日志")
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
            visible: logic.present
            width: Math.min(600, scroll.width)
            x: (scroll.width - width) / 2
            spacing: 0

            Text {
                Layout.fillWidth: true
                Layout.margins: 16
                text: qsTrId("仅记录脱敏后的错误与状态，最多约2MB并保留14天；不记录菜谱正文、密码、令牌或完整请求响应。")
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: Theme.colors.onSurfaceVariant
                font.pixelSize: Theme.text.bodySmall
            }
            MyItemRow {
                objectName: "diagnostic-log-enabled"
                Layout.fillWidth: true
                enabled: !logic.busy
                title: qsTrId("记录本地诊断日志")
                iconPath: "assets/icons/description.svg"
                dividerInset: 16
                forward: false
                onClicked: logic.switchLog(!logic.logEnabled)
                trailing: PlatformSwitch {
                    objectName: "diagnosticLogSwitch"
                    enabled: !logic.busy
                    // Shows the log's flag: the old one when switching failed.
                    value: logic.logEnabled
                    onSwitched: newValue => logic.switchLog(newValue)
                }
            }
            MyItemRow {
                objectName: "diagnostic-log-export"
                Layout.fillWidth: true
                enabled: !logic.busy
                title: qsTrId("预览并导出诊断包")
                iconPath: "assets/icons/share.svg"
                dividerInset: 16
                onClicked: logic.exportBundle()
            }
            MyItemRow {
                objectName: "diagnostic-log-clear"
                Layout.fillWidth: true
                enabled: !logic.busy
                title: qsTrId("清理诊断日志")
                iconPath: "assets/icons/delete_outline.svg"
                dividerInset: 16
                onClicked: logic.clearLog()
            }
            CommonDivider { Layout.fillWidth: true; height: 0.5 }
        }
    }
}
