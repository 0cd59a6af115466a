import QtQuick
import Savorlark

// The trailing button of a home card's recipe row, drawn as a card button with one picture.
// A long card makes a button per row it shows, so this one is three plain items whose
// colours, size and picture the page works out once for every row (`HomeCardRowLook`)
// rather than a styled control that works them out per row. Tab reaches it, Space and
// Enter press it, and its ring shows while the keyboard is on it; `activated` is its press.
MouseArea {
    id: control
    property HomeCardRowLook look
    // The picture's address, from the look.
    property string iconSource
    property real iconSize: 24
    signal activated()

    width: look.minWidth
    height: look.minHeight + 8
    activeFocusOnTab: true
    onClicked: control.activated()
    Keys.onSpacePressed: control.activated()
    Keys.onReturnPressed: control.activated()
    Keys.onEnterPressed: control.activated()
    Accessible.role: Accessible.Button
    Accessible.focusable: true
    Accessible.onPressAction: control.activated()

    // Draws nothing unless the style gives the button a colour or the keyboard is on it.
    Rectangle {
        visible: control.activeFocus || control.look.background.a > 0
        y: 4
        width: parent.width
        height: parent.height - 8
        radius: control.look.radius
        color: control.look.background
        border.width: control.activeFocus ? 2 : 0
        border.color: control.look.foreground
    }
    Image {
        x: (parent.width - width) / 2
        y: (parent.height - height) / 2
        width: control.iconSize
        height: control.iconSize
        sourceSize: Qt.size(control.iconSize, control.iconSize)
        asynchronous: true
        source: control.iconSource
    }
}
