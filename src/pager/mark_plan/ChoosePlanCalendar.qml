import QtQuick
import QtQuick.Controls
import Savorlark

// The plan tab's calendar column: 28 days around the base date, row 7 at the top when opened.
// A tap selects a day; the selected day's entries open their menus and its notes their editor.
Item {
    id: column

    required property ChoosePlanCalendarLogic logic

    function faint() {
        return Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.54)
    }
    // What the days' pictures draw with: the fonts of hidden texts, so that they follow the
    // page's text size (a note's as a control's label, the rest as plain texts).
    PlanDayLook {
        id: dayLook
        dateFont: dateProbe.font
        noPlanFont: noPlanProbe.font
        titleFont: titleProbe.font
        lineFont: lineProbe.font
        noteFont: noteProbe.font
        noteMarkFont: noteMarkProbe.font
        noPlanText: qsTrId("无计划")
        fill: Theme.styles.surface2
        textColor: Theme.colors.onSurface
        selectedFill: Theme.colors.primaryContainer
        selectedTextColor: Theme.colors.onPrimaryContainer
        selectedDateColor: Theme.colors.primary
        faintColor: column.faint()
    }
    Text {
        id: dateProbe
        visible: false
        font.pixelSize: Theme.text.labelLarge
    }
    Text {
        id: noPlanProbe
        visible: false
        font.pixelSize: Theme.text.labelMedium
    }
    Text {
        id: titleProbe
        visible: false
        font.pixelSize: Theme.text.labelSmall
    }
    Text {
        id: lineProbe
        visible: false
        font.pixelSize: Theme.text.bodySmall
    }
    Label {
        id: noteProbe
        visible: false
        font.pixelSize: Theme.text.bodySmall
    }
    Label {
        id: noteMarkProbe
        visible: false
        font.pixelSize: Theme.text.labelSmall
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

            objectName: "calendarRow" + index
            width: ListView.view.width
            height: day.implicitHeight + 12
            // A row's height follows its blocks at once; the view would move the rows under it
            // only at its next frame's layout, and till then they overlaid its new lines.
            onHeightChanged: Qt.callLater(column.placeRows)
            radius: 8
            color: selected ? dayLook.selectedFill : dayLook.fill

            // A tap selects the day; on the selected day, a tap on an entry's line opens that
            // entry's menu and one on a note its editor.
            TapHandler {
                onTapped: (eventPoint) => {
                    const wasSelected = row.selected
                    column.logic.selectDay(row.dayKey)
                    if (!wasSelected)
                        return
                    const p = row.mapToItem(day, eventPoint.position)
                    const entry = day.entryAt(p.x, p.y)
                    if (entry)
                        column.showEntryMenu(entry, row.mapToItem(null, eventPoint.position))
                    else if (day.noteAt(p.x, p.y).length > 0)
                        column.logic.openNote(day.noteAt(p.x, p.y))
                }
                onLongPressed: column.showDayMenu(row.dayKey, row.dateText, row.mapToItem(null, point.position))
            }
            // A right click on an entry's line opens that entry's menu, elsewhere the day's.
            TapHandler {
                acceptedButtons: Qt.RightButton
                onTapped: (eventPoint) => {
                    const at = row.mapToItem(null, eventPoint.position)
                    const p = row.mapToItem(day, eventPoint.position)
                    const entry = day.entryAt(p.x, p.y)
                    if (entry)
                        column.showEntryMenu(entry, at)
                    else
                        column.showDayMenu(row.dayKey, row.dateText, at)
                }
            }

            // The day's texts as one picture: a row handed to another day draws it again,
            // with no text items, blocks or handlers of its own to make or bind.
            PlanDayPicture {
                id: day
                objectName: "calendarDay"
                x: 6
                y: 6
                // To the row's end: a name longer than the row runs on into its padding.
                width: parent.width - 6
                height: implicitHeight
                textWidth: parent.width - 12
                // A tall day is drawn as far as the view shows it.
                sightTop: days.contentY - row.y - y
                sightHeight: days.height
                look: dayLook
                dateText: row.dateText
                selected: row.selected
                empty: row.empty
                blocks: row.blocks
                Accessible.role: Accessible.StaticText
                Accessible.name: shownDate
            }
            // The selected day's alone: the other rows carry no button.
            Loader {
                x: day.x + day.textWidth - 24
                y: day.y + Math.round((day.headHeight - 24) / 2)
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
            // A note's text and pictures, made for a note only: the picture draws its mark and
            // leaves their room.
            Repeater {
                model: day.notes
                delegate: Item {
                    required property var modelData
                    x: day.x
                    y: day.y + modelData.y
                    width: day.textWidth
                    Label {
                        objectName: "noteText"
                        x: modelData.textX
                        width: modelData.textWidth
                        text: modelData.text
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        font: noteProbe.font
                        color: row.selected ? dayLook.selectedTextColor : dayLook.textColor
                    }
                    ListView {
                        readonly property bool shown: count > 0
                        visible: shown
                        y: modelData.imagesY - modelData.y
                        width: parent.width
                        height: shown ? 36 : 0
                        orientation: ListView.Horizontal
                        spacing: 4
                        clip: true
                        model: modelData.images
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
