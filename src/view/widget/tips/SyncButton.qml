import QtQuick
import Savorlark

// The sync picture of the My tab: turns (one turn a second) and fades to 30 % while a sync
// runs, and stops where it is when the sync ends. No tap action of its own.
Item {
    id: root

    property bool syncing: false
    // The sync picture, in the on-surface colour.
    property url source: ImageInfos.svg("assets/icons/sync.svg", 24 * textScale, 24 * textScale,
                                        Theme.colors.onSurface).source
    property real textScale: Theme.textScale

    implicitWidth: 60
    implicitHeight: 60

    Image {
        id: picture
        anchors.centerIn: parent
        width: 24 * root.textScale
        height: 24 * root.textScale
        sourceSize: Qt.size(width, height)
        source: root.source
        opacity: root.syncing ? 0.3 : 1

        RotationAnimation on rotation {
            running: root.syncing
            loops: Animation.Infinite
            from: picture.rotation % 360
            to: picture.rotation % 360 + 360
            duration: 1000
        }
    }
}
