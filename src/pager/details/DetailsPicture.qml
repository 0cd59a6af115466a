import QtQuick
import Savorlark

// A picture of the detail page, cropped to its box with rounded corners; one that cannot be
// read shows the error state, whose "重试" asks for it again.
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
    readonly property bool broken: picture.status === Image.Error
                                   || (picture.status === Image.Ready && ImageInfos.failed(picture.source))
    // How often the user asked for it again; each asks past the image items' cache.
    property int attempt: 0
    // One that cannot be read shows its box on the picture tiles' colour, as the cards do.
    color: broken ? Theme.styles.imageClick : ground
    clip: true
    // The keyboard's way: a Tab stop, Enter or Space opens it as a tap does.
    activeFocusOnTab: opens && visible
    Keys.onPressed: function(event) {
        if (!DesktopKeys.activates(event.key, event.modifiers))
            return
        if (root.broken)
            root.attempt += 1
        else
            root.tapped()
        event.accepted = true
    }
    Image {
        id: picture
        anchors.fill: parent
        asynchronous: true
        fillMode: Image.PreserveAspectCrop
        readonly property bool sized: root.width > 0 && root.height > 0
        sourceSize: sized ? Qt.size(root.width, root.height) : undefined
        // Asked for once its box has a size: before (a row is made at width 0 and sized after),
        // the picture was asked for at no size, which the provider refuses, and each step made
        // its error state and threw it away.
        source: sized ? ImageInfos.attempt(root.source, root.attempt) : ""
        visible: !root.broken
    }
    // Made only when they show: a page holds many pictures, and an icon's picture is asked
    // for even while it is hidden.
    // "重试" takes its own presses: the button lies above this handler.
    TapHandler { onTapped: root.tapped() }
    Loader {
        objectName: "pictureFailure"
        anchors.fill: parent
        active: root.broken
        sourceComponent: Component {
            PictureLoadError { onRetry: root.attempt += 1 }
        }
    }
    Loader {
        anchors.fill: parent
        anchors.margins: -2
        active: root.activeFocus
        sourceComponent: Component {
            FocusRing { target: root; radius: root.radius + 2 }
        }
    }
}
