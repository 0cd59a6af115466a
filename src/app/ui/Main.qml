import QtQuick
import QtQuick.Controls.Material
import QtQuick.Layouts

ApplicationWindow {
    id: window
    width: 1100
    height: 760
    minimumWidth: 400
    minimumHeight: 500
    visible: true
    title: "Savorlark"
    Material.theme: Material.Light
    Material.accent: Material.DeepOrange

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
}
