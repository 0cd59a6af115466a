import QtQuick
import Savorlark

// The frame of a home card. In the flat card list a card is several rows, so each row draws
// its slice of one rounded, outlined box: the top, a middle or the bottom (which adds the
// space below the card), or the whole box for a card of one row.
// In the card list the sides and fill of every card are one box behind the rows
// (`underlaid`): a middle slice then draws nothing, and the other slices cover that box
// with the page's colour where no card is before drawing their corners.
Item {
    id: root
    property string part: "whole"
    property bool underlaid: false
    // The colours, worked out once for the page; the theme's own without one.
    property HomeCardRowLook look: null
    readonly property color fill: look ? look.cardFill : Theme.styles.surface1
    readonly property color line: look ? look.cardLine : Theme.styles.cardSlideColor
    default property alias content: holder.data
    readonly property bool hasTop: part === "top" || part === "whole"
    readonly property bool hasBottom: part === "bottom" || part === "whole"
    readonly property bool isMiddle: !hasTop && !hasBottom
    readonly property real contentWidth: width - 24
    implicitHeight: holder.implicitHeight + (hasBottom ? 16 + 12 : 0)

    Rectangle {
        x: 12
        width: root.contentWidth
        height: root.height
        visible: root.underlaid && !root.isMiddle
        color: root.look ? root.look.pageFill : Theme.colors.surface
    }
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
            color: root.fill
            border.width: 1
            border.color: root.line
        }
    }
    // A middle slice on its own: its two sides and the fill between them, plain boxes that
    // need no clip and draw far quicker than an outlined rounded one. Made only for such a
    // slice: in the card list every middle slice lies on the box behind the rows.
    Loader {
        active: root.isMiddle && !root.underlaid
        x: 12
        width: root.contentWidth
        height: root.height
        sourceComponent: Item {
            Rectangle {
                width: 1
                height: parent.height
                color: root.line
            }
            Rectangle {
                x: 1
                width: parent.width - 2
                height: parent.height
                color: root.fill
            }
            Rectangle {
                x: parent.width - 1
                width: 1
                height: parent.height
                color: root.line
            }
        }
    }
    Column {
        id: holder
        x: 12
        width: root.contentWidth
    }
}
