import QtQuick
import QtQuick.Controls
import Savorlark

// One recipe card: the cover with the name under it, or the name on a coloured tile when the
// recipe has no cover. Taps and long presses report the window position. Both forms are made
// once with the card and the one not in use is hidden, so a grid that reuses its cards while
// scrolling makes no items per row. The cover is decoded off the main thread at the size it is
// shown; the placeholder stands in its place until it is ready.
Item {
    id: card

    property string name
    property string imageUri
    property string subText
    property string recipeId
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
    readonly property bool hasCover: imageUri.length > 0
    readonly property real nameSize: nameTitleMedium ? Theme.text.titleMedium : Theme.text.titleSmall
    readonly property real bottomHeight: bottomLoader.item ? bottomLoader.height : 0
    // The cover's box, in whole pixels, so the picture decoded at this size is drawn one to one,
    // not scaled. The placeholder and the picture lie straight in the card, with no box item of
    // their own: every item of a card is one more node that each scroll step moves.
    readonly property real coverWidth: Math.floor(card.width - 8)
    readonly property real coverHeight: Math.floor(card.hasBottom ? card.imageHeight : card.height - nameLine.height - 6)

    signal clicked(point windowPos)
    signal longClicked(point windowPos)

    width: cardWidth
    height: !hasBottom ? cardHeight
                       : hasCover ? coverHeight + nameLine.height + bottomHeight
                                  : tile.height + (bottomLoader.item ? bottomHeight + 6 : 0) + 9

    Rectangle {
        id: placeholder
        objectName: "coverPlaceholder"
        x: 4
        width: card.coverWidth
        height: card.coverHeight
        visible: card.hasCover && cover.status !== Image.Ready
        color: Theme.styles.imageClick
    }
    // Straight through the picture provider: decoded on the compute pool at the box's size,
    // filling it, and a picture that fails comes back as the error glyph on the placeholder's
    // colour, so a missing cover logs nothing and looks like one loading. (A placeholder left
    // under every cover would cost each scroll step its edges' clipping.)
    Image {
        id: cover
        objectName: "cardCover"
        x: 4
        width: card.coverWidth
        height: card.coverHeight
        visible: card.hasCover
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize: Qt.size(width, height)
        source: card.hasCover && width > 0 && height > 0 ? ImageInfos.userCover(card.imageUri, width, height, placeholder.color).source : ""
        // A picture decoded at the box's size is drawn one to one and needs no filtering; a
        // filtered one is resampled at every frame of a scroll (rows lie at fractional offsets).
        readonly property bool oneToOne: implicitWidth > 0 && implicitHeight > 0 && Screen.devicePixelRatio === 1
                                         && Math.abs(Math.max(width / implicitWidth, height / implicitHeight) - 1) < 0.01
        smooth: !oneToOne
    }
    // The name under the cover, drawn once per name as a picture (see the tile's name). As wide
    // as the cover, with the text 3 in: the two then make one opaque block per card.
    RecipeNamePicture {
        id: nameLine
        objectName: "cardName"
        x: 4
        y: card.coverHeight
        topPadding: 2
        leftPadding: 3
        width: card.coverWidth
        height: implicitHeight
        visible: card.hasCover
        text: card.name
        // The controls' font, as the tile's name has it, at the name's size.
        font.family: tileName.font.family
        font.pixelSize: card.nameSize
        // Faded by its colour: an opacity would add a node of its own to every card.
        color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.54)
        ground: card.ground
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    Rectangle {
        id: tile
        x: 4
        width: card.width - 8
        height: card.hasBottom ? card.cardHeight * 2 / 3 : card.cardHeight - 9
        visible: !card.hasCover
        radius: 10
        color: Theme.colors.secondaryContainer

        // Always the name, even while the tile is hidden: a Text whose text never changes from
        // empty keeps watching the view's position, and then every scroll step walks the
        // whole grid's items to tell them.
        Label {
            id: tileName
            objectName: "tileName"
            anchors.fill: parent
            anchors.margins: 8
            text: card.name
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 3
            font.pixelSize: card.nameSize + 1
            color: Theme.colors.onSecondaryContainer
        }
        // Made only for a tile that has a line under its name (most have none; an empty Text
        // would watch the view's position, see above).
        Loader {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            anchors.margins: 4
            active: !card.hasCover && card.subText.length > 0
            sourceComponent: Label {
                objectName: "tileSubText"
                text: card.subText
                textFormat: Text.PlainText
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 3
                font.pixelSize: Theme.text.labelMedium
                color: Theme.colors.onSecondaryContainer
                opacity: 0.30
            }
        }
    }

    // The same view for every card of a grid, so a reused card keeps the one it made.
    Loader {
        id: bottomLoader
        x: 4
        y: card.hasCover ? nameLine.y + nameLine.height : tile.height
        width: card.width - 8
        // Hidden without a view, so most cards carry no node for it.
        visible: active
        active: card.hasBottom
        sourceComponent: card.bottomView
    }

    // 6 from the top and right of the cover or the tile (both span the card less 4 each side).
    RecipeStarBadge {
        x: card.width - 4 - 6 - width
        y: 6
        // Hidden while not starred, as most are: an empty item is still a node to move.
        visible: card.showStar && shown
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
