import QtQuick
import Savorlark

// An icon of the program by code point: size 24 at the text scale unless given, kept
// within 10..48; the ambient icon colour unless given.
Item {
    id: root
    property int symbol: 0
    property color color: Theme.colors.onSurfaceVariant
    property real size: -1
    readonly property real effectiveSize: Theme.symbolIconSize(size)
    implicitWidth: effectiveSize
    implicitHeight: effectiveSize

    Image {
        anchors.fill: parent
        sourceSize: Qt.size(root.effectiveSize, root.effectiveSize)
        source: ImageInfos.iconSource(root.symbol, root.color, root.effectiveSize)
        asynchronous: true
        fillMode: Image.PreserveAspectFit
    }
}
