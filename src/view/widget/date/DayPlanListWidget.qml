import QtQuick
import QtQuick.Controls
import Savorlark

// A compact overview of one planned day: its meal times and recipes in columns that wrap to
// the right, scrolling sideways; "当日无计划" when no meal time holds a named recipe.
Item {
    id: day

    // The day key: milliseconds of the UTC midnight of the local date.
    property var dayKey: 0
    // The lines to show ({isMealTime, text, gapBelow}); read from the plan holder unless set.
    property var lines: RecipeRows.dayPlanLines(Session.plans, dayKey)

    implicitWidth: 360
    implicitHeight: 160

    function faint() {
        return Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.54)
    }

    Label {
        objectName: "noPlanText"
        anchors.centerIn: parent
        visible: day.lines.length === 0
        text: qsTrId("当日无计划")
        font.pixelSize: Theme.text.labelLarge
        color: day.faint()
    }

    Flickable {
        anchors.fill: parent
        anchors.margins: 16
        visible: day.lines.length > 0
        contentWidth: flow.implicitWidth
        contentHeight: height
        flickableDirection: Flickable.HorizontalFlick
        clip: true

        Flow {
            id: flow
            flow: Flow.TopToBottom
            height: parent.height
            spacing: 0

            Repeater {
                model: day.lines
                delegate: Label {
                    required property var modelData
                    objectName: modelData.isMealTime ? "dayMealTime" : "dayRecipe"
                    width: modelData.isMealTime ? 150 : 150 + 16
                    rightPadding: modelData.isMealTime ? 0 : 16
                    topPadding: modelData.isMealTime ? 0 : 4
                    bottomPadding: modelData.isMealTime ? 0 : modelData.gapBelow
                    text: modelData.text
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    lineHeight: modelData.isMealTime ? 1 : 1.15
                    font.pixelSize: Theme.text.labelLarge
                    color: day.faint()
                }
            }
        }
    }
}
