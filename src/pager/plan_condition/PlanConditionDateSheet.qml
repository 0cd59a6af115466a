import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The date sheet of the conditions page: the multi-date calendar and "完成".
Item {
    id: sheet
    objectName: "planConditionDateSheet"
    required property PlanConditionLogic logic
    implicitWidth: 420
    implicitHeight: Math.min(450, (Window.window ? Window.window.height : 800) * 0.6) + done.implicitHeight + 16
    ColumnLayout {
        anchors.fill: parent
        spacing: 8
        MultiDateCalendar {
            Layout.fillWidth: true
            Layout.fillHeight: true
            logic: sheet.logic
        }
        AppButton {
            id: done
            objectName: "dateSheetDone"
            Layout.fillWidth: true
            // The filled primary button of the scheme in force (the style's own highlight writes
            // white on the dark scheme's light primary).
            buttonStyle: Theme.buttons.schemeActivityButtonStyle
            text: qsTrId("完成")
            onClicked: DialogKit.back()
        }
    }
}
