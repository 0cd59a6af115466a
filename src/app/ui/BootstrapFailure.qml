import QtQuick
import QtQuick.Controls

// What the bootstrap screen shows under its picture when a start-up stage failed. Its texts
// stand as they are: the translation tables are not loaded yet.
Column {
    signal retry()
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
        onClicked: retry()
    }
}
