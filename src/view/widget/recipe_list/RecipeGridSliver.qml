import QtQuick
import Savorlark

// A recipe grid as a section of an outer scroll view (a page's Flickable): as high as all its
// rows, yet only the cards in or near the outer view are made, so long sections stay cheap.
Item {
    id: sliver

    // The outer scroll view this section lies in; without one every row is laid out.
    property Flickable flickable: null
    property var model
    property real itemWidth: 200
    property real windowWidth: Window.window ? Window.window.width : width
    property real textScale: Theme.textScale
    property real padding: 0
    // The opaque colour the grid lies on (its page's), when it is known: the cards' names are
    // drawn on it, the cheapest to scroll. Transparent: not known.
    property color ground: "transparent"
    property alias metrics: gridMetrics
    // The cards, when they are lent by a pool shared with other sections (its cells' size must
    // be this grid's); none: the section's own.
    property RecipeGridCardPool cardPool: null
    // How many cards the model holds: the grid's count, or the model's own where the grid takes
    // in a change of the model only at its next layout (a list model changed in place), when
    // a section as high as the grid's count would give the grid no height to lay them out in.
    property int itemCount: grid.count
    readonly property int rowCount: gridMetrics.count > 0 ? Math.ceil(itemCount / gridMetrics.count) : 0

    signal recipeClicked(string uid, point windowPos)
    signal recipeLongClicked(string uid, point windowPos)
    // A long press or right click opens the recipe's standard menu, made at its first use: a
    // menu made with every section was a good part of what a section cost as it scrolled in.
    onRecipeLongClicked: function(uid, windowPos) {
        if (!recipeMenu)
            recipeMenu = menuComponent.createObject(sliver)
        recipeMenu.showRecipe(uid, windowPos)
    }
    property RecipeContextMenu recipeMenu: null
    Component {
        id: menuComponent
        RecipeContextMenu {}
    }

    RecipeGridMetrics {
        id: gridMetrics
        width: sliver.width - 2 * sliver.padding
        itemWidth: sliver.itemWidth
        windowWidth: sliver.windowWidth
        textScale: sliver.textScale
    }

    implicitHeight: rowCount * gridMetrics.cardHeight + 2 * padding

    // The part of this section inside the outer view, in this section's coordinates. The
    // outer contentY is read so the binding follows scrolling.
    readonly property real visibleTop: {
        if (!flickable || !flickable.contentItem)
            return 0
        const top = flickable.contentY - (sliver.y, sliver.mapToItem(flickable.contentItem, 0, 0).y)
        return Math.max(0, Math.min(top, height))
    }
    readonly property real visibleHeight: flickable ? Math.min(flickable.height, height) : height

    GridView {
        id: grid
        objectName: "sliverGrid"
        x: sliver.padding
        width: sliver.width - 2 * sliver.padding
        // The view covers only the visible stretch and shows the rows that belong there.
        y: sliver.padding + Math.min(sliver.visibleTop, Math.max(0, sliver.height - 2 * sliver.padding - height))
        height: Math.max(0, Math.min(sliver.visibleHeight, sliver.height - 2 * sliver.padding))
        // Cells of one size put no origin shift in: binding to originY as well fed the view's
        // own layout back into its position (a binding loop while scrolling).
        contentY: y - sliver.padding
        interactive: false
        model: sliver.model
        cellWidth: gridMetrics.count > 0 ? width / gridMetrics.count : width
        cellHeight: gridMetrics.cardHeight
        cacheBuffer: cellHeight

        // It would pool nothing: the cards are lent by the pool below instead.
        reuseItems: false

        delegate: RecipeGridSlot {
            pool: sliver.cardPool ? sliver.cardPool : cards
        }
    }

    RecipeGridCardPool {
        id: cards
        stage: grid.contentItem
        columns: gridMetrics.count
        cellWidth: grid.cellWidth
        cellHeight: grid.cellHeight
        card: Component {
            RecipeGridCell {
                objectName: "gridCard"
                metrics: gridMetrics
                ground: sliver.ground
            }
        }
        onClicked: (uid, pos) => sliver.recipeClicked(uid, pos)
        onLongClicked: (uid, pos) => sliver.recipeLongClicked(uid, pos)
    }
}
