import QtQuick
import QtQuick.Controls.Material
import Savorlark

// The blocking loading dialog: a white loading view in a 200 × 200 area, the handle's progress
// line under it when there is one, "取消" only when asked for; back and barrier taps leave it.
Item {
    id: root
    property int routeId: -1
    property var host
    property bool showCancel: false
    property QtObject invoker: null
    property LoadingDialogHandle handle: null
    anchors.fill: parent

    Item {
        objectName: "loadingDialog"
        anchors.centerIn: parent
        width: 200
        height: 200
        Column {
            anchors.centerIn: parent
            spacing: 32
            PagerLoading {
                width: 64
                height: 64
                anchors.horizontalCenter: parent.horizontalCenter
                color: "white"
            }
            Text {
                objectName: "loadingProgress"
                visible: text.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                text: root.handle ? root.handle.progressText : ""
                color: "white"
                font.pixelSize: Theme.text.bodyMedium
            }
            Button {
                objectName: "loadingCancel"
                visible: root.showCancel
                flat: true
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("取消")
                font.pixelSize: Theme.text.labelLarge
                Material.foreground: "white"
                onClicked: if (root.invoker) root.invoker.cancel()
            }
        }
    }
}
