import QtQuick
import QtQuick.Controls
import Savorlark

// One recipe of a home card list: a 120 × 80 picture with rounded corners, the name, a
// relative date below it and a trailing control. Tap opens; long press or right click asks
// for the row's menu. A long card makes a handful of these and reuses them while it
// scrolls, so a row is few items placed by hand: a reused row only lays out its two texts
// again and asks for its cover, which is decoded off the main thread at its shown size.
Item {
    id: root
    property string uid
    property string name
    property string cover
    property string subtitle
    property bool starred: false
    property alias trailing: trailingHolder.data
    signal clicked()
    signal contextRequested(point windowPosition)
    width: parent ? parent.width : 0
    implicitHeight: 80 + 16

    // The tap, the long press and the right click in one handler.
    TapHandler {
        acceptedButtons: Qt.LeftButton | Qt.RightButton
        onTapped: function(eventPoint, button) {
            if (button === Qt.RightButton)
                root.contextRequested(root.mapToItem(null, eventPoint.position))
            else
                root.clicked()
        }
        onLongPressed: root.contextRequested(root.mapToItem(null, point.position))
    }

    // Also the placeholder while the cover is decoded.
    Rectangle {
        objectName: "coverPlaceholder"
        x: 16
        y: 8
        width: 120
        height: 80
        radius: 12
        visible: coverImage.status !== Image.Ready
        color: Theme.styles.imageClick
    }
    Image {
        id: coverImage
        objectName: "recipeItemCover"
        x: 16
        y: 8
        width: 120
        height: 80
        visible: status === Image.Ready
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize: Qt.size(120, 80)
        source: root.cover.length > 0 ? ImageInfos.userImage(root.cover, 120, 80, 12).source : ""
    }
    AppSymbolIcon {
        objectName: "imageErrorGlyph"
        x: 16 + (120 - width) / 2
        y: 8 + (80 - height) / 2
        visible: coverImage.status === Image.Error
        // Only a failed picture loads the glyph.
        symbol: visible ? 60327 : 0
        size: 24 * Theme.textScale
    }
    Column {
        x: 16 + 120 + 12
        y: 8 + (80 - height) / 2
        width: Math.max(0, trailingHolder.x - 12 - x)
        spacing: 4
        Label {
            objectName: "recipeItemName"
            width: parent.width
            text: root.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 2
            wrapMode: Text.Wrap
            font.pixelSize: Theme.text.titleMedium
            color: Theme.colors.onSurface
        }
        Label {
            width: parent.width
            visible: root.subtitle.length > 0
            text: root.subtitle
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.text.bodySmall
            color: Theme.colors.onSurfaceVariant
        }
    }
    Row {
        id: trailingHolder
        x: root.width - 16 - width
        y: 8 + (80 - height) / 2
    }
}
