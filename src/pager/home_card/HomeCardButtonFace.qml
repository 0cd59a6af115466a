import QtQuick
import Savorlark

// What a `HomeCardRowButton` shows when nothing draws it for the button: the card button
// style's fill (none unless the style gives one), the keyboard ring and the picture. It fills
// the button it lies in.
Item {
    id: face
    property HomeCardRowLook look
    // The picture's address, from the look.
    property string iconSource
    property real iconSize: 24
    readonly property bool focused: parent ? parent.activeFocus : false
    anchors.fill: parent

    Rectangle {
        visible: face.focused || face.look.background.a > 0
        y: 4
        width: parent.width
        height: parent.height - 8
        radius: face.look.radius
        color: face.look.background
        border.width: face.focused ? 2 : 0
        border.color: face.look.foreground
    }
    Image {
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2
        width: face.iconSize
        height: face.iconSize
        sourceSize: Qt.size(face.iconSize, face.iconSize)
        asynchronous: true
        source: face.iconSource
    }
}
