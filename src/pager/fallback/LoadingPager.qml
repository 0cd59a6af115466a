import QtQuick
import QtQuick.Controls
import Savorlark

// A page that only shows the loading view and runs its work once after it first shows.
Page {
    id: page
    objectName: "loadingPager"
    property alias work: logic.work
    property alias logic: logic

    LoadingLogic {
        id: logic
    }

    BusyIndicator {
        anchors.centerIn: parent
        running: true
    }

    Component.onCompleted: Qt.callLater(logic.start)
}
