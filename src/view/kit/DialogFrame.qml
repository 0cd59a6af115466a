import QtQuick
import Savorlark

// The content frame of showMyDialogWidget: surface 3, radius 16, at most 420 wide (or the
// given width), padding 24 (or 4); Esc closes it even when nothing inside has focus.
FocusScope {
    id: root
    property int routeId: -1
    property var host
    property url child
    property var childProperties: ({})
    property real maxWidth: 420
    property real framePadding: 24
    anchors.fill: parent
    focus: true

    Rectangle {
        objectName: "dialogFrame"
        anchors.centerIn: parent
        width: Math.min(root.maxWidth > 0 ? root.maxWidth : root.width, root.width - 32,
                        content.implicitWidth + 2 * root.framePadding || root.maxWidth)
        height: Math.min(root.height - 48, content.implicitHeight + 2 * root.framePadding)
        radius: 16
        color: Theme.styles.surface3
        MouseArea { anchors.fill: parent }
        Loader {
            id: content
            x: root.framePadding
            y: root.framePadding
            width: parent.width - 2 * root.framePadding
            height: parent.height - 2 * root.framePadding
            focus: true
            Component.onCompleted: setSource(root.child, root.childProperties)
            // Contents that want to close their own route say so with these two properties.
            onLoaded: {
                if ("routeId" in item) item.routeId = root.routeId
                if ("host" in item) item.host = root.host
            }
        }
    }
}
