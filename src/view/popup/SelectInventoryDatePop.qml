import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The expiry picker of one item: shelf-life chips, a date picker (a month grid in wide windows,
// a wheel otherwise), reminder chips, "清除" and "完成". Every choice changes the item at once.
Item {
    id: root
    objectName: "selectInventoryDatePop"

    property InventoryController pantry
    property InventoryItemHandle item
    property alias logic: logic
    readonly property bool wide: (Window.window ? Window.window.width : 400) > 720

    implicitWidth: 420
    implicitHeight: column.implicitHeight + 8
    width: parent ? parent.width : 420

    InventoryDatePickLogic {
        id: logic
        pantry: root.pantry
        item: root.item
    }

    // The custom-value dialogs: whole numbers within the limit.
    function askDays(title, done) {
        DialogKit.showTextFieldCheckboxDialog(title, function(text) {
            done(parseInt(text.trim(), 10))
        }, {
            validationCallback: function(text) { return logic.checkDays(text) }
        })
    }

    component Chips: Flow {
        id: chips
        property var model: []
        signal chipTapped(var chip)
        signal editTapped()
        Layout.fillWidth: true
        spacing: 8
        Repeater {
            model: chips.model
            delegate: TagChip {
                required property var modelData
                objectName: modelData.custom ? "customChip" : "presetChip"
                name: modelData.label
                isSelect: modelData.selected
                onClicked: chips.chipTapped(modelData)
            }
        }
        // The edit mark of a chosen custom value.
        ToolButton {
            objectName: "customEdit"
            ToolTip.visible: hovered
            ToolTip.delay: 600
            ToolTip.text: qsTrId("编辑")
            visible: chips.model.length > 0 && chips.model[chips.model.length - 1].selected
            height: 32
            onClicked: chips.editTapped()
            contentItem: AppSymbolIcon { symbol: 0xF097; size: 18 }
        }
    }

    ColumnLayout {
        id: column
        width: parent.width
        spacing: 10

        Text {
            text: qsTrId("过期时间")
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.titleMedium
        }
        Text {
            objectName: "dateHeadLine"
            visible: logic.headLine !== ""
            text: logic.headLine
            textFormat: Text.PlainText
            color: Theme.colors.onSurfaceVariant
            font.pixelSize: Theme.text.bodySmall
        }
        Chips {
            objectName: "expChips"
            model: logic.expChips
            onChipTapped: function(chip) {
                if (!chip.custom)
                    logic.tapExpPreset(chip.days)
                else if (logic.tapCustomExp())
                    root.askDays(qsTrId("几天后过期?"), function(n) { logic.setCustomExp(n) })
            }
            onEditTapped: root.askDays(qsTrId("几天后过期?"), function(n) { logic.setCustomExp(n) })
        }

        // ---- the month grid ----
        ColumnLayout {
            id: month
            objectName: "dateMonthGrid"
            visible: root.wide
            Layout.fillWidth: true
            property date shown: logic.pickerDate
            Connections {
                target: logic
                function onPickerKeyChanged() { month.shown = logic.pickerDate }
            }
            RowLayout {
                Layout.fillWidth: true
                ToolButton {
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTrId("上个月")
                    onClicked: month.shown = new Date(month.shown.getFullYear(), month.shown.getMonth() - 1, 1)
                    contentItem: AppSymbolIcon { symbol: 0xE5C4 }
                }
                Text {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    text: month.shown.getFullYear() + " / " + (month.shown.getMonth() + 1)
                    color: Theme.colors.onSurface
                }
                ToolButton {
                    ToolTip.visible: hovered
                    ToolTip.delay: 600
                    ToolTip.text: qsTrId("下个月")
                    onClicked: month.shown = new Date(month.shown.getFullYear(), month.shown.getMonth() + 1, 1)
                    contentItem: AppSymbolIcon { symbol: 0xE5E1 }
                }
            }
            // Weeks start on Monday, as in the plan's pickers, with the same day names.
            Row {
                Layout.fillWidth: true
                Repeater {
                    model: [qsTrId("一"), qsTrId("二"), qsTrId("三"), qsTrId("四"), qsTrId("五"), qsTrId("六"), qsTrId("日(礼拜)")]
                    delegate: Text {
                        required property string modelData
                        objectName: "dateWeekday"
                        width: grid.width / 7
                        horizontalAlignment: Text.AlignHCenter
                        text: modelData
                        color: Theme.colors.onSurfaceVariant
                        font.pixelSize: Theme.text.labelMedium
                    }
                }
            }
            MonthGrid {
                id: grid
                Layout.fillWidth: true
                month: month.shown.getMonth()
                year: month.shown.getFullYear()
                // Only for the week's first day (Monday); the day numbers are plain digits.
                locale: Qt.locale("en_GB")
                onClicked: function(date) {
                    const d = new Date(date.getFullYear(), date.getMonth(), date.getDate())
                    if (d >= logic.minDate && d <= logic.maxDate)
                        logic.chooseDate(d)
                }
                // Today keeps its ring whichever day is chosen; the chosen day is filled.
                delegate: Item {
                    id: cell
                    required property var model
                    objectName: "dateCell"
                    readonly property int stamp: model.year * 10000 + (model.month + 1) * 100 + model.day
                    readonly property bool chosen: stamp === logic.chosenStamp
                    readonly property bool today: stamp === logic.todayStamp
                    implicitWidth: dayText.implicitWidth + 8
                    implicitHeight: Math.max(32, dayText.implicitHeight + 8)
                    Rectangle {
                        objectName: "dateChosenMark"
                        anchors.centerIn: parent
                        width: Math.min(parent.width, parent.height)
                        height: width
                        radius: width / 2
                        visible: cell.chosen
                        color: Theme.colors.primary
                    }
                    Rectangle {
                        objectName: "dateTodayMark"
                        anchors.centerIn: parent
                        width: Math.min(parent.width, parent.height) - (cell.chosen ? 6 : 0)
                        height: width
                        radius: width / 2
                        visible: cell.today
                        color: "transparent"
                        border.width: 2
                        border.color: cell.chosen ? Theme.colors.onPrimary : Theme.colors.primary
                    }
                    Text {
                        id: dayText
                        anchors.centerIn: parent
                        horizontalAlignment: Text.AlignHCenter
                        verticalAlignment: Text.AlignVCenter
                        opacity: cell.model.month === grid.month ? 1 : 0.35
                        text: cell.model.day
                        font.bold: cell.today || cell.chosen
                        color: cell.chosen ? Theme.colors.onPrimary : cell.today ? Theme.colors.primary : Theme.colors.onSurface
                    }
                }
            }
        }

        // ---- the wheel ----
        RowLayout {
            id: wheel
            objectName: "dateWheel"
            visible: !root.wide
            Layout.fillWidth: true
            Layout.preferredHeight: 120
            readonly property int firstYear: logic.firstYear
            function pick() { logic.chooseWheel(years.currentIndex, months.currentIndex, days.currentIndex) }
            function show() {
                const at = logic.wheelIndexes
                years.currentIndex = at[0]
                months.currentIndex = at[1]
                days.currentIndex = at[2]
            }
            Connections {
                target: logic
                function onPickerKeyChanged() { wheel.show() }
            }
            Tumbler {
                id: years
                currentIndex: logic.wheelIndexes[0]
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: 12
                wrap: false
                delegate: Text {
                    required property int index
                    text: wheel.firstYear + index
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.colors.onSurface
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / 2
                }
                onMovingChanged: if (!moving) wheel.pick()
            }
            Tumbler {
                id: months
                currentIndex: logic.wheelIndexes[1]
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: 12
                delegate: Text {
                    required property int index
                    text: index + 1
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.colors.onSurface
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / 2
                }
                onMovingChanged: if (!moving) wheel.pick()
            }
            Tumbler {
                id: days
                currentIndex: logic.wheelIndexes[2]
                Layout.fillWidth: true
                Layout.fillHeight: true
                model: 31
                delegate: Text {
                    required property int index
                    text: index + 1
                    horizontalAlignment: Text.AlignHCenter
                    color: Theme.colors.onSurface
                    opacity: 1.0 - Math.abs(Tumbler.displacement) / 2
                }
                onMovingChanged: if (!moving) wheel.pick()
            }
        }

        Text {
            text: qsTrId("临期提醒")
            color: Theme.colors.onSurface
            font.pixelSize: Theme.text.titleMedium
        }
        Chips {
            objectName: "remindChips"
            model: logic.remindChips
            onChipTapped: function(chip) {
                if (!chip.custom)
                    logic.tapRemindPreset(chip.days)
                else if (logic.tapCustomRemind())
                    root.askDays(qsTrId("提前几天提醒？"), function(n) { logic.setCustomRemind(n) })
            }
            onEditTapped: root.askDays(qsTrId("提前几天提醒？"), function(n) { logic.setCustomRemind(n) })
        }
        RowLayout {
            Layout.fillWidth: true
            AppButton {
                objectName: "dateClear"
                Layout.fillWidth: true
                text: qsTrId("清除")
                onClicked: {
                    logic.clearAll()
                    DialogKit.back()
                }
            }
            AppButton {
                objectName: "dateDone"
                Layout.fillWidth: true
                text: qsTrId("完成")
                onClicked: DialogKit.back()
            }
        }
    }
}
