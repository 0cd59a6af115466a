import QtQuick
import Savorlark

// The cards of a recipe grid, lent to its cells. Qt 6.4's GridView makes a new delegate for
// every cell that scrolls in (its reuseItems pools nothing), so a grid's delegate is a bare
// cell that takes a card here when it is made and gives it back when it goes: the cards, the
// costly part, are made once per grid and shown again with other rows.
//
// A card lies beside its cell on the stage (the view's content item), where the cell is, not
// inside it: the view takes a cell out of the window before the cell can give its card back,
// and a card taken out with it would lose its scene nodes and make them all again at its next
// cell. A card given back stays on the stage, hidden.
QtObject {
    id: pool

    // The cards' owner (their QObject parent), which outlives the cells.
    required property Item owner
    // The item the cells lie in: the cards lie there too, over them.
    required property Item stage
    property RecipeGridMetrics metrics
    // The colour the cards lie on (RecipeGridCard.ground).
    property color ground: "transparent"

    signal clicked(string uid, point windowPos)
    signal longClicked(string uid, point windowPos)

    property var free: []
    property bool sparesAsked: false
    readonly property int columns: Math.max(1, metrics ? metrics.count : 1)

    // A card shown where cell is, with the row of cell.model (the view's row object).
    function take(cell) {
        const card = free.length > 0 ? free.pop() : maker.createObject(owner, { parent: stage })
        card.cell = cell
        card.row = cell.model
        // Fewer than a row of spare cards: three rows more are made once the program is idle (at
        // the first screen, after a resize). A grid that scrolls makes the cells of a row before
        // it lets the last ones go, and a card made then is made in the middle of a scroll step.
        if (free.length < columns && !sparesAsked) {
            sparesAsked = true
            Qt.callLater(makeSpares)
        }
        return card
    }
    function makeSpares() {
        sparesAsked = false
        while (free.length < 3 * columns)
            free.push(maker.createObject(owner, { parent: stage }))
    }

    property Component maker: Component {
        RecipeGridCell {
            id: card
            objectName: "gridCard"
            property Item cell: null
            x: cell ? cell.x : 0
            y: cell ? cell.y : 0
            // Over the view's highlight, as the cells are.
            z: 1
            visible: cell !== null
            // Given back, a card keeps the row's values it shows (hidden), so the next row
            // changes them once.
            metrics: pool.metrics
            ground: pool.ground
            function giveBack() {
                cell = null
                pool.free.push(card)
            }
            onClicked: (pos) => pool.clicked(card.rowUid, pos)
            onLongClicked: (pos) => pool.longClicked(card.rowUid, pos)
        }
    }
}
