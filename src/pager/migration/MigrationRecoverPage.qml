import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The recovery page of the migration: the stored version-1 uid, marking the move done and
// two data exports for support.
Page {
    id: page

    signal back()

    property alias logic: logic

    MigrationRecoverLogic {
        id: logic
        ports: ShellPorts
    }

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                text: "‹"
                onClicked: page.back()
            }
            Label {
                Layout.fillWidth: true
                text: "迁移异常处理"
            }
        }
    }

    ScrollView {
        anchors.fill: parent

        ColumnLayout {
            width: page.width

            Label {
                objectName: "uidLabel"
                Layout.alignment: Qt.AlignHCenter
                text: logic.uidText
                textFormat: Text.PlainText
            }
            Button {
                objectName: "markDoneButton"
                flat: true
                text: "清理已迁移的内容"
                onClicked: logic.markDone()
            }
            Button {
                objectName: "shareV1Button"
                flat: true
                text: "上传老数据库的数据"
                onClicked: logic.shareV1Data()
            }
            Button {
                objectName: "shareAllButton"
                flat: true
                text: "上传所有数据"
                onClicked: logic.shareAllData()
            }
        }
    }
}
