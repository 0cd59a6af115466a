import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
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
    signal tapped(point windowPos)
    signal menuRequested(point windowPos)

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
        color: root.buttonStyle.background(false, tap.pressed, false, Theme.colors.surfaceContainerHighest)

        TapHandler {
            id: tap
            enabled: !root.readOnly
            onTapped: function(point) { root.tapped(body.mapToItem(null, point.position)) }
        }
        LongSecondaryGestureDetector {
            anchors.fill: parent
            enabled: !root.readOnly
            onContextRequested: function(pos) { root.menuRequested(pos) }
        }
        FocusRing {
            target: root
            anchors.fill: parent
            anchors.margins: -2
            radius: 14
        }

        RowLayout {
            id: content
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.leftMargin: root.selecting ? 0 : 12
            spacing: 0
            // The check box and the menu button are made only where they show: controls are
            // most of what a cell costs to make.
            Loader {
                active: root.selecting
                visible: active
                sourceComponent: CheckBox {
                    objectName: "inventoryCheck"
                    checked: root.cell.isSelect === true
                    onClicked: root.tapped(mapToItem(null, width / 2, height / 2))
                }
            }
            InventoryFoodTextWidget {
                Layout.fillWidth: true
                name: root.cell.name || ""
                amount: root.cell.second || ""
                remark: root.cell.remark || ""
                itemState: root.cell.state || 0
                listType: "page"
                showExpiration: (root.cell.expiry || "") !== ""
                expirationText: root.cell.expiry || ""
                windowWidth: body.width
            }
            Loader {
                active: root.showMore
                visible: active
                sourceComponent: ToolButton {
                    objectName: "inventoryItemMore"
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTrId("更多")
                    onClicked: root.menuRequested(mapToItem(null, width / 2, height / 2))
                    contentItem: AppSymbolIcon { symbol: 0xE5D4 }
                }
            }
            Item { visible: !root.showMore; width: 8; height: 1 }
        }
    }
}
