import QtQuick
import Savorlark

// One recipe of a home card list: a 120 × 80 picture with rounded corners, the name, a
// relative date below it and a trailing control. Tap opens; long press or right click asks
// for the row's menu. A long card makes a handful of these and reuses them while it
// scrolls, so the row is one picture (`HomeCardRowPicture`) drawn with the page's look, with
// a bare target for its trailing button on it: a reused row draws its picture again and asks
// for its cover, which is decoded off the main thread at its shown size. `inset` puts the row
// on a card whose outline lies that far in from each side; without it the row lies on the page.
// A trailing button whose picture the row draws (`iconSource`) is a bare `HomeCardRowButton`;
// any other trailing control draws itself.
HomeCardRowPicture {
    id: root
    objectName: "homeCardRecipe"
    property string uid
    property string cover
    signal clicked()
    signal contextRequested(point windowPosition)
    width: parent ? parent.width : 0

    // A cover that cannot be read comes back as the error glyph on the placeholder's colour, so
    // it looks like one still loading rather than a glyph on the bare card.
    coverSource: cover.length > 0 ? ImageInfos.userCover(cover, 120, 80, look.placeholder).source : ""
    Accessible.role: Accessible.ListItem
    Accessible.name: name

    // The keyboard's way: a Tab stop, Enter or Space opens, the Menu key asks for the menu.
    activeFocusOnTab: true
    Keys.onPressed: function(event) {
        if (DesktopKeys.activates(event.key, event.modifiers))
            root.clicked()
        else if (DesktopKeys.asksMenu(event.key, event.modifiers))
            root.contextRequested(root.mapToItem(null, root.width / 2, root.height / 2))
        else
            return
        event.accepted = true
    }
    FocusRing {
        target: root
        anchors.fill: parent
        anchors.margins: 2
    }

    // The tap, the long press and the right click in one handler.
    TapHandler {
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onTapped: function(eventPoint, button) {
            if (button === Qt.RightButton)
                root.contextRequested(root.mapToItem(null, eventPoint.position))
            else
                root.clicked()
        }
        onLongPressed: root.contextRequested(root.mapToItem(null, point.position))
    }
}
