import QtQuick
import QtQuick.Controls

// The screen shown while the start-up stages run, and with "启动失败" and "重试" when one
// failed. Its texts stand as they are: the translation tables are not loaded yet. It uses no
// layout module: the first frame would wait for it to load.
BootstrapBackground {
    id: screen
    objectName: "bootstrapScreen"
    property bool failed: false
    signal retry()

    // Made only when a stage failed: texts in the first frame would have the fonts for
    // their script looked up and loaded before it.
    Loader {
        active: screen.failed
        anchors.top: screen.pictureBottom
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        sourceComponent: Column {
            spacing: 12

            Label {
                objectName: "bootstrapFailedText"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "启动失败"
                color: "white"
                font.pixelSize: 16
            }
            Button {
                objectName: "retryButton"
                anchors.horizontalCenter: parent.horizontalCenter
                text: "重试"
                highlighted: true
                onClicked: screen.retry()
            }
        }
    }
}
