import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts
import Savorlark

ApplicationWindow {
    id: window
    width: 1100
    height: 760
    minimumWidth: 400
    minimumHeight: 500
    visible: true
    title: "Savorlark"
    // Set by the host: the developer route ("/dev" opens the component gallery) and the
    // self-test, which draws the gallery once as well.
    property string startRoute: ""
    property bool selfTest: false
    // The theme in force feeds the Material style.
    Material.theme: Theme.isDark ? Material.Dark : Material.Light
    Material.primary: Theme.colors.primary
    Material.accent: Theme.colors.primary
    Material.background: Theme.colors.surface
    Material.foreground: Theme.colors.onSurface
    color: Theme.colors.surface
    font.pixelSize: Theme.text.bodyMedium

    ColumnLayout {
        anchors.centerIn: parent
        spacing: 12

        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Savorlark"
            font.pixelSize: 32
            font.weight: Font.DemiBold
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: qsTr("菜谱本")
            opacity: 0.7
        }
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: true
        }
    }

    Loader {
        objectName: "devRoute"
        anchors.fill: parent
        active: window.startRoute === "/dev" || window.selfTest
        source: "qrc:/qt/qml/Savorlark/pager/dev/KitGalleryPage.qml"
    }

    DialogOverlay {
        z: 100
    }
}
