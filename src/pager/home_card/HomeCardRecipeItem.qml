import QtQuick
import QtQuick.Controls
import Savorlark

// One recipe of a home card list: a 120 × 80 picture with rounded corners, the name, a
// relative date below it and a trailing control. Tap opens; long press or right click asks
// for the row's menu. Placed by hand rather than by layouts: a reused row only lays out its
// two texts again.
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

    TapHandler { onTapped: root.clicked() }
    LongSecondaryGestureDetector {
        anchors.fill: parent
        onContextRequested: function(pos) { root.contextRequested(pos) }
    }

    Item {
        id: picture
        x: 16
        y: 8
        width: 120
        height: 80
        // Also the placeholder while the cover is decoded.
        Rectangle {
            anchors.fill: parent
            radius: 12
            visible: root.cover.length === 0 || coverImage.status !== Image.Ready
            color: Theme.styles.imageClick
        }
        MyImageWidget {
            id: coverImage
            anchors.fill: parent
            visible: root.cover.length > 0
            info: root.cover.length > 0 ? ImageInfos.userImage(root.cover, 120, 80, 12) : undefined
        }
    }
    Column {
        x: picture.x + picture.width + 12
        width: Math.max(0, trailingHolder.x - 12 - x)
        anchors.verticalCenter: picture.verticalCenter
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
        anchors.verticalCenter: picture.verticalCenter
    }
}
