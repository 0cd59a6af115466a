import QtQuick
import Savorlark

// A picture of the detail page, cropped to its box with rounded corners; the error glyph
// stands in for one that does not load.
Rectangle {
    id: root
    property string source
    // Off: a press does nothing (a recipe file's pictures open no gallery), and the keyboard
    // passes it by.
    property bool opens: true
    signal tapped()
    color: Theme.styles.surface2
    clip: true
    // The keyboard's way: a Tab stop, Enter or Space opens it as a tap does.
    activeFocusOnTab: opens && visible
    Keys.onPressed: function(event) {
        if (!DesktopKeys.activates(event.key, event.modifiers))
            return
        root.tapped()
        event.accepted = true
    }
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
    FocusRing {
        target: root
        anchors.fill: parent
        anchors.margins: -2
        radius: root.radius + 2
    }
}
