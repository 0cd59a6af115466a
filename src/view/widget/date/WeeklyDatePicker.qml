import QtQuick
import QtQuick.Controls
import Savorlark

// A swipeable strip of fortnights, Monday first, in which the user picks a day. Opens on the
// page holding the selected day; page 5200 is today's fortnight.
Item {
    id: root

    property string selectedIso
    property var markTest: function(iso) { return false }
    property alias controller: logic.controller
    property var weekdayLabels: [qsTrId("一"), qsTrId("二"), qsTrId("三"), qsTrId("四"), qsTrId("五"), qsTrId("六"), qsTrId("日(礼拜)")]
    property string todayText: qsTrId("今")
    property real textScale: Theme.textScale
    readonly property real cellHeight: Math.min(40 * textScale, 40)
    property alias logic: logic

    signal dayTapped(string iso)
    signal pageIsToday(bool isToday)

    implicitWidth: 360
    implicitHeight: 15 * textScale + 15 + 2 * cellHeight

    WeeklyDatePickerLogic {
        id: logic
        selectedIso: root.selectedIso
        onDayTapped: (iso) => root.dayTapped(iso)
        onPageIsToday: (isToday) => root.pageIsToday(isToday)
        onAnimateToPage: (page) => pages.currentIndex = page
    }

    ListView {
        id: pages
        objectName: "datePages"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        // Pages have no upper end; twice today's page leaves room to swipe forward for years.
        // Without a width every page would be empty and the view would make all of them.
        model: width > 0 ? logic.todayPage * 2 : 0
        highlightMoveVelocity: -1
        // The opening page is placed, not scrolled to: nothing between page 0 and it is made.
        onCountChanged: {
            if (count === 0)
                return
            highlightMoveDuration = 0
            currentIndex = logic.initialPage
            positionViewAtIndex(logic.initialPage, ListView.Beginning)
            logic.pageShown(currentIndex)
            highlightMoveDuration = 260
        }
        onCurrentIndexChanged: logic.pageShown(currentIndex)

        delegate: Row {
            id: page
            required property int index
            readonly property var days: (logic.selectedIso, logic.daysOf(page.index))
            width: pages.width
            height: pages.height

            Repeater {
                model: 7
                delegate: Column {
                    id: column
                    required property int index
                    width: page.width / 7
                    spacing: 0

                    Label {
                        width: parent.width
                        height: 15 * root.textScale + 4
                        horizontalAlignment: Text.AlignHCenter
                        text: root.weekdayLabels[column.index]
                        font.pixelSize: Theme.text.labelLarge
                        color: Theme.colors.onSurface
                        opacity: 0.54
                    }
                    Repeater {
                        model: 2
                        delegate: Item {
                            id: cell
                            required property int index
                            readonly property var day: page.days[cell.index * 7 + column.index]
                            width: column.width
                            height: root.cellHeight

                            Button {
                                id: dayButton
                                objectName: "dayCell"
                                anchors.fill: parent
                                anchors.leftMargin: 2
                                anchors.rightMargin: 2
                                // The narrow cell keeps its width for the text: "today" runs past one character.
                                leftPadding: 0
                                rightPadding: 0
                                readonly property var dayStyle: Theme.button("customTagButtonStyleMax1", cell.day.isSelected,
                                                                             true, Theme.revision)
                                font.bold: cell.day.isToday || cell.day.isSelected
                                font.pixelSize: Theme.text.labelLarge
                                font.capitalization: Font.MixedCase
                                // The style marks the selected day by its border and text colour.
                                palette.buttonText: dayStyle.foreground(visualFocus, down, false, Theme.colors.onSurface)
                                background: Rectangle {
                                    radius: parent.dayStyle.radius
                                    color: parent.dayStyle.background(parent.visualFocus, parent.down, false, "transparent")
                                    border.width: parent.dayStyle.borderWidth
                                    border.color: parent.dayStyle.borderColor
                                }
                                text: cell.day.isToday ? root.todayText : String(cell.day.dayNumber)
                                // "Today" or "Heute" at a large text size is wider than the cell:
                                // the word shrinks to fit rather than being cut to "TO…".
                                contentItem: Label {
                                    objectName: "dayCellText"
                                    text: dayButton.text
                                    font: dayButton.font
                                    color: dayButton.palette.buttonText
                                    horizontalAlignment: Text.AlignHCenter
                                    verticalAlignment: Text.AlignVCenter
                                    fontSizeMode: Text.HorizontalFit
                                    minimumPixelSize: 8
                                    elide: Text.ElideRight
                                }
                                onClicked: logic.tap(cell.day.iso)
                            }
                            Rectangle {
                                visible: root.markTest(cell.day.iso)
                                width: 4
                                height: 4
                                radius: 2
                                anchors.horizontalCenter: parent.horizontalCenter
                                anchors.bottom: parent.bottom
                                anchors.bottomMargin: 5
                                color: cell.day.isSelected ? Theme.colors.primary
                                                           : Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g,
                                                                     Theme.colors.onSurface.b, 0.30)
                            }
                        }
                    }
                }
            }
        }
    }
}
