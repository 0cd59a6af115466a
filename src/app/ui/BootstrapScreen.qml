import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The screen shown while the start-up stages run, and with "启动失败" and "重试" when one
// failed. Its texts stand as they are: the translation tables are not loaded yet.
BootstrapBackground {
    id: screen
    objectName: "bootstrapScreen"
    property bool failed: false
    signal retry()

    ColumnLayout {
        visible: screen.failed
        anchors.top: screen.pictureBottom
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 12

        Label {
            objectName: "bootstrapFailedText"
            Layout.alignment: Qt.AlignHCenter
            text: "启动失败"
            color: "white"
            font.pixelSize: 16
        }
        Button {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            text: "重试"
            highlighted: true
            onClicked: screen.retry()
        }
    }
}
