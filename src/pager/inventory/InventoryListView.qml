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

    // An item cell's handle over its place in a drawn row: once the pointer has come over its
    // icon, the menu button itself (a button in every cell cost a good part of a row's making).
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
        onMadeChanged: if (made && !moreButton) moreButton = moreComponent.createObject(handle, { handle: handle })
        property Item moreButton: null
    }

    // The keyboard: the list is one Tab stop. The arrows move its ring over the heads and the
    // items: the current row, and its cell `keyCell` (an item of a row of two, or a head's own
    // button after its title). Home/End and the page keys go far, Enter or Space does what a
    // click does and the menu key or Shift+F10 opens what a right click opens. A click moves
    // the ring to what was clicked. The current row (`currentItem`, which the view keeps made)
    // answers for its cells: keyCells, keyBox(cell), keyActivate(cell), keyMenu(cell, at).
    activeFocusOnTab: !readOnly
    keyNavigationEnabled: false
    currentIndex: -1
    property int keyCell: 0
    // The column Up and Down keep to, as Left and Right last left it.
    property int keyColumn: 0
    // The ring lies in the current row, over the cell's place in it, worked out once the row is
    // laid out (read as a binding, a row just made laid itself out while it was read).
    property rect keyBox: Qt.rect(0, 0, 0, 0)
    function placeKeyRing() {
        const row = currentItem
        keyBox = row && row.keyBox ? row.keyBox(keyCell) : Qt.rect(0, 0, 0, 0)
    }
    function keyRingMoved() { Qt.callLater(placeKeyRing) }
    onCurrentItemChanged: keyRingMoved()
    onKeyCellChanged: keyRingMoved()
    Connections {
        target: list.currentItem
        function onWidthChanged() { list.keyRingMoved() }
        function onHeightChanged() { list.keyRingMoved() }
        function onKeyPlaceChanged() { list.keyRingMoved() }
    }
    FocusRing {
        id: keyRing
        target: list
        parent: list.currentItem ? list.currentItem : list
        visible: shown && list.currentItem !== null && list.keyBox.width > 0
        x: list.keyBox.x + 2
        y: list.keyBox.y + 2
        width: Math.max(0, list.keyBox.width - 4)
        height: Math.max(0, list.keyBox.height - 4)
        radius: 14
    }
    // Up and Down, the pages and the ends are the shared list keys' (over the heads and item
    // rows, passing dividers and gaps); Left and Right move between a row's places here.
    DesktopListKeys {
        id: listKeys
        view: list
        passOver: function(row) {
            const kind = list.logic ? list.logic.model.kindAt(row) : -1
            return kind !== 0 && kind !== 1
        }
        onActivated: (row) => { if (list.currentItem && list.currentItem.keyActivate) list.currentItem.keyActivate(list.keyCell, list.keyCentre()) }
        onMenuRequested: (row) => { if (list.currentItem && list.currentItem.keyMenu) list.currentItem.keyMenu(list.keyCell, list.keyCentre()) }
    }
    // A row reached by Up or Down takes the column last left by Left or Right.
    onCurrentIndexChanged: keyCell = Math.max(0, Math.min(keyCells() - 1, keyColumn))
    Keys.onPressed: (event) => keyPressed(event)

    function keyCells() { return currentItem && currentItem.keyCells !== undefined ? currentItem.keyCells : 1 }
    // The ring to a row's place (the nearest it has), the row into sight.
    function moveKey(row, cell) {
        if (row < 0 || row >= count)
            return
        currentIndex = row
        positionViewAtIndex(row, ListView.Contain)
        keyCell = Math.max(0, Math.min(keyCells() - 1, cell))
        keyColumn = keyCell
    }
    function keyCentre() {
        placeKeyRing()
        return currentItem.mapToItem(null, keyBox.x + keyBox.width / 2, keyBox.y + keyBox.height / 2)
    }
    function keyPressed(event) {
        if (!logic || count === 0)
            return
        const row = currentIndex
        if (event.key === Qt.Key_Left || event.key === Qt.Key_Right) {
            if (row < 0 || listKeys.passOver(row)) {
                moveKey(listKeys.rowFrom(listKeys.firstShown(), 1, -1), 0)
            } else if (event.key === Qt.Key_Right) {
                const next = listKeys.rowFrom(row + 1, 1, -1)
                if (keyCell + 1 < keyCells())
                    moveKey(row, keyCell + 1)
                else if (next > row)
                    moveKey(next, 0)
            } else {
                const before = listKeys.rowFrom(row - 1, -1, -1)
                if (keyCell > 0)
                    moveKey(row, keyCell - 1)
                else if (before >= 0 && before < row)
                    moveKey(before, 1)
            }
            event.accepted = true
            return
        }
        // The ends take their own corner: Home the first place, End the last.
        const end = event.key === Qt.Key_Home || event.key === Qt.Key_End
        if (end)
            keyColumn = event.key === Qt.Key_Home ? 0 : 1
        listKeys.handle(event)
        if (end)
            keyCell = Math.max(0, Math.min(keyCells() - 1, keyColumn))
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
                    activeFocusOnTab: false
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
                required property int index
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
                // For the keyboard: the title, then the head's own button where it has one.
                readonly property int keyCells: trailing !== 0 ? 2 : 1
                signal keyPlaceChanged()
                function keyBox(cell) {
                    const button = trailingLoader.item
                    if (cell === 1 && button)
                        return Qt.rect(headLayout.x + trailingLoader.x, headLayout.y + trailingLoader.y,
                                       trailingLoader.width, trailingLoader.height)
                    return Qt.rect(0, 0, button ? headLayout.x + trailingLoader.x - 2 : width, height)
                }
                function keyActivate(cell, at) {
                    if (list.readOnly)
                        return
                    if (cell === 1 && trailingLoader.item)
                        trailingLoader.item.clicked()
                    else
                        list.logic.toggleOpen(sectionType, groupName, hasGroup)
                }
                function keyMenu(cell, at) {
                    if (!list.readOnly)
                        list.flows.showHeadMenu(title, hasGroup, groupName, at)
                }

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
                    id: headLayout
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
                            onTapped: {
                                list.currentIndex = row.index
                                list.keyCell = 0
                                list.logic.toggleOpen(row.sectionType, row.groupName, row.hasGroup)
                            }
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
                        id: trailingLoader
                        onXChanged: row.keyPlaceChanged()
                        onWidthChanged: row.keyPlaceChanged()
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
                        focusPolicy: Qt.NoFocus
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
                        focusPolicy: Qt.NoFocus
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
                        focusPolicy: Qt.NoFocus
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
                        focusPolicy: Qt.NoFocus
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
                required property int index
                required property int sectionType
                required property var cells
                readonly property bool selecting: list.logic ? list.logic.selecting : false
                width: ListView.view.width - 12
                height: selecting ? selectRow.height : picture.height
                readonly property int keyCells: cells.length
                signal keyPlaceChanged()
                function keyActivate(cell, at) {
                    const uid = cells[cell] ? cells[cell].uid : ""
                    if (uid !== "")
                        list.tappedItem(uid, at)
                }
                function keyMenu(cell, at) {
                    const uid = cells[cell] ? cells[cell].uid : ""
                    if (uid !== "")
                        list.flows.showItemMenu(uid, at)
                }
                function keyBox(cell) {
                    if (selecting)
                        return Qt.rect(cell * width / 2, 0, width / 2, height)
                    return picture.implicitHeight > 0 && picture.width > 0 && picture.cells.length > cell
                            ? picture.cellRect(cell) : Qt.rect(0, 0, 0, 0)
                }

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
                    onLaidOut: itemRow.keyPlaceChanged()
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
                            list.currentIndex = itemRow.index
                            list.keyCell = at
                            list.keyColumn = at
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
