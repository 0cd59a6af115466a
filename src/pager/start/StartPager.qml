import QtQuick
import Savorlark

// "/splash": the brand gradient with the start picture, as the bootstrap screen shows it, so
// the hand-over from start-up is not visible. After its first frame it runs the start
// sequence, which leaves for the main window, the sign-in page or the feedback page.
Item {
    id: page
    objectName: "startPager"
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic

    StartPagerLogic {
        id: logic
        page: page
        ports: ShellPorts
        dialogs: DialogKit
        telemetry: Telemetry
    }

    BootstrapBackground {
        anchors.fill: parent
    }

    // The sequence starts once the page is up (after its first frame is scheduled).
    Component.onCompleted: Qt.callLater(logic.start)
}
