import QtQuick
import QtQuick.Controls
import Savorlark

// The add-to-plan pop-up: the entry's name, a week strip with the chosen day's plan, the meal
// times (and "备注" for free text), and the action that adds, copies or moves.
Item {
    id: root
    objectName: "planAddDateMonthPop"

    property PlanAddDatePopLogic logic
    readonly property real windowWidth: Window.window ? Window.window.width : 400

    // 420 in the dialog frame over 720; as wide as the sheet otherwise.
    implicitWidth: 420
    implicitHeight: content.implicitHeight + 24
    width: parent && parent.width > 0 ? (windowWidth > 720 ? Math.min(parent.width, 420) : parent.width) : 420

    Column {
        id: content
        x: 16
        y: 12
        width: root.width - 32
        spacing: 10
        visible: root.logic !== null

        Label {
            objectName: "entryName"
            width: parent.width
            text: root.logic ? root.logic.name : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: root.windowWidth >= 720 ? Theme.text.headlineSmall : Theme.text.titleLarge
            color: Theme.colors.onSurface
        }
        CommonDivider { width: parent.width }
        Item {
            width: parent.width
            height: 32
            Label {
                anchors.verticalCenter: parent.verticalCenter
                text: "1." + qsTrId("选择日期")
                font.pixelSize: Theme.text.titleSmall
                color: Theme.colors.onSurface
            }
            Button {
                objectName: "stripToday"
                font.capitalization: Font.MixedCase
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: !strip.showsToday
                flat: true
                text: qsTrId("今天")
                onClicked: stripController.jumpToToday()
            }
        }
        WeeklyDatePicker {
            id: strip
            property bool showsToday: true
            width: parent.width
            selectedIso: root.logic ? root.logic.chosenIso : ""
            controller: WeeklyDatePickerController { id: stripController }
            markTest: function(iso) { return root.logic ? root.logic.hasMark(iso) : false }
            onDayTapped: (iso) => root.logic.chooseIso(iso)
            onPageIsToday: (isToday) => strip.showsToday = isToday
        }
        Rectangle {
            objectName: "dayPlanPreviewCard"
            width: parent.width
            height: 144 + 28
            radius: 12
            color: "transparent"
            border.width: 1
            border.color: Theme.colors.outlineVariant
            Label {
                x: 12
                y: 8
                text: root.logic ? root.logic.dayCaption : ""
                font.pixelSize: Theme.text.labelLarge
                color: Theme.colors.onSurface
            }
            DayPlanListWidget {
                y: 24
                width: parent.width
                height: parent.height - 24
                dayKey: root.logic ? root.logic.chosenDay : 0
            }
        }
        Label {
            text: "2." + qsTrId("选择用餐时间")
            font.pixelSize: Theme.text.titleSmall
            color: Theme.colors.onSurface
        }
        Flow {
            objectName: "mealTimeChips"
            width: parent.width
            spacing: 8
            Repeater {
                model: root.logic ? root.logic.mealTimes : []
                delegate: TagChip {
                    required property string modelData
                    name: modelData
                    isSelect: root.logic !== null && !root.logic.noteChosen && root.logic.chosenMealTime === modelData
                    onClicked: root.logic.chooseMealTime(modelData)
                }
            }
            TagChip {
                objectName: "noteChip"
                visible: root.logic !== null && root.logic.noteOffered
                name: qsTrId("备注")
                isSelect: root.logic !== null && root.logic.noteChosen
                onClicked: root.logic.chooseNote()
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
                objectName: "actionButton"
                // Where the keyboard starts in the sheet, and what Enter presses.
                dialogDefault: true
                width: parent.width - x
                // The filled primary button of the scheme in force (the style's own highlight writes
                // white on the dark scheme's light primary).
                buttonStyle: Theme.buttons.schemeActivityButtonStyle
                text: root.logic ? root.logic.actionLabel : ""
                onClicked: {
                    const result = root.logic.confirm()
                    if (result !== undefined)
                        DialogKit.back(result)
                }
            }
        }
    }
}
