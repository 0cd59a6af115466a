import QtQuick
import QtQuick.Controls
import Savorlark

// A long-press menu next to the pointer: an optional title line, the item labels in order
// (all in view while the window has room, scrolling beyond) and a shared controller, so
// opening one closes the other.
FFloatBubble {
    id: menu

    property var labels: []
    property string headText
    property string language: Qt.uiLanguage
    property real safeTopInset: 0

    signal triggered(string label)

    keyRowCount: labels.length
    onKeyRowChanged: if (keyRow >= 0) items.positionViewAtIndex(keyRow, ListView.Contain)
    onRowChosen: function(row) { triggered(labels[row]) }

    // Opens with its top-left corner at the pointer (windowPos), turned to the other side
    // where it would leave the window, as desktop context menus do.
    property point pointer: Qt.point(0, 0)
    alignment: 9   // rightTop: the location is the menu's top-left corner
    location: FloatGeometry.pointerMenuLocation(pointer.x, pointer.y, contentItem.implicitWidth,
                                                contentItem.implicitHeight,
                                                Overlay.overlay ? Overlay.overlay.width : 0,
                                                Overlay.overlay ? Overlay.overlay.height : 0, safeTopInset)
    function popupAt(windowPos) {
        if (labels.length === 0)
            return
        if (controller)
            controller.dismiss()
        pointer = windowPos
        open()
    }

    // Entries keep this room on each side of their label.
    readonly property real itemPadding: 16
    FontMetrics {
        id: itemMetrics
        font.pixelSize: Theme.text.bodyMedium
    }
    // As wide as its widest entry (no narrower than the language's usual menu), within the
    // window: a fixed width cut the longer labels of some languages short.
    readonly property real widestItem: {
        let widest = 0
        for (let i = 0; i < labels.length; ++i)
            widest = Math.max(widest, itemMetrics.advanceWidth(FloatGeometry.itemLabel(labels[i])))
        return Math.ceil(widest)
    }
    readonly property real windowRoom: Overlay.overlay && Overlay.overlay.width > 0 ? Overlay.overlay.width - 32 : Infinity

    contentItem: Rectangle {
        implicitWidth: Math.min(menu.windowRoom, Math.max(FloatGeometry.floatWidth(menu.language),
                                                          menu.widestItem + 2 * menu.itemPadding + 16))
        implicitHeight: column.implicitHeight + 16
        radius: 10
        color: Theme.styles.surface2
        border.width: 1
        border.color: Theme.colors.outlineVariant
        focus: true
        Keys.onPressed: function(event) { menu.menuKey(event) }

        Column {
            id: column
            x: 8
            y: 8
            width: parent.width - 16

            Label {
                objectName: "menuHead"
                visible: menu.headText.length > 0
                width: parent.width
                leftPadding: 10
                topPadding: 8
                bottomPadding: 4
                text: menu.headText
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: Theme.text.labelLarge
                color: Theme.colors.onSurface
                opacity: 0.30
            }
            ListView {
                id: items
                objectName: "menuItems"
                width: parent.width
                // The window's height less the bubble's margins and its title line.
                readonly property real room: Math.max(120, (Overlay.overlay ? Overlay.overlay.height : 800) - 64
                                                            - (menu.headText.length > 0 ? 40 : 0))
                height: Math.min(contentHeight, room)
                interactive: contentHeight > room
                clip: true
                model: menu.labels
                delegate: ItemDelegate {
                    id: item
                    required property string modelData
                    required property int index
                    width: ListView.view.width
                    leftPadding: menu.itemPadding
                    rightPadding: menu.itemPadding
                    highlighted: menu.keyRow === index
                    readonly property bool isDelete: item.modelData === qsTrId("删除")
                    objectName: "floatMenuItem"
                    text: FloatGeometry.itemLabel(item.modelData)
                    font.pixelSize: Theme.text.bodyMedium
                    // The delete style: the label in the error colour, lighter while pressed.
                    contentItem: Text {
                        objectName: "menuItemText"
                        text: item.text
                        font: item.font
                        elide: Text.ElideRight
                        verticalAlignment: Text.AlignVCenter
                        color: item.isDelete ? Theme.colors.error : Theme.colors.onSurface
                        opacity: item.isDelete && item.down ? 137 / 255 : 1
                    }
                    onClicked: {
                        menu.dismiss()
                        menu.triggered(item.modelData)
                    }
                }
            }
        }
    }
}
