import QtQuick
import QtQuick.Controls
import Savorlark

// The plan tab's calendar column: 28 days around the base date, row 7 at the top when opened.
// A tap selects a day; the selected day's entries open their menus and its notes their editor.
Item {
    id: column

    required property ChoosePlanCalendarLogic logic

    // What a block slot past the day's blocks reads.
    readonly property var noBlock: ({})
    function faint() {
        return Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.54)
    }
    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;").replace(/"/g, "&quot;")
    }
    function placeRows() {
        days.forceLayout()
    }
    // The menus are made at their first opening: the tab's first frame shows neither.
    function showDayMenu(dayKey, dateText, windowPos) {
        dayMenuHost.active = true
        const dayMenu = dayMenuHost.item
        dayMenu.dayKey = dayKey
        dayMenu.headText = dateText
        dayMenu.popupAt(windowPos)
    }
    function showEntryMenu(planUid, windowPos) {
        entryMenuHost.active = true
        const entryMenu = entryMenuHost.item
        entryMenu.labels = column.logic.entryMenu(planUid)
        entryMenu.headText = column.logic.entryHead
        entryMenu.headTappable = column.logic.entryHeadOpens
        entryMenu.headNote = column.logic.entryGone ? qsTrId("菜谱已删除") : ""
        entryMenu.popupAt(windowPos)
    }

    // Made only while they show.
    Loader {
        anchors.fill: parent
        active: column.logic.loadState === 0
        sourceComponent: PagerLoading {}
    }
    Loader {
        anchors.centerIn: parent
        active: column.logic.loadState === 2
        sourceComponent: Label {
            objectName: "calendarError"
            text: qsTrId("加载错误")
            color: column.faint()
        }
    }

    ListView {
        id: days
        objectName: "calendarList"
        anchors.fill: parent
        visible: column.logic.loadState === 1
        clip: true
        spacing: 6
        model: column.logic.model
        // A row scrolled out is handed to the day scrolling in: making a row anew (its meal
        // blocks, texts and handlers) was the calendar's slowest scroll frames.
        reuseItems: true
        Component.onCompleted: Qt.callLater(() => days.positionViewAtIndex(7, ListView.Beginning))
        // Any scroll closes the keyboard; the pointer's scroll marks no day.
        onMovementStarted: {
            forceActiveFocus()
            currentIndex = -1
        }
        // The keyboard: the arrows and pages move the current day, Enter selects it.
        activeFocusOnTab: true
        keyNavigationEnabled: true
        currentIndex: -1
        highlightMoveDuration: 0
        highlight: FocusRing { target: days }
        Keys.onPressed: (event) => dayKeys.handle(event)
        DesktopListKeys {
            id: dayKeys
            view: days
            onActivated: function(index) {
                const row = days.itemAtIndex(index)
                if (row)
                    column.logic.selectDay(row.dayKey)
            }
        }

        delegate: Rectangle {
            id: row
            required property int index
            required property var dayKey
            required property string dateText
            required property bool selected
            required property bool empty
            required property var blocks
            readonly property color textColor: selected ? Theme.colors.onPrimaryContainer : Theme.colors.onSurface

            objectName: "calendarRow" + index
            width: ListView.view.width
            height: content.implicitHeight + 12
            // A row's height follows its blocks at once; the view would move the rows under it
            // only at its next frame's layout, and till then they overlaid its new lines.
            onHeightChanged: Qt.callLater(column.placeRows)
            radius: 8
            color: selected ? Theme.colors.primaryContainer : Theme.styles.surface2

            TapHandler {
                onTapped: column.logic.selectDay(row.dayKey)
                onLongPressed: column.showDayMenu(row.dayKey, row.dateText, row.mapToItem(null, point.position))
            }
            // A right click on an entry's line opens that entry's menu, elsewhere the day's.
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: (eventPoint) => {
                    const at = row.mapToItem(null, eventPoint.position)
                    const entry = row.entryAt(eventPoint.position)
                    if (entry)
                        column.showEntryMenu(entry, at)
                    else
                        column.showDayMenu(row.dayKey, row.dateText, at)
                }
            }
            // The uid of the entry whose line is under a point of the row, or null.
            function entryAt(pos) {
                const p = row.mapToItem(content, pos.x, pos.y)
                const block = content.childAt(p.x, p.y)
                if (!block || block.entryAt === undefined)
                    return null
                const b = content.mapToItem(block, p.x, p.y)
                return block.entryAt(b.x, b.y)
            }

            // Placed by hand, not by positioners: a day handed to this row has its blocks where
            // they show as soon as its texts are laid out, without waiting for the next frame's
            // layout pass (a right click before it hit the day, not the entry under it).
            Item {
                id: content
                x: 6
                y: 6
                width: parent.width - 12
                implicitHeight: row.empty ? noPlan.y + noPlan.implicitHeight
                                          : (blockList.lastBlock ? blockList.lastBlock.y + blockList.lastBlock.height : head.height) + 10

                Item {
                    id: head
                    width: parent.width
                    height: Math.max(dateLabel.implicitHeight, 24)
                    // The row's texts are plain Texts: a Label adds a control's font and palette
                    // look-ups to each, which a row made at every scroll step pays.
                    Text {
                        id: dateLabel
                        objectName: "dateText"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - (row.selected ? 24 : 0)
                        // A long caption ("12/28(Morgen)", a large text size) takes a second
                        // line, broken before the day's name where it can be.
                        text: row.dateText.replace("(", "\u200B(")
                        wrapMode: Text.WrapAtWordBoundaryOrAnywhere
                        font.pixelSize: Theme.text.labelLarge
                        font.bold: row.selected
                        color: row.selected ? Theme.colors.primary : row.textColor
                    }
                    // The selected day's alone: the other rows carry no button.
                    Loader {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        width: 24
                        height: 24
                        active: row.selected
                        sourceComponent: ToolButton {
                            objectName: "dayMenuButton"
                            padding: 0
                            text: "⋮"
                            onClicked: column.showDayMenu(row.dayKey, row.dateText, mapToItem(null, width / 2, height))
                        }
                    }
                }
                Text {
                    id: noPlan
                    objectName: "noPlan"
                    y: head.height + 2
                    visible: row.empty
                    text: qsTrId("无计划")
                    font.pixelSize: Theme.text.labelMedium
                    color: column.faint()
                }
                // By slots, not by the day's list: a row handed to another day keeps its blocks
                // (a list, a new one at each hand-over, made them all again) and each reads its
                // block by place. The slots only grow, one at a time (a new count would make
                // them all again); those past the day's blocks are hidden.
                Repeater {
                    id: blockList
                    readonly property int shown: row.blocks.length
                    // The last block the day shows, when it shows any: the row ends under it.
                    property Item lastBlock: null
                    function fit() {
                        while (slots.count < shown)
                            slots.append({})
                        lastBlock = shown > 0 ? itemAt(shown - 1) : null
                    }
                    onShownChanged: fit()
                    Component.onCompleted: fit()
                    model: ListModel { id: slots }
                    // Each block stands under the one before it.
                    onItemAdded: (index, item) => {
                        item.above = index > 0 ? blockList.itemAt(index - 1) : null
                        const below = blockList.itemAt(index + 1)
                        if (below)
                            below.above = item
                        blockList.lastBlock = blockList.shown > 0 ? blockList.itemAt(blockList.shown - 1) : null
                    }
                    delegate: Item {
                        id: block
                        required property int index
                        property Item above: null
                        readonly property var value: row.blocks[index] ?? column.noBlock
                        readonly property bool meal: value.kind === "meal"
                        visible: index < blockList.shown
                        y: above ? above.y + above.height + 2 : head.height + 2
                        width: content.width
                        height: meal ? recipeLines.y + recipeLines.height : noteHost.height
                        function entryAt(x, y) {
                            const p = block.mapToItem(recipeLines, x, y)
                            return recipeLines.visible && p.y >= 0 && p.y < recipeLines.height ? recipeLines.entryAt(p.y) : null
                        }

                        Text {
                            id: mealTitle
                            visible: block.meal
                            width: parent.width
                            text: block.meal && block.value.title !== undefined ? block.value.title : ""
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            font.pixelSize: Theme.text.labelSmall
                            color: column.faint()
                        }
                        // One text holds a meal's entries, a line each, so that a day of many
                        // entries stays cheap to build; a tap on the selected day finds its line.
                        Text {
                            id: recipeLines
                            objectName: "planRecipeLines"
                            readonly property bool meal: block.meal
                            visible: meal
                            y: mealTitle.height + 1
                            // The entries' uids, a line each; a day's entries reach the row as
                            // these strings and its joined lines, not as an object each.
                            readonly property var uids: meal ? block.value.uids : []
                            width: parent.width
                            // Not clipped: it is only ever as tall as its lines, and a clip of
                            // each meal was a clip region for every frame to work out.
                            height: meal ? implicitHeight : 0
                            // A recipe deleted since it was planned is struck through and faint.
                            readonly property bool anyGone: meal && block.value.anyGone === true
                            text: anyGone ? block.value.lines.split("\n").map((name, i) => block.value.gone[i] === true
                                                ? "<s><font color=\"" + column.faint() + "\">" + column.escaped(name) + "</font></s>"
                                                : column.escaped(name)).join("<br>")
                                          : meal ? block.value.lines : ""
                            textFormat: anyGone ? Text.StyledText : Text.PlainText
                            font.pixelSize: Theme.text.bodySmall
                            color: row.textColor
                            // The uid of the entry of the line at a height of the text, or null.
                            function entryAt(y) {
                                const count = uids.length
                                if (count === 0)
                                    return null
                                const line = Math.floor(y / (implicitHeight / count))
                                return uids[Math.max(0, Math.min(count - 1, line))]
                            }
                            TapHandler {
                                enabled: row.selected
                                onTapped: (eventPoint) => {
                                    const entry = recipeLines.entryAt(eventPoint.position.y)
                                    if (entry)
                                        column.showEntryMenu(entry, recipeLines.mapToItem(null, eventPoint.position))
                                }
                            }
                        }
                        // A note's text and pictures, made for a note only: a day's meal blocks
                        // carry no hidden note parts (a list view each) for every scroll to pass.
                        Loader {
                            id: noteHost
                            width: parent.width
                            active: block.value.kind === "note"
                            visible: active
                            sourceComponent: Column {
                                width: block.width
                                spacing: 1
                                Row {
                                    width: parent.width
                                    spacing: 4
                                    Label {
                                        text: "📝"
                                        font.pixelSize: Theme.text.labelSmall
                                    }
                                    Label {
                                        objectName: "noteText"
                                        width: parent.width - 24
                                        text: block.value.text !== undefined ? block.value.text : ""
                                        textFormat: Text.PlainText
                                        wrapMode: Text.Wrap
                                        maximumLineCount: 2
                                        elide: Text.ElideRight
                                        font.pixelSize: Theme.text.bodySmall
                                        color: row.textColor
                                    }
                                    TapHandler {
                                        enabled: row.selected
                                        onTapped: column.logic.openNote(block.value.uid)
                                    }
                                }
                                ListView {
                                    readonly property bool shown: count > 0
                                    visible: shown
                                    width: parent.width
                                    height: shown ? 36 : 0
                                    orientation: ListView.Horizontal
                                    spacing: 4
                                    clip: true
                                    model: block.value.images
                                    delegate: Image {
                                        required property string modelData
                                        width: 36
                                        height: 36
                                        source: modelData
                                        fillMode: Image.PreserveAspectCrop
                                        asynchronous: true
                                        sourceSize: Qt.size(72, 72)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    Connections {
        target: column.logic
        function onScrollToBaseRow() { Qt.callLater(() => days.positionViewAtIndex(7, ListView.Beginning)) }
    }

    Loader {
        id: dayMenuHost
        active: false
        sourceComponent: PlanPopMenu {
            id: dayMenu
            objectName: "dayMenu"
            property var dayKey: 0
            labels: column.logic.dayMenu()
            onTriggered: (label) => column.logic.dayMenuChosen(label, dayMenu.dayKey)
        }
    }
    Loader {
        id: entryMenuHost
        active: false
        sourceComponent: PlanPopMenu {
            objectName: "entryMenu"
            onTriggered: (label) => column.logic.triggerEntry(label)
            onHeadTapped: column.logic.openEntryRecipe()
        }
    }
}
