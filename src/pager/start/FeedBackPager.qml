import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The feedback page until the account screens exist: the start-up error report, which the
// user copies or saves as a file to send it to us.
Page {
    id: page
    objectName: "feedBackPager"
    property alias reportFileName: logic.reportFileName
    property alias reportText: logic.reportText
    property alias logic: logic

    FeedBackLogic {
        id: logic
        ports: ShellPorts
    }

    background: Rectangle { color: Theme.colors.surface }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Text {
            text: qsTrId("意见反馈")
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.headlineSmall
        }
        Text {
            Layout.fillWidth: true
            visible: logic.reportText !== ""
            text: qsTrId("启动时发生错误，请把错误信息发送给我们")
            color: Theme.colors.onSurfaceVariant
            font.pixelSize: Theme.text.bodyMedium
            wrapMode: Text.Wrap
        }
        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: logic.reportText !== ""
            color: Theme.colors.surfaceContainerHighest
            radius: 8
            Flickable {
                id: reportView
                anchors.fill: parent
                anchors.margins: 12
                clip: true
                contentHeight: report.implicitHeight
                ScrollBar.vertical: ScrollBar {}
                TextEdit {
                    id: report
                    objectName: "reportText"
                    width: reportView.width
                    readOnly: true
                    selectByMouse: true
                    text: logic.reportText
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    color: Theme.colors.onSurface
                    font.pixelSize: Theme.text.bodySmall
                }
            }
        }
        Item {
            Layout.fillHeight: true
            visible: logic.reportText === ""
        }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            spacing: 8
            visible: logic.reportText !== ""
            AppButton {
                objectName: "copyError"
                text: qsTrId("复制错误")
                buttonStyle: Theme.buttons.activityTextButtonStyle
                onClicked: logic.copyError()
            }
            AppButton {
                objectName: "sendErrorFile"
                text: qsTrId("发送错误文件")
                buttonStyle: Theme.buttons.schemeActivityButtonStyle
                onClicked: logic.sendErrorFile()
            }
        }
    }
}
