import QtQuick
import Savorlark

// The cards of a recipe grid, lent to its cells. Qt 6.4's GridView makes a new delegate for
// every cell that scrolls in (its reuseItems pools nothing), so a grid's delegate is a bare
// cell that takes a card here when it is made and gives it back when it goes: the cards, the
// costly part, are made once per grid and shown again with other rows.
QtObject {
    id: pool

    // The cards' owner (their QObject parent), which outlives the cells.
    required property Item owner
    property RecipeGridMetrics metrics

    signal clicked(string uid, point windowPos)
    signal longClicked(string uid, point windowPos)

    property var free: []

    // A card shown in cell, with the row of cell.row.
    function take(cell) {
        const card = free.length > 0 ? free.pop() : maker.createObject(owner)
        card.cell = cell
        card.parent = cell
        return card
    }

    property Component maker: Component {
        RecipeGridCell {
            id: card
            objectName: "gridCard"
            property Item cell: null
            row: cell && cell.row ? cell.row : ({})
            metrics: pool.metrics
            function giveBack() {
                cell = null
                parent = null
                pool.free.push(card)
            }
            onClicked: (pos) => pool.clicked(card.rowUid, pos)
            onLongClicked: (pos) => pool.longClicked(card.rowUid, pos)
        }
    }
}
