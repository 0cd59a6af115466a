import QtQuick
import Savorlark

// A picture of the detail page, cropped to its box with rounded corners; the error glyph
// stands in for one that does not load.
Rectangle {
    id: root
    property string source
    signal tapped()
    color: Theme.styles.surface2
    clip: true
    Image {
        id: picture
        anchors.fill: parent
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        sourceSize: root.width > 0 && root.height > 0 ? Qt.size(root.width, root.height) : undefined
        source: root.source
        visible: status !== Image.Error
    }
    AppSymbolIcon {
        anchors.centerIn: parent
        visible: picture.status === Image.Error
        symbol: 60327
        size: 24 * Theme.textScale
    }
    TapHandler { onTapped: root.tapped() }
}
