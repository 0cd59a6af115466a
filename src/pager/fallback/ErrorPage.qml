import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// Stands in for a part of the screen that failed. Its texts stand as they are.
Page {
    id: page
    objectName: "errorPage"
    property alias errorText: logic.errorText
    property alias stackTrace: logic.stackTrace
    property alias logic: logic

    ErrorPageLogic {
        id: logic
        ports: ShellPorts
        sharing: Sharing
    }

    ColumnLayout {
        anchors.centerIn: parent
        width: Math.min(parent.width - 32, 600)
        spacing: 12

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "⚠"
            color: "red"
            font.pixelSize: 60
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "发生错误"
            font.pixelSize: 24
            font.bold: true
        }
        Label {
            Layout.fillWidth: true
            text: "请发送错误数据给我们，我们会帮你处理"
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
        }
        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            spacing: 12
            Button {
                objectName: "contactButton"
                text: "查看联系方式"
                onClicked: Navigator.openPage(Qt.resolvedUrl("../start/FeedBackPager.qml"), {})
            }
            Button {
                objectName: "sendButton"
                text: "发送"
                onClicked: logic.send()
            }
        }
    }
}
