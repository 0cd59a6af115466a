import QtQuick
import Savorlark

// "/splash": the brand gradient with the start picture, as the bootstrap screen shows it, so
// the hand-over from start-up is not visible.
Item {
    id: page
    objectName: "splashGradientPage"
    property string routeName
    property var routeArguments: ({})

    BootstrapBackground {
        anchors.fill: parent
    }
}
