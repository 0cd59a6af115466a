import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Savorlark

// The text size sheet: the system's size, or one of seven steps.
ColumnLayout {
    id: sheet
    objectName: "textSizeSheet"
    required property SetPagerLogic logic
    spacing: 8
    width: 360

    SettingSwitchRow {
        objectName: "systemTextScale"
        Layout.fillWidth: true
        title: qsTrId("系统默认大小")
        value: sheet.logic.systemTextScale
        onToggled: function(value) { sheet.logic.systemTextScale = value }
    }
    Slider {
        objectName: "textScaleSlider"
        Layout.fillWidth: true
        from: 1
        to: 7
        stepSize: 1
        snapMode: Slider.SnapAlways
        value: sheet.logic.textScaleIndex
        enabled: !sheet.logic.systemTextScale
        onMoved: sheet.logic.textScaleIndex = Math.round(value)
    }
}
