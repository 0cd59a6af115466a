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

    signal clicked(point windowPos)
    signal longClicked(point windowPos)

    width: cardWidth
    height: cardHeight

    readonly property bool hasCover: imageUri.length > 0

    Column {
        visible: card.hasCover
        x: 4
        width: card.width - 8
        spacing: 0

        Item {
            width: parent.width
            height: card.height - nameLine.height - 6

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
            font.pixelSize: card.nameTitleMedium ? 16 : 14
            opacity: 0.54
        }
    }

    Rectangle {
        visible: !card.hasCover
        x: 4
        width: card.width - 8
        height: card.height - 9
        radius: 10
        color: "#e8def8"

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
            font.pixelSize: (card.nameTitleMedium ? 16 : 14) + 1
            color: "#1d192b"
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
            font.pixelSize: 12
            color: Qt.rgba(0.11, 0.10, 0.17, 0.30)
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
