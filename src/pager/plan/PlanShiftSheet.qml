import QtQuick
import QtQuick.Controls
import Savorlark

// The shift sheet of the plan list: six full-width rows; a row closes it with its days.
Column {
    id: root
    objectName: "planShiftSheet"
    // {label, days} rows, from PlanPageLogic.shiftChoices.
    property var choices: []
    width: parent ? parent.width : 320
    padding: 8
    Repeater {
        model: root.choices
        delegate: Button {
            required property var modelData
            objectName: "shiftChoice"
            width: root.width - 16
            flat: true
            text: modelData.label
            onClicked: DialogKit.back(modelData.days)
        }
    }
}
