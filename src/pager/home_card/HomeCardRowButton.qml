import QtQuick
import Savorlark

// A card button of the home cards with one picture, as a bare target: its size is the card
// button style's (`HomeCardRowLook`), Tab reaches it, Space and Enter press it, and
// `activated` is its press. What it shows is drawn by what it lies on: a recipe row draws the
// picture and the keyboard ring in its own picture, a card's title gives it a
// `HomeCardButtonFace`.
MouseArea {
    id: control
    property HomeCardRowLook look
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
}
