import QtQuick
import Savorlark

// A grid of recipe cards over a model with the roles uid, name, cover, starred and subText.
// The grid's sizes come from RecipeGridMetrics; every card of a build shares them.
GridView {
    id: grid

    property real itemWidth: 200
    property real windowWidth: Window.window ? Window.window.width : width
    property real textScale: 1.0
    property real padding: 0
    // Own scroll view sized to its content, for grids inside another scrolling page.
    property bool shrinkWrap: false
    property alias metrics: metrics

    signal recipeClicked(string uid, point windowPos)
    signal recipeLongClicked(string uid, point windowPos)

    RecipeGridMetrics {
        id: metrics
        width: grid.width - 2 * grid.padding
        itemWidth: grid.itemWidth
        windowWidth: grid.windowWidth
        textScale: grid.textScale
    }

    leftMargin: padding
    rightMargin: padding
    topMargin: padding
    bottomMargin: padding
    cellWidth: metrics.count > 0 ? (width - 2 * padding) / metrics.count : width
    cellHeight: metrics.cardHeight
    interactive: !shrinkWrap
    implicitHeight: shrinkWrap ? contentHeight + 2 * padding : 400
    clip: true
    cacheBuffer: cellHeight * 2
    reuseItems: true

    delegate: Item {
        id: cell
        required property string uid
        required property string name
        required property string cover
        required property bool starred
        required property string subText

        width: grid.cellWidth
        height: grid.cellHeight

        RecipeGridCard {
            name: cell.name
            subText: cell.subText
            recipeId: cell.uid
            imageUri: cell.cover
            isStarred: cell.starred
            showStar: cell.uid.length > 0
            cardWidth: metrics.cardWidth
            cardHeight: metrics.cardHeight
            imageHeight: metrics.imageHeight
            nameTitleMedium: metrics.nameIsTitleMedium
            onClicked: (pos) => grid.recipeClicked(cell.uid, pos)
            onLongClicked: (pos) => grid.recipeLongClicked(cell.uid, pos)
        }
    }
}
