import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Qt.labs.qmlmodels
import Savorlark

// The grouped pantry list: section heads with their open toggle, menu and trailing action,
// item cells two per row, dividers and gaps, as the logic's model lays them out.
ListView {
    id: list
    objectName: "inventoryList"

    required property InventoryLogic logic
    required property InventoryFlows flows
    // pageType's list kind decides menus and taps; "show" only shows.
    property bool readOnly: false
    signal tappedItem(string uid, point windowPos)
    signal scrolled()

    model: logic ? logic.model : null
    clip: true
    leftMargin: 6
    rightMargin: 6
    bottomMargin: readOnly ? 0 : 120
    boundsBehavior: Flickable.StopAtBounds
    onMovementStarted: list.scrolled()
    ScrollBar.vertical: ScrollBar { visible: !list.readOnly && list.contentHeight > list.height }

    readonly property bool tabList: logic && logic.pageType === 0
    // The theme's values every cell draws with, read once here: a theme table read in each
    // cell was made into a script object at every read.
    readonly property var cellLook: ({
        nameSize: Theme.text.titleSmall,
        amountSize: Theme.text.labelMedium,
        fill: Theme.colors.surfaceContainerHighest,
        textColors: [Theme.styleColor("buyTodoButtonIcon", false, Theme.revision),
                     Theme.styleColor("buyTodoButtonIcon", true, Theme.revision)],
        stateColors: [0, 1, 2, 3].map(function(s) { return Theme.styleColor("inventoryBackground", s, Theme.revision) })
    })

    // The same for the drawn rows, with what their icons and fills take.
    readonly property var rowLook: ({
        nameSize: Theme.text.titleSmall,
        amountSize: Theme.text.labelMedium,
        expirySize: Theme.text.labelSmall,
        remarkSize: Theme.text.labelMedium,
        textColors: cellLook.textColors,
        stateColors: cellLook.stateColors,
        fills: [0, 1, 2, 3].map(function(s) {
            return Theme.button("inventoryButtonStyle", s, true, Theme.revision).background(false, false, false, cellLook.fill) }),
        pressedFills: [0, 1, 2, 3].map(function(s) {
            return Theme.button("inventoryButtonStyle", s, true, Theme.revision).background(false, true, false, cellLook.fill) }),
        iconColor: Theme.colors.onSurfaceVariant,
        ground: list.ground,
        moreIconSize: Theme.symbolIconSize(-1),
        expiryIconBox: Theme.text.labelSmall > 0 ? Theme.text.labelSmall : 14,
        expiryIconSize: Theme.symbolIconSize(Theme.text.labelSmall > 0 ? Theme.text.labelSmall : 14),
        remarkIconBox: Theme.icon.size14,
        remarkIconSize: Theme.symbolIconSize(Theme.icon.size14),
        usedUpText: qsTrId("用完")
    })
    // The colour the list lies on (the page's), which the drawn rows fill their picture with.
    property color ground: Theme.colors.surface

    // An item cell's handle over its place in a drawn row: its Tab stop and keys, its keyboard
    // ring and, once the pointer has come over its icon, the menu button itself.
    component CellHandle: Item {
        id: handle
        objectName: "inventoryItem"
        property InventoryRowPicture picture: null
        property int at: 0
        property string uid
        property bool made: false
        // The cell's place, again whenever the row is laid out anew.
        readonly property rect box: picture && picture.implicitHeight > 0 && picture.width > 0 && picture.cells.length > at
                                    ? picture.cellRect(at) : Qt.rect(0, 0, 0, 0)
        readonly property rect moreBox: made && picture.showMore && box.width > 0 ? picture.moreRect(at) : Qt.rect(0, 0, 0, 0)
        x: box.x
        y: box.y
        width: box.width
        height: box.height
        activeFocusOnTab: !list.readOnly
        Keys.onPressed: function(event) {
            const centre = handle.mapToItem(null, handle.width / 2, handle.height / 2)
            if (DesktopKeys.activates(event.key, event.modifiers))
                list.tappedItem(handle.uid, centre)
            else if (DesktopKeys.asksMenu(event.key, event.modifiers))
                list.flows.showItemMenu(handle.uid, centre)
            else
                return
            event.accepted = true
        }
        // The ring is made when the cell first takes the keyboard, the menu button when the
        // pointer first comes over its icon (a loader each in every cell cost a good part of a
        // row's making).
        onActiveFocusChanged: if (activeFocus && !ring) ring = ringComponent.createObject(handle, { target: handle })
        property Item ring: null
        onMadeChanged: if (made && !moreButton) moreButton = moreComponent.createObject(handle, { handle: handle })
        property Item moreButton: null
    }
    Component {
        id: ringComponent
        FocusRing {
            anchors.fill: parent
            anchors.margins: 2
            radius: 14
        }
    }
    Component {
        id: moreComponent
        ToolButton {
            property Item handle: null
            visible: handle && handle.moreBox.width > 0
            x: handle ? handle.moreBox.x - handle.box.x : 0
            y: handle ? handle.moreBox.y - handle.box.y : 0
            width: handle ? handle.moreBox.width : 0
            height: handle ? handle.moreBox.height : 0
            objectName: "inventoryItemMore"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("更多")
            onClicked: list.flows.showItemMenu(handle.uid, mapToItem(null, width / 2, height / 2))
            contentItem: AppSymbolIcon { symbol: 0xE5D4 }
        }
    }

    // A row's cells while selecting, each its own items with its check box.
    Component {
        id: selectingRow
        Row {
            id: cellRow
            // The delegate row it is loaded in (through its loader).
            readonly property Item itemRow: parent ? parent.parent : null
            width: itemRow ? itemRow.width : 0
            topPadding: 4
            bottomPadding: 4
            // One loader a cell over one component, not a repeater over the cells: the
            // repeater's delegate model was a good part of what a row cost to make.
            Loader {
                readonly property int at: 0
                width: cellRow.width / 2
                sourceComponent: itemCell
            }
            Loader {
                readonly property int at: 1
                width: cellRow.width / 2
                active: cellRow.itemRow.cells.length > 1
                sourceComponent: itemCell
            }
            Component {
                id: itemCell
                InventoryItemCell {
                    look: list.cellLook
                    readonly property var modelData: (parent ? cellRow.itemRow.cells[parent.at] : null) || ({})
                    cell: modelData
                    selecting: true
                    showMore: false
                    readOnly: list.readOnly
                    inUsedUpView: cellRow.itemRow.sectionType === 1
                    onTapped: function(pos) { list.tappedItem(modelData.uid, pos) }
                    onMenuRequested: function(pos) { list.flows.showItemMenu(modelData.uid, pos) }
                }
            }
        }
    }

    // Rows below the fold are made once the first frame is on its way (a larger cache makes
    // its rows at once); the flag is set just after the frame's layout, never inside it.
    property bool pastFirstFrame: false
    function markPastFirstFrame() { pastFirstFrame = true }
    Connections {
        target: list.Window.window
        enabled: !list.pastFirstFrame
        function onAfterAnimating() { Qt.callLater(list.markPastFirstFrame) }
    }
    cacheBuffer: pastFirstFrame ? 320 : 0

    // Heads, item rows, dividers and gaps are each a delegate of their own: one delegate for
    // all made every item row's head with its four buttons, and every head its item cells.
    delegate: DelegateChooser {
        role: "kind"
        DelegateChoice {
            roleValue: 0
            delegate: Item {
                id: row
                objectName: "inventoryHead"
                required property int sectionType
                required property string groupName
                required property bool hasGroup
                required property string title
                required property int count
                required property bool isOpen
                required property int trailing
                required property bool allSelected
                width: ListView.view.width - 12
                height: 48

                readonly property color titleColor: sectionType === 2 ? Theme.colors.error
                                                    : sectionType === 3 ? Theme.styleColor("inventoryBackground", 3, Theme.revision)
                                                    : sectionType === 1 ? Theme.colors.outline
                                                    : Theme.colors.onSurface
                LongSecondaryGestureDetector {
                    anchors.fill: parent
                    enabled: !list.readOnly
                    onContextRequested: function(pos) { list.flows.showHeadMenu(row.title, row.hasGroup, row.groupName, pos) }
                }
                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: 8
                    anchors.rightMargin: 8
                    Item {
                        id: headButton
                        objectName: "inventoryHeadToggle"
                        Layout.fillWidth: true
                        Layout.fillHeight: true
                        TapHandler {
                            enabled: !list.readOnly
                            onTapped: list.logic.toggleOpen(row.sectionType, row.groupName, row.hasGroup)
                            onLongPressed: if (row.hasGroup) list.flows.showHeadMenu(row.title, true, row.groupName,
                                                                                     headButton.mapToItem(null, point.position))
                        }
                        Row {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 4
                            Text {
                                objectName: "inventoryHeadTitle"
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, Math.max(40, headButton.width - 80))
                                text: row.title
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: row.titleColor
                                font.pixelSize: Theme.text.titleSmall
                                font.weight: Font.DemiBold
                            }
                            Text {
                                objectName: "inventoryHeadCount"
                                anchors.verticalCenter: parent.verticalCenter
                                text: " " + row.count
                                textFormat: Text.PlainText
                                color: Theme.colors.outline
                                font.pixelSize: Theme.text.labelMedium
                            }
                            AppSymbolIcon {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !list.readOnly
                                symbol: 0xE5CF
                                rotation: row.isOpen ? 180 : 0
                                size: 20
                            }
                        }
                    }
                    // The one trailing action a head has, made for the heads that have it.
                    Loader {
                        active: row.trailing !== 0
                        visible: active
                        sourceComponent: row.trailing === 1 ? addButton : row.trailing === 2 ? shopButton
                                         : row.trailing === 3 ? knifeButton : selectAllButton
                    }
                }
                Component {
                    id: addButton
                    ToolButton {
                        objectName: "inventoryHeadAdd"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("添加")
                        onClicked: list.flows.showAddInventoryPop(true, row.groupName, null, null)
                        contentItem: AppSymbolIcon { symbol: 0xE145 }
                    }
                }
                Component {
                    id: shopButton
                    ToolButton {
                        objectName: "inventoryHeadShop"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("加入采购")
                        // The used-up items back onto the shopping list.
                        onClicked: list.flows.showAddInventoryToTodo()
                        contentItem: AppSymbolIcon { symbol: 0xE5E1 }
                    }
                }
                Component {
                    id: knifeButton
                    ToolButton {
                        objectName: "inventoryHeadKnife"
                        ToolTip.visible: hovered
                        ToolTip.delay: 600
                        ToolTip.text: qsTrId("临期")
                        onClicked: list.flows.expiringSearch()
                        contentItem: MyImageWidget {
                            info: ImageInfos.svg("assets/knife.svg", 20, 20, Theme.colors.onSurfaceVariant)
                        }
                    }
                }
                Component {
                    id: selectAllButton
                    Button {
                        objectName: "inventoryHeadSelectAll"
                        flat: true
                        text: row.allSelected ? qsTrId("取消全选") : qsTrId("全选")
                        onClicked: list.logic.allSelectOnClick(row.sectionType, row.groupName, row.hasGroup)
                    }
                }
            }
        }
        DelegateChoice {
            roleValue: 1
            // A row of two items, drawn as one picture (its handles over it take the keyboard
            // and place the menu button once the pointer comes over it). While selecting, each
            // cell is its own items with its check box.
            delegate: Item {
                id: itemRow
                required property int sectionType
                required property var cells
                readonly property bool selecting: list.logic ? list.logic.selecting : false
                width: ListView.view.width - 12
                height: selecting ? selectRow.height : picture.height

                // First, so that a search by name finds the shown cells while selecting.
                Loader {
                    id: selectRow
                    active: itemRow.selecting
                    visible: active
                    width: parent.width
                    sourceComponent: selectingRow
                }

                InventoryRowPicture {
                    id: picture
                    objectName: "inventoryRowPicture"
                    width: parent.width
                    height: implicitHeight
                    visible: !itemRow.selecting
                    cells: itemRow.selecting ? [] : itemRow.cells
                    look: list.rowLook
                    showMore: list.tabList
                    madeMore: (first.made ? 1 : 0) | (second.made ? 2 : 0)
                    pressedCell: tap.pressedAt

                    function holds(box, p) { return p.x >= box.x && p.y >= box.y && p.x < box.x + box.width && p.y < box.y + box.height }
                    function uidAt(at) { return at >= 0 && at < itemRow.cells.length ? itemRow.cells[at].uid : "" }

                    TapHandler {
                        id: tap
                        enabled: !list.readOnly && !itemRow.selecting
                        acceptedButtons: Qt.LeftButton | Qt.RightButton
                        readonly property int pressedAt: pressed && (point.pressedButtons & Qt.LeftButton)
                                                         ? picture.cellAt(point.pressPosition.x, point.pressPosition.y) : -1
                        onTapped: function(point, button) {
                            const at = picture.cellAt(point.position.x, point.position.y)
                            if (at < 0)
                                return
                            const more = picture.moreRect(at)
                            if (button === Qt.RightButton)
                                list.flows.showItemMenu(picture.uidAt(at), picture.mapToItem(null, point.position))
                            else if (picture.showMore && picture.holds(more, point.position))
                                // A touch tap on the icon before the button is made.
                                list.flows.showItemMenu(picture.uidAt(at), picture.mapToItem(null, more.x + more.width / 2,
                                                                                             more.y + more.height / 2))
                            else
                                list.tappedItem(picture.uidAt(at), picture.mapToItem(null, point.position))
                        }
                        onLongPressed: {
                            const at = picture.cellAt(point.position.x, point.position.y)
                            if (at >= 0)
                                list.flows.showItemMenu(picture.uidAt(at), picture.mapToItem(null, point.position))
                        }
                    }
                    // The pointer over a cell's menu icon makes the button itself, kept.
                    HoverHandler {
                        enabled: picture.showMore && !itemRow.selecting && !(first.made && (second.made || itemRow.cells.length < 2))
                        onPointChanged: {
                            const at = picture.cellAt(point.position.x, point.position.y)
                            if (at >= 0 && picture.holds(picture.moreRect(at), point.position))
                                (at === 0 ? first : second).made = true
                        }
                    }
                    CellHandle {
                        id: first
                        picture: picture
                        at: 0
                        uid: picture.uidAt(0)
                    }
                    CellHandle {
                        id: second
                        picture: picture
                        at: 1
                        uid: picture.uidAt(1)
                        visible: itemRow.cells.length > 1
                    }
                }
            }
        }
        DelegateChoice {
            roleValue: 2
            delegate: Item {
                width: ListView.view.width - 12
                height: 17
                CommonDivider {
                    x: 16
                    width: parent.width - 32
                }
            }
        }
        DelegateChoice {
            roleValue: 3
            delegate: Item {
                width: ListView.view.width - 12
                height: 12
            }
        }
    }
}
