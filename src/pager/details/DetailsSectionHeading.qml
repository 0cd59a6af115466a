import QtQuick
import Savorlark

// A section heading of the detail page: the primary colour mark, then the title.
Row {
    id: root
    property string text
    property real textSize: Theme.text.titleLarge
    spacing: 3
    Rectangle {
        anchors.verticalCenter: parent.verticalCenter
        width: 4
        height: heading.font.pixelSize * 1.2 * 0.71
        radius: 1
        color: Theme.colors.primary
    }
    Text {
        id: heading
        text: root.text
        textFormat: Text.PlainText
        color: Theme.colors.onSurface
        font.pixelSize: root.textSize * Theme.textScale
        font.weight: Font.Medium
    }
}
