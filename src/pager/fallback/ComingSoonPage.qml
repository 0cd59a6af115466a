import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// Stands in for a named route whose screen is not built yet.
Page {
    id: page
    objectName: "comingSoonPage"
    property string routeName
    property var routeArguments: ({})

    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            ToolButton {
                objectName: "backButton"
                text: "‹"
                visible: Navigator.depth > 1
                onClicked: Navigator.back()
            }
            Item { Layout.fillWidth: true }
        }
    }

    Label {
        objectName: "comingSoonText"
        anchors.centerIn: parent
        text: qsTrId("功能正在开发中，即将推出")
        textFormat: Text.PlainText
    }
}
