import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Savorlark

// The whole meal plan as day cards. Home mode: an entry opens its cooking view or its menu.
// Edit mode: entries are ticked, then deleted, moved or shifted from the bottom bar.
Page {
    id: page
    objectName: "planPage"
    // Given by the navigator: { edit }.
    property string routeName
    property var routeArguments: ({})
    property alias logic: logic
    background: Rectangle { color: Theme.colors.surface }
    focus: true
    Keys.onEscapePressed: Navigator.back()

    // Set once the window has taken the page's first frame to draw (see HomeCardPager): the
    // day list makes the cards below the fold only then.
    property bool pastFirstFrame: false
    function markPastFirstFrame() { pastFirstFrame = true }
    Connections {
        target: page.Window.window
        enabled: !page.pastFirstFrame
        function onAfterAnimating() { Qt.callLater(page.markPastFirstFrame) }
    }

    PlanPageLogic {
        id: logic
        plans: Session.plans
        recipes: Session.recipes
        planPop: Session.planPop
        dialogs: DialogKit
        navigator: Navigator
        stamps: RecordStamps
        syncs: SyncRequests
        openedInEdit: page.routeArguments.edit === true
    }

    header: MyAppBar {
        title: qsTrId("计划")
        onBack: Navigator.back()
        trailing: ToolButton {
                objectName: "planEditToggle"
                ToolTip.visible: hovered
                ToolTip.delay: 600
                ToolTip.text: logic.editMode ? qsTrId("完成") : qsTrId("编辑")
                visible: !logic.openedInEdit && logic.loadState === 1 && !logic.noPlan
                onClicked: logic.toggleEdit()
                contentItem: AppSymbolIcon {
                    // done while editing, edit otherwise
                    symbol: logic.editMode ? 0xE876 : 0xE3C9
                    color: Theme.colors.onSurface
                }
            }
    }

    // The meal times' font, measured for their column on each card.
    Label {
        id: mealText
        visible: false
        font.pixelSize: Theme.text.labelLarge
    }
    // The day captions' and recipe names' fonts, the page's own at its size, for the cards'
    // pictures.
    Label {
        id: captionText
        visible: false
        font.pixelSize: Theme.text.titleMedium
        font.bold: true
    }
    Label {
        id: nameText
        visible: false
        font.pixelSize: Theme.text.titleMedium
    }
    Label {
        id: goneText
        visible: false
        font.pixelSize: Theme.text.titleMedium
        font.strikeout: true
    }
    // The parts a recipe row holds beside its name, measured once for the cards' pictures: the
    // edit mode's check box and a deleted recipe's note (with its button in home mode).
    Loader {
        id: checkProbe
        active: logic.editMode
        visible: false
        sourceComponent: CheckBox {}
    }
    Label {
        id: goneProbe
        visible: false
        text: qsTrId("菜谱已删除")
        font.pixelSize: Theme.text.labelMedium
    }
    // What the cards' pictures draw with.
    PlanCardLook {
        id: cardLook
        captionFont: captionText.font
        nameFont: nameText.font
        goneFont: goneText.font
        mealFont: mealText.font
        captionLine: captionText.implicitHeight
        nameLine: nameText.implicitHeight
        mealLine: mealText.implicitHeight
        fill: Theme.colors.primaryContainer
        textColor: Theme.colors.onPrimaryContainer
        mutedColor: Theme.colors.onPrimaryContainer
        historyFill: Theme.colors.surfaceContainerHighest
        historyTextColor: Theme.colors.onSurface
        historyMutedColor: Theme.colors.onSurfaceVariant
        mealColor: Theme.colors.primary
        lightColor: Theme.colors.onSurface
        checkSize: checkProbe.item ? Qt.size(checkProbe.item.implicitWidth, checkProbe.item.implicitHeight) : Qt.size(0, 0)
        // As the note's row lays it out: the note, then the button 5 on (home mode only).
        goneSize: logic.editMode ? Qt.size(goneProbe.implicitWidth, goneProbe.implicitHeight)
                                 : Qt.size(goneProbe.implicitWidth + 5 + 36, Math.max(36, goneProbe.implicitHeight))
    }

    // The plan entry menu of a recipe in home mode, made when first asked for: most openings
    // of the page never show it.
    property RecipeContextMenu entryMenu: null
    Component {
        id: entryMenuComponent
        RecipeContextMenu {
            objectName: "planEntryMenu"
        }
    }
    function showEntryMenu(planUid, windowPos) {
        if (!entryMenu)
            entryMenu = entryMenuComponent.createObject(page)
        entryMenu.showPlan(planUid, windowPos)
    }

    // Loading, failed, empty: made only then (a plan's first frame has no need of them).
    Loader {
        anchors.centerIn: parent
        active: logic.loadState !== 1 || logic.noPlan
        visible: active
        sourceComponent: ColumnLayout {
            spacing: 12
            BusyIndicator {
                Layout.alignment: Qt.AlignHCenter
                visible: logic.loadState === 0
                running: visible
            }
            Label {
                objectName: "planStateText"
                Layout.alignment: Qt.AlignHCenter
                visible: logic.loadState !== 0
                text: logic.loadState === 2 ? qsTrId("加载错误") : qsTrId("无计划")
                color: Theme.colors.onSurfaceVariant
            }
            Button {
                objectName: "planStateButton"
                Layout.alignment: Qt.AlignHCenter
                text: logic.loadState === 0 ? qsTrId("取消") : logic.loadState === 2 ? qsTrId("重试") : qsTrId("返回")
                onClicked: logic.loadState === 2 ? logic.reload() : Navigator.back()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        visible: logic.loadState === 1 && !logic.noPlan
        spacing: 0

        Label {
            objectName: "planEditHint"
            Layout.fillWidth: true
            visible: logic.editMode
            horizontalAlignment: Text.AlignHCenter
            padding: 8
            text: qsTrId("长按可以全选卡片内容")
            color: Theme.colors.onSurfaceVariant
        }

        ListView {
            id: days
            objectName: "planDayList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            model: logic.model
            spacing: 0
            // Scrolling hands the day cards on: a card keeps its meals and rows and takes the
            // next day's texts, making rows only where that day has more than the last.
            reuseItems: true
            cacheBuffer: page.pastFirstFrame ? 320 : 0
            ScrollBar.vertical: ScrollBar {}
            delegate: Item {
                id: card
                required property var day
                required property string caption
                required property string weekday
                required property bool history
                required property bool drawn
                // The day as the model holds it, handed to the meals as it is.
                required property var row
                required property int entryCount
                width: ListView.view.width
                height: drawn ? body.implicitHeight + 16 : 0
                visible: drawn
                // Texts on the card's own colour: today and later sit on the primary container.
                readonly property color textColor: history ? Theme.colors.onSurface : Theme.colors.onPrimaryContainer
                readonly property color mutedTextColor: history ? Theme.colors.onSurfaceVariant : Theme.colors.onPrimaryContainer
                // Slots for the entries: as many as the most entries this card has shown. A
                // Repeater given another count makes all its rows again, so a card handed to a
                // day with fewer entries keeps the rest hidden; a slot past the day's end reads
                // nothing.
                property int entrySlots: 0
                onEntryCountChanged: entrySlots = Math.max(entrySlots, entryCount)
                Component.onCompleted: entrySlots = Math.max(entrySlots, entryCount)
                // The meal times' column, the same for all the card's meals; measured again when
                // the text size changes (the look's line heights change with its fonts).
                readonly property real mealWidth: {
                    cardLook.mealLine
                    return cardLook.mealColumn(card.row, cardBack.width - 24)
                }

                Rectangle {
                    id: cardBack
                    objectName: "planDayCard"
                    width: Math.min(600, card.width - 24)
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 8
                    height: body.implicitHeight
                    radius: 12
                    // Past days in the muted history colours, today and later in the card colours.
                    color: card.history ? Theme.colors.surfaceContainerHighest : Theme.colors.primaryContainer

                    LongSecondaryGestureDetector {
                        anchors.fill: parent
                        onContextRequested: function(pos) { logic.cardLongPress(card.day) }
                    }
                    // Where the pointer is over the card: each meal lights its row under it (one
                    // handler for the card's meals, the card and its meals lying at one place).
                    HoverHandler { id: cardHover }

                    Column {
                        id: body
                        width: parent.width
                        padding: 12
                        spacing: 6
                        // The caption and each meal time are drawn as pictures: the texts of a
                        // card as items were most of what scrolling drew each frame.
                        PlanCaptionPicture {
                            objectName: "planDayCaption"
                            width: implicitWidth
                            height: implicitHeight
                            look: cardLook
                            history: card.history
                            caption: card.caption
                            weekday: card.weekday
                            Accessible.role: Accessible.StaticText
                            Accessible.name: card.caption + " " + card.weekday
                        }
                        // By slots, not by the list: a card handed to another day keeps its
                        // meals (a list, always a new one, would make them all again). Meals
                        // read their entry of the day by place.
                        Repeater {
                            model: card.entrySlots
                            delegate: PlanMealPicture {
                                id: entry
                                required property int index
                                dayRow: card.row
                                entryIndex: index
                                objectName: "planMeal"
                                visible: index < card.entryCount
                                width: body.width - 24
                                height: isNote ? mealParts.height : implicitHeight
                                look: cardLook
                                history: card.history
                                editMode: logic.editMode
                                mealWidth: card.mealWidth
                                // Lit while the pointer is over a row, more strongly pressed.
                                litRow: recipeTap.pressed ? recipeTap.pressedRow : hoveredRow
                                litDown: recipeTap.pressed
                                readonly property int hoveredRow: cardHover.hovered && visible
                                                                  ? rowAt(cardHover.point.position.x - x, cardHover.point.position.y - y)
                                                                  : -1
                                Accessible.role: Accessible.StaticText
                                Accessible.name: isNote ? "" : spoken
                                Accessible.ignored: isNote

                                function activate(row) {
                                    if (logic.editMode)
                                        logic.select(uidAt(row))
                                    else
                                        logic.openEntry(uidAt(row), card.day, entry.mealTimeName)
                                }

                                // The recipes' rows: the pointer's handlers for all of them, the
                                // row found by its place.
                                Item {
                                    id: rows
                                    objectName: "planRecipeRows"
                                    visible: !entry.isNote
                                    x: entry.columnRect.x
                                    y: entry.columnRect.y
                                    width: entry.columnRect.width
                                    height: entry.columnRect.height
                                    // A click opens the entry (ticks it in edit mode); a right click
                                    // opens its menu, and in edit mode is left to the card, which
                                    // marks it all; a long press: the card's marks in edit mode, the
                                    // entry's menu otherwise. One handler for both buttons.
                                    TapHandler {
                                        id: recipeTap
                                        acceptedButtons: logic.editMode ? Qt.LeftButton : (Qt.LeftButton | Qt.RightButton)
                                        readonly property int pressedRow: pressed ? entry.rowAt(rows.x + point.pressPosition.x, rows.y + point.pressPosition.y) : -1
                                        function rowOf(p) { return entry.rowAt(rows.x + p.x, rows.y + p.y) }
                                        onTapped: function(eventPoint, button) {
                                            const row = rowOf(eventPoint.position)
                                            if (row < 0)
                                                return
                                            if (button === Qt.RightButton)
                                                page.showEntryMenu(entry.uidAt(row), rows.mapToItem(null, eventPoint.position))
                                            else
                                                entry.activate(row)
                                        }
                                        onLongPressed: {
                                            const row = rowOf(point.position)
                                            if (logic.editMode)
                                                logic.cardLongPress(card.day)
                                            else if (row >= 0)
                                                page.showEntryMenu(entry.uidAt(row), rows.mapToItem(null, point.position))
                                        }
                                    }
                                }
                                // The parts only some meals have, made only on those: a note's
                                // line, or the check boxes of edit mode and the deleted recipes'
                                // notes over the rows.
                                Loader {
                                    id: mealParts
                                    readonly property PlanMealPicture meal: entry
                                    readonly property var day: card.day
                                    width: entry.width
                                    active: entry.isNote || logic.editMode || entry.goneRows.length > 0
                                    visible: active
                                    sourceComponent: entry.isNote ? noteParts : rowParts
                                }
                            }
                        }
                    }
                }
            }
        }

        // The edit mode's actions, each only while something is ticked; made in edit mode only.
        Loader {
            Layout.fillWidth: true
            Layout.maximumWidth: 600
            Layout.alignment: Qt.AlignHCenter
            Layout.margins: 8
            active: logic.editMode
            visible: active
            sourceComponent: RowLayout {
                objectName: "planBottomBar"
                BarButton {
                    objectName: "planDelete"
                    text: qsTrId("删除") + "(" + logic.selectedCount + ")"
                    // The delete style.
                    Material.foreground: Theme.colors.error
                    onClicked: logic.deleteSelected()
                }
                BarButton {
                    objectName: "planMove"
                    text: qsTrId("移动到...")
                    onClicked: logic.openMove()
                }
                BarButton {
                    objectName: "planShift"
                    text: qsTrId("延迟/提前")
                    onClicked: logic.openShift()
                }
            }
        }
    }

    // A meal's parts made only where they are needed (see the day list's meals). A part finds
    // its meal and the meal's day through the loader it is loaded into.
    Component {
        id: rowParts
        RowParts {}
    }
    Component {
        id: noteParts
        NoteParts {}
    }
    component RowParts: Item {
        id: parts
        readonly property PlanMealPicture meal: parent ? parent.meal : null
        readonly property color mutedTextColor: meal && meal.history ? Theme.colors.onSurfaceVariant : Theme.colors.onPrimaryContainer
        Repeater {
            model: parts.meal && logic.editMode && !parts.meal.isNote ? parts.meal.recipeCount : 0
            delegate: Loader {
                required property int index
                readonly property rect box: { parts.meal.columnRect; return parts.meal.checkRect(index) }
                objectName: "planRecipeCheck"
                x: box.x
                y: box.y
                sourceComponent: CheckBox {
                    // Read again when the recipes change (their count is told with them).
                    checked: parts.meal.recipeCount > index && parts.meal.selectedAt(index)
                    onClicked: logic.select(parts.meal.uidAt(index))
                }
            }
        }
        // A recipe deleted since it was planned: said so beside its name, with the way to take
        // it off the plan.
        Repeater {
            model: parts.meal ? parts.meal.goneRows : []
            delegate: GoneLine {
                required property int modelData
                readonly property rect box: { parts.meal.columnRect; return parts.meal.goneRect(modelData) }
                x: box.x
                y: box.y
                width: box.width
                textColor: parts.mutedTextColor
                onRemove: logic.removeEntry(parts.meal.uidAt(modelData))
            }
        }
    }
    component NoteParts: Column {
        id: note
        readonly property PlanMealPicture meal: parent ? parent.meal : null
        readonly property var day: parent ? parent.day : 0
        readonly property color mutedTextColor: meal && meal.history ? Theme.colors.onSurfaceVariant : Theme.colors.onPrimaryContainer
        width: meal ? meal.width : 0
        spacing: 4
        ItemDelegate {
            id: noteItem
            objectName: "planNoteRow"
            width: parent.width
            background: Rectangle {
                radius: 6
                color: Theme.colors.onSurface
                opacity: noteItem.down ? 0.12 : noteItem.hovered ? 0.06 : 0
                visible: noteItem.down || noteItem.hovered
            }
            visible: (note.meal && note.meal.note.length > 0) || logic.editMode
            padding: 2
            onPressAndHold: if (logic.editMode) logic.cardLongPress(note.day)
            onClicked: {
                if (logic.editMode)
                    logic.select(note.meal.noteUid)
                else
                    logic.openNote(note.meal.noteUid)
            }
            contentItem: RowLayout {
                Loader {
                    visible: logic.editMode
                    active: logic.editMode
                    sourceComponent: CheckBox {
                        checked: note.meal ? note.meal.noteSelected : false
                        onClicked: logic.select(note.meal.noteUid)
                    }
                }
                Label {
                    Layout.fillWidth: true
                    text: (logic.editMode ? "" : "✎ ") + (note.meal ? note.meal.note : "")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font.pixelSize: Theme.text.titleMedium
                    color: note.mutedTextColor
                }
            }
        }
        Row {
            visible: note.meal ? note.meal.noteImages.length > 0 : false
            spacing: 4
            Repeater {
                model: note.meal ? note.meal.noteImages : []
                delegate: MyImageWidget {
                    required property string modelData
                    required property int index
                    objectName: "planNoteThumb"
                    width: 36
                    height: 36
                    info: ImageInfos.userImage(modelData, 36, 36, 6)
                    TapHandler { onTapped: logic.openGallery(note.meal.noteImages, index) }
                }
            }
        }
    }

    // A deleted recipe's note and, in home mode, its button taking it off the plan.
    component GoneLine: RowLayout {
        id: goneLine
        property color textColor
        signal remove()
        Label {
            objectName: "planRecipeGone"
            Layout.fillWidth: true
            text: qsTrId("菜谱已删除")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: Theme.text.labelMedium
            color: goneLine.textColor
        }
        ToolButton {
            objectName: "planRecipeRemove"
            visible: !logic.editMode
            implicitWidth: 36
            implicitHeight: 36
            padding: 6
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("从计划移除")
            onClicked: goneLine.remove()
            contentItem: AppSymbolIcon {
                symbol: 0xE872
                color: Theme.colors.onSurfaceVariant
            }
        }
    }

    // A button of the edit bar: the bar's width is shared by the texts' widths, and a text
    // that has no room on one line ("Verschieben nach …" at the largest size) takes a second.
    component BarButton: Button {
        id: barButton
        Layout.fillWidth: true
        Layout.preferredWidth: implicitWidth
        flat: true
        enabled: logic.selectedCount > 0
        contentItem: Label {
            text: barButton.text
            font: barButton.font
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            color: barButton.enabled ? barButton.Material.foreground : barButton.Material.hintTextColor
        }
    }
}
