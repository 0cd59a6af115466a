import QtQuick

// The screen shown while the start-up stages run, and with "启动失败" and "重试" when one
// failed. Its texts stand as they are: the translation tables are not loaded yet. It uses no
// layout module: the first frame would wait for it to load.
BootstrapBackground {
    id: screen
    objectName: "bootstrapScreen"
    property bool failed: false
    signal retry()

    // Made only when a stage failed, and by its address, so that the first frame neither lays
    // out texts (the fonts for their script would be looked up and loaded first) nor loads the
    // button's style parts.
    Loader {
        id: failure
        active: screen.failed
        anchors.top: screen.pictureBottom
        anchors.topMargin: 24
        anchors.horizontalCenter: parent.horizontalCenter
        source: "BootstrapFailure.qml"
    }
    Connections {
        target: failure.item
        function onRetry() { screen.retry() }
    }
}
