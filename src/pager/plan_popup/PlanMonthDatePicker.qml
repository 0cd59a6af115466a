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

    implicitWidth: availableWidth
    implicitHeight: content.implicitHeight + 24
    width: availableWidth

    PlanMonthPickerLogic {
        id: logic
        plans: Session.plans
        initialDay: root.initialDay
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
                Button {
                    objectName: "todayLeft"
                    visible: logic.todaySlot === 1
                    flat: true
                    text: qsTrId("今天")
                    onClicked: logic.goToday()
                }
                Label {
                    objectName: "monthTitle"
                    anchors.verticalCenter: parent.verticalCenter
                    text: logic.title
                    font.pixelSize: Theme.text.titleMedium
                    color: Theme.colors.onSurface
                }
                Button {
                    objectName: "todayRight"
                    visible: logic.todaySlot === 2
                    flat: true
                    text: qsTrId("今天")
                    onClicked: logic.goToday()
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

        GridView {
            id: grid
            objectName: "monthGrid"
            width: parent.width
            height: cellHeight * 6
            interactive: false
            cellWidth: root.cellWidth
            cellHeight: Math.min(root.cellWidth / 1.08, 52)
            model: logic.cells
            delegate: Item {
                id: cell
                required property var dayKey
                required property string label
                required property bool inMonth
                required property bool isToday
                required property bool selected
                required property bool hasDot
                width: grid.cellWidth
                height: grid.cellHeight
                opacity: inMonth ? 1 : 0.3

                Rectangle {
                    anchors.fill: parent
                    anchors.margins: 2
                    radius: 8
                    color: cell.selected ? Theme.colors.primaryContainer : "transparent"
                    border.width: cell.selected ? 2 : 0
                    border.color: Theme.colors.primary
                }
                Label {
                    anchors.centerIn: parent
                    text: cell.label
                    font.pixelSize: Theme.text.bodyMedium
                    font.bold: cell.isToday || cell.selected
                    color: cell.selected ? Theme.colors.onPrimaryContainer : Theme.colors.onSurface
                }
                Rectangle {
                    objectName: "planDot"
                    visible: cell.hasDot
                    width: 4
                    height: 4
                    radius: 2
                    anchors.horizontalCenter: parent.horizontalCenter
                    anchors.bottom: parent.bottom
                    anchors.bottomMargin: 6
                    color: cell.selected ? Theme.colors.primary : Theme.colors.outline
                }
                // A mouse area, so the tap stops here and reaches nothing under the sheet.
                MouseArea {
                    anchors.fill: parent
                    onClicked: logic.selectDay(cell.dayKey)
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
                text: qsTrId("取消")
                onClicked: DialogKit.back()
            }
            Button {
                objectName: "confirmButton"
                width: parent.width - x
                highlighted: true
                text: qsTrId("确定")
                onClicked: DialogKit.back(logic.selectedDay)
            }
        }
    }
}
