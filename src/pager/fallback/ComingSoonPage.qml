import QtQuick
import QtQuick.Controls
import Savorlark

// Stands in for a named route whose screen is not built yet.
Page {
    id: page
    objectName: "comingSoonPage"
    property string routeName
    property var routeArguments: ({})

    // The program's own app bar: its back glyph takes the theme's on-surface colour on the
    // surface, in dark mode too.
    header: MyAppBar {
        objectName: "comingSoonBar"
        showBack: Navigator.depth > 1
        onBack: Navigator.back()
    }

    Label {
        objectName: "comingSoonText"
        anchors.centerIn: parent
        text: qsTrId("功能正在开发中，即将推出")
        textFormat: Text.PlainText
    }
}
