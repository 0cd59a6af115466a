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
    readonly property real contentWidth: width - 24
    implicitHeight: holder.implicitHeight + (hasBottom ? 16 + 12 : 0)

    Item {
        x: 12
        width: root.contentWidth
        height: root.height - (root.hasBottom ? 12 : 0)
        clip: true
        Rectangle {
            // Reaches past the clip on the open sides so only this slice's corners show.
            y: root.hasTop ? 0 : -30
            width: parent.width
            height: parent.height + (root.hasTop ? 0 : 30) + (root.hasBottom ? 0 : 30)
            // A middle slice shows no corner: a plain box draws far quicker than a rounded one,
            // and most rows of a long card are middles.
            radius: root.hasTop || root.hasBottom ? 14 : 0
            color: Theme.styles.surface1
            border.width: 1
            border.color: Theme.styles.cardSlideColor
        }
    }
    Column {
        id: holder
        x: 12
        width: root.contentWidth
    }
}
