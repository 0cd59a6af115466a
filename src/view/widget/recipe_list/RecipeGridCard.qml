import QtQuick
import QtQuick.Controls
import Savorlark

// One recipe card: the cover with the name under it, or the name on a coloured tile when the
// recipe has no cover. Taps and long presses report the window position. Both forms are made
// once with the card and the one not in use is hidden, so a grid that reuses its cards while
// scrolling makes no items per row. The cover is decoded off the main thread at the size it is
// shown; the placeholder colour stands in its place until it is ready. Its texts (name,
// imageUri, subText, recipeId, tileText) and hasCover are held in C++ (RecipeCardBase).
RecipeCardBase {
    id: card

    property bool isStarred: false
    property bool showStar: true
    property real cardWidth: 200
    property real cardHeight: 200
    property real imageHeight: 184
    property bool nameTitleMedium: false
    // The opaque colour the card lies on, when its grid knows it: the name is then drawn on it
    // as an opaque picture, which a scroll step draws as a plain copy. Transparent: unknown.
    property color ground: "transparent"
    // The view under the card (food or tag line); with one the card takes its natural height.
    property Component bottomView: null
    readonly property bool hasBottom: bottomView !== null
    // The cover could not be read: its box shows the error state.
    readonly property bool broken: hasCover && picture.broken
    readonly property real nameSize: nameTitleMedium ? Theme.text.titleMedium : Theme.text.titleSmall
    readonly property real bottomHeight: bottomLoader.item ? bottomLoader.height : 0
    // The cover's width in whole pixels, so the picture decoded at its size is drawn one to one.
    readonly property real coverWidth: Math.floor(card.width - 8)

    signal clicked(point windowPos)
    signal longClicked(point windowPos)

    width: cardWidth
    height: !hasBottom ? cardHeight
                       : hasCover ? picture.height + bottomHeight
                                  : tile.height + (bottomLoader.item ? bottomHeight + 6 : 0) + 9

    // The cover and the name under it as one opaque picture, put together off the main thread
    // (see RecipeCardPicture): one scene node per card for each scroll step to move and draw.
    // The cover is decoded at its box's size through the picture provider; until it is there
    // the box shows the placeholder colour, with the name already under it, and a cover that
    // fails shows the error glyph on that colour. As wide as the cover, the name 3 in.
    RecipeCardPicture {
        id: picture
        objectName: "cardCover"
        x: 4
        width: card.coverWidth
        // Without a view under it the cover takes what the name line leaves of the card (no
        // text is measured on the main thread); with one, the cover is as high as the grid's
        // pictures and the card follows the name line's height.
        height: card.hasBottom ? implicitHeight : card.height - 6
        coverHeight: card.hasBottom ? Math.floor(card.imageHeight) : -1
        visible: card.hasCover
        source: card.imageUri
        // Empty on a tile, which shows its own name: nothing is drawn for it.
        text: card.hasCover ? card.name : ""
        topPadding: 2
        leftPadding: 3
        // The controls' font, as the tile's name has it, at the name's size.
        font.family: tile.font.family
        font.pixelSize: card.nameSize
        // Faded by its colour: an opacity would add a node of its own to every card.
        color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.54)
        ground: card.ground
        placeholderColor: Theme.styles.imageClick
        // The star is drawn into the picture too, in the badge's colours (see RecipeStarBadge).
        starred: card.showStar && badge.shown
        starColor: Theme.colors.primary
        badgeColor: Qt.rgba(Theme.colors.primaryContainer.r, Theme.colors.primaryContainer.g, Theme.colors.primaryContainer.b, 0.84)
        Accessible.role: Accessible.Graphic
        Accessible.name: card.name
        Accessible.description: starred ? badge.starLabel : ""
    }

    // A cover that cannot be read: the error state over its box, on the placeholder's colour.
    Loader {
        objectName: "cardCoverFailure"
        x: picture.x
        width: picture.width
        height: picture.shownBoxHeight
        active: card.hasCover && picture.broken
        // Hidden while inactive, as most are: an empty item is still a node to move.
        visible: active
        sourceComponent: Component {
            Rectangle {
                color: picture.placeholderColor
                PictureLoadError { anchors.fill: parent; onRetry: picture.reload() }
            }
        }
    }

    // The tile without a cover: its box, name and line under it as one node of the software
    // renderer (see RecipeCardTile), laid out once per text and kept. Other renderers show the
    // same as a box and labels instead.
    RecipeCardTile {
        id: tile
        objectName: "tile"
        x: 4
        width: card.width - 8
        height: card.hasBottom ? card.cardHeight * 2 / 3 : card.cardHeight - 9
        visible: !card.hasCover
        radius: 10
        color: Theme.colors.secondaryContainer
        ground: card.ground
        padding: 8
        subPadding: 4
        maximumLineCount: 3
        text: card.tileText
        subText: card.subText
        font.pixelSize: card.nameSize + 1
        subFont.pixelSize: Theme.text.labelMedium
        textColor: Theme.colors.onSecondaryContainer
        subTextOpacity: 0.30
        Accessible.role: Accessible.StaticText
        Accessible.name: card.tileText

        Loader {
            anchors.fill: parent
            active: !tile.painted && !card.hasCover
            visible: active
            sourceComponent: Rectangle {
                radius: tile.radius
                color: tile.color

                Label {
                    anchors.fill: parent
                    anchors.margins: tile.padding
                    text: card.tileText
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.Wrap
                    elide: Text.ElideRight
                    maximumLineCount: tile.maximumLineCount
                    font: tile.font
                    color: tile.textColor
                }
                Label {
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: tile.subPadding
                    visible: card.hasSubText
                    text: card.hasSubText ? card.subText : " "
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    maximumLineCount: 3
                    font: tile.subFont
                    color: tile.textColor
                    opacity: tile.subTextOpacity
                }
            }
        }
    }

    // The same view for every card of a grid, so a reused card keeps the one it made.
    Loader {
        id: bottomLoader
        x: 4
        y: card.hasCover ? picture.y + picture.height : tile.height
        width: card.width - 8
        // Hidden without a view, so most cards carry no node for it.
        visible: active
        active: card.hasBottom
        sourceComponent: card.bottomView
    }

    // 6 from the top and right of the tile (which spans the card less 4 each side). A cover
    // draws the star itself; the badge then only follows the recipe's star, hidden.
    RecipeStarBadge {
        id: badge
        x: card.width - 4 - 6 - width
        y: 6
        // Hidden while not starred, as most are: an empty item is still a node to move.
        visible: card.showStar && shown && !card.hasCover
        recipeId: card.recipeId
        isStarred: card.isStarred
    }

    TapHandler {
        acceptedButtons: Qt.LeftButton
        onTapped: (eventPoint) => card.clicked(card.mapToItem(null, eventPoint.position))
        onLongPressed: card.longClicked(card.mapToItem(null, point.position))
    }
    TapHandler {
        acceptedButtons: Qt.RightButton
        onPressedChanged: if (pressed) card.longClicked(card.mapToItem(null, point.position))
    }
}
