import QtQuick
import QtQuick.Controls
import Savorlark

// One recipe card: the cover with the name under it, or the name on a coloured tile when the
// recipe has no cover. Taps and long presses report the window position. Only the form in use
// is made, and one star badge serves both, so long grids make few items per card.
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
    // The view under the card (food or tag line); with one the card takes its natural height.
    property Component bottomView: null
    readonly property bool hasBottom: bottomView !== null
    readonly property bool hasCover: imageUri.length > 0
    readonly property real nameSize: nameTitleMedium ? Theme.text.titleMedium : Theme.text.titleSmall

    signal clicked(point windowPos)
    signal longClicked(point windowPos)

    width: cardWidth
    height: !hasBottom ? cardHeight : form.item ? form.item.implicitHeight : 0

    Loader {
        id: form
        x: 4
        width: card.width - 8
        height: card.hasBottom ? implicitHeight : card.height
        sourceComponent: card.hasCover ? coverForm : tileForm
    }

    Component {
        id: coverForm
        Column {
            spacing: 0
            Item {
                width: parent.width
                height: card.hasBottom ? card.imageHeight : card.height - nameLine.height - 6

                // Through the picture provider: a missing or unreachable cover leaves the
                // tile empty instead of logging a warning per card.
                MyImageWidget {
                    id: cover
                    objectName: "cardCover"
                    anchors.fill: parent
                    clip: true
                    info: ImageInfos.userImage(card.imageUri, Math.ceil(width), Math.ceil(height))
                }
            }
            Label {
                id: nameLine
                objectName: "cardName"
                x: 3
                topPadding: 2
                width: parent.width - 3
                text: card.name
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                font.pixelSize: card.nameSize
                color: Theme.colors.onSurface
                opacity: 0.54
            }
            Loader {
                width: parent.width
                active: card.hasBottom
                sourceComponent: card.bottomView
            }
        }
    }

    Component {
        id: tileForm
        Item {
            implicitHeight: tile.height + (bottomLoader.item ? bottomLoader.height + 6 : 0) + 9
            Rectangle {
                id: tile
                width: parent.width
                height: card.hasBottom ? card.cardHeight * 2 / 3 : card.cardHeight - 9
                radius: 10
                color: Theme.colors.secondaryContainer

                Label {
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
                Label {
                    objectName: "tileSubText"
                    visible: card.subText.length > 0
                    anchors.left: parent.left
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 4
                    text: card.subText
                    textFormat: Text.PlainText
                    horizontalAlignment: Text.AlignHCenter
                    maximumLineCount: 3
                    font.pixelSize: Theme.text.labelMedium
                    color: Theme.colors.onSecondaryContainer
                    opacity: 0.30
                }
            }
            Loader {
                id: bottomLoader
                y: tile.height
                width: parent.width
                active: card.hasBottom
                sourceComponent: card.bottomView
            }
        }
    }

    // 6 from the top and right of the cover or the tile (both span the card less 4 each side).
    RecipeStarBadge {
        x: card.width - 4 - 6 - width
        y: 6
        visible: card.showStar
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
