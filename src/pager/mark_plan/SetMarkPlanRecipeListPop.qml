import QtQuick
import QtQuick.Controls
import Savorlark

// The plan tab picker's size: a slider of its column count; each move is stored at once and
// the picker lays out again while the pop-up stays open.
Popup {
    id: pop
    objectName: "setMarkPlanRecipeListPop"

    required property MarkPlanPageLogic logic
    property real pickerWidth: 400
    property real windowWidth: 800
    property int columns: 1

    parent: Overlay.overlay
    modal: true
    x: (parent ? parent.width - width : 0) / 2
    y: parent ? parent.height - height - 24 : 0
    width: Math.min(480, parent ? parent.width - 32 : 480)
    padding: 16
    onAboutToShow: if (logic) columns = logic.sizeColumns(pickerWidth, windowWidth)

    contentItem: Column {
        spacing: 8
        Label {
            text: qsTrId("菜谱尺寸") + "  " + pop.columns
            font.pixelSize: Theme.text.titleMedium
            color: Theme.colors.onSurface
        }
        Slider {
            objectName: "sizeSlider"
            width: parent.width
            from: 1
            to: pop.logic ? Math.max(1, pop.logic.sizeMaxColumns(pop.pickerWidth, pop.windowWidth)) : 1
            stepSize: 1
            snapMode: Slider.SnapAlways
            enabled: to > 1
            value: pop.columns
            onMoved: {
                pop.columns = Math.round(value)
                pop.logic.setSizeColumns(pop.columns, pop.pickerWidth)
            }
        }
        CommonDivider { width: parent.width }
    }
}
