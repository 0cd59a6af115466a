import QtQuick
import QtQuick.Controls.Material
import Savorlark

// The program's window: the bootstrap screen from the first frame, the app root with its
// page stack once the start-up stages have succeeded.
ApplicationWindow {
    id: window
    objectName: "mainWindow"
    width: 1100
    height: 760
    minimumWidth: 400
    minimumHeight: 500
    visible: true
    title: "Savorlark"
    Material.theme: Material.Light
    Material.accent: Material.DeepOrange

    Loader {
        id: appRoot
        objectName: "appRoot"
        anchors.fill: parent
        active: Bootstrap.isReady
        sourceComponent: AppNavigatorHost {
            initialRoute: "/splash"
            // Every page takes the user's text size when they chose one.
            font: rootLogic.scaledFont(window.font)
        }
    }

    AppRootLogic {
        id: rootLogic
    }

    BootstrapScreen {
        anchors.fill: parent
        visible: !Bootstrap.isReady
        failed: Bootstrap.isFailed
        onRetry: Bootstrap.start()
    }

    Shortcut {
        sequences: [StandardKey.Back, "Escape"]
        onActivated: Navigator.back()
    }
    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.BackButton
        onClicked: Navigator.back()
    }
}
