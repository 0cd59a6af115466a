import QtQuick
import QtQuick.Controls
import Savorlark

// The chip of a plan-condition term: its kind's colour and its text; the add chip
// ("点击添加") and the date chip share its look. Drawn at full strength when highlighted.
Rectangle {
    id: chip
    // 0 tag, 1 search text, 2 another condition; -1 a date or the add chip.
    property int kind: -1
    property string text
    property bool isAdd: false
    property bool highlight: true
    signal tapped()
    readonly property color tone: kind === 0 ? Theme.colors.primary
                                 : kind === 1 ? Theme.colors.tertiary
                                 : kind === 2 ? Theme.colors.secondary
                                 : Theme.colors.onSurfaceVariant
    opacity: highlight ? 1 : 0.38
    radius: 8
    implicitHeight: 30
    implicitWidth: label.implicitWidth + 20
    color: Qt.rgba(tone.r, tone.g, tone.b, area.containsMouse ? 0.2 : 0.12)
    border.width: isAdd ? 1 : 0
    border.color: tone
    Text {
        id: label
        anchors.centerIn: parent
        text: chip.isAdd ? qsTrId("点击添加") : chip.text
        textFormat: Text.PlainText
        color: chip.tone
        font.pixelSize: Theme.text.labelLarge
        elide: Text.ElideRight
        width: Math.min(implicitWidth, 260)
    }
    MouseArea {
        id: area
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: chip.tapped()
    }
}
