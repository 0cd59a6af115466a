import QtQuick
import QtQuick.Controls
import Savorlark

// A grid of recipe cards with a scroll view of its own, over a model whose rows hold the
// grid's roles (uid, name, cover, starred, subText) or the state holders' (recipeId,
// recipeNameShow, coverUri, isStarred). The sizes come from RecipeGridMetrics; every card of
// a build shares them. RecipeGridSliver and RecipeGridWaterfall are the forms that sit in an
// outer scroll view.
GridView {
    id: grid

    property real itemWidth: 200
    property real windowWidth: Window.window ? Window.window.width : width
    property real textScale: Theme.textScale
    property real padding: 0
    // The opaque colour the grid lies on (its page's), when it is known: the cards' names are
    // drawn on it, the cheapest to scroll. Transparent: not known.
    property color ground: "transparent"
    // Own scroll view sized to its content, for grids inside another scrolling page.
    property bool shrinkWrap: false
    property alias metrics: gridMetrics

    signal recipeClicked(string uid, point windowPos)
    signal recipeLongClicked(string uid, point windowPos)
    // A long press or right click opens the recipe's standard menu.
    onRecipeLongClicked: function(uid, windowPos) { recipeMenu.showRecipe(uid, windowPos) }

    RecipeContextMenu {
        id: recipeMenu
    }

    RecipeGridMetrics {
        id: gridMetrics
        width: grid.width - 2 * grid.padding - grid.barRoom
        itemWidth: grid.itemWidth
        windowWidth: grid.windowWidth
        textScale: grid.textScale
    }

    // The scroll bar has a lane of its own beside the last column, never over its cards.
    readonly property real barRoom: interactive ? verticalBar.width : 0
    leftMargin: padding
    rightMargin: padding + barRoom
    topMargin: padding
    bottomMargin: padding
    cellWidth: gridMetrics.count > 0 ? (width - 2 * padding - barRoom) / gridMetrics.count : width
    cellHeight: gridMetrics.cardHeight
    interactive: !shrinkWrap
    implicitHeight: shrinkWrap ? contentHeight + 2 * padding : 400
    clip: true
    // One row made ahead at each edge, enough for its covers to decode before it shows; every
    // row more is walked and drawn-checked at each scroll step.
    cacheBuffer: cellHeight
    // It would pool nothing: the cards are lent by the pool below instead.
    reuseItems: false
    // The desktop's ways through a long grid: a scroll bar, the keys with the current card
    // shown while the grid has the keyboard, Enter opening it.
    activeFocusOnTab: interactive
    keyNavigationEnabled: true
    currentIndex: -1
    highlightMoveDuration: 0
    ScrollBar.vertical: ScrollBar {
        id: verticalBar
        policy: ScrollBar.AlwaysOn
        visible: grid.interactive && size < 1
    }
    Keys.onPressed: (event) => gridKeys.handle(event)
    DesktopListKeys {
        id: gridKeys
        view: grid
        onActivated: function(index) {
            const cell = grid.itemAtIndex(index)
            if (cell && cell.card)
                grid.recipeClicked(cell.card.rowUid, cell.mapToItem(null, cell.width / 2, cell.height / 2))
        }
    }
    highlight: FocusRing { target: grid; radius: 12 }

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
                ground: grid.ground
            }
        }
        onClicked: (uid, pos) => grid.recipeClicked(uid, pos)
        onLongClicked: (uid, pos) => grid.recipeLongClicked(uid, pos)
    }

    delegate: RecipeGridSlot {
        pool: cards
    }
}
