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
    // The box behind the picture; a list of many passes its own, read once, so that no
    // picture reads the theme's table.
    property color ground: Theme.styles.surface2
    color: ground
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
    // Made only when they show: a page holds many pictures, and an icon's picture is asked
    // for even while it is hidden.
    Loader {
        anchors.centerIn: parent
        active: picture.status === Image.Error
        sourceComponent: Component {
            AppSymbolIcon { symbol: 60327; size: 24 * Theme.textScale }
        }
    }
    TapHandler { onTapped: root.tapped() }
    Loader {
        anchors.fill: parent
        anchors.margins: -2
        active: root.activeFocus
        sourceComponent: Component {
            FocusRing { target: root; radius: root.radius + 2 }
        }
    }
}
