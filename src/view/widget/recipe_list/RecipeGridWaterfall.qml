import QtQuick
import Savorlark

// The waterfall form of a recipe grid for an outer scroll view: the grid's columns with no
// spacing, each card at its natural height (cards with a line under them differ), row i in
// column i mod count. The recipes are copied when the grid builds.
Item {
    id: fall

    // Rows as objects of either row form (see RecipeGridCell), or a model to copy them from.
    property var recipes: []
    property var model: null
    property real itemWidth: 200
    property real windowWidth: Window.window ? Window.window.width : width
    property real textScale: Theme.textScale
    property real padding: 0
    // Makes the view under the card of a row index (a Component, or null for none).
    property var bottomBuilder: null
    property alias metrics: gridMetrics

    signal recipeClicked(string uid, point windowPos)
    signal recipeLongClicked(string uid, point windowPos)
    // A long press or right click opens the recipe's standard menu.
    onRecipeLongClicked: function(uid, windowPos) { recipeMenu.showRecipe(uid, windowPos) }

    RecipeContextMenu {
        id: recipeMenu
    }

    readonly property var rows: {
        if (!model)
            return recipes
        const out = []
        const n = model.count !== undefined ? model.count : model.rowCount()
        for (let i = 0; i < n; ++i)
            out.push(model.row ? model.row(i) : model.get(i))
        return out
    }

    RecipeGridMetrics {
        id: gridMetrics
        width: fall.width - 2 * fall.padding
        itemWidth: fall.itemWidth
        windowWidth: fall.windowWidth
        textScale: fall.textScale
    }

    implicitHeight: columns.implicitHeight + 2 * padding

    Row {
        id: columns
        x: fall.padding
        y: fall.padding
        spacing: 0

        Repeater {
            model: Math.max(1, gridMetrics.count)
            delegate: Column {
                id: column
                required property int index
                width: gridMetrics.cardWidth
                spacing: 0

                Repeater {
                    model: Math.max(0, Math.ceil((fall.rows.length - column.index) / Math.max(1, gridMetrics.count)))
                    delegate: RecipeGridCell {
                        id: card
                        required property int index
                        readonly property int rowIndex: index * Math.max(1, gridMetrics.count) + column.index
                        objectName: "waterfallCard"
                        row: fall.rows[rowIndex]
                        metrics: gridMetrics
                        bottomView: fall.bottomBuilder ? fall.bottomBuilder(rowIndex) : null
                        onClicked: (pos) => fall.recipeClicked(card.rowUid, pos)
                        onLongClicked: (pos) => fall.recipeLongClicked(card.rowUid, pos)
                    }
                }
            }
        }
    }
}
