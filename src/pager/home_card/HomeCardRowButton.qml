import QtQuick
import QtQuick.Templates as T
import Savorlark

// The trailing button of a home card's recipe row, drawn as a card button with one picture.
// A long card makes a button per row it shows, so this one is a bare button whose colours,
// size and picture the page works out once for every row (`HomeCardRowLook`) rather than a
// styled button that works them out per row.
T.AbstractButton {
    id: control
    property HomeCardRowLook look
    // The picture's address, from the look.
    property string iconSource
    property real iconSize: 24

    implicitWidth: look.minWidth
    implicitHeight: look.minHeight + topInset + bottomInset
    topInset: 4
    bottomInset: 4
    padding: 8
    focusPolicy: Qt.StrongFocus

    contentItem: Item {
        Image {
            anchors.centerIn: parent
            width: control.iconSize
            height: control.iconSize
            sourceSize: Qt.size(control.iconSize, control.iconSize)
            asynchronous: true
            source: control.iconSource
        }
    }
    background: Rectangle {
        radius: control.look.radius
        color: control.look.background
        // The keyboard's place among the rows.
        border.width: control.visualFocus ? 2 : 0
        border.color: control.look.foreground
    }
}
