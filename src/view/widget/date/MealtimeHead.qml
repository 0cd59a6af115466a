import QtQuick
import QtQuick.Controls
import Savorlark

// The heading of one meal time of a planned day: a short bar (primary today, secondary on
// other days), the title and an optional fainter trailing text.
Row {
    id: head

    property bool isToday: false
    property string title
    property string last
    // 0: half of the smaller of the window width and 720.
    property real maxWidth: 0
    property bool showDecoration: true
    // Where maxWidth is narrower than the title, it goes on to a second line before it is cut.
    property bool wraps: false
    property real windowWidth: Window.window ? Window.window.width : 720

    // The head of a plan entry (planTimeUtc, mealTimeName).
    function setFromPlan(plan) {
        isToday = RecipeRows.isTodayKey(plan.planTimeUtc)
        title = plan.mealTimeName ? plan.mealTimeName : ""
    }

    readonly property real lineHeight: metrics.height
    readonly property real textWidth: (maxWidth > 0 ? maxWidth : Math.min(windowWidth, 720) / 2) - 8

    spacing: 0

    FontMetrics {
        id: metrics
        font.pixelSize: Theme.text.titleMedium
    }

    Rectangle {
        objectName: "mealtimeBar"
        visible: head.showDecoration
        width: 4
        height: head.lineHeight * 0.62
        radius: 1
        anchors.verticalCenter: parent.verticalCenter
        color: head.isToday ? Theme.colors.primary : Theme.colors.secondary
    }
    Row {
        leftPadding: 4
        rightPadding: 4
        spacing: 8
        anchors.verticalCenter: parent.verticalCenter
        Label {
            id: titleLabel
            text: head.title
            textFormat: Text.PlainText
            elide: Text.ElideRight
            wrapMode: head.wraps ? Text.Wrap : Text.NoWrap
            maximumLineCount: head.wraps ? 2 : 1
            width: Math.min(implicitWidth, head.textWidth - (lastLabel.visible ? lastLabel.width + 8 : 0))
            font.pixelSize: Theme.text.titleMedium
            color: Theme.colors.onSurface
        }
        Label {
            id: lastLabel
            visible: head.last.length > 0
            text: head.last
            textFormat: Text.PlainText
            font.pixelSize: Theme.text.titleMedium
            color: Qt.rgba(Theme.colors.onSurface.r, Theme.colors.onSurface.g, Theme.colors.onSurface.b, 0.38)
        }
    }
}
