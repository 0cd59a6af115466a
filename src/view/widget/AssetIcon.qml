import QtQuick
import Savorlark

// One of the components' own vector icons ("assets/icons/<name>.svg"), tinted, at an icon
// size of the theme (24 at the text scale unless given).
Item {
    id: root
    property string name
    property color color: Theme.colors.onSurface
    property real size: -1
    readonly property real effectiveSize: Theme.symbolIconSize(size)
    implicitWidth: effectiveSize
    implicitHeight: effectiveSize

    Image {
        anchors.fill: parent
        sourceSize: Qt.size(root.effectiveSize, root.effectiveSize)
        source: root.name.length > 0
                ? ImageInfos.svg("assets/icons/" + root.name + ".svg", root.effectiveSize, root.effectiveSize, root.color).source
                : ""
        asynchronous: true
        fillMode: Image.PreserveAspectFit
    }
}
