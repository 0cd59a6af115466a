import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// A month calendar where taps choose several days: it draws the logic's chosen days and
// reports taps on days of the shown month; the logic decides what a tap does.
Item {
    id: calendar
    objectName: "multiDateCalendar"
    required property PlanConditionLogic logic
    // Page 0 is January 2020; it opens on this month. The page the months rest on.
    property int page: logic ? logic.todayPage() : 0
    // Pages far enough ahead to have no end in practice.
    readonly property int pageCount: (logic ? logic.todayPage() : 0) + 1200
    // The page a move is heading for (the page itself while none runs).
    property int target: page
    function moveTo(next) {
        if (next < 0 || next >= pageCount || pager.moving)
            return
        move.stop()
        const from = pager.indexAt(pager.contentX + pager.width / 2, pager.height / 2)
        const fromItem = from >= 0 ? pager.itemAtIndex(from) : null
        target = next
        if (!fromItem) {
            pager.positionViewAtIndex(next, ListView.Beginning)
            page = next
            return
        }
        move.to = fromItem.x + (next - from) * pager.width
        move.start()
    }
    function previous() { moveTo(target - 1) }
    function next() { moveTo(target + 1) }

    WheelHandler {
        onWheel: (event) => { if (event.angleDelta.y > 0) calendar.previous(); else if (event.angleDelta.y < 0) calendar.next() }
    }
    NumberAnimation {
        id: move
        target: pager
        property: "contentX"
        duration: 300
        easing.type: Easing.InOutQuad
        onFinished: calendar.page = calendar.target
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 6
        RowLayout {
            Layout.fillWidth: true
            ToolButton {
                objectName: "calendarPrevious"
                text: "‹"
                font.pixelSize: Theme.text.titleLarge
                enabled: calendar.target > 0
                onClicked: calendar.previous()
            }
            Text {
                objectName: "calendarTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: calendar.logic ? calendar.logic.monthTitle(calendar.page, Translation.locale) : ""
                textFormat: Text.PlainText
                color: Theme.colors.onSurface
                font.pixelSize: Theme.text.titleLarge
            }
            ToolButton {
                objectName: "calendarNext"
                text: "›"
                font.pixelSize: Theme.text.titleLarge
                onClicked: calendar.next()
            }
        }
        Row {
            Layout.fillWidth: true
            Repeater {
                model: [qsTrId("日(礼拜)"), qsTrId("一"), qsTrId("二"), qsTrId("三"), qsTrId("四"), qsTrId("五"), qsTrId("六")]
                Text {
                    required property string modelData
                    width: calendar.width / 7
                    horizontalAlignment: Text.AlignHCenter
                    text: modelData
                    textFormat: Text.PlainText
                    font.pixelSize: Theme.text.labelMedium
                    color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.6)
                }
            }
        }
        // The keyboard's stop over the days; the month it turns to is the one moved to.
        DayGridKeys {
            id: dayKeys
            objectName: "calendarDayKeys"
            Layout.fillWidth: true
            Layout.fillHeight: true
            cells: calendar.logic ? calendar.logic.monthCells(calendar.target) : []
            keyRole: "julian"
            // Julian day 2440588 is 1 January 1970.
            dateOfKey: function(julian) {
                const utc = new Date((julian - 2440588) * 86400000)
                return new Date(utc.getUTCFullYear(), utc.getUTCMonth(), utc.getUTCDate())
            }
            onMonthAsked: (delta) => calendar.moveTo(calendar.target + delta)
            onChosen: (julian) => calendar.logic.toggleDay(julian)
            // The months side by side; a swipe moves between them too.
            MonthPager {
                id: pager
                objectName: "calendarPager"
                anchors.fill: parent
                pageCount: calendar.pageCount
                restPage: calendar.page
                moveRunning: move.running
                onMovementEnded: {
                    const rest = indexAt(contentX + width / 2, height / 2)
                    if (rest >= 0)
                        calendar.page = rest
                    calendar.target = calendar.page
                }
                delegate: Grid {
                    id: grid
                    required property int index
                    objectName: "calendarGrid"
                    readonly property var cells: calendar.logic ? calendar.logic.monthCells(index) : []
                    readonly property int rows: Math.ceil(cells.length / 7)
                    width: pager.width
                    height: pager.height
                    columns: 7
                    readonly property real cell: Math.min(width / 7, height / Math.max(1, rows))
                    Repeater {
                        model: grid.cells
                        Item {
                            id: cellItem
                            required property var modelData
                            // Following the chosen days: the chips' list changes with them.
                            readonly property bool selected: calendar.logic !== null && calendar.logic.dateChips.length >= 0 && calendar.logic.isDaySelected(modelData.julian)
                            readonly property bool ringed: dayKeys.ringShown && modelData.inMonth && dayKeys.current === modelData.julian
                            width: grid.width / 7
                            height: grid.cell
                            Rectangle {
                                anchors.fill: parent
                                anchors.margins: cellItem.ringed ? 4 : 2
                                radius: 8
                                color: cellItem.selected ? Theme.colors.primary : "transparent"
                                border.width: cellItem.modelData.isToday ? 2 : 0
                                border.color: Theme.colors.primary
                            }
                            Text {
                                anchors.centerIn: parent
                                text: cellItem.modelData.day
                                font.bold: cellItem.selected || cellItem.modelData.isToday
                                font.pixelSize: Theme.text.bodyLarge
                                color: cellItem.selected ? Theme.colors.onPrimary
                                     : cellItem.modelData.inMonth ? Theme.colors.onSurface
                                     : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.3)
                            }
                            // The keyboard's ring, a gap outside a chosen day's fill.
                            Rectangle {
                                objectName: "dayFocusRing"
                                anchors.fill: parent
                                visible: cellItem.ringed
                                color: "transparent"
                                border.width: 2
                                border.color: Theme.colors.primary
                                radius: 10
                            }
                            MouseArea {
                                anchors.fill: parent
                                enabled: cellItem.modelData.inMonth
                                cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                                onClicked: calendar.logic.toggleDay(cellItem.modelData.julian)
                            }
                        }
                    }
                }
            }
        }
    }
}
