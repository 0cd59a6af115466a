import QtQuick
import QtQuick.Controls
import Savorlark

// Times an empty asynchronous step: the console and a snack bar get the whole milliseconds.
Page {
    objectName: "timeoutPager"
    property string routeName
    property var routeArguments: ({})
    background: Rectangle { color: Theme.colors.surface }
    header: MyAppBar { title: ""; onBack: Navigator.back() }

    function showTime() {
        const start = Date.now()
        Qt.callLater(function() {
            console.info("showTime " + Math.floor(Date.now() - start))
            DialogKit.showSnackBar(String(Math.floor(Date.now() - start)))
        })
    }

    Button {
        objectName: "timeoutRun"
        anchors.centerIn: parent
        highlighted: true
        text: "aa1"
        // As written, not in the style's capitals.
        font.capitalization: Font.MixedCase
        onClicked: showTime()
    }
}
