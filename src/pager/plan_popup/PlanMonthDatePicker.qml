import QtQuick
import QtQuick.Controls
import Savorlark

// The month date picker: a Monday-first month of six weeks with plan marks, the chosen day's
// plan below it, and "确定" handing the chosen day (its key) back to the opener.
Item {
    id: root
    objectName: "planMonthDatePicker"

    // The day chosen at opening (a plan day key).
    property var initialDay: 0
    property alias logic: logic
    readonly property real availableWidth: Math.min(parent ? parent.width : 520, 520)
    readonly property real windowWidth: Window.window ? Window.window.width : availableWidth
    readonly property real cellWidth: (availableWidth - 32) / 7
    // The weekday row and the month pages below it: six rows of cells 1.08 wide to 1 high,
    // held between 292 and 358.
    readonly property real monthHeight: Math.max(292, Math.min(358, cellWidth / 1.08 * 6 + 28 + 4))

    implicitWidth: availableWidth
    implicitHeight: content.implicitHeight + 24
    width: availableWidth

    PlanMonthPickerLogic {
        id: logic
        plans: Session.plans
        initialDay: root.initialDay
        locale: Translation.locale
    }

    Column {
        id: content
        x: 16
        y: 12
        width: root.availableWidth - 32
        spacing: 8

        // Header: arrows, the month, and "今天" on the side of today's month.
        Item {
            width: parent.width
            height: 44
            ToolButton {
                objectName: "previousMonth"
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                text: "‹"
                font.pixelSize: Theme.text.titleLarge
                onClicked: logic.previousMonth()
            }
            Row {
                anchors.centerIn: parent
                spacing: 8
                TodaySlot {
                    objectName: "todayLeft"
                    shown: logic.todaySlot === 1
                }
                Label {
                    objectName: "monthTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: logic.title
                    font.pixelSize: Theme.text.titleMedium
                    color: Theme.colors.onSurface
                }
                TodaySlot {
                    objectName: "todayRight"
                    shown: logic.todaySlot === 2
                }
            }
            ToolButton {
                objectName: "nextMonth"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "›"
                font.pixelSize: Theme.text.titleLarge
                onClicked: logic.nextMonth()
            }
        }

        Row {
            width: parent.width
            height: 28
            Repeater {
                model: [qsTrId("一"), qsTrId("二"), qsTrId("三"), qsTrId("四"), qsTrId("五"), qsTrId("六"), qsTrId("日(礼拜)")]
                delegate: Label {
                    required property string modelData
                    width: root.cellWidth
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                    height: 28
                    text: modelData
                    font.pixelSize: Theme.text.labelMedium
                    color: Theme.colors.onSurfaceVariant
                }
            }
        }

        // The months side by side: a swipe, the wheel, the arrows and "今天" move between them.
        MonthPager {
            id: pager
            objectName: "monthPager"
            width: parent.width
            height: root.monthHeight - 28 - content.spacing
            pageCount: logic.pageCount
            restPage: logic.page
            moveRunning: move.running
            // The page under the middle of the view.
            readonly property int restingPage: indexAt(contentX + width / 2, height / 2)
            // Resting on the month shown: its grid lies exactly in view.
            function atRest() {
                const shown = itemAtIndex(logic.page)
                return !moving && !move.running && shown !== null && shown.x === contentX
            }
            function moveTo(page) {
                move.stop()
                const from = restingPage
                const fromItem = from >= 0 ? itemAtIndex(from) : null
                if (!fromItem || moving) {
                    positionViewAtIndex(page, ListView.Beginning)
                    return
                }
                move.to = fromItem.x + (page - from) * width
                move.start()
            }
            NumberAnimation {
                id: move
                target: pager
                property: "contentX"
                duration: 240
                easing.type: Easing.OutCubic
            }
            onMovementEnded: logic.showPage(restingPage)
            Connections {
                target: logic
                function onMonthChanged() {
                    if (!pager.moving && !pager.atRest())
                        pager.moveTo(logic.page)
                }
            }
            // The keyboard's stop over the days (it draws nothing itself: the cells show its ring).
            DayGridKeys {
                id: dayKeys
                objectName: "monthDayKeys"
                cells: { logic.revision; return logic.monthPage(logic.page) }
                keyRole: "dayKey"
                dayStep: 86400000
                preferredKey: logic.selectedDay
                // A day's key is its UTC midnight.
                dateOfKey: function(key) {
                    const utc = new Date(key)
                    return new Date(utc.getUTCFullYear(), utc.getUTCMonth(), utc.getUTCDate())
                }
                onMonthAsked: (delta) => { if (delta > 0) logic.nextMonth(); else logic.previousMonth() }
                onChosen: (key) => logic.selectDay(key)
            }
            // A wheel step is a month; a touchpad's sideways scroll counts the same.
            WheelHandler {
                acceptedDevices: PointerDevice.Mouse | PointerDevice.TouchPad
                onWheel: (event) => {
                    const delta = Math.abs(event.angleDelta.y) >= Math.abs(event.angleDelta.x) ? event.angleDelta.y
                                                                                                : event.angleDelta.x
                    if (delta > 0)
                        logic.previousMonth()
                    else if (delta < 0)
                        logic.nextMonth()
                }
            }

            delegate: GridView {
                id: grid
                required property int index
                objectName: "monthGrid"
                width: pager.width
                height: pager.height
                interactive: false
                cellWidth: width / 7
                cellHeight: height / 6
                model: { logic.revision; return logic.monthPage(index) }
                delegate: Item {
                    id: cell
                    required property var modelData
                    readonly property bool selected: modelData.selected
                    readonly property bool isToday: modelData.isToday
                    readonly property bool ringed: dayKeys.ringShown && modelData.inMonth && dayKeys.current === modelData.dayKey
                    width: grid.cellWidth
                    height: grid.cellHeight
                    opacity: modelData.inMonth ? 1 : 0.3

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: cell.ringed ? 4 : 2
                        radius: 8
                        color: cell.selected ? Theme.colors.primaryContainer : "transparent"
                        border.width: cell.selected ? 2 : 0
                        border.color: Theme.colors.primary
                    }
                    // "Heute" at the largest text size is wider than a cell: the word
                    // shrinks to the cell rather than being cut.
                    Label {
                        objectName: "dayLabel"
                        anchors.centerIn: parent
                        width: parent.width - 6
                        horizontalAlignment: Text.AlignHCenter
                        fontSizeMode: Text.HorizontalFit
                        minimumPixelSize: 8
                        elide: Text.ElideRight
                        text: cell.modelData.label
                        font.pixelSize: Theme.text.bodyMedium
                        font.bold: cell.isToday || cell.selected
                        color: cell.selected ? Theme.colors.onPrimaryContainer : Theme.colors.onSurface
                    }
                    Rectangle {
                        objectName: "planDot"
                        visible: cell.modelData.hasDot
                        width: 4
                        height: 4
                        radius: 2
                        anchors.horizontalCenter: parent.horizontalCenter
                        anchors.bottom: parent.bottom
                        anchors.bottomMargin: 6
                        color: cell.selected ? Theme.colors.primary : Theme.colors.outline
                    }
                    // The keyboard's ring, a gap outside a chosen day's box.
                    Rectangle {
                        objectName: "dayFocusRing"
                        anchors.fill: parent
                        visible: cell.ringed
                        color: "transparent"
                        border.width: 2
                        border.color: Theme.colors.primary
                        radius: 10
                    }
                    // A mouse area, so the tap stops here and reaches nothing under the sheet.
                    MouseArea {
                        anchors.fill: parent
                        onClicked: logic.selectDay(cell.modelData.dayKey)
                    }
                }
            }
        }

        // The chosen day's plan.
        Rectangle {
            objectName: "dayPlanPreviewCard"
            width: parent.width
            height: (root.windowWidth > 720 ? 132 : 148) + 28
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: Theme.colors.outlineVariant
            Label {
                x: 12
                y: 8
                text: logic.previewCaption
                font.pixelSize: Theme.text.labelLarge
                color: Theme.colors.onSurface
            }
            DayPlanListWidget {
                y: 24
                width: parent.width
                height: parent.height - 24
                dayKey: logic.selectedDay
            }
        }

        Row {
            width: parent.width
            spacing: 12
            Button {
                objectName: "cancelButton"
                font.capitalization: Font.MixedCase
                text: qsTrId("取消")
                onClicked: DialogKit.back()
            }
            AppButton {
                objectName: "confirmButton"
                // Where the keyboard starts in the sheet, and what Enter presses.
                dialogDefault: true
                width: parent.width - x
                // The filled primary button of the scheme in force (the style's own highlight writes
                // white on the dark scheme's light primary).
                buttonStyle: Theme.buttons.schemeActivityButtonStyle
                text: qsTrId("确定")
                onClicked: DialogKit.back(logic.selectedDay)
            }
        }
    }

    // "今天" on one side of the title: grows in while fading and scaling in (500 ms), shrinks
    // out (300 ms).
    component TodaySlot: Item {
        id: slot
        property bool shown: false
        property real progress: shown ? 1 : 0
        Behavior on progress {
            NumberAnimation { duration: slot.shown ? 500 : 300; easing.type: Easing.OutQuint }
        }
        implicitWidth: todayButton.implicitWidth * progress
        implicitHeight: todayButton.implicitHeight
        anchors.verticalCenter: parent.verticalCenter
        visible: progress > 0
        clip: true
        Button {
            id: todayButton
            font.capitalization: Font.MixedCase
            anchors.centerIn: parent
            flat: true
            enabled: slot.shown
            opacity: slot.progress
            scale: slot.progress
            text: qsTrId("今天")
            onClicked: logic.goToday()
        }
    }
}
