import QtQuick
import QtQuick.Controls
import Savorlark

// One recipe card: the cover with the name under it, or the name on a coloured tile when the
// recipe has no cover. Taps and long presses report the window position.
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

    signal clicked(point windowPos)
    signal longClicked(point windowPos)

    width: cardWidth
    height: !hasBottom ? cardHeight
                       : hasCover ? imageColumn.implicitHeight : tile.height + textBottom.height + 6 + 9

    readonly property bool hasCover: imageUri.length > 0

    Column {
        id: imageColumn
        visible: card.hasCover
        x: 4
        width: card.width - 8
        spacing: 0

        Item {
            width: parent.width
            height: card.hasBottom ? card.imageHeight : card.height - nameLine.height - 6

            Image {
                id: cover
                objectName: "cardCover"
                anchors.fill: parent
                asynchronous: true
                fillMode: Image.PreserveAspectCrop
                // Decoded at the shown size, not the file's.
                sourceSize: Qt.size(Math.ceil(width), Math.ceil(height))
                source: card.hasCover ? PictureRefs.url(card.imageUri) : ""
                clip: true
            }
            RecipeStarBadge {
                anchors.top: parent.top
                anchors.right: parent.right
                anchors.margins: 6
                visible: card.showStar
                recipeId: card.recipeId
                isStarred: card.isStarred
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
            font.pixelSize: card.nameTitleMedium ? Theme.text.titleMedium : Theme.text.titleSmall
            color: Theme.colors.onSurface
            opacity: 0.54
        }
        Loader {
            width: parent.width
            active: card.hasCover && card.hasBottom
            sourceComponent: card.bottomView
        }
    }

    Loader {
        id: textBottom
        x: 4
        y: tile.height
        width: card.width - 8
        active: !card.hasCover && card.hasBottom
        sourceComponent: card.bottomView
    }

    Rectangle {
        id: tile
        visible: !card.hasCover
        x: 4
        width: card.width - 8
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
            font.pixelSize: (card.nameTitleMedium ? Theme.text.titleMedium : Theme.text.titleSmall) + 1
            color: Theme.colors.onSecondaryContainer
        }
        Label {
            objectName: "tileSubText"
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
        RecipeStarBadge {
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 6
            visible: card.showStar
            recipeId: card.recipeId
            isStarred: card.isStarred
        }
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
