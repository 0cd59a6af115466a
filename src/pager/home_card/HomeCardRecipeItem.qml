import QtQuick
import Savorlark

// One recipe of a home card list: a 120 × 80 picture with rounded corners, the name, a
// relative date below it and a trailing control. Tap opens; long press or right click asks
// for the row's menu. A long card makes a handful of these and reuses them while it
// scrolls, so a row is a few plain items placed by hand, drawn with the page's look: a
// reused row only lays out its two texts again and asks for its cover, which is decoded off
// the main thread at its shown size. `inset` leaves room on both sides (a card's border).
Item {
    id: root
    property HomeCardRowLook look
    property string uid
    property string name
    property string cover
    property string subtitle
    property real inset: 0
    property alias trailing: trailingHolder.data
    signal clicked()
    signal contextRequested(point windowPosition)
    width: parent ? parent.width : 0
    implicitHeight: 80 + 16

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

    // Also the placeholder while the cover is decoded.
    Rectangle {
        objectName: "coverPlaceholder"
        x: root.inset + 16
        y: 8
        width: 120
        height: 80
        radius: 12
        visible: coverImage.status !== Image.Ready
        color: root.look.placeholder
    }
    Image {
        id: coverImage
        objectName: "recipeItemCover"
        x: root.inset + 16
        y: 8
        width: 120
        height: 80
        visible: status === Image.Ready
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize: Qt.size(120, 80)
        // A cover that cannot be read comes back as the error glyph on the placeholder's
        // colour, so it looks like one still loading rather than a glyph on the bare card.
        source: root.cover.length > 0 ? ImageInfos.userCover(root.cover, 120, 80, root.look.placeholder).source : ""
    }
    // The name and the date as one block centred beside the picture.
    Text {
        id: nameText
        objectName: "recipeItemName"
        x: root.inset + 16 + 120 + 12
        y: 8 + (80 - height - (subtitleText.visible ? 4 + subtitleText.height : 0)) / 2
        width: Math.max(0, trailingHolder.x - 12 - x)
        text: root.name
        textFormat: Text.PlainText
        elide: Text.ElideRight
        maximumLineCount: 2
        wrapMode: Text.Wrap
        font: root.look.nameFont
        color: root.look.nameColor
    }
    Text {
        id: subtitleText
        x: nameText.x
        y: nameText.y + nameText.height + 4
        width: nameText.width
        visible: root.subtitle.length > 0
        text: root.subtitle
        textFormat: Text.PlainText
        elide: Text.ElideRight
        font: root.look.subtitleFont
        color: root.look.subtitleColor
    }
    // Sized by the control it holds.
    Item {
        id: trailingHolder
        readonly property Item control: children.length > 0 ? children[0] : null
        x: root.width - root.inset - 16 - width
        y: 8 + (80 - height) / 2
        width: control ? control.width : 0
        height: control ? control.height : 0
    }
}
