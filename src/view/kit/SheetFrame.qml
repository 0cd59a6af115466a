import QtQuick
import QtQuick.Controls.Material
import Savorlark

// The centred sheets: the content frame (at most 420 wide, or a fixed 420, or up to 75 %
// of the window and 500) holding a surface-3 panel between minHeight and H − 100 whose
// body scrolls; an optional head stays on top.
FocusScope {
    id: root
    property int routeId: -1
    property var host
    property url child
    property var childProperties: ({})
    property url head
    property var headProperties: ({})
    property bool autoPadding: true
    property string widthMode: "adaptive"   // "adaptive", "fixed" or "noScroll"
    property real minHeight: 200
    // The list sheet: listCount rows that listDelegate makes on demand, as tall as its rows.
    property Component listDelegate: null
    property int listCount: 0
    // The window's bottom safe-area inset; a desktop window has none.
    property real bottomInset: 0
    readonly property bool isList: listDelegate !== null
    anchors.fill: parent
    focus: true
    readonly property real framePadding: autoPadding ? 24 : 4
    readonly property real panelWidth: widthMode === "noScroll" ? Math.min(root.width * 0.75, 500)
                                     : Math.min(420, root.width - 32) - 2 * framePadding
    readonly property real maxHeight: root.height - 100

    Rectangle {
        objectName: "sheetPanel"
        anchors.centerIn: parent
        width: root.panelWidth + 2 * root.framePadding
        height: Math.max(root.minHeight, Math.min(root.maxHeight, root.isList
                                                    ? list.contentHeight + root.bottomInset
                                                    : headLoader.height + body.implicitHeight)) + 2 * root.framePadding
        radius: 16
        color: Theme.styles.surface3
        MouseArea { anchors.fill: parent }
        Loader {
            id: headLoader
            x: root.framePadding
            y: root.framePadding
            width: root.panelWidth
            active: root.head.toString() !== ""
            Component.onCompleted: if (active) setSource(root.head, root.headProperties)
        }
        ListView {
            id: list
            objectName: "sheetList"
            visible: root.isList
            x: root.framePadding
            y: root.framePadding
            width: root.panelWidth
            height: Math.min(contentHeight, parent.height - 2 * root.framePadding - root.bottomInset)
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.isList ? root.listCount : 0
            delegate: root.listDelegate
        }
        Flickable {
            visible: !root.isList
            x: root.framePadding
            y: root.framePadding + headLoader.height
            width: root.panelWidth
            height: parent.height - 2 * root.framePadding - headLoader.height
            contentHeight: body.implicitHeight
            clip: true
            Loader {
                id: body
                width: parent.width
                focus: true
                Component.onCompleted: if (!root.isList) setSource(root.child, root.childProperties)
                // Contents that want to close their own route say so with these two properties.
                onLoaded: {
                    if ("routeId" in item) item.routeId = root.routeId
                    if ("host" in item) item.host = root.host
                }
            }
        }
    }
}
