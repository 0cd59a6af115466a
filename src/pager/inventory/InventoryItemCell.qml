import QtQuick
import QtQuick.Controls
import Savorlark

// One pantry item in the list: a button in its state's style with the check box while
// selecting, the text block and, on the tab outside selection, the menu button.
Item {
    id: root
    objectName: "inventoryItem"

    property var cell: ({})
    property bool selecting: false
    property bool showMore: false
    property bool readOnly: false
    property bool inUsedUpView: false
    // The theme's values for all cells of a list (InventoryFoodTextWidget's look, and fill);
    // null: each cell reads them.
    property var look: null
    signal tapped(point windowPos)
    signal menuRequested(point windowPos)

    // Its place's width from the start, so that its texts are laid out once, at that width.
    width: parent ? parent.width : 0
    readonly property var buttonStyle: Theme.button("inventoryButtonStyle", root.cell.state || 0, true, Theme.revision)
    implicitHeight: body.implicitHeight + 8

    // The keyboard's way: a Tab stop, Enter or Space taps, the Menu key asks for the menu.
    activeFocusOnTab: !readOnly
    Keys.onPressed: function(event) {
        const centre = body.mapToItem(null, body.width / 2, body.height / 2)
        if (DesktopKeys.activates(event.key, event.modifiers))
            root.tapped(centre)
        else if (DesktopKeys.asksMenu(event.key, event.modifiers))
            root.menuRequested(centre)
        else
            return
        event.accepted = true
    }

    Rectangle {
        id: body
        x: 4
        y: 4
        width: parent.width - 8
        implicitHeight: Math.max(56, content.implicitHeight + 16)
        height: implicitHeight
        radius: 12
        color: root.buttonStyle.background(false, tap.leftPressed, false, root.look ? root.look.fill : Theme.colors.surfaceContainerHighest)

        // One handler for the cell's taps, its right click and long press (the menu) and a tap
        // on the menu button's icon before the button is made: handlers and their items were a
        // good part of what a cell cost to make.
        TapHandler {
            id: tap
            enabled: !root.readOnly
            acceptedButtons: Qt.LeftButton | Qt.RightButton
            readonly property bool leftPressed: pressed && (point.pressedButtons & Qt.LeftButton)
            onTapped: function(point, button) {
                const pos = body.mapToItem(null, point.position)
                if (button === Qt.RightButton)
                    root.menuRequested(pos)
                else if (more.holdsIcon(point.position))
                    root.menuRequested(more.mapToItem(null, more.width / 2, more.height / 2))
                else
                    root.tapped(pos)
            }
            onLongPressed: root.menuRequested(body.mapToItem(null, point.position))
        }
        // The ring is made while the cell has the keyboard only.
        Loader {
            active: root.activeFocus
            anchors.fill: parent
            anchors.margins: -2
            sourceComponent: FocusRing {
                target: root
                radius: 14
            }
        }

        // Placed by anchors, not a row layout: a layout per cell was a good part of its making.
        Item {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: root.selecting ? 0 : 12
            implicitHeight: Math.max(texts.implicitHeight, check.active || root.showMore ? 48 : 0)
            // The check box and the menu button are made only where they show: controls are
            // most of what a cell costs to make.
            Loader {
                id: check
                anchors.verticalCenter: parent.verticalCenter
                active: root.selecting
                visible: active
                sourceComponent: CheckBox {
                    objectName: "inventoryCheck"
                    checked: root.cell.isSelect === true
                    onClicked: root.tapped(mapToItem(null, width / 2, height / 2))
                }
            }
            InventoryFoodTextWidget {
                id: texts
                x: check.active ? check.width : 0
                width: parent.width - x - (root.showMore ? 48 : 8)
                anchors.verticalCenter: parent.verticalCenter
                name: root.cell.name || ""
                amount: root.cell.second || ""
                remark: root.cell.remark || ""
                itemState: root.cell.state || 0
                listType: "page"
                showExpiration: (root.cell.expiry || "") !== ""
                expirationText: root.cell.expiry || ""
                windowWidth: body.width
                look: root.look
            }
            // The menu button: its icon alone until the pointer first comes over it, then the
            // button itself, kept (a button in every cell was most of a cell's making). A touch
            // tap on the icon asks for the menu too.
            Item {
                id: more
                property bool made: false
                visible: root.showMore
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                // The style's tool button size (its touch target).
                width: 48
                height: 48
                HoverHandler {
                    enabled: root.showMore && !more.made
                    onHoveredChanged: if (hovered) more.made = true
                }
                // The body's point falls on the icon drawn before the button is made.
                function holdsIcon(bodyPoint) {
                    if (!root.showMore || moreButton.active)
                        return false
                    const p = more.mapFromItem(body, bodyPoint.x, bodyPoint.y)
                    return p.x >= 0 && p.y >= 0 && p.x < more.width && p.y < more.height
                }
                AppSymbolIcon {
                    anchors.centerIn: parent
                    visible: !moreButton.active
                    symbol: 0xE5D4
                }
                Loader {
                    id: moreButton
                    anchors.fill: parent
                    active: root.showMore && more.made
                    sourceComponent: ToolButton {
                        objectName: "inventoryItemMore"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("更多")
                        onClicked: root.menuRequested(mapToItem(null, width / 2, height / 2))
                        contentItem: AppSymbolIcon { symbol: 0xE5D4 }
                    }
                }
            }
        }
    }
}
