import QtQuick
import Savorlark

// The full-page load error view without an app bar.
Rectangle {
    property alias message: error.message
    property alias buttons: error.buttons
    color: Theme.colors.surface
    MyErrorWidget { id: error; anchors.fill: parent }
}
