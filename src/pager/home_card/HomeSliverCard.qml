import QtQuick
import Savorlark

// The frame of a home card. In the flat card list a card is several rows, so each row draws
// its slice of one rounded, outlined box: the top, a middle or the bottom (which adds the
// space below the card), or the whole box for a card of one row.
Item {
    id: root
    property string part: "whole"
    default property alias content: holder.data
    readonly property bool hasTop: part === "top" || part === "whole"
    readonly property bool hasBottom: part === "bottom" || part === "whole"
    readonly property bool isMiddle: !hasTop && !hasBottom
    readonly property real contentWidth: width - 24
    implicitHeight: holder.implicitHeight + (hasBottom ? 16 + 12 : 0)

    // A slice with corners: the rounded box reaches past the clip on the open side so only
    // this slice's corners show.
    Item {
        x: 12
        width: root.contentWidth
        height: root.height - (root.hasBottom ? 12 : 0)
        visible: !root.isMiddle
        clip: visible
        Rectangle {
            y: root.hasTop ? 0 : -30
            width: parent.width
            height: parent.height + (root.hasTop ? 0 : 30) + (root.hasBottom ? 0 : 30)
            radius: 14
            color: Theme.styles.surface1
            border.width: 1
            border.color: Theme.styles.cardSlideColor
        }
    }
    // A middle slice, most rows of a long card: its two sides and the fill between them,
    // plain boxes that need no clip and draw far quicker than an outlined rounded one.
    Rectangle {
        x: 12
        width: 1
        height: root.height
        visible: root.isMiddle
        color: Theme.styles.cardSlideColor
    }
    Rectangle {
        x: 13
        width: root.contentWidth - 2
        height: root.height
        visible: root.isMiddle
        color: Theme.styles.surface1
    }
    Rectangle {
        x: 12 + root.contentWidth - 1
        width: 1
        height: root.height
        visible: root.isMiddle
        color: Theme.styles.cardSlideColor
    }
    Column {
        id: holder
        x: 12
        width: root.contentWidth
    }
}
